#pragma once

#include <string>
#include <string_view>

namespace common {

// A staff card's code: the barcode prefix, "13", the worker id and (on cards issued with one) a
// secret of this many digits.
inline constexpr int kStaffCardType = 13;
inline constexpr std::size_t kStaffCardSecretDigits = 16;

// Where a scanned or typed code goes: an internal barcode of this database (its UUID prefix, a
// two-digit document type, the document id), a goods barcode, or anything else.
struct TScanRoute {
  enum class Kind { kDocument, kBarcode, kOther };
  Kind kind = Kind::kOther;
  int doc_type = 0;
  int doc_id = 0;
  // A staff card's secret; empty for a card of the id alone.
  std::string card_secret;
};

// `uuid8` is the database's barcode prefix. A code with the prefix whose type or id is not a number
// raises base::ConvertError.
TScanRoute RouteScannedCode(std::string_view code, std::string_view uuid8);

// The code of a staff card with that secret (empty: a card of the id alone).
std::string StaffCardCode(std::string_view uuid8, int worker_id, std::string_view secret);

}  // namespace common
