#include "common/core/shop/scan_route.h"

#include <string>

#include "base/string_convert.h"
#include "common/core/text/string_utils.h"

namespace common {
namespace {

int DocumentNumber(std::string_view code, std::string_view part) {
  // stoi would accept a sign or trailing letters.
  if (part.empty() || !IsDigitsOnly(part) || part.size() > 9) {
    throw base::ConvertError("'" + std::string(code) + "' is not a valid internal barcode");
  }
  return std::stoi(std::string(part));
}

}  // namespace

TScanRoute RouteScannedCode(std::string_view code, std::string_view uuid8) {
  TScanRoute route;
  if (!uuid8.empty() && code.substr(0, 8) == uuid8) {
    route.kind = TScanRoute::Kind::kDocument;
    route.doc_type = DocumentNumber(code, code.substr(8, 2));
    route.doc_id = DocumentNumber(code, code.size() > 10 ? code.substr(10) : std::string_view());
    return route;
  }
  const std::size_t length = code.size();
  if ((length == 8 || (length >= 11 && length <= 13)) && IsDigitsOnly(code)) {
    route.kind = TScanRoute::Kind::kBarcode;
  }
  return route;
}

}  // namespace common
