/*
 * Turns query rows into a map of cells keyed by one member index per dimension. AddRow numbers the
 * members as they first appear and stores each row as a fact; Build then sorts the members,
 * renumbers the facts, sums them into detail and total cells, adjusts the totals of averages and
 * adds the forecasts. Each of these steps reads what the one before it left, so their order is
 * fixed. The negative constants kAllMembers and kForecast stand in a key where a member index
 * would be, which is why tests for a real member read >= 0.
 */
#include "scriptrunner/cube/pivot_cube.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "base/time/date_serial.h"
#include "fb/error.h"

namespace qvs::cube {
namespace {

constexpr int kMoneyScale = -4;

// False for the calculations that Accumulator can finish from a count, a sum and the extremes.
// Everything else, including a type added later, keeps its values and goes through Calculate.
bool NeedsAllValues(CalcType type) {
  switch (type) {
    case CalcType::kSumma:
    case CalcType::kCount:
    case CalcType::kAverage:
    case CalcType::kWAverage:
    case CalcType::kMax:
    case CalcType::kMin:
      return false;
    default:
      return true;
  }
}

std::string Padded(int value, int width) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
  return buffer;
}

// The period of a date that a date dimension groups by, as text that sorts in time order.
std::string PeriodOf(const fb::Date& date, WrapTo wrap) {
  switch (wrap) {
    case WrapTo::kYears:
      return Padded(date.year, 4);
    case WrapTo::kQuarter:
      // Month 8 gives (8 - 1) / 3 + 1 = 3, the third quarter.
      return Padded(date.year, 4) + " Q" + std::to_string((date.month - 1) / 3 + 1);
    case WrapTo::kMonths:
      return Padded(date.year, 4) + "-" + Padded(date.month, 2);
    case WrapTo::kWeek: {
      // The ISO week: the week of its Thursday, weeks starting on Monday.
      const base::TDateTime serial = base::EncodeDate(date.year, date.month, date.day);
      const int monday_based = (base::DayOfWeek(serial) + 5) % 7;  // Monday 0 .. Sunday 6
      const base::TDateTime thursday = serial - monday_based + 3;
      // The year is that of the Thursday, not of the date. Friday 2021-01-01 has its Thursday on
      // 2020-12-31, 365 days after 1 January, so it becomes 365 / 7 + 1 = 53 and "2020-W53".
      const int year = base::DecodeDate(thursday).year;
      const int week = static_cast<int>((thursday - base::EncodeDate(year, 1, 1)) / 7) + 1;
      return Padded(year, 4) + "-W" + Padded(week, 2);
    }
    case WrapTo::kDay:
    case WrapTo::kNone:
      break;
  }
  return Padded(date.year, 4) + "-" + Padded(date.month, 2) + "-" + Padded(date.day, 2);
}

std::optional<fb::Date> DateOf(const fb::Value& value) {
  if (const auto* date = std::get_if<fb::Date>(&value.storage())) {
    return *date;
  }
  if (const auto* stamp = std::get_if<fb::Timestamp>(&value.storage())) {
    return stamp->date;
  }
  return std::nullopt;
}

// Null gives the empty key and an empty caption. A wrap has an effect on dates and timestamps
// alone; any other value falls through and is grouped as it is. Numbers of all storage types share
// the double key, so an integer 5 and a double 5.0 are one member, captioned by whichever came
// first.
Member MemberOf(const fb::Value& value, WrapTo wrap) {
  if (value.IsNull()) {
    return {};
  }
  if (wrap != WrapTo::kNone) {
    if (const auto date = DateOf(value)) {
      const std::string period = PeriodOf(*date, wrap);
      return {period, period};
    }
  }
  const fb::Value::Storage& s = value.storage();
  const bool number = std::holds_alternative<std::int16_t>(s) || std::holds_alternative<std::int32_t>(s) ||
                      std::holds_alternative<std::int64_t>(s) || std::holds_alternative<fb::Numeric>(s) ||
                      std::holds_alternative<float>(s) || std::holds_alternative<double>(s);
  if (number) {
    return {value.AsDouble(), value.AsString()};
  }
  if (const auto* flag = std::get_if<bool>(&s)) {
    return {std::string(*flag ? "true" : "false"), *flag ? "true" : "false"};
  }
  const std::string text = value.AsString();
  return {text, text};
}

// The prefix keeps kinds apart: number 5 is "n5", text 5 is "s5", an empty text is "s" and null is
// "". to_chars writes the shortest text that reads back as the same double, so different numbers
// never share a key.
std::string KeyText(const Member& member) {
  if (const auto* number = std::get_if<double>(&member.key)) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, *number).ptr;
    return "n" + std::string(buffer, end);
  }
  if (const auto* text = std::get_if<std::string>(&member.key)) {
    return "s" + *text;
  }
  return "";
}

