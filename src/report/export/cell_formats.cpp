/*
 * Turns a typed value and its display picture into what spreadsheet files hold: plain value text,
 * an Excel format code or an OpenDocument style. Both date outputs take their picture from
 * DatePattern and cut it with DatePieces, so they agree on what is a letter run and what is a
 * literal, and differ only in how each piece is written. Number pictures go to Excel unchanged,
 * while the OpenDocument style is derived by counting digit places. Nothing is kept between calls.
 */
#include "report/export/cell_formats.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "base/numbers/string_convert.h"
#include "base/time/date_serial.h"

namespace report {
namespace {

// The first section of a number picture, its quoted literals left out.
std::string FirstSection(const std::string& pattern) {
  // While a quote is open its character is held here, so a ";" inside a literal does not end the
  // section: 0.00" ; ";-0.00 gives 0.00. An unclosed quote drops the rest.
  std::string out;
  char quote = 0;
  for (char c : pattern) {
    if (quote != 0) {
      quote = c == quote ? 0 : quote;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      break;
    } else {
      out += c;
    }
  }
  return out;
}

// Without a picture the time is shown only when the serial has a fraction: 45352 gets the date
// alone, 45352.5 the date and time. A moment at exactly midnight therefore shows as a date.
std::string DatePattern(const TypedValue& typed) {
  if (!typed.pattern.empty()) {
    return typed.pattern;
  }
  return typed.value == std::floor(typed.value) ? "dd.mm.yyyy" : "dd.mm.yyyy hh:nn:ss";
}

// A date picture in pieces: runs of one letter ("dd", "yyyy", "nn") and literals between them.
struct DatePiece {
  // Lower case whatever the picture used; the text beside it keeps the case as written.
  char letter = 0;  // 0: literal
  std::string text;
};

// Cuts from left to right, each branch moving i forward. "dd.mm.yyyy" becomes five pieces: dd,
// ".", mm, ".", yyyy.
std::vector<DatePiece> DatePieces(const std::string& pattern) {
  std::vector<DatePiece> pieces;
  for (std::size_t i = 0; i < pattern.size();) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(pattern[i])));
    if (c == '"' || c == '\'') {
      // Only the same quote character closes the literal. If it is missing, the literal runs to
      // the end of the picture, and i then lands past the end, which stops the loop.
      const std::size_t end = pattern.find(pattern[i], i + 1);
      const std::size_t stop = end == std::string::npos ? pattern.size() : end;
      pieces.push_back({0, pattern.substr(i + 1, stop - i - 1)});
      i = stop + 1;
    } else if (std::string_view("dmyhns").find(c) != std::string_view::npos) {
      std::size_t end = i;
      while (end < pattern.size() && std::tolower(static_cast<unsigned char>(pattern[end])) == c) {
        ++end;
      }
      pieces.push_back({c, pattern.substr(i, end - i)});
      i = end;
    } else {
      // Neighbouring literal characters are gathered in one piece, also behind a quoted literal; a
      // new piece starts only at the beginning or after a letter run.
      if (pieces.empty() || pieces.back().letter != 0) {
        pieces.push_back({0, ""});
      }
      pieces.back().text += pattern[i++];
    }
  }
  return pieces;
}

std::string XmlText(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
  }
  return out;
}

// The length of the run picks the element: "d" and "dd" are the day, short and long, "ddd" and
// "dddd" the weekday's name, short and long. Months work the same way, with the textual mark for
// names. A year is long from three letters on.
std::string OdfDatePiece(const DatePiece& piece) {
  const bool long_form = piece.text.size() >= 2;
  const std::string style = long_form ? " number:style=\"long\"" : "";
  switch (piece.letter) {
    case 'd':
      return piece.text.size() >= 3
                 ? "<number:day-of-week" +
                       std::string(piece.text.size() >= 4 ? " number:style=\"long\"" : "") + "/>"
                 : "<number:day" + style + "/>";
    case 'm':
      return piece.text.size() >= 3
                 ? "<number:month number:textual=\"true\"" +
                       std::string(piece.text.size() >= 4 ? " number:style=\"long\"" : "") + "/>"
                 : "<number:month" + style + "/>";
    case 'y':
      return piece.text.size() >= 3 ? "<number:year number:style=\"long\"/>" : "<number:year/>";
    case 'h':
      return "<number:hours" + style + "/>";
    case 'n':
      return "<number:minutes" + style + "/>";
    case 's':
      return "<number:seconds" + style + "/>";
    default:
      // Literals have letter 0 and are the only pieces whose text reaches the XML, hence the
      // escaping.
      return "<number:text>" + XmlText(piece.text) + "</number:text>";
  }
}

}  // namespace

