#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/numbers/currency.h"
#include "common/core/text/calculator.h"

namespace cashdesk {

// A code printed by the shop's scales: "29", the goods id in 5 digits, the weight in grams in 5
// digits and a check digit.
struct TWeightCode {
  int tovar_id = 0;
  base::Currency amount;  // kilograms
};

// The weight code's parts, or nothing for any other code (a 12-character "29…" is a goods code).
std::optional<TWeightCode> ParseWeightCode(std::string_view code);

// Goods that are not divisible sell in whole units; a fraction within 0.0005 of one is a whole unit.
// From a billion on a double keeps no thousandths to judge by: such an amount counts as whole, and
// the check's line refuses it in words.
bool IsWholeAmount(double amount);

// Serial numbers between the one scanned last and the one scanned now, when the two differ only in
// a numeric tail: the prefix is all but the last 5 characters, which are read as a number.
struct TSerialRange {
  std::string prefix;
  int first = 0;
  int last = 0;
  int width = 0;
  // Every serial number of the range except `previous`, which is on the check already; tails keep
  // the width of the scanned ones ("AB" + "00012").
  std::vector<std::string> ToAdd(std::string_view previous) const;
};

// The range of `previous` and `code`: same length, equal in all but their last 4 characters, and
// both tails of 5 digits. Nothing otherwise.
std::optional<TSerialRange> SerialRangeOf(std::string_view previous, std::string_view code);

// The grams of a reply of the service's scales: "weight" (text or number, "0" when absent) when its
// "status" is "ok"; nothing for any other status or a weight that is no number.
std::optional<int> ScalesGrams(const nlohmann::json& reply);

using common::EvaluateCellText;

}  // namespace cashdesk
