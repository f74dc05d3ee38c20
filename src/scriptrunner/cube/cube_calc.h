#pragma once

#include <optional>
#include <vector>

#include "base/numbers/currency.h"
#include "scriptrunner/cube/cube_definition.h"

namespace qvs::cube {

// A measure value of one row: exact when the column is exact (integers and NUMERIC with up to four
// decimals), so that sums match the server's to the last digit.
struct Number {
  double value = 0;
  std::optional<base::Currency> exact;
};

// The rows of one cell for one measure: their non-null values in row order.
struct Sample {
  std::vector<Number> values;
};

// The measure of a cell; none where the calculation has no value (no rows, or too few for it).
// Sums, minimums and maximums of exact values stay exact.
std::optional<Number> Calculate(CalcType type, const Sample& sample);

// The unweighted mean of numbers, for averages of averages.
std::optional<Number> MeanOf(const std::vector<Number>& numbers);

// The next value of a series by a forecasting method (the first four); none when the series is too
// short for it. `season` is the length of a season for triple smoothing.
std::optional<double> Forecast(ForecastMethod method, const std::vector<double>& series, int season);

}  // namespace qvs::cube
