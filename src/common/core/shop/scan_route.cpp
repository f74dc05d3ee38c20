/*
 * Sorts a code by its prefix first and by its length and digits second, so a document code never
 * counts as a goods barcode. StaffCardCode writes the layout that RouteScannedCode takes apart.
 */
#include "common/core/shop/scan_route.h"

#include <string>

#include "base/numbers/string_convert.h"
#include "common/core/text/string_utils.h"

namespace common {
namespace {

// Nine digits are the limit because stoi must stay within int: 999999999 fits, a ten-digit number
// may not.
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
    std::string_view id = code.size() > 10 ? code.substr(10) : std::string_view();
    // A staff card's id is at most 9 digits: a longer tail ends in the card's secret.
    if (route.doc_type == kStaffCardType && id.size() > kStaffCardSecretDigits && IsDigitsOnly(id)) {
      // A tail of 18 digits gives a 2-digit id and a 16-digit secret. The secret is cut off before
      // the id is converted, since DocumentNumber refuses more than 9 digits.
      route.card_secret = std::string(id.substr(id.size() - kStaffCardSecretDigits));
      id.remove_suffix(kStaffCardSecretDigits);
    }
    route.doc_id = DocumentNumber(code, id);
    return route;
  }
  const std::size_t length = code.size();
  // Digits of other lengths, 9 or 10 for example, stay kOther.
  if ((length == 8 || (length >= 11 && length <= 13)) && IsDigitsOnly(code)) {
    route.kind = TScanRoute::Kind::kBarcode;
  }
  return route;
}

std::string StaffCardCode(std::string_view uuid8, int worker_id, std::string_view secret) {
  return std::string(uuid8) + std::to_string(kStaffCardType) + std::to_string(worker_id) +
         std::string(secret);
}

}  // namespace common
