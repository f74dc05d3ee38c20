#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "fb/value.h"
#include "scriptrunner/cube/cube_calc.h"
#include "scriptrunner/cube/cube_definition.h"

namespace qvs::cube {

// One value of a dimension. Members sort by key: empty (null) first, then numbers, then texts.
struct Member {
  std::variant<std::monostate, double, std::string> key;
  std::string caption;
};

struct Dimension {
  DimensionDefinition definition;
  std::string field;            // the column's name as the query gives it
  std::vector<Member> members;  // in key order once built

  // The caption shown: DisplayName, else Alias, else the column name.
  const std::string& Caption() const;
  // Values after the last member are forecast.
  bool Forecasts() const;
};

struct Measure {
  MeasureDefinition definition;
  std::string field;
  const std::string& Caption() const { return definition.alias.empty() ? field : definition.alias; }
};

// Where a cell stands on a dimension besides a member's index.
inline constexpr int kAllMembers = -1;  // the total over the dimension
inline constexpr int kForecast = -2;    // the value forecast after its last member

struct Cell {
  std::vector<int> members;  // one per dimension
  std::int64_t rows = 0;
  std::vector<std::optional<Number>> values;  // one per measure; none where it has no value
};

// The rows of a query summed up by dimensions and measures: a cell for every combination of members
// that rows have, and the totals over every set of dimensions. An average of a total is the mean of
// the averages of the cells it totals; a weighted average is the mean of its rows.
class PivotCube {
 public:
  PivotCube(std::vector<Dimension> dimensions, std::vector<Measure> measures);

  // One row of the query: the value of each dimension's and each measure's column.
  void AddRow(std::span<const fb::Value> dimension_values, std::span<const fb::Value> measure_values);
  void Build();

  const std::vector<Dimension>& dimensions() const { return dimensions_; }
  const std::vector<Measure>& measures() const { return measures_; }
  std::int64_t rows() const { return row_count_; }
  // Every cell, ordered by its members (forecasts, then totals, before the members of a dimension).
  const std::map<std::vector<int>, Cell>& cells() const { return cells_; }
  const Cell* Find(const std::vector<int>& members) const;

 private:
  class Accumulator;
  struct Fact {
    std::vector<int> members;
    std::vector<std::optional<Number>> values;
  };

  int MemberIndex(std::size_t dimension, const fb::Value& value);
  void SortMembers();
  void SumUp();
  void AverageTotals();
  void AddForecasts(std::size_t dimension);

  std::vector<Dimension> dimensions_;
  std::vector<Measure> measures_;
  std::vector<std::map<std::string, int>> member_index_;  // by the member's key text
  std::vector<Fact> facts_;
  std::map<std::vector<int>, Cell> cells_;
  std::int64_t row_count_ = 0;
};

}  // namespace qvs::cube
