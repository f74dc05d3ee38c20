// Calculates arbitrary expressions in both number formats, with a variable set from the input.
// Bad expressions may fail only with the calculator's own error or a number conversion error.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "base/numbers/string_convert.h"
#include "common/core/text/calculator.h"
#include "fuzz_check.h"

namespace {

std::optional<double> Calculate(common::ICalculator& calculator) {
  try {
    return calculator.Calculate();
  } catch (const common::ECalc&) {
  } catch (const base::ConvertError&) {
  }
  return std::nullopt;
}

bool Same(const std::optional<double>& a, const std::optional<double>& b) {
  if (a && b && std::isnan(*a)) {
    return std::isnan(*b);
  }
  return a == b;
}

void Run(std::unique_ptr<common::TCalculator> calculator) {
  // Calculating does not change the expression: a second run gives the same result.
  const std::optional<double> first = Calculate(*calculator);
  FUZZ_CHECK(Same(first, Calculate(*calculator)));
  try {
    calculator->SetVariable("x", 2.5);
  } catch (const common::ECalc&) {
  }
  calculator->TrySetVariable("y", -1e300);
  (void)Calculate(*calculator);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 512) {
    return 0;
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // A variable holds its number within the last of fifteen digits.
  if (size >= sizeof(double)) {
    double value = 0;
    std::memcpy(&value, data, sizeof value);
    if (std::isfinite(value)) {
      for (const std::string_view expression : {"X", "(x)"}) {
        const auto calculator = common::TCalculator::CreateLocale(expression);
        calculator->SetVariable("x", value);
        const double result = calculator->Calculate();
        FUZZ_CHECK(std::fabs(result - value) <= std::fabs(value) * 1e-14);
      }
    }
  }
  try {
    Run(common::TCalculator::Create(text));
  } catch (const common::ECalc&) {
  }
  try {
    Run(common::TCalculator::CreateLocale(text));
  } catch (const common::ECalc&) {
  }
  return 0;
}
