/*
 * Turns the values of one cell into a single figure, and extends a series by one value. Calculate
 * answers a count first, then gives up on an empty sample, then serves sums, extremes, averages
 * and the most frequent value from the raw values; the remaining statistics share one sorted copy
 * and one set of moments. Results that are not finite pass through Real and become none. Forecast
 * works apart from this, on plain doubles, and keeps no state between calls.
 */
#include "scriptrunner/cube/cube_calc.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace qvs::cube {
namespace {

bool AllExact(const Sample& sample) {
  return std::all_of(sample.values.begin(), sample.values.end(),
                     [](const Number& n) { return n.exact.has_value(); });
}

// Sorts a copy, so the sample keeps its row order. Exactness is dropped here, which is why medians
// and quartiles come back as plain doubles.
std::vector<double> Sorted(const Sample& sample) {
  std::vector<double> values;
  for (const Number& n : sample.values) {
    values.push_back(n.value);
  }
  std::sort(values.begin(), values.end());
  return values;
}

// The q-quantile with linear interpolation between the closest ranks.
double Quantile(const std::vector<double>& sorted, double q) {
  // Needs at least one value, since size() - 1 would wrap on an empty vector. For 1, 2, 3, 4 and q
  // = 0.25 the position is 0.75, so the result lies three quarters of the way from 1 to 2: 1.75.
  const double position = q * static_cast<double>(sorted.size() - 1);
  const auto below = static_cast<std::size_t>(std::floor(position));
  // Clamped because q = 1, or a single value, leaves no rank above.
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  return sorted[below] + (position - static_cast<double>(below)) * (sorted[above] - sorted[below]);
}

struct Moments {
  double n = 0;
  double mean = 0;
  double m2 = 0;  // sums of the powers of the deviations
  double m3 = 0;
  double m4 = 0;
  double abs = 0;
};

// Takes two passes, since the deviations need the finished mean. The sums stay undivided so that
// each statistic can apply its own divisor: 2, 4, 6 give mean 4 and m2 = 8, hence a sample
// variance of 8 / 2 = 4. The sample must not be empty.
Moments MomentsOf(const Sample& sample) {
  Moments m;
  m.n = static_cast<double>(sample.values.size());
  for (const Number& x : sample.values) {
    m.mean += x.value;
  }
  m.mean /= m.n;
  for (const Number& x : sample.values) {
    const double d = x.value - m.mean;
    m.m2 += d * d;
    m.m3 += d * d * d;
    m.m4 += d * d * d * d;
    m.abs += std::abs(d);
  }
  return m;
}

// Lets the formulas divide without checking first: a zero mean or a zero quartile sum yields
// infinity or NaN, which becomes none here. The result is never marked exact.
std::optional<Number> Real(double value) {
  if (!std::isfinite(value)) {
    return std::nullopt;
  }
  return Number{value, std::nullopt};
}

std::optional<Number> Extreme(const Sample& sample, bool max) {
  // With max false the comparison is reversed, so the "largest" element is the minimum. The
  // element is returned whole, which keeps its exact value; dereferencing it requires a non-empty
  // sample.
  const auto it = std::max_element(
      sample.values.begin(), sample.values.end(),
      [max](const Number& a, const Number& b) { return max ? a.value < b.value : a.value > b.value; });
  return *it;
}

std::optional<Number> Sum(const Sample& sample) {
  // One inexact value is enough to send the whole sum to doubles. When the exact total overflows,
  // the partial total is discarded and the addition starts again from zero.
  if (AllExact(sample)) {
    try {
      base::Currency total;
      for (const Number& n : sample.values) {
        total += *n.exact;
      }
      return Number{total.ToDouble(), total};
    } catch (const base::CurrencyError&) {
      // Past the exact range: the sum of the doubles below.
    }
  }
  double total = 0;
  for (const Number& n : sample.values) {
    total += n.value;
  }
  return Real(total);
}

// The value that occurs most often; the smallest of equally frequent ones.
std::optional<Number> MostFrequent(const Sample& sample) {
  // The map runs in ascending order of value and max_element returns the first of equal maxima,
  // which settles ties: 5, 2, 5, 2, 9 gives 2.
  std::map<double, std::pair<int, Number>> counts;
  for (const Number& n : sample.values) {
    auto& [count, first] = counts.try_emplace(n.value, 0, n).first->second;
    ++count;
  }
  const auto best = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
    return a.second.first < b.second.first;
  });
  return best->second.second;
}

}  // namespace