// A measure value: exact for integers and NUMERIC columns while it fits four decimals.
std::optional<Number> NumberOf(const fb::Value& value, const Measure& measure) {
  if (value.IsNull()) {
    return std::nullopt;
  }
  const fb::Value::Storage& s = value.storage();
  try {
    if (const auto* numeric = std::get_if<fb::Numeric>(&s); numeric && numeric->scale >= kMoneyScale) {
      // 12.34 held as 1234 at scale -2 becomes 123400 at scale -4, the raw form of the exact
      // amount. Values with a finer scale skip this branch and are kept as doubles.
      return Number{numeric->ToDouble(), base::Currency::FromRaw(numeric->Rescaled(kMoneyScale).value)};
    }
    if (std::holds_alternative<std::int16_t>(s) || std::holds_alternative<std::int32_t>(s) ||
        std::holds_alternative<std::int64_t>(s)) {
      return Number{value.AsDouble(), base::Currency::FromInt64(value.AsInt64())};
    }
  } catch (const std::exception&) {
    // Too large to be exact: a double below.
  }
  if (const auto date = DateOf(value)) {
    // A date takes part as its day serial, without an exact amount; a timestamp loses its time of
    // day.
    return Number{base::EncodeDate(date->year, date->month, date->day), std::nullopt};
  }
  try {
    return Number{value.AsDouble(), std::nullopt};
  } catch (const fb::Error&) {
    if (measure.definition.calc == CalcType::kCount) {
      return Number{};  // counted, whatever it holds
    }
    throw std::runtime_error("Field " + measure.field + " holds no number: " + value.AsString());
  }
}

bool MemberLess(const Member& a, const Member& b) {
  // The index follows the order of the variant's alternatives, so reordering them in Member would
  // change how members sort.
  if (a.key.index() != b.key.index()) {
    return a.key.index() < b.key.index();
  }
  return a.key < b.key;
}

}  // namespace

const std::string& Dimension::Caption() const {
  return !definition.display_name.empty() ? definition.display_name
         : !definition.alias.empty()      ? definition.alias
                                          : field;
}

bool Dimension::Forecasts() const {
  // Relies on the order of the enumerators: a method placed after kTripleExponentialSmoothing
  // counts as no forecast.
  return definition.forecast && *definition.forecast <= ForecastMethod::kTripleExponentialSmoothing;
}

// The rows of one cell for one measure: running totals, and every value where the calculation
// needs them all.
class PivotCube::Accumulator {
 public:
  explicit Accumulator(CalcType type) : type_(type), keep_all_(NeedsAllValues(type)) {}

  void Add(const Number& n) {
    ++count_;
    // The values are handed over whole in Result, so the running totals below are not kept for
    // these types.
    if (keep_all_) {
      all_.values.push_back(n);
      return;
    }
    // One value without an exact amount, or one overflow, makes the whole sum inexact for good.
    // sum_ is kept alongside from the first value, so the double result is complete whenever that
    // happens.
    if (!exact_failed_ && n.exact) {
      try {
        exact_ += *n.exact;
      } catch (const base::CurrencyError&) {
        exact_failed_ = true;
      }
    } else {
      exact_failed_ = true;
    }
    sum_ += n.value;
    // Strictly less, so among equal values the first one seen stays, together with its exact
    // amount.
    if (!min_ || n.value < min_->value) {
      min_ = n;
    }
    if (!max_ || n.value > max_->value) {
      max_ = n;
    }
  }

  std::optional<Number> Result() const {
    if (keep_all_) {
      return Calculate(type_, all_);
    }
    if (type_ == CalcType::kCount) {
      // Comes before the test for an empty cell, since a count of nothing is 0 and not a missing
      // value.
      return Number{static_cast<double>(count_), base::Currency::FromInt64(count_)};
    }
    if (count_ == 0) {
      return std::nullopt;
    }
    switch (type_) {
      case CalcType::kMax:
        return max_;
      case CalcType::kMin:
        return min_;
      case CalcType::kSumma:
        return exact_failed_ ? Number{sum_, std::nullopt} : Number{exact_.ToDouble(), exact_};
      default:  // the averages
        // Both averages are the plain mean of the rows at this point; for kAverage, AverageTotals
        // later replaces the totals.
        return Number{sum_ / static_cast<double>(count_), std::nullopt};
    }
  }

