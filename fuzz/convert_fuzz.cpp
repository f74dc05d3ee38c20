// Parses arbitrary text as integers, floats, money, dates and times under a few format settings
// (the first byte picks them), as Base64 and as number and date pictures. Parsing may fail only with the
// documented errors; what parses must format and parse back to itself.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/crypto/base64.h"
#include "base/numbers/currency.h"
#include "base/numbers/format_float.h"
#include "base/numbers/format_settings.h"
#include "base/numbers/string_convert.h"
#include "base/time/date_parse.h"
#include "base/time/date_serial.h"
#include "base/time/format_datetime.h"
#include "fuzz_check.h"

namespace {

// The lambda runs once, on the first call, so every later call returns a reference to the same
// object, which stays valid for the rest of the run.
const base::FormatSettings& IsoSettings() {
  static const base::FormatSettings settings = [] {
    base::FormatSettings s = base::InvariantFormatSettings();
    // Comma and dot trade their usual places here, so with these settings "1.234,5" has its
    // decimals after the comma.
    s.decimal_separator = ",";
    s.thousand_separator = ".";
    s.date_separator = "-";
    s.short_date_format = "yyyy-mm-dd";
    s.long_time_format = "hh:nn:ss";
    s.two_digit_year_century_window = 0;
    return s;
  }();
  return settings;
}

// The remainder maps any byte to one of three settings: 6 gives the invariant ones, 7 the
// Ukrainian ones and 8 the ISO ones.
const base::FormatSettings& PickSettings(std::uint8_t selector) {
  switch (selector % 3) {
    case 0:
      return base::InvariantFormatSettings();
    case 1:
      return base::UkrainianFormatSettings();
    default:
      return IsoSettings();
  }
}

// Holds the optional and the throwing parser to the same verdict. An empty optional equals no
// number, so a text that only one of them accepts fails whichever way they differ.
void CheckIntegers(std::string_view text) {
  const std::optional<std::int64_t> value = base::TryStrToInt64(text);
  try {
    FUZZ_CHECK(base::StrToInt64(text) == value);
  } catch (const base::ConvertError&) {
    FUZZ_CHECK(!value);
  }
  if (value) {
    FUZZ_CHECK(base::StrToInt64(base::IntToStr(*value)) == *value);
  }
}

void CheckFloat(std::string_view text, const base::FormatSettings& settings) {
  const std::optional<double> value = base::TryStrToFloat(text, settings);
  // Infinity and NaN stop here, because the difference taken below would be NaN and fail the
  // comparison whatever the text gave.
  if (!value || !std::isfinite(*value)) {
    return;
  }
  // Fifteen significant digits come back within rounding of the last one.
  const std::optional<double> again = base::TryStrToFloat(base::FloatToStr(*value, settings), settings);
  FUZZ_CHECK(again.has_value());
  // The tolerance scales with the value: 1234.5 may be off by about 1.2e-11, while zero must come
  // back as exactly zero.
  FUZZ_CHECK(std::fabs(*again - *value) <= std::fabs(*value) * 1e-14);
}

// Either of the two errors leaves the value empty, which the optional parser must then match.
// Unlike floats, money must survive formatting exactly, both in the default form and with four
// fixed decimals.
void CheckCurrency(std::string_view text, const base::FormatSettings& settings) {
  std::optional<base::Currency> value;
  try {
    value = base::StrToCurr(text, settings);
  } catch (const base::ConvertError&) {
  } catch (const base::CurrencyError&) {
  }
  FUZZ_CHECK(base::TryStrToCurr(text, settings) == value);
  if (value) {
    FUZZ_CHECK(base::StrToCurr(base::CurrToStr(*value, settings), settings) == *value);
    FUZZ_CHECK(base::StrToCurr(base::CurrToStrF(*value, base::FloatFormat::kFixed, 4, settings), settings) ==
               *value);
  }
}

// Lowers ASCII letters only, so "YYYY" and "yyyy" both count. Callers need this because a
// two-digit year loses its century: 1924 and 2024 would print alike.
bool FourDigitYears(const base::FormatSettings& settings) {
  std::string lower;
  for (const char c : settings.short_date_format) {
    lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return lower.find("yyyy") != std::string::npos;
}

void CheckDates(std::string_view text, const base::FormatSettings& settings) {
  const std::optional<base::TDateTime> date = base::TryStrToDate(text, settings);
  const std::optional<base::TDateTime> date_time = base::TryStrToDateTime(text, settings);
  try {
    const base::TDateTime parsed = base::StrToDate(text, settings);
    // The test of the optional comes first, so an empty one fails the check instead of being
    // dereferenced.
    FUZZ_CHECK(date && *date == parsed);
  } catch (const base::ConvertError&) {
    FUZZ_CHECK(!date);
  }
  try {
    const base::TDateTime parsed = base::StrToDateTime(text, settings);
    FUZZ_CHECK(date_time && *date_time == parsed);
  } catch (const base::ConvertError&) {
    FUZZ_CHECK(!date_time);
  }
  if (date) {
    const base::DateParts parts = base::DecodeDate(*date);
    FUZZ_CHECK(parts.year >= 1 && parts.year <= 9999);
    // The range check above covers every parsed date, but the round trip is asked only of years
    // from 1000 on, written with four digits.
    if (FourDigitYears(settings) && parts.year >= 1000) {
      FUZZ_CHECK(base::StrToDate(base::DateToStr(*date, settings), settings) == *date);
    }
  }
  if (date_time) {
    const base::DateTimeParts parts = base::DecodeDateTime(*date_time);
    if (FourDigitYears(settings) && parts.date.year >= 1000) {
      // The long time leaves the milliseconds out.
      const base::DateTimeParts back =
          base::DecodeDateTime(base::StrToDateTime(base::DateTimeToStr(*date_time, settings), settings));
      // Compares the decoded fields down to the second, since comparing the whole values would
      // fail for any text that carried milliseconds.
      FUZZ_CHECK(back.date == parts.date);
      FUZZ_CHECK(back.time.hour == parts.time.hour && back.time.minute == parts.time.minute &&
                 back.time.second == parts.time.second);
    }
  }
  (void)base::TryStrToTime(text, settings);
}

// Takes the text first as raw bytes to encode, which must always come back, then as Base64 to
// decode, which may fail. The second part compares decoded bytes and not the texts, as different
// Base64 texts can decode to the same bytes.
void CheckBase64(std::string_view text) {
  FUZZ_CHECK(base::Base64Decode(base::Base64Encode(text)) == text);
  try {
    const std::string bytes = base::Base64Decode(text);
    FUZZ_CHECK(base::Base64Decode(base::Base64Encode(bytes)) == bytes);
  } catch (const base::ConvertError&) {
  }
}

// Pictures come from report templates; any picture formats any value in range.
void CheckPictures(std::string_view pattern, const base::FormatSettings& settings) {
  // Zero, a negative with decimals, a huge number and the smallest positive double; the results
  // are dropped, so only a crash or an escaping exception counts.
  for (const double value : {0.0, -1234.5678, 1e300, 5e-324}) {
    (void)base::FormatFloat(pattern, value, settings);
  }
  for (const base::Currency value : {base::Currency(0), base::Currency::Min(), base::Currency::Max()}) {
    (void)base::FormatCurr(pattern, value, settings);
  }
  for (const base::TDateTime value : {-693593.0, 46008.999999, 2958465.5}) {
    (void)base::FormatDateTime(pattern, value, settings);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An empty input has no selector byte to read, and its size less one would wrap around.
  if (size == 0 || size > 256) {
    return 0;
  }
  const base::FormatSettings& settings = PickSettings(data[0]);
  // The view points into the input after the selector without copying it; a one-byte input gives
  // an empty text, which still goes through all the checks.
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  CheckIntegers(text);
  CheckFloat(text, settings);
  CheckCurrency(text, settings);
  CheckDates(text, settings);
  CheckBase64(text);
  CheckPictures(text, settings);
  return 0;
}