std::optional<Number> Calculate(CalcType type, const Sample& sample) {
  const std::size_t n = sample.values.size();
  // Must precede the empty check: a cell without rows counts as 0, not as none.
  if (type == CalcType::kCount) {
    return Number{static_cast<double>(n), base::Currency::FromInt64(static_cast<std::int64_t>(n))};
  }
  if (n == 0) {
    return std::nullopt;
  }
  switch (type) {
    case CalcType::kSumma:
    case CalcType::kCount:
      return Sum(sample);
    case CalcType::kMax:
      return Extreme(sample, true);
    case CalcType::kMin:
      return Extreme(sample, false);
    case CalcType::kAverage:
    case CalcType::kWAverage:
      return Real(Sum(sample)->value / static_cast<double>(n));
    case CalcType::kRepeatableSet:
      return MostFrequent(sample);
    default:
      break;
  }
  const std::vector<double> sorted = Sorted(sample);
  const double q1 = Quantile(sorted, 0.25);
  const double q3 = Quantile(sorted, 0.75);
  const Moments m = MomentsOf(sample);
  // One value has no sample variance. The NaN carries through the deviation and everything
  // computed from it, and Real turns it into none, while quartiles of a single value still work.
  const double variance = n > 1 ? m.m2 / (m.n - 1) : NAN;
  const double deviation = std::sqrt(variance);
  switch (type) {
    case CalcType::kMedian:
      return Real(Quantile(sorted, 0.5));
    case CalcType::k1stQuartile:
      return Real(q1);
    case CalcType::k3rdQuartile:
      return Real(q3);
    case CalcType::kInterQuartile:
      return Real(q3 - q1);
    case CalcType::kQuartileDeviation:
      return Real((q3 - q1) / 2);
    case CalcType::kCoeffQuartVariance:
      return Real((q3 - q1) / (q3 + q1));
    case CalcType::kVariance:
      return Real(variance);
    case CalcType::kDeviation:
      return Real(deviation);
    case CalcType::kCoeffDeviation:
      return Real(deviation / m.mean);
    case CalcType::kMeanAbsDeviation:
      return Real(m.abs / m.n);
    case CalcType::kMeanStError:
      return Real(deviation / std::sqrt(m.n));
    case CalcType::kSkewness:
      // The sample skewness as spreadsheet programs give it.
      return n > 2 ? Real(m.n / ((m.n - 1) * (m.n - 2)) * m.m3 / std::pow(deviation, 3)) : std::nullopt;
    case CalcType::kKurtosis:
      // The excess kurtosis as spreadsheet programs give it.
      return n > 3
                 ? Real(m.n * (m.n + 1) / ((m.n - 1) * (m.n - 2) * (m.n - 3)) * m.m4 / std::pow(variance, 2) -
                        3 * (m.n - 1) * (m.n - 1) / ((m.n - 2) * (m.n - 3)))
                 : std::nullopt;
    default:
      return std::nullopt;
  }
}

// Each number weighs the same whatever number of rows lies behind it: averages of 10 over one row
// and 20 over nine give 15.
std::optional<Number> MeanOf(const std::vector<Number>& numbers) {
  if (numbers.empty()) {
    return std::nullopt;
  }
  double total = 0;
  for (const Number& n : numbers) {
    total += n.value;
  }
  return Real(total / static_cast<double>(numbers.size()));
}

std::optional<double> Forecast(ForecastMethod method, const std::vector<double>& series, int season) {
  constexpr std::size_t kWindow = 3;
  constexpr double kAlpha = 0.5;  // level
  constexpr double kBeta = 0.5;   // trend
  constexpr double kGamma = 0.5;  // season
  const std::size_t n = series.size();
  switch (method) {
    case ForecastMethod::kMovingAverage: {
      if (n == 0) {
        return std::nullopt;
      }
      const std::size_t k = std::min(kWindow, n);
      double total = 0;
      for (std::size_t i = n - k; i < n; ++i) {
        total += series[i];
      }
      return total / static_cast<double>(k);
    }
    case ForecastMethod::kWeightedMovingAverage: {
      if (n == 0) {
        return std::nullopt;
      }
      const std::size_t k = std::min(kWindow, n);
      double total = 0;
      double weights = 0;
      // The weights 1, 2, 3 run from oldest to latest: 1, 2, 3, 4 gives (1*2 + 2*3 + 3*4) / 6,
      // about 3.33.
      for (std::size_t i = 0; i < k; ++i) {
        const double weight = static_cast<double>(i + 1);  // the latest counts most
        total += weight * series[n - k + i];
        weights += weight;
      }
      return total / weights;
    }
    case ForecastMethod::kTripleExponentialSmoothing:
      // Two full seasons are needed because the starting trend compares the first with the second.
      // Testing season > 1 first also keeps zero and negative lengths away from the cast and the
      // modulo.
      if (season > 1 && n >= 2 * static_cast<std::size_t>(season)) {
        const auto s = static_cast<std::size_t>(season);
        double level = 0;
        for (std::size_t i = 0; i < s; ++i) {
          level += series[i] / static_cast<double>(s);
        }
        double trend = 0;
        for (std::size_t i = 0; i < s; ++i) {
          // Each difference spans s steps and there are s of them, so dividing by s * s gives the
          // average change per step.
          trend += (series[s + i] - series[i]) / static_cast<double>(s * s);
        }
        std::vector<double> seasonal(s);
        for (std::size_t i = 0; i < s; ++i) {
          seasonal[i] = series[i] - level;
        }
        for (std::size_t i = s; i < n; ++i) {
          // The old level is kept because the trend is the step between levels; the seasonal part
          // then uses the new level.
          const double last_level = level;
          level = kAlpha * (series[i] - seasonal[i % s]) + (1 - kAlpha) * (level + trend);
          trend = kBeta * (level - last_level) + (1 - kBeta) * trend;
          seasonal[i % s] = kGamma * (series[i] - level) + (1 - kGamma) * seasonal[i % s];
        }
        // n % s is the season slot of the value after the last one. For 1, 3, 3, 5 and season 2
        // this gives 4.375 + 1.0625 - 0.75 = 4.6875.
        return level + trend + seasonal[n % s];
      }
      [[fallthrough]];  // too short for seasons: level and trend only
    case ForecastMethod::kDoubleExponentialSmoothing: {
      if (n < 2) {
        return n == 1 ? std::optional<double>(series[0]) : std::nullopt;
      }
      // The first two values set the starting line: 10, 12, 14 starts at level 10 with trend 2,
      // follows the series exactly and forecasts 16.
      double level = series[0];
      double trend = series[1] - series[0];
      for (std::size_t i = 1; i < n; ++i) {
        const double last_level = level;
        level = kAlpha * series[i] + (1 - kAlpha) * (level + trend);
        trend = kBeta * (level - last_level) + (1 - kBeta) * trend;
      }
      return level + trend;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace qvs::cube
