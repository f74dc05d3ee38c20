// Stand-ins until the shared formatting routines of src/base offer these forms; callers go
// through value_text.h only, so the swap touches this file alone.
#include "scriptrunner/parser/value_text.h"

#include <cmath>
#include <cstdio>

#include "base/format_settings.h"

namespace qvs {
namespace {

// The whole part of a serial counts days and the fraction is the part of the day, so serial 0 is
// 1899-12-30.
constexpr double kUnixEpochSerial = 25569.0;  // 1970-01-01

// Days since 1970-01-01 from a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  y -= m <= 2 ? 1 : 0;
  // Rounds down for negative years too, where plain division would round towards zero.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // March becomes month 0. The formula gives the days before a month: 31 for April, 61 for May.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days. For 2000-03-01, era is 5 and doe 0, giving 730485 - 719468 =
  // 11017.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil. For z = 0: era 4, doe 135080, yoe 369, doy 306, mp 10, which gives
// 1970-01-01.
void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days first, so that dividing by 365 cannot run into the next year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
}

bool ValidDate(int y, int m, int d) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) {
    return false;
  }
  // The month was checked above, so the index stays in range. 1900 is not a leap year, 2000 is.
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

std::optional<double> ParseTime(std::string_view text) {
  int h = 0, n = 0, s = 0, used = 0;
  const std::string copy(text);
  // %n stores how many characters were read; comparing that with the length rejects trailing text
  // such as "12:30x".
  if (std::sscanf(copy.c_str(), "%2d:%2d:%2d%n", &h, &n, &s, &used) == 3 &&
      used == static_cast<int>(copy.size())) {
  } else if (s = 0, std::sscanf(copy.c_str(), "%2d:%2d%n", &h, &n, &used) == 2 &&
                        used == static_cast<int>(copy.size())) {
  } else {
    return std::nullopt;
  }
  // %2d also accepts a sign, so "-5:00" scans and has to be refused here.
  if (h > 23 || n > 59 || s > 59 || h < 0 || n < 0 || s < 0) {
    return std::nullopt;
  }
  return (h * 3600 + n * 60 + s) / 86400.0;
}

std::optional<double> ParseDate(std::string_view text) {
  int y = 0, m = 0, d = 0, used = 0;
  // sscanf needs a terminating zero, which a string_view does not promise.
  const std::string copy(text);
  const bool iso = std::sscanf(copy.c_str(), "%4d-%2d-%2d%n", &y, &m, &d, &used) == 3;
  // Tries day.month.year after the ISO form and overwrites whatever the first scan left in y.
  if (!iso && !(std::sscanf(copy.c_str(), "%2d.%2d.%4d%n", &d, &m, &y, &used) == 3)) {
    return std::nullopt;
  }
  if (used != static_cast<int>(copy.size()) || !ValidDate(y, m, d)) {
    return std::nullopt;
  }
  return static_cast<double>(DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d))) +
         kUnixEpochSerial;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') {
    text.remove_prefix(1);
  }
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

std::string FloatToText(double value, const base::FormatSettings& settings) {
  if (std::isnan(value)) {
    return "NAN";
  }
  if (std::isinf(value)) {
    return value > 0 ? "INF" : "-INF";
  }
  char buffer[40];
  // 15 significant digits hide binary noise: 0.1 + 0.2 prints as 0.3.
  std::snprintf(buffer, sizeof buffer, "%.15G", value);
  std::string text(buffer);
  // "1E+15" -> "1E15", "1.5E-07" -> "1.5E-7"
  if (const auto e = text.find('E'); e != std::string::npos) {
    std::string exponent = text.substr(e + 1);
    const bool negative = exponent[0] == '-';
    exponent.erase(0, 1);
    // Strips leading zeros but keeps at least one digit.
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    text = text.substr(0, e) + "E" + (negative ? "-" : "") + exponent;
  }
  if (const auto dot = text.find('.'); dot != std::string::npos) {
    text.replace(dot, 1, settings.decimal_separator);
  }
  return text;
}

std::string CurrencyToText(std::int64_t scaled, const base::FormatSettings& settings) {
  const bool negative = scaled < 0;
  // Negating as unsigned also works for the smallest 64-bit value, which has no positive
  // counterpart.
  const auto magnitude =
      negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  std::string text = (negative ? "-" : "") + std::to_string(magnitude / 10000);
  // Adding 10000 keeps leading zeros: 12500 leaves 2500, "12500" loses its first digit, and
  // trimming gives "1.25". A zero remainder trims to nothing, so no separator is written.
  std::string fraction = std::to_string(10000 + magnitude % 10000).substr(1);
  fraction.erase(fraction.find_last_not_of('0') + 1);
  if (!fraction.empty()) {
    text += settings.decimal_separator + fraction;
  }
  return text;
}

std::string DateTimeToText(double serial, const base::FormatSettings&) {
  // floor keeps the time part positive before day 0: -0.25 is 1899-12-29 18:00:00.
  const double day = std::floor(serial);
  std::int64_t y = 0;
  unsigned m = 0;
  unsigned d = 0;
  CivilFromDays(static_cast<std::int64_t>(day - kUnixEpochSerial), y, m, d);
  const auto seconds = static_cast<int>(std::lround((serial - day) * 86400.0)) % 86400;
  char buffer[48];
  // Midnight prints as a date alone: 25569.0 gives "1970-01-01", 25569.25 adds "06:00:00".
  if (seconds == 0) {
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
  } else {
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u %02d:%02d:%02d", static_cast<long long>(y), m, d,
                  seconds / 3600, seconds / 60 % 60, seconds % 60);
  }
  return buffer;
}

std::optional<double> TextToDate(std::string_view text, const base::FormatSettings&) {
  return ParseDate(Trim(text));
}

std::optional<double> TextToTime(std::string_view text, const base::FormatSettings&) {
  return ParseTime(Trim(text));
}

std::optional<double> TextToDateTime(std::string_view text, const base::FormatSettings&) {
  const std::string_view trimmed = Trim(text);
  const auto blank = trimmed.find(' ');
  if (blank == std::string_view::npos) {
    if (const auto date = ParseDate(trimmed)) {
      return date;
    }
    // A time alone gives a fraction below 1, on day 0 of the scale.
    return ParseTime(trimmed);
  }
  const auto date = ParseDate(trimmed.substr(0, blank));
  // The inner Trim allows several blanks between date and time. If either half fails, the whole
  // text does.
  const auto time = ParseTime(Trim(trimmed.substr(blank + 1)));
  if (!date || !time) {
    return std::nullopt;
  }
  return *date + *time;
}

}  // namespace qvs
