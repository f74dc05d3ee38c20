// vCalendar (1.0) and iCalendar files: one row per event or to-do with a fixed set of columns.
#include <algorithm>
#include <array>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "base/text/ascii_case.h"
#include "base/text/codepage.h"
#include "scriptrunner/block/run/import/import_reader_kinds.h"

namespace qvs {
namespace {

// The values index the row's cells as well as kProperties and kColumnNames, so all three must keep
// the same order, with kColumnCount last.
enum CalendarColumn {
  kKind,
  kUid,
  kSummary,
  kDescription,
  kLocation,
  kCategories,
  kStart,
  kEnd,
  kDue,
  kCompleted,
  kPriority,
  kStatus,
  kClass,
  kColumnCount
};

struct CalendarProperty {
  std::string_view name;
  CalendarColumn column;
  ImportColumnKind kind;
};

// Used in two ways: the constructor takes the kind by position, while Property searches by name.
// The KIND entry serves the first use alone, as its cell is filled from the BEGIN line.
constexpr std::array<CalendarProperty, kColumnCount> kProperties = {{
    {"KIND", kKind, ImportColumnKind::kText},
    {"UID", kUid, ImportColumnKind::kText},
    {"SUMMARY", kSummary, ImportColumnKind::kText},
    {"DESCRIPTION", kDescription, ImportColumnKind::kMemo},
    {"LOCATION", kLocation, ImportColumnKind::kText},
    {"CATEGORIES", kCategories, ImportColumnKind::kText},
    {"DTSTART", kStart, ImportColumnKind::kDateTime},
    {"DTEND", kEnd, ImportColumnKind::kDateTime},
    {"DUE", kDue, ImportColumnKind::kDateTime},
    {"COMPLETED", kCompleted, ImportColumnKind::kDateTime},
    {"PRIORITY", kPriority, ImportColumnKind::kInteger},
    {"STATUS", kStatus, ImportColumnKind::kText},
    {"CLASS", kClass, ImportColumnKind::kText},
}};

constexpr std::array<std::string_view, kColumnCount> kColumnNames = {
    "Kind", "UID", "Summary",   "Description", "Location", "Categories", "Start",
    "End",  "Due", "Completed", "Priority",    "Status",   "Class"};

// "20240229" is a date; "20240229T103000" and "...Z" a date and time, taken as written.
fb::Value CalendarDate(std::string_view text) {
  // Reads exactly `length` digits and throws on any other character or when the text ends early,
  // so "202402" fails at the day.
  const auto number = [&](std::size_t at, std::size_t length) {
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) {
      if (i >= text.size() || text[i] < '0' || text[i] > '9') {
        throw std::runtime_error("Invalid date " + std::string(text));
      }
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  const fb::Date date{number(0, 4), number(4, 2), number(6, 2)};
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31) {
    throw std::runtime_error("Invalid date " + std::string(text));
  }
  // Without a T at index 8 and room for six digits after it, the value counts as a date alone. A Z
  // after the seconds is not looked at, so no time zone is applied.
  if (text.size() < 15 || text[8] != 'T') {
    return fb::Value(date);
  }
  const fb::Time time{number(9, 2), number(11, 2), number(13, 2), 0};
  if (time.hour > 23 || time.minute > 59 || time.second > 59) {
    throw std::runtime_error("Invalid time " + std::string(text));
  }
  return fb::Value(fb::Timestamp{date, time});
}

// iCalendar's escapes: \n, \, \; and \\.
std::string Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      // Any character but n stands for itself, so the backslash before a comma or semicolon just
      // goes.
      out += next == 'n' || next == 'N' ? '\n' : next;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Returns -1 for a character that is no hex digit; small letters count as well.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  const int upper = base::AsciiUpperChar(static_cast<unsigned char>(c));
  return upper >= 'A' && upper <= 'F' ? upper - 'A' + 10 : -1;
}

// Turns =41 into the byte 4 * 16 + 1 = 65, an A. The result is bytes in the property's character
// set, not yet UTF-8. An = without two hex digits after it stays as it is.
std::string QuotedPrintable(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Next looks for the start of an event or to-do, ReadComponent takes its lines up to the matching
// END, and Property puts each known one into its cell. All lines come through ReadLine, which
// reads one physical line ahead.
class CalendarReader : public ImportReader {
 public:
  CalendarReader(const std::string& file_name, const ImportReadOptions& options)
      : in_(file_name, std::ios::binary), options_(options) {
    if (!in_) {
      CannotOpenImportFile(file_name);
    }
    for (std::size_t i = 0; i < kColumnCount; ++i) {
      columns_.push_back({std::string(kColumnNames[i]), kProperties[i].kind});
    }
    std::string line;
    // The first logical line has to be this one; even a blank line before it is refused.
    if (!ReadLine(line) || !base::AsciiSameText(base::Trim(line), "BEGIN:VCALENDAR")) {
      throw std::runtime_error("Not a vCalendar file: " + file_name);
    }
  }

  bool Next(std::vector<fb::Value>& row) override {
    std::string line;
    while (ReadLine(line)) {
      const std::string upper = base::AsciiUpper(base::Trim(line));
      if (upper != "BEGIN:VEVENT" && upper != "BEGIN:VTODO") {
        continue;
      }
      ++record_;
      // Must be kept before ReadComponent, which moves logical_line_ on to the END line.
      record_line_ = logical_line_;
      row.assign(kColumnCount, fb::Value());
      // BEGIN: has six characters, so from BEGIN:VEVENT this takes "EVENT" for the cell and the
      // next line passes "VEVENT".
      row[kKind] = fb::Value(upper.substr(7));
      ReadComponent(upper.substr(6), row);
      // Checked after the component is read, so that the search goes on behind it. Damage in a
      // record before row_first therefore still throws.
      if (record_ < options_.row_first) {
        continue;
      }
      // Records count from 1 over events and to-dos together; a row_last of 0 sets no end.
      if (options_.row_last > 0 && record_ > options_.row_last) {
        return false;
      }
      return true;
    }
    return false;
  }

  std::string Position() const override { return "line " + std::to_string(record_line_); }

 private:
  // A logical line: folded lines (a break followed by a blank or tab) and quoted-printable soft
  // breaks joined.
  bool ReadLine(std::string& line) {
    line.clear();
    if (has_pending_) {
      line = std::move(pending_);
      has_pending_ = false;
      // The pending line was the last physical line read, so line_ is still its number.
      logical_line_ = line_;
    } else if (!Physical(line)) {
      return false;
    } else {
      logical_line_ = line_;
    }
    std::string next;
    while (true) {
      // The encoding name is required because a line may end in = for other reasons, such as
      // base64 padding. Tested anew for every joined line, as several soft breaks can follow one
      // another.
      const bool soft_break = !line.empty() && line.back() == '=' &&
                              base::AsciiUpper(line).find("QUOTED-PRINTABLE") != std::string::npos;
      // At the end of the file the line gathered so far is still returned; the next call reports
      // the end.
      if (!Physical(next)) {
        break;
      }
      if (soft_break) {
        line.pop_back();
        // After a soft break the next line is joined whole, a leading blank included, since there
        // it belongs to the text.
        line += next;
      } else if (!next.empty() && (next[0] == ' ' || next[0] == '\t')) {
        // One blank marks the fold and is dropped: "Long" followed by " er" gives "Longer".
        line += next.substr(1);
      } else {
        // That a line is no continuation shows only once it is read, so it is kept for the next
        // call.
        pending_ = std::move(next);
        has_pending_ = true;
        break;
      }
    }
    return true;
  }

  bool Physical(std::string& line) {
    if (!std::getline(in_, line)) {
      return false;
    }
    ++line_;
    // The file is opened as binary, so the CR of a CRLF break is still there.
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    return true;
  }

  // Expects the BEGIN line to be read already and `name` in capitals, such as VEVENT. Returns
  // after the matching END; the end of the file before it is an error.
  void ReadComponent(const std::string& name, std::vector<fb::Value>& row) {
    std::string line;
    int nested = 0;
    while (ReadLine(line)) {
      const std::string upper = base::AsciiUpper(base::Trim(line));
      if (upper.starts_with("BEGIN:")) {
        ++nested;  // an alarm inside the event
      } else if (upper.starts_with("END:")) {
        // Inside an event, BEGIN:VALARM raises nested to 1 and its END lowers it to 0; the next
        // END then finds 0 and must carry the event's name. The names of nested ENDs are not
        // compared.
        if (nested-- == 0) {
          if (upper != "END:" + name) {
            throw std::runtime_error("BEGIN:" + name + " ends with " + base::Trim(line));
          }
          return;
        }
      } else if (nested == 0) {
        Property(line, row);
      }
    }
    throw std::runtime_error("BEGIN:" + name + " has no END");
  }

  void Property(const std::string& line, std::vector<fb::Value>& row) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) {
      return;
    }
    const std::string head = base::AsciiUpper(line.substr(0, colon));
    // Parameters are cut off for the search: DTSTART;TZID=X gives DTSTART. Without a semicolon the
    // whole head is the name.
    const std::string name = head.substr(0, head.find(';'));
    const auto* property = std::ranges::find(kProperties, name, &CalendarProperty::name);
    if (property == kProperties.end() || property->column == kKind) {
      return;
    }
    std::string value = line.substr(colon + 1);
    // Has to come before the character set conversion, because the escapes stand for bytes of that
    // set.
    if (head.find("ENCODING=QUOTED-PRINTABLE") != std::string::npos) {
      value = QuotedPrintable(value);
    }
    if (const std::size_t charset = head.find("CHARSET="); charset != std::string::npos) {
      // The 8 is the length of "CHARSET=". When no semicolon follows, the count becomes very large
      // and substr stops at the end of the head.
      const std::string code_page = head.substr(charset + 8, head.find(';', charset) - charset - 8);
      if (!base::AsciiSameText(code_page, "UTF-8")) {
        value = base::ToUtf8(value, code_page);
      }
    } else if (!options_.code_page.empty()) {
      value = base::ToUtf8(value, options_.code_page);
    }
    // A property that appears twice keeps its last value.
    fb::Value& cell = row[property->column];
    switch (property->kind) {
      case ImportColumnKind::kDateTime:
        // An empty date value throws, whereas a missing property leaves the cell null.
        cell = CalendarDate(base::Trim(value));
        break;
      case ImportColumnKind::kInteger:
        // Stored as trimmed text; the number is not checked here.
        cell = fb::Value(base::Trim(value));
        break;
      default:
        cell = fb::Value(Unescaped(value));
        break;
    }
  }

  std::ifstream in_;
  ImportReadOptions options_;
  std::string pending_;
  bool has_pending_ = false;
  // Physical lines read so far, the one in pending_ included.
  int line_ = 0;
  // Where the current logical line began, which can be well before line_ when it was folded.
  int logical_line_ = 0;
  int record_ = 0;
  int record_line_ = 0;
};

}  // namespace

std::unique_ptr<ImportReader> OpenCalendarReader(const std::string& file_name,
                                                 const ImportReadOptions& options) {
  return std::make_unique<CalendarReader>(file_name, options);
}

}  // namespace qvs
