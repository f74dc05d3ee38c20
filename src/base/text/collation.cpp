#include "base/text/collation.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

#include <memory>
#include <stdexcept>

namespace base {
namespace {

// Built once and only read afterwards; ICU collators are safe for concurrent comparisons.
std::unique_ptr<icu::Collator> MakeCollator(icu::Collator::ECollationStrength strength) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || collator == nullptr) {
    throw std::runtime_error(std::string("cannot create the ICU collator: ") + u_errorName(status));
  }
  collator->setStrength(strength);
  return collator;
}

const icu::Collator& CaseSensitiveCollator() {
  // The identical level breaks ties between texts that differ only in ignorable characters.
  static const std::unique_ptr<icu::Collator> collator = MakeCollator(icu::Collator::IDENTICAL);
  return *collator;
}

const icu::Collator& CaseInsensitiveCollator() {
  static const std::unique_ptr<icu::Collator> collator = MakeCollator(icu::Collator::SECONDARY);
  return *collator;
}

int Compare(const icu::Collator& collator, std::string_view left, std::string_view right) {
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result =
      collator.compareUTF8(icu::StringPiece(left.data(), static_cast<int32_t>(left.size())),
                           icu::StringPiece(right.data(), static_cast<int32_t>(right.size())), status);
  if (U_FAILURE(status)) {
    throw std::runtime_error(std::string("ICU comparison failed: ") + u_errorName(status));
  }
  return static_cast<int>(result);
}

}  // namespace

int AnsiCompareStr(std::string_view left, std::string_view right) {
  return Compare(CaseSensitiveCollator(), left, right);
}

int AnsiCompareText(std::string_view left, std::string_view right) {
  const int result = Compare(CaseInsensitiveCollator(), left, right);
  if (result != 0) {
    return result;
  }
  // Texts the collator cannot tell apart (ignorable characters) are equal only when their case folds are.
  const icu::UnicodeString a = icu::UnicodeString::fromUTF8(icu::StringPiece(left.data(), left.size()));
  const icu::UnicodeString b = icu::UnicodeString::fromUTF8(icu::StringPiece(right.data(), right.size()));
  const int8_t folded = a.caseCompare(b, U_FOLD_CASE_DEFAULT);
  return folded < 0 ? -1 : (folded > 0 ? 1 : 0);
}

}  // namespace base
