/*
 * Builds in-store goods codes and EAN check digits, with one check digit routine behind both the
 * text and the number form.
 */
#include "common/core/shop/ean_codes.h"

#include <stdexcept>

#include "common/core/text/string_utils.h"

namespace common {

namespace {

// Weights 3 and 1 alternate leftwards from the rightmost digit, which weighs 3.
int CheckDigit(std::string_view digits) {
  int sum = 0;
  int weight = 3;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    sum += (*it - '0') * weight;
    // Turns 3 into 1 and 1 into 3.
    weight = 4 - weight;
  }
  // The outer modulo turns 10 into 0 when the sum is a multiple of ten.
  return (10 - sum % 10) % 10;
}

}  // namespace

std::string AppendEanCheckDigit(std::string_view digits) {
  if (!IsDigitsOnly(digits))
    throw std::invalid_argument("EAN check digit of a text that is not all digits");
  return std::string(digits) + static_cast<char>('0' + CheckDigit(digits));
}

// For 1234 the body is 200000001234, the weighted sum 24 and the check digit 6, giving
// 2000000012346.
std::int64_t MakeInternalEan13(std::int64_t number) {
  constexpr std::int64_t kPrefix = 200'000'000'000;
  if (number < 0 || number >= 100'000'000'000)
    throw std::out_of_range("in-store goods number out of range");
  const std::int64_t body = kPrefix + number;
  return body * 10 + CheckDigit(std::to_string(body));
}

// Adds no check digit: "42" becomes "2000000000042".
std::string PadInternalCode(std::string_view code) {
  std::string padded(code);
  if (padded.size() < 12)
    padded.insert(0, 12 - padded.size(), '0');
  return "2" + padded;
}

}  // namespace common