 private:
  CalcType type_;
  bool keep_all_;
  std::int64_t count_ = 0;
  base::Currency exact_;
  bool exact_failed_ = false;
  double sum_ = 0;
  std::optional<Number> min_;
  std::optional<Number> max_;
  Sample all_;
};

// member_index_ is sized from the member dimensions_, not from the moved parameter, which works
// because dimensions_ is declared before it.
PivotCube::PivotCube(std::vector<Dimension> dimensions, std::vector<Measure> measures)
    : dimensions_(std::move(dimensions)), measures_(std::move(measures)), member_index_(dimensions_.size()) {}

// Gives the index of the value's member, adding it when new. Indexes follow first appearance, so
// "b", "a", "b" yield 0, 1, 0 until SortMembers renumbers them.
int PivotCube::MemberIndex(std::size_t dimension, const fb::Value& value) {
  Member member = MemberOf(value, dimensions_[dimension].definition.wrap);
  auto& index = member_index_[dimension];
  const auto [it, added] =
      index.try_emplace(KeyText(member), static_cast<int>(dimensions_[dimension].members.size()));
  if (added) {
    dimensions_[dimension].members.push_back(std::move(member));
  }
  return it->second;
}

// Both spans must hold a value for every dimension and measure, in the cube's order; the sizes are
// not checked.
void PivotCube::AddRow(std::span<const fb::Value> dimension_values,
                       std::span<const fb::Value> measure_values) {
  Fact fact;
  for (std::size_t d = 0; d < dimensions_.size(); ++d) {
    fact.members.push_back(MemberIndex(d, dimension_values[d]));
  }
  for (std::size_t m = 0; m < measures_.size(); ++m) {
    fact.values.push_back(NumberOf(measure_values[m], measures_[m]));
  }
  facts_.push_back(std::move(fact));
  ++row_count_;
}

// To be called once, after the last AddRow: member_index_ keeps the numbers from before the sort,
// and the facts are dropped at the end. Averages must be settled before forecasts, because a
// forecast cell has no kAllMembers and would pass for a detail cell there, and because the total
// lines are forecast from the final totals.
void PivotCube::Build() {
  SortMembers();
  SumUp();
  AverageTotals();
  for (std::size_t d = 0; d < dimensions_.size(); ++d) {
    if (dimensions_[d].Forecasts()) {
      AddForecasts(d);
    }
  }
  facts_.clear();
  facts_.shrink_to_fit();
}

