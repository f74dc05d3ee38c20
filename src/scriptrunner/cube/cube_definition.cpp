/*
 * Reads the text of a dimension or measure into its definition and maps enum values to their names
 * and back. Items splits the text into a map with upper-case names, from which the two parsers
 * pick the properties they know. RequiredField throws for a missing field; other absent or unknown
 * properties leave the definition's defaults in place. The name tables are indexed by enum value,
 * so their order must follow the enums.
 */
#include "scriptrunner/cube/cube_definition.h"

#include <array>
#include <map>
#include <stdexcept>
#include <utility>

#include "base/text/ascii_case.h"

namespace qvs::cube {
namespace {

constexpr std::array<std::string_view, 20> kCalcTypeNames = {
    "ctSumma",
    "ctCount",
    "ctAverage",
    "ctMax",
    "ctMin",
    "ctWAverage",
    "ctMedian",
    "ctVariance",
    "ctDeviation",
    "ctCoeffDeviation",
    "ct1stQuartile",
    "ct3rdQuartile",
    "ctInterQuartile",
    "ctQuartileDeviation",
    "ctCoeffQuartVariance",
    "ctSkewness",
    "ctKurtosis",
    "ctMeanAbsDeviation",
    "ctMeanStError",
    "ctRepeatableSet",
};
// Checks only the length; a name in the wrong position would still compile and silently select
// another calculation.
static_assert(kCalcTypeNames.size() == static_cast<std::size_t>(CalcType::kRepeatableSet) + 1);

// The empty first entry stands for no wrapping. Lookup skips it, so an absent WrapTo finds nothing
// and the default stays.
constexpr std::array<std::string_view, 6> kWrapNames = {"",         "wtYears", "wtQuarter",
                                                        "wtMonths", "wtWeek",  "wtDay"};
static_assert(kWrapNames.size() == static_cast<std::size_t>(WrapTo::kDay) + 1);

constexpr std::array<std::string_view, 6> kForecastNames = {
    "fmMovingAverage",
    "fmWeightedMovingAverage",
    "fmDoubleExponentialSmoothing",
    "fmTripleExponentialSmoothing",
    "fmShowDataMarginsOnly",
    "fmShowFirstAndLastMembers",
};
static_assert(kForecastNames.size() ==
              static_cast<std::size_t>(ForecastMethod::kShowFirstAndLastMembers) + 1);

// The position of a name in a table, compared trimmed and without regard to case.
template <std::size_t N>
std::optional<std::size_t> Lookup(const std::array<std::string_view, N>& names, std::string_view name) {
  const std::string wanted = base::AsciiUpper(base::Trim(name));
  for (std::size_t i = 0; i < N; ++i) {
    if (!names[i].empty() && base::AsciiUpper(names[i]) == wanted) {
      return i;
    }
  }
  return std::nullopt;
}

// ";" and line breaks separate the items; each is trimmed, names are upper-cased.
std::map<std::string, std::string> Items(std::string_view text) {
  std::map<std::string, std::string> items;
  std::size_t start = 0;
  // The <= lets the last item, which has no separator after it, be handled; start then moves past
  // the size and ends the loop. Empty text makes one pass and adds nothing.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(";\r\n", start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    const std::string item = base::Trim(text.substr(start, end - start));
    // Splitting at the first "=" lets a value contain more of them. Items without one are dropped.
    const std::size_t eq = item.find('=');
    if (!item.empty() && eq != std::string::npos) {
      // try_emplace keeps the first of repeated names: "Alias=A;alias=B" gives A.
      items.try_emplace(base::AsciiUpper(base::Trim(std::string_view(item).substr(0, eq))),
                        base::Trim(std::string_view(item).substr(eq + 1)));
    }
    start = end + 1;
  }
  return items;
}

// The name must be given in upper case, as the keys are stored. Absent and empty properties look
// the same to the caller.
std::string Get(const std::map<std::string, std::string>& items, const char* name) {
  const auto it = items.find(name);
  return it == items.end() ? std::string() : it->second;
}

std::string Dequoted(std::string text) {
  // Values arrive trimmed, so quotes are the way to keep outer spaces. The size test leaves a lone
  // quote as it is, and only one pair is removed.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

std::string RequiredField(const std::map<std::string, std::string>& items) {
  std::string field = Get(items, "FIELDNAME");
  if (field.empty()) {
    throw std::runtime_error("FieldName property is not defined.");
  }
  return field;
}

}  // namespace

// The value indexes the table unchecked, so it must be one of the enumerators.
std::string_view CalcTypeName(CalcType type) {
  return kCalcTypeNames[static_cast<std::size_t>(type)];
}

std::string_view WrapToName(WrapTo wrap) {
  return kWrapNames[static_cast<std::size_t>(wrap)];
}

std::string_view ForecastMethodName(ForecastMethod method) {
  return kForecastNames[static_cast<std::size_t>(method)];
}

DimensionDefinition ParseDimension(std::string_view text) {
  const auto items = Items(text);
  DimensionDefinition definition;
  definition.field = RequiredField(items);
  definition.alias = Dequoted(Get(items, "ALIAS"));
  definition.display_name = Dequoted(Get(items, "DISPLAYNAME"));
  if (const auto wrap = Lookup(kWrapNames, Get(items, "WRAPTO"))) {
    definition.wrap = static_cast<WrapTo>(*wrap);
  }
  if (const auto method = Lookup(kForecastNames, Get(items, "FORECASTMETHOD"))) {
    definition.forecast = static_cast<ForecastMethod>(*method);
  }
  return definition;
}

MeasureDefinition ParseMeasure(std::string_view text) {
  const auto items = Items(text);
  MeasureDefinition definition;
  definition.field = RequiredField(items);
  definition.alias = Dequoted(Get(items, "ALIAS"));
  if (const auto calc = Lookup(kCalcTypeNames, Get(items, "CALCTYPE"))) {
    definition.calc = static_cast<CalcType>(*calc);
  }
  // An empty format counts as absent, so the default format survives "Format=".
  if (const std::string format = Get(items, "FORMAT"); !format.empty()) {
    definition.format = format;
  }
  return definition;
}

}  // namespace qvs::cube
