#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qvs::cube {

// How a measure sums up the rows of a cell; the numbers are those block code uses.
enum class CalcType {
  kSumma = 0,
  kCount,
  kAverage,
  kMax,
  kMin,
  kWAverage,
  kMedian,
  kVariance,
  kDeviation,
  kCoeffDeviation,
  k1stQuartile,
  k3rdQuartile,
  kInterQuartile,
  kQuartileDeviation,
  kCoeffQuartVariance,
  kSkewness,
  kKurtosis,
  kMeanAbsDeviation,
  kMeanStError,
  kRepeatableSet,
};

// What a date dimension groups its values by.
enum class WrapTo { kNone = 0, kYears, kQuarter, kMonths, kWeek, kDay };

// The value a dimension forecasts after its last member (the first four), or how it is shown.
enum class ForecastMethod {
  kMovingAverage = 0,
  kWeightedMovingAverage,
  kDoubleExponentialSmoothing,
  kTripleExponentialSmoothing,
  kShowDataMarginsOnly,
  kShowFirstAndLastMembers,
};

std::string_view CalcTypeName(CalcType type);
std::string_view WrapToName(WrapTo wrap);
std::string_view ForecastMethodName(ForecastMethod method);

// A dimension or measure as its text gives it: name=value items separated by ";" or line breaks,
// names in any case. Field is required; the others default to the field's name.
struct DimensionDefinition {
  std::string field;
  std::string alias;
  std::string display_name;
  WrapTo wrap = WrapTo::kNone;
  std::optional<ForecastMethod> forecast;
};

struct MeasureDefinition {
  std::string field;
  std::string alias;
  CalcType calc = CalcType::kSumma;
  std::string format = "##########0.00#";
};

// Raises std::runtime_error "FieldName property is not defined." when the text names no field.
// Unknown calculation names sum; unknown wrap names group nothing; an unknown forecast method
// leaves forecasting off.
DimensionDefinition ParseDimension(std::string_view text);
MeasureDefinition ParseMeasure(std::string_view text);

}  // namespace qvs::cube
