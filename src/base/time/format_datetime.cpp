/*
 * Turns a date-time serial into text by walking a picture string from left to right. The value is
 * split into calendar parts once, before any text is written, and a run of one letter selects a
 * part and its form. Letters that stand for one of the settings' formats run the same walk on that
 * format, with a depth count that ends the recursion. The public functions differ only in the
 * picture they start from.
 */
#include "base/time/format_datetime.h"

#include <algorithm>

namespace base {
namespace {

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) {
    return false;
  }
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Upper(text[i]) != Upper(prefix[i])) {
      return false;
    }
  }
  return true;
}

// Pads with zeros up to the width and never cuts: 7 at width 2 gives 07, while 12 at width 1 stays
// 12.
std::string Number(int value, int width) {
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) < width) {
    text.insert(0, static_cast<size_t>(width) - text.size(), '0');
  }
  return text;
}

// Decoding happens in the constructor, so a serial out of range raises before any output exists.
// The settings are held by reference and must outlive the writer.
class DateTimeWriter {
 public:
  DateTimeWriter(TDateTime value, const FormatSettings& settings)
      : parts_(DecodeDateTime(value)), settings_(settings) {}

  void Write(std::string_view pattern, int level) {
    char last_letter = 0;
    size_t i = 0;
    while (i < pattern.size()) {
      char token = Upper(pattern[i]);
      if (token >= 'A' && token <= 'Z') {
        // In hh:mm the colon leaves last_letter at H, so mm becomes minutes; storing N then makes
        // a later m a month again. A nested format starts with its own last_letter.
        if (token == 'M' && last_letter == 'H') {
          token = 'N';
        }
        last_letter = token;
      }
      const size_t count = Run(pattern, i);
      const int n = static_cast<int>(count);
      switch (token) {
        case 'Y':
          out_ += n <= 2 ? Number(parts_.date.year % 100, 2) : Number(parts_.date.year, 4);
          i += count;
          break;
        case 'M':
          out_ += n <= 2   ? Number(parts_.date.month, n)
                  : n == 3 ? settings_.short_month_names[static_cast<size_t>(parts_.date.month - 1)]
                           : settings_.long_month_names[static_cast<size_t>(parts_.date.month - 1)];
          i += count;
          break;
        case 'D':
          Day(n, level);
          i += count;
          break;
        case 'H':
          // Only the pattern after this hour run is searched, so a marker written before the hour
          // does not select the 12-hour clock.
          out_ += Number(Hour(pattern.substr(i + count)), std::min(n, 2));
          i += count;
          break;
        case 'N':
          out_ += Number(parts_.time.minute, std::min(n, 2));
          i += count;
          break;
        case 'S':
          out_ += Number(parts_.time.second, std::min(n, 2));
          i += count;
          break;
        case 'Z':
          out_ += Number(parts_.time.millisecond, n == 1 ? 1 : 3);
          i += count;
          break;
        case 'T':
          Nested(n == 1 ? settings_.short_time_format : settings_.long_time_format, level);
          i += count;
          break;
        case 'C':
          Nested(settings_.short_date_format, level);
          // Milliseconds are not tested, so 00:00:00.500 is written as a date alone.
          if (parts_.time.hour != 0 || parts_.time.minute != 0 || parts_.time.second != 0) {
            out_ += ' ';
            Nested(settings_.long_time_format, level);
          }
          i += 1;
          break;
        case 'A':
          i += AmPm(pattern.substr(i));
          break;
        case '/':
          out_ += settings_.date_separator;
          ++i;
          break;
        case ':':
          out_ += settings_.time_separator;
          ++i;
          break;
        case '\'':
        case '"': {
          // The literal ends at the same kind of quote, so the other kind can stand inside it. For
          // 'at' at position 0 the end is 3, two characters are copied and the walk goes on at 4;
          // without a closing quote the rest is literal.
          const size_t end = pattern.find(pattern[i], i + 1);
          const size_t stop = end == std::string_view::npos ? pattern.size() : end;
          out_.append(pattern.substr(i + 1, stop - i - 1));
          i = stop == pattern.size() ? stop : stop + 1;
          break;
        }
        default:
          out_ += pattern[i];
          ++i;
          break;
      }
    }
  }

