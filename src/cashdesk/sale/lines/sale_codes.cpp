/*
 * Takes apart scanned codes and scales replies without touching the database or a window. A weight
 * code yields goods and kilograms, two neighbouring serial numbers yield a range that ToAdd spells
 * out, and a scales reply yields whole grams. A code of another form gives an empty optional, so
 * the caller can go on to treat it as something else.
 */
#include "cashdesk/sale/lines/sale_codes.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/numbers/format_float.h"
#include "common/core/text/calculator.h"

namespace cashdesk {
namespace {

constexpr std::size_t kWeightCodeLength = 13;
constexpr std::size_t kSerialTail = 5;
// Five characters are read as the number but only the last four may differ, so a range never holds
// more than 10000 numbers.
constexpr std::size_t kSerialVarying = 4;

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The caller checks for digits first and passes at most five of them, so the value fits an int.
int DigitsValue(std::string_view digits) {
  int value = 0;
  for (const char c : digits) {
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::optional<TWeightCode> ParseWeightCode(std::string_view code) {
  if (code.size() != kWeightCodeLength || !code.starts_with("29") || !AllDigits(code)) {
    return std::nullopt;
  }
  TWeightCode weight;
  // "2900123015004" splits into 29, 00123, 01500 and 4: goods 123 and 1500 grams, raw 15000, which
  // is 1.5 kg.
  weight.tovar_id = DigitsValue(code.substr(2, 5));
  // Grams to kilograms: one gram is 10 raw units of the four-decimal value.
  weight.amount = base::Currency::FromRaw(std::int64_t{DigitsValue(code.substr(7, 5))} * 10);
  return weight;
}

bool IsWholeAmount(double amount) {
  constexpr double kBeyondThousandths = 1e9;
  // 2.0004 counts as whole and 2.001 does not.
  return std::fabs(amount) >= kBeyondThousandths || std::fabs(amount - std::round(amount)) <= 0.0005;
}

std::optional<TSerialRange> SerialRangeOf(std::string_view previous, std::string_view code) {
  // The length is tested before the substr calls, because a shorter code would make the unsigned
  // subtraction wrap around.
  if (previous.empty() || previous.size() != code.size() || code.size() < kSerialTail ||
      previous.substr(0, code.size() - kSerialVarying) != code.substr(0, code.size() - kSerialVarying)) {
    return std::nullopt;
  }
  const std::string_view previous_tail = previous.substr(previous.size() - kSerialTail);
  const std::string_view code_tail = code.substr(code.size() - kSerialTail);
  if (!AllDigits(previous_tail) || !AllDigits(code_tail)) {
    return std::nullopt;
  }
  TSerialRange range;
  range.prefix = std::string(code.substr(0, code.size() - kSerialTail));
  // Serials may be scanned downwards too: "AB00015" and then "AB00012" give 12 to 15, the same as
  // the other way round.
  range.first = std::min(DigitsValue(previous_tail), DigitsValue(code_tail));
  range.last = std::max(DigitsValue(previous_tail), DigitsValue(code_tail));
  range.width = static_cast<int>(kSerialTail);
  return range;
}

std::vector<std::string> TSerialRange::ToAdd(std::string_view previous) const {
  std::vector<std::string> serials;
  for (int number = first; number <= last; ++number) {
    std::string tail = std::to_string(number);
    if (static_cast<int>(tail.size()) < width) {
      tail.insert(0, static_cast<std::size_t>(width) - tail.size(), '0');
    }
    std::string serial = prefix + tail;
    if (serial != previous) {
      serials.push_back(std::move(serial));
    }
  }
  return serials;
}

std::optional<int> ScalesGrams(const nlohmann::json& reply) {
  if (!reply.is_object() || reply.value("status", std::string()) != "ok") {
    return std::nullopt;
  }
  const auto weight = reply.find("weight");
  double grams = 0;
  // A missing or null weight reads as 0 grams, not as a failure.
  if (weight == reply.end() || weight->is_null()) {
    grams = 0;
  } else if (weight->is_number()) {
    grams = weight->get<double>();
  } else if (weight->is_string()) {
    const std::string text = weight->get<std::string>();
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), grams);
    // The number must take up the whole text: "12.5" passes, "12 g" does not.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
      return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  // from_chars also accepts "inf" and "nan", so these are refused here, and the upper limit keeps
  // the rounded result within an int.
  if (!std::isfinite(grams) || grams < 0 || grams > 1e9) {
    return std::nullopt;
  }
  return static_cast<int>(std::lround(grams));
}

}  // namespace cashdesk