void PivotCube::SortMembers() {
  for (std::size_t d = 0; d < dimensions_.size(); ++d) {
    auto& members = dimensions_[d].members;
    std::vector<int> order(members.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      order[i] = static_cast<int>(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return MemberLess(members[a], members[b]); });
    std::vector<int> new_index(members.size());
    std::vector<Member> sorted;
    for (std::size_t i = 0; i < order.size(); ++i) {
      // order maps a new place to the old index and new_index is its inverse. Members seen as c,
      // a, b give order {1, 2, 0} and new_index {2, 0, 1}, so a fact that held 0 for c now holds
      // 2.
      new_index[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
      sorted.push_back(std::move(members[static_cast<std::size_t>(order[i])]));
    }
    members = std::move(sorted);
    for (Fact& fact : facts_) {
      fact.members[d] = new_index[static_cast<std::size_t>(fact.members[d])];
    }
  }
}

// Every fact goes into its own cell and into the total of every set of dimensions.
void PivotCube::SumUp() {
  const std::size_t n = dimensions_.size();
  std::map<std::vector<int>, std::pair<std::int64_t, std::vector<Accumulator>>> sums;
  for (const Fact& fact : facts_) {
    // Each bit of mask replaces one dimension by its total. A fact at {3, 5} goes into {3, 5},
    // {-1, 5}, {3, -1} and {-1, -1}. Every further dimension doubles the work per fact. Without
    // dimensions there is one pass, with an empty key.
    for (std::size_t mask = 0; mask < (std::size_t{1} << n); ++mask) {
      std::vector<int> key = fact.members;
      for (std::size_t d = 0; d < n; ++d) {
        if ((mask & (std::size_t{1} << d)) != 0) {
          key[d] = kAllMembers;
        }
      }
      auto it = sums.find(key);
      if (it == sums.end()) {
        std::vector<Accumulator> accumulators;
        for (const Measure& measure : measures_) {
          accumulators.emplace_back(measure.definition.calc);
        }
        it = sums.emplace(std::move(key), std::make_pair(std::int64_t{0}, std::move(accumulators))).first;
      }
      // Counts the row even when its measures are null; the accumulators below see only the values
      // present.
      ++it->second.first;
      for (std::size_t m = 0; m < measures_.size(); ++m) {
        if (fact.values[m]) {
          it->second.second[m].Add(*fact.values[m]);
        }
      }
    }
  }
  for (auto& [key, sum] : sums) {
    Cell cell;
    cell.members = key;
    cell.rows = sum.first;
    for (const Accumulator& accumulator : sum.second) {
      cell.values.push_back(accumulator.Result());
    }
    cells_.emplace(key, std::move(cell));
  }
}

// A total's average is the mean of the averages of the detail cells it totals.
void PivotCube::AverageTotals() {
  for (std::size_t m = 0; m < measures_.size(); ++m) {
    if (measures_[m].definition.calc != CalcType::kAverage) {
      continue;
    }
    std::map<std::vector<int>, std::vector<Number>> averages;
    for (const auto& [key, cell] : cells_) {
      const bool detail =
          std::none_of(key.begin(), key.end(), [](int member) { return member == kAllMembers; });
      if (!detail || !cell.values[m]) {
        continue;
      }
      const std::size_t n = key.size();
      // Starts at 1 because mask 0 is the detail cell itself, which keeps its own average.
      for (std::size_t mask = 1; mask < (std::size_t{1} << n); ++mask) {
        std::vector<int> total = key;
        for (std::size_t d = 0; d < n; ++d) {
          if ((mask & (std::size_t{1} << d)) != 0) {
            total[d] = kAllMembers;
          }
        }
        averages[total].push_back(*cell.values[m]);
      }
    }
    for (auto& [key, cell] : cells_) {
      if (const auto it = averages.find(key); it != averages.end()) {
        // Detail averages of 10 over three rows and 20 over one row give 15 here, where the mean
        // of the rows would be 12.5. A total without any detail value is not in the map and keeps
        // its result from SumUp.
        cell.values[m] = MeanOf(it->second);
      }
    }
  }
}

// For every line of cells along the dimension, the value after its last member.
void PivotCube::AddForecasts(std::size_t dimension) {
  int season = 0;
  switch (dimensions_[dimension].definition.wrap) {
    case WrapTo::kQuarter:
      season = 4;
      break;
    case WrapTo::kMonths:
      season = 12;
      break;
    case WrapTo::kWeek:
      season = 52;
      break;
    case WrapTo::kDay:
      season = 7;
      break;
    default:
      break;
  }
  std::map<std::vector<int>, std::vector<const Cell*>> lines;
  for (const auto& [key, cell] : cells_) {
    // Totals and forecasts along this dimension are no part of the series. Totals over other
    // dimensions do form lines, so a total is forecast from its own history and not added up from
    // forecasts. Lines holding another dimension's forecast are left out, so nothing is forecast
    // from a forecast.
    if (key[dimension] >= 0 && std::find(key.begin(), key.end(), kForecast) == key.end()) {
      std::vector<int> line = key;
      line[dimension] = kForecast;
      // With dimension 1, the cells {2, 0} and {2, 1} both join line {2, -2}, which is also the
      // key of the new cell. The pointers stay valid while cells are added below, since a std::map
      // does not move its elements.
      lines[line].push_back(&cell);  // in member order, as the map is
    }
  }
  for (const auto& [line, line_cells] : lines) {
    Cell forecast;
    forecast.members = line;
    bool any = false;
    for (std::size_t m = 0; m < measures_.size(); ++m) {
      std::vector<double> series;
      for (const Cell* cell : line_cells) {
        // A member without a value is skipped, not taken as zero: 5, none, 7 becomes the series 5,
        // 7.
        if (cell->values[m]) {
          series.push_back(cell->values[m]->value);
        }
      }
      const auto next = Forecast(*dimensions_[dimension].definition.forecast, series, season);
      forecast.values.push_back(next ? std::optional<Number>(Number{*next, std::nullopt}) : std::nullopt);
      any = any || next.has_value();
    }
    // A line for which no measure could be forecast gets no cell, so Find returns null for it.
    if (any) {
      cells_.emplace(line, std::move(forecast));
    }
  }
}

const Cell* PivotCube::Find(const std::vector<int>& members) const {
  const auto it = cells_.find(members);
  return it == cells_.end() ? nullptr : &it->second;
}

}  // namespace qvs::cube
