/*
 * Exercises the pivot cube on its own, with rows made in the test instead of a database.
 * Dimensions and measures are parsed from their property texts, rows go in through AddRow, and
 * Build must run before cells are looked up. A cell is addressed by one member index per
 * dimension, where kAllMembers stands for the total and kForecast for the forecast. Expected
 * numbers are small enough to work out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "scriptrunner/cube/cube_file.h"
#include "scriptrunner/cube/pivot_cube.h"

namespace qvs::cube {
namespace {

// The definition comes from the text, while the field is set separately, as parsing alone does not
// fill it.
Dimension Dim(const std::string& text, const std::string& field) {
  Dimension dimension;
  dimension.definition = ParseDimension(text);
  dimension.field = field;
  return dimension;
}

Measure Meas(const std::string& text, const std::string& field) {
  Measure measure;
  measure.definition = ParseMeasure(text);
  measure.field = field;
  return measure;
}

// Gives NAN for a missing cell or a missing value. EXPECT_NEAR fails on NAN, so an absent result
// can never pass for a zero.
double Value(const PivotCube& cube, const std::vector<int>& members, std::size_t measure) {
  const Cell* cell = cube.Find(members);
  if (cell == nullptr || !cell->values.at(measure)) {
    return NAN;
  }
  return cell->values[measure]->value;
}

// Group 1 holds 1, 2, 2, 5 and group 2 holds 10; every calculation over a group and over all.
TEST(PivotCube, EveryCalculationOverAGroupAndOverTheTotal) {
  struct Case {
    const char* calc;
    double group;
    double total;
  };
  // Worked for group 1: the mean is 2.5 and the squared deviations add up to 9, so the variance is
  // 9 / 3 = 3, dividing by one less than the count. The quartiles interpolate between sorted
  // values: the first lies 0.75 of the way from 1 to 2, giving 1.75. Over all five values the mean
  // is 4 and the variance 54 / 4 = 13.5.
  const Case cases[] = {
      {"ctSumma", 10, 20},
      {"ctCount", 4, 5},
      {"ctAverage", 2.5, 6.25},  // the total: the mean of the groups' averages
      {"ctWAverage", 2.5, 4},    // the total: the mean of the rows
      {"ctMax", 5, 10},
      {"ctMin", 1, 1},
      {"ctMedian", 2, 2},
      {"ctVariance", 3, 13.5},
      {"ctDeviation", 1.7320508075688772, 3.6742346141747673},
      {"ctCoeffDeviation", 0.6928203230275509, 0.9185586535436918},
      {"ct1stQuartile", 1.75, 2},
      {"ct3rdQuartile", 2.75, 5},
      {"ctInterQuartile", 1, 3},
      {"ctQuartileDeviation", 0.5, 1.5},
      {"ctCoeffQuartVariance", 0.2222222222222222, 0.42857142857142855},
      {"ctSkewness", 1.5396007178390023, 1.4616296819076575},
      {"ctKurtosis", 2.8888888888888893, 1.670781893004115},
      {"ctMeanAbsDeviation", 1.25, 2.8},
      {"ctMeanStError", 0.8660254037844386, 1.6431676725154982},
      {"ctRepeatableSet", 2, 2},
  };
  std::vector<Measure> measures;
  for (const Case& c : cases) {
    measures.push_back(Meas(std::string("FieldName=V; CalcType=") + c.calc, "V"));
  }
  PivotCube cube({Dim("FieldName=K", "K")}, measures);
  // Group 2 comes in the middle, so the rows of group 1 do not arrive together.
  const std::pair<int, double> rows[] = {{1, 1}, {1, 2}, {2, 10}, {1, 2}, {1, 5}};
  for (const auto& [k, v] : rows) {
    const std::vector<fb::Value> dims{fb::Value(k)};
    // Every measure gets the same number, so one cube checks all calculations on the same data.
    const std::vector<fb::Value> values(measures.size(), fb::Value(v));
    cube.AddRow(dims, values);
  }
  // The nulls must not enter any calculation: the total count stays 5, while the row count checked
  // below is 6.
  cube.AddRow(std::vector<fb::Value>{fb::Value(2)}, std::vector<fb::Value>(measures.size()));  // nulls
  cube.Build();
  for (std::size_t m = 0; m < measures.size(); ++m) {
    // Members are numbered in sorted order, so key 1 is member 0 and key 2 is member 1.
    EXPECT_NEAR(Value(cube, {0}, m), cases[m].group, 1e-12) << cases[m].calc;
    EXPECT_NEAR(Value(cube, {kAllMembers}, m), cases[m].total, 1e-12) << cases[m].calc;
  }
  EXPECT_EQ(cube.Find({kAllMembers})->rows, 6);
  // A single value has no spread.
  EXPECT_TRUE(std::isnan(Value(cube, {1}, 7))) << "variance of one value";
}

TEST(PivotCube, ExactColumnsSumExactlyAndAnyNumberKindCounts) {
  // Without dimensions there is a single cell, found by an empty member list.
  PivotCube cube(
      {}, {Meas("FieldName=N", "N"), Meas("FieldName=F", "F"), Meas("FieldName=T;CalcType=ctCount", "T")});
  for (int i = 0; i < 10; ++i) {
    // The numeric is 10 at scale -2, that is 0.10, and ten of them make exactly 1. Ten doubles of
    // 0.1 add up to 0.9999999999999999. Text is fine for a count.
    const std::vector<fb::Value> values{fb::Value(fb::Numeric{10, -2}), fb::Value(0.1), fb::Value("x")};
    cube.AddRow({}, values);
  }
  cube.Build();
  const Cell& total = *cube.Find({});
  ASSERT_TRUE(total.values[0]->exact);
  EXPECT_EQ(total.values[0]->exact->Raw(), 10000);  // 1.0000, not 0.9999999999999999
  EXPECT_FALSE(total.values[1]->exact);
  EXPECT_EQ(total.values[2]->value, 10);
  EXPECT_NE(CubeXml(cube).find("<cell rows=\"10\" m1=\"1\" m2=\"0.9999999999999999\" m3=\"10\"/>"),
            std::string::npos)
      << CubeXml(cube);

  // A sum cannot take text, and the error comes from AddRow already, not from Build.
  PivotCube texts({}, {Meas("FieldName=T", "T")});
  EXPECT_THROW(texts.AddRow({}, std::vector<fb::Value>{fb::Value("x")}), std::runtime_error);
}

TEST(PivotCube, DatesGroupByTheirPeriodInTimeOrder) {
  struct Case {
    const char* wrap;
    const char* caption;
  };
  // A Monday whose ISO week is the first of the next year.
  const Case cases[] = {
      {"wtYears", "2024"},           {"wtQuarter", "2024 Q4"}, {"wtMonths", "2024-12"},
      {"wtWeek", "2025-W01"},        {"wtDay", "2024-12-30"},  {"", "2024-12-30"},
      {"wtSomething", "2024-12-30"},
  };
  for (const Case& c : cases) {
    // An empty or unknown WrapTo leaves the date whole, as the last two cases show.
    PivotCube cube({Dim(std::string("FieldName=D;WrapTo=") + c.wrap, "D")}, {Meas("FieldName=N", "N")});
    cube.AddRow(std::vector<fb::Value>{fb::Value(fb::Date{2024, 12, 30})},
                std::vector<fb::Value>{fb::Value(1)});
    // The null row is added second but must come out as member 0, so the order is by value and not
    // by arrival.
    cube.AddRow(std::vector<fb::Value>{fb::Value()}, std::vector<fb::Value>{fb::Value(1)});
    cube.Build();
    ASSERT_EQ(cube.dimensions()[0].members.size(), 2u);
    EXPECT_EQ(cube.dimensions()[0].members[0].caption, "") << "null sorts first";
    EXPECT_EQ(cube.dimensions()[0].members[1].caption, c.caption) << c.wrap;
  }
}

TEST(PivotCube, AForecastFollowsTheLastMemberOfEachLine) {
  PivotCube cube(
      {Dim("FieldName=G", "G"), Dim("FieldName=M;WrapTo=wtMonths;ForecastMethod=fmMovingAverage", "M")},
      {Meas("FieldName=S", "S")});
  // Line a has four months and line b only April. The monthly totals are therefore 10, 20, 60 and
  // 30 + 7 = 37.
  const std::tuple<const char*, fb::Date, int> rows[] = {
      {"a", {2024, 1, 5}, 10}, {"a", {2024, 2, 5}, 20}, {"a", {2024, 3, 5}, 60},
      {"a", {2024, 4, 5}, 30}, {"b", {2024, 4, 9}, 7},
  };
  for (const auto& [g, m, s] : rows) {
    cube.AddRow(std::vector<fb::Value>{fb::Value(g), fb::Value(m)}, std::vector<fb::Value>{fb::Value(s)});
  }
  cube.Build();
  // The moving average takes the last three months, so the 10 of January drops out. Line b has one
  // value and averages that alone; its missing months are not zeros.
  EXPECT_NEAR(Value(cube, {0, kForecast}, 0), (20 + 60 + 30) / 3.0, 1e-12);
  EXPECT_NEAR(Value(cube, {1, kForecast}, 0), 7, 1e-12);
  // The total is forecast from the monthly totals, giving 39, and is not the sum of the two lines'
  // forecasts, which would be about 43.67.
  EXPECT_NEAR(Value(cube, {kAllMembers, kForecast}, 0), (20 + 60 + 37) / 3.0, 1e-12);
  EXPECT_EQ(cube.Find({kForecast, 0}), nullptr) << "only the dimension that forecasts";

  // Smoothing continues the trend of a straight line.
  for (const auto method :
       {ForecastMethod::kDoubleExponentialSmoothing, ForecastMethod::kTripleExponentialSmoothing}) {
    EXPECT_NEAR(*Forecast(method, {1, 2, 3, 4, 5}, 12), 6, 1e-9);
  }
  // The last three values weigh 1, 2 and 3, the newest most; the 9 falls outside the window.
  EXPECT_NEAR(*Forecast(ForecastMethod::kWeightedMovingAverage, {9, 1, 2, 3}, 0), (1 + 4 + 9) / 6.0, 1e-12);
}

TEST(PivotCube, TextsNameFieldsCaptionsAndCalculations) {
  // Property names ignore case, blanks around names and values are dropped, quotes are removed,
  // and a line break separates properties as a semicolon does. An unknown forecast method means no
  // forecast.
  const DimensionDefinition dimension = ParseDimension(
      "  fieldname = GROUP_NAME ;Alias=\"Група\"; DisplayName=\"Група товарів\"\n"
      "FORECASTMETHOD=fmNoSuch;WrapTo=wtMonths");
  EXPECT_EQ(dimension.field, "GROUP_NAME");
  EXPECT_EQ(dimension.alias, "Група");
  EXPECT_EQ(dimension.display_name, "Група товарів");
  EXPECT_EQ(dimension.wrap, WrapTo::kMonths);
  EXPECT_FALSE(dimension.forecast);

  const MeasureDefinition plain = ParseMeasure("FieldName=SUMMA");
  EXPECT_EQ(plain.calc, CalcType::kSumma);
  EXPECT_EQ(plain.format, "##########0.00#");
  // An unknown calculation falls back to the sum instead of failing.
  EXPECT_EQ(ParseMeasure("FieldName=S;CalcType=ctNoSuch").calc, CalcType::kSumma);
  EXPECT_EQ(ParseMeasure("FieldName=S; calctype = CTMEDIAN ;Format=0.0").calc, CalcType::kMedian);

  // A FieldName that is present but empty counts as not defined. The try block is written out
  // because EXPECT_THROW would not check the message.
  for (const char* text : {"", "Alias=X", "FieldName=; Alias=X"}) {
    try {
      ParseDimension(text);
      ADD_FAILURE() << text;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "FieldName property is not defined.");
    }
  }
}

}  // namespace
}  // namespace qvs::cube
