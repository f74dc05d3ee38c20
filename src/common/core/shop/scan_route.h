#pragma once

#include <string_view>

namespace common {

// Where a scanned or typed code goes: an internal barcode of this database (its UUID prefix, a
// two-digit document type, the document id), a goods barcode, or anything else.
struct TScanRoute {
  enum class Kind { kDocument, kBarcode, kOther };
  Kind kind = Kind::kOther;
  int doc_type = 0;
  int doc_id = 0;
};

// `uuid8` is the database's barcode prefix. A code with the prefix whose type or id is not a number
// raises base::ConvertError.
TScanRoute RouteScannedCode(std::string_view code, std::string_view uuid8);

}  // namespace common