  std::string Result() && { return std::move(out_); }

 private:
  // Length of the run of the same letter (either case) at `i`; 1 for anything else.
  static size_t Run(std::string_view pattern, size_t i) {
    const char letter = Upper(pattern[i]);
    if (letter < 'A' || letter > 'Z') {
      return 1;
    }
    size_t end = i + 1;
    while (end < pattern.size() && Upper(pattern[end]) == letter) {
      ++end;
    }
    return end - i;
  }

  void Nested(std::string_view pattern, int level) {
    // The top picture runs at level 0, and formats can be entered at levels 1 and 2; a further
    // reference writes nothing.
    if (level < 2) {  // settings that name themselves must not loop
      Write(pattern, level + 1);
    }
  }

  void Day(int count, int level) {
    // Taken from the decoded date, so the name agrees with a day reached by rounding. DayOfWeek
    // counts from 1 and the name arrays from 0.
    const size_t weekday =
        static_cast<size_t>(DayOfWeek(EncodeDate(parts_.date.year, parts_.date.month, parts_.date.day)) - 1);
    switch (count) {
      case 1:
      case 2:
        out_ += Number(parts_.date.day, count);
        break;
      case 3:
        out_ += settings_.short_day_names[weekday];
        break;
      case 4:
        out_ += settings_.long_day_names[weekday];
        break;
      case 5:
        Nested(settings_.short_date_format, level);
        break;
      default:
        Nested(settings_.long_date_format, level);
        break;
    }
  }

  // The hour, on a 12-hour clock when an am/pm marker comes before the next hour letter.
  int Hour(std::string_view rest) const {
    bool twelve = false;
    char quote = 0;
    for (size_t i = 0; i < rest.size(); ++i) {
      const char c = rest[i];
      // Letters inside a quoted literal must not count as a marker or as the next hour.
      if (quote != 0) {
        quote = c == quote ? 0 : quote;
      } else if (c == '\'' || c == '"') {
        quote = c;
      } else if (c == 'a' || c == 'A') {
        const std::string_view tail = rest.substr(i);
        twelve = StartsWithNoCase(tail, "am/pm") || StartsWithNoCase(tail, "a/p") ||
                 StartsWithNoCase(tail, "ampm");
        break;
      } else if (c == 'h' || c == 'H') {
        break;
      }
    }
    int hour = parts_.time.hour;
    if (twelve) {
      // Midnight's 0 becomes 12, 12 stays and 13 becomes 1.
      hour = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
    }
    return hour;
  }

  // Writes an am/pm marker and returns the characters it took.
  size_t AmPm(std::string_view rest) {
    const bool pm = parts_.time.hour >= 12;
    if (StartsWithNoCase(rest, "am/pm")) {
      // The marker is cut from the pattern itself, which keeps its case: AM/PM gives PM from
      // position 3.
      out_.append(rest.substr(pm ? 3 : 0, 2));
      return 5;
    }
    if (StartsWithNoCase(rest, "a/p")) {
      out_ += rest[pm ? 2 : 0];
      return 3;
    }
    if (StartsWithNoCase(rest, "ampm")) {
      out_ += pm ? settings_.time_pm_string : settings_.time_am_string;
      return 4;
    }
    out_ += rest[0];
    return 1;
  }

  DateTimeParts parts_;
  const FormatSettings& settings_;
  std::string out_;
};

}  // namespace

std::string FormatDateTime(std::string_view pattern, TDateTime value, const FormatSettings& settings) {
  DateTimeWriter writer(value, settings);
  writer.Write(pattern.empty() ? std::string_view("c") : pattern, 0);
  return std::move(writer).Result();
}

std::string DateTimeToStr(TDateTime value, const FormatSettings& settings) {
  return FormatDateTime("c", value, settings);
}

std::string DateToStr(TDateTime value, const FormatSettings& settings) {
  return FormatDateTime(settings.short_date_format, value, settings);
}

std::string TimeToStr(TDateTime value, const FormatSettings& settings) {
  return FormatDateTime(settings.long_time_format, value, settings);
}

}  // namespace base
