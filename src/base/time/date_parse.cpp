/*
 * Reads dates and times typed by a user, with separators, order and am/pm strings taken from the
 * format settings. A Scanner walks once over the text; ScanDate and ScanTime pull numbers and
 * symbols from it and hand the fields to the encoders, which check the ranges. The Try functions
 * also demand that nothing but blanks is left, so they must call AtEnd after scanning. The
 * throwing functions wrap them and turn an empty result into a ConvertError.
 */
#include "base/time/date_parse.h"

#include <string>

#include "base/numbers/string_convert.h"

namespace base {
namespace {

enum class DateOrder { kMonthDayYear, kDayMonthYear, kYearMonthDay };

// The first d, m or y in the format decides, in either case, since the 0x20 bit folds ASCII
// letters to lower case. "dd.mm.yyyy" is day first; a format with none of these letters counts as
// month first.
DateOrder OrderOf(std::string_view short_format) {
  for (const char c : short_format) {
    switch (c | 0x20) {
      case 'd':
        return DateOrder::kDayMonthYear;
      case 'y':
        return DateOrder::kYearMonthDay;
      case 'm':
        return DateOrder::kMonthDayYear;
      default:
        break;
    }
  }
  return DateOrder::kMonthDayYear;
}

// Folds ASCII letters only, so the bytes of multi-byte UTF-8 symbols have to match exactly.
char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// A cursor over text it does not own, so the text must outlive it. A failed Number or Text skips
// blanks at most, which lets the caller try another symbol at the same place.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool AtEnd() {
    SkipBlanks();
    return pos_ >= text_.size();
  }
  size_t Position() const { return pos_; }
  void Rewind(size_t position) { pos_ = position; }

  // Up to four digits; `length` gets how many were read.
  bool Number(int& value, int& length) {
    SkipBlanks();
    size_t i = pos_;
    int n = 0;
    // Stopping once n reaches 1000 keeps it at 9999 or less, so it cannot overflow. "20245" reads
    // as 2024 and leaves the 5 for the next call.
    while (i < text_.size() && text_[i] >= '0' && text_[i] <= '9' && n < 1000) {
      n = n * 10 + (text_[i] - '0');
      ++i;
    }
    if (i == pos_) {
      return false;
    }
    length = static_cast<int>(i - pos_);
    pos_ = i;
    value = n;
    return true;
  }

  bool Text(std::string_view symbol) {
    SkipBlanks();
    // An empty symbol never matches; otherwise an empty am string in the settings would mark any
    // time as am.
    if (symbol.empty() || text_.size() - pos_ < symbol.size()) {
      return false;
    }
    for (size_t i = 0; i < symbol.size(); ++i) {
      if (Upper(text_[pos_ + i]) != Upper(symbol[i])) {
        return false;
      }
    }
    pos_ += symbol.size();
    return true;
  }

 private:
  void SkipBlanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') {
      ++pos_;
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
};

int CurrentYear() {
  return DecodeDate(Today()).year;
}

std::optional<TDateTime> ScanDate(Scanner& scan, const FormatSettings& settings) {
  int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
  if (!scan.Number(n1, l1) || !scan.Text(settings.date_separator) || !scan.Number(n2, l2)) {
    return std::nullopt;
  }
  const DateOrder order = OrderOf(settings.short_date_format);
  int year = 0, month = 0, day = 0;
  // A second separator commits to a third number: "05.03." is rejected, not read as a date without
  // a year.
  if (scan.Text(settings.date_separator)) {
    if (!scan.Number(n3, l3)) {
      return std::nullopt;
    }
    // The digits typed, not the value, decide whether the century is missing: "24" gets one,
    // "0024" stays year 24.
    int year_length = l3;
    switch (order) {
      case DateOrder::kMonthDayYear:
        year = n3, month = n1, day = n2;
        break;
      case DateOrder::kDayMonthYear:
        year = n3, month = n2, day = n1;
        break;
      case DateOrder::kYearMonthDay:
        year = n1, month = n2, day = n3, year_length = l1;
        break;
    }
    if (year_length <= 2) {
      const int window = settings.two_digit_year_century_window;
      // The window starts at base. With a current year of 2024 and a window of 50, base is 1974:
      // 80 becomes 1980, while 30 becomes 1930, falls before base and moves to 2030. A window of 0
      // keeps the century of the current year.
      const int base = CurrentYear() - window;
      year += base / 100 * 100;
      if (window > 0 && year < base) {
        year += 100;
      }
    }
  } else {
    year = CurrentYear();
    if (order == DateOrder::kDayMonthYear) {
      day = n1, month = n2;
    } else {
      // Without a year, a year-first format still reads month, then day.
      month = n1, day = n2;
    }
  }
  scan.Text(settings.date_separator);  // "05.03.2024." is still a date
  return TryEncodeDate(year, month, day);
}

