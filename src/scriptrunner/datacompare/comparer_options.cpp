/*
 * Builds the SQL expression that hashes a field, from the template of the options or from a
 * default when that is blank.
 */
#include "scriptrunner/datacompare/comparer_options.h"

#include "base/text/ascii_case.h"

namespace qvs {

std::string TxQVSDataComparerOptions::GetHashFunction() const {
  const std::string trimmed = base::Trim(HashFunction);
  return trimmed.empty() ? "hash(%FIELD_NAME%)" : HashFunction;
}

std::string TxQVSDataComparerOptions::HashExpression(std::string_view field) const {
  static constexpr std::string_view kPlaceholder = "%FIELD_NAME%";
  const std::string function = GetHashFunction();
  // The search runs on an upper-cased copy and the text is cut from the original; ASCII folding
  // keeps the byte positions equal.
  const std::string upper = base::AsciiUpper(function);
  if (upper.find(kPlaceholder) == std::string::npos) {
    return function + "(" + std::string(field) + ")";
  }
  std::string result;
  std::size_t from = 0;
  for (std::size_t at = upper.find(kPlaceholder); at != std::string::npos;
       at = upper.find(kPlaceholder, from)) {
    // For md5(%field_name%) and PHOTO, at is 4 and from becomes 16, which leaves the closing
    // bracket as the tail.
    result.append(function, from, at - from).append(field);
    from = at + kPlaceholder.size();
  }
  return result + function.substr(from);
}

}  // namespace qvs