std::string NumberText(double value) {
  char buffer[32];
  // Fifteen significant digits hide the binary remainder, so 0.1 + 0.2 is written as 0.3. From
  // 1e15 on the exponent form appears ("1e+15").
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  std::string text = buffer;
  for (char& c : text) {
    c = c == ',' ? '.' : c;  // whatever the C locale
  }
  return text;
}

std::string IsoDateTime(double serial) {
  try {
    const base::DateTimeParts parts = base::DecodeDateTime(serial);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", parts.date.year, parts.date.month,
                  parts.date.day, parts.time.hour, parts.time.minute, parts.time.second);
    return buffer;
  } catch (const base::ConvertError&) {
    // Only the decoder's refusal of the serial is turned into an empty result; other exceptions
    // pass through.
    return {};
  }
}

std::string ExcelFormat(const TypedValue& typed) {
  if (typed.kind == TypedValue::Kind::kNumber) {
    return typed.pattern.empty() ? "General" : typed.pattern;
  }
  // Delphi writes minutes as "n"; Excel reads "m" after hours as minutes.
  std::string out;
  // Literals are quoted so that Excel does not take their letters for format codes: dd.mm.yyyy
  // hh:nn becomes dd"."mm"."yyyy" "hh":"mm.
  for (const DatePiece& piece : DatePieces(DatePattern(typed))) {
    if (piece.letter == 0) {
      out += "\"" + piece.text + "\"";
    } else if (piece.letter == 'n') {
      out += std::string(piece.text.size(), 'm');
    } else {
      out += piece.text;
    }
  }
  return out;
}

std::string OdfDataStyle(const TypedValue& typed, const std::string& name) {
  if (typed.kind == TypedValue::Kind::kDate) {
    std::string xml = "<number:date-style style:name=\"" + name + "\">";
    for (const DatePiece& piece : DatePieces(DatePattern(typed))) {
      xml += OdfDatePiece(piece);
    }
    return xml + "</number:date-style>";
  }
  // Worked through for "#,##0.00": the whole part "#,##0" has one "0" and a comma, giving one
  // integer digit at least and grouping; the fraction "00" gives two decimals, both required.
  const std::string picture = FirstSection(typed.pattern);
  const std::size_t point = picture.find('.');
  // Without a point this takes the entire picture, as substr accepts npos as a length.
  const std::string whole = picture.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : picture.substr(point + 1);
  int decimals = 0;
  int min_decimals = 0;
  for (char c : fraction) {
    // A "#" allows a decimal without requiring it, so "0.0#" means at most two decimals and at
    // least one.
    decimals += c == '0' || c == '#' ? 1 : 0;
    min_decimals += c == '0' ? 1 : 0;
  }
  int min_integer = 0;
  for (char c : whole) {
    min_integer += c == '0' ? 1 : 0;
  }
  std::string number = "<number:number";
  // A picture that is empty, or holds nothing but quoted literals, leaves the number element
  // without attributes.
  if (!picture.empty()) {
    number += " number:decimal-places=\"" + std::to_string(decimals) + "\" number:min-decimal-places=\"" +
              std::to_string(min_decimals) + "\" number:min-integer-digits=\"" + std::to_string(min_integer) +
              "\"";
    // A comma anywhere in the whole part turns grouping on; its position does not matter.
    if (whole.find(',') != std::string::npos) {
      number += " number:grouping=\"true\"";
    }
  }
  return "<number:number-style style:name=\"" + name + "\">" + number + "/></number:number-style>";
}

}  // namespace report