// The am/pm marker: 0 for am, 12 for pm, -1 for none.
int ScanMarker(Scanner& scan, const FormatSettings& settings) {
  if (scan.Text(settings.time_am_string) || scan.Text("AM")) {
    return 0;
  }
  if (scan.Text(settings.time_pm_string) || scan.Text("PM")) {
    return 12;
  }
  return -1;
}

std::optional<TDateTime> ScanTime(Scanner& scan, const FormatSettings& settings) {
  int base_hour = ScanMarker(scan, settings);
  int hour = 0, minute = 0, second = 0, millisecond = 0, length = 0;
  if (!scan.Number(hour, length)) {
    return std::nullopt;
  }
  if (scan.Text(settings.time_separator)) {
    if (!scan.Number(minute, length)) {
      return std::nullopt;
    }
    if (scan.Text(settings.time_separator)) {
      if (!scan.Number(second, length)) {
        return std::nullopt;
      }
      if (scan.Text(settings.decimal_separator)) {
        // Read as a fraction of the second: ".5" is 500 ms.
        if (!scan.Number(millisecond, length) || length > 3) {
          return std::nullopt;
        }
        // Pads to three digits by the length read, so ".05" becomes 50 and ".005" stays 5.
        for (; length < 3; ++length) {
          millisecond *= 10;
        }
      }
    }
  }
  // A marker is looked for after the time only when none came before it. In "AM 5 PM" the PM stays
  // unread and the AtEnd check of the caller rejects the text.
  if (base_hour < 0) {
    base_hour = ScanMarker(scan, settings);
  }
  if (base_hour >= 0) {
    // With a marker the hour must be 1 to 12. 12 counts as 0 before the base is added, so 12 AM
    // gives 0, 12 PM gives 12 and 3 PM gives 15.
    if (hour == 0 || hour > 12) {
      return std::nullopt;
    }
    hour = (hour == 12 ? 0 : hour) + base_hour;
  }
  return TryEncodeTime(hour, minute, second, millisecond);
}

TDateTime OrThrow(std::optional<TDateTime> value, std::string_view text, const char* what) {
  if (!value) {
    throw ConvertError("'" + std::string(text) + "' is not a valid " + what);
  }
  return *value;
}

}  // namespace

std::optional<TDateTime> TryStrToDate(std::string_view text, const FormatSettings& settings) {
  Scanner scan(text);
  const auto date = ScanDate(scan, settings);
  return date && scan.AtEnd() ? date : std::nullopt;
}

std::optional<TDateTime> TryStrToTime(std::string_view text, const FormatSettings& settings) {
  Scanner scan(text);
  const auto time = ScanTime(scan, settings);
  return time && scan.AtEnd() ? time : std::nullopt;
}

std::optional<TDateTime> TryStrToDateTime(std::string_view text, const FormatSettings& settings) {
  Scanner scan(text);
  // The date is tried first, so "10.11" is a date when both separators are a dot. If the date or
  // what follows it fails, the whole text is read again from its start as a time.
  if (const auto date = ScanDate(scan, settings)) {
    if (scan.AtEnd()) {
      return date;
    }
    if (const auto time = ScanTime(scan, settings); time && scan.AtEnd()) {
      return ComposeDateTime(*date, *time);
    }
  }
  return TryStrToTime(text, settings);
}

TDateTime StrToDate(std::string_view text, const FormatSettings& settings) {
  return OrThrow(TryStrToDate(text, settings), text, "date");
}

TDateTime StrToTime(std::string_view text, const FormatSettings& settings) {
  return OrThrow(TryStrToTime(text, settings), text, "time");
}

TDateTime StrToDateTime(std::string_view text, const FormatSettings& settings) {
  return OrThrow(TryStrToDateTime(text, settings), text, "date and time");
}

}  // namespace base
