// Lotus 1-2-3 (.wks, .wk1) and Quattro (.wq1) worksheets: one sheet of records, each a type, a
// length and its data. The cells come column by column, so the sheet is read whole (such sheets
// hold at most 8192 rows).
#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "base/text/codepage.h"
#include "scriptrunner/block/run/import/import_reader_kinds.h"

namespace qvs {
namespace {

// The record types the reader acts on. Cell ignores the others, and the length field lets the loop
// step over them.
enum WorksheetRecord : std::uint16_t {
  kBeginOfFile = 0x00,
  kEndOfFile = 0x01,
  kInteger = 0x0D,
  kNumber = 0x0E,
  kLabel = 0x0F,
  kFormula = 0x10,
  kFormulaString = 0x33,  // the text a string formula gave
};

// Puts a little-endian word together byte by byte, so the host's byte order and the alignment of
// the data do not matter: the bytes 34 12 give 0x1234.
std::uint16_t Word(const unsigned char* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

double Double(const unsigned char* bytes) {
  std::uint64_t bits = 0;
  // The lowest byte comes first in the file, so the bytes are shifted in from the last to the
  // first.
  for (int i = 7; i >= 0; --i) {
    bits = bits << 8 | bytes[i];
  }
  return std::bit_cast<double>(bits);
}

// The format byte: type in bits 4-6; type 7 is special, with its code in bits 0-3.
bool IsDateFormat(unsigned char format) {
  // Bit 7 is masked off: 0xF2 reads like 0x72, type 7 with code 2, which is a date.
  const int type = format >> 4 & 7;
  const int code = format & 0x0F;
  return type == 7 && (code == 2 || code == 3 || code == 4 || code == 8 || code == 9);
}

bool IsTimeFormat(unsigned char format) {
  const int type = format >> 4 & 7;
  const int code = format & 0x0F;
  return type == 7 && (code == 7 || code == 10 || code == 11);
}

// Day 1 is 1 January 1900, with the 29 February 1900 the format counts.
fb::Value DateValue(double serial, bool time_only) {
  // Rounding down keeps the fraction at or above zero for a negative serial too: -0.25 gives day
  // -1 and 0.75 of a day, 18:00.
  const double whole = std::floor(serial);
  // Ticks are ten-thousandths of a second, 864000000 to a day: a fraction of 0.5 gives 432000000,
  // or 12 hours of 36000000 ticks.
  auto ticks = static_cast<long long>(std::llround((serial - whole) * 864000000.0));
  // A fraction just below 1 can round up to a whole day, which would come out as hour 24.
  ticks = std::min(ticks, 863999999LL);
  const fb::Time time{static_cast<int>(ticks / 36000000), static_cast<int>(ticks / 600000 % 60),
                      static_cast<int>(ticks / 10000 % 60), static_cast<int>(ticks % 10000)};
  // A time format drops the whole days: 1.5 gives 12:00.
  if (time_only) {
    return fb::Value(time);
  }
  // Counting from 30 December 1899 allows for the extra February day: serial 61 gives 1 March
  // 1900.
  const auto day = std::chrono::year_month_day(std::chrono::sys_days(std::chrono::year(1899) / 12 / 30) +
                                               std::chrono::days(static_cast<long>(whole)));
  return fb::Value(
      fb::Timestamp{{static_cast<int>(day.year()), static_cast<int>(static_cast<unsigned>(day.month())),
                     static_cast<int>(static_cast<unsigned>(day.day()))},
                    time});
}

// A double the sheet shows as a plain number: its shortest exact text, so that 12.5 stays 12.5.
fb::Value NumberValue(double value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? SheetNumberCell(std::string(text, end)) : fb::Value(value);
}

// The constructor reads the whole file into cells_; ReadRow then moves the rows out in ascending
// order, so the sheet can be gone through once.
class WorksheetReader : public SheetReader {
 public:
  WorksheetReader(const std::string& file_name, const ImportReadOptions& options, const char* kind)
      : SheetReader(options),
        code_page_(options.code_page.empty() ? std::string(base::kAnsiCodePage) : options.code_page) {
    std::ifstream in(file_name, std::ios::binary);
    if (!in) {
      CannotOpenImportFile(file_name);
    }
    const std::string data(std::istreambuf_iterator<char>(in), {});
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    // The first record must be a begin record with two bytes of data. The size is tested first, so
    // that both words lie inside the data.
    if (data.size() < 6 || Word(bytes) != kBeginOfFile || Word(bytes + 2) != 2) {
      throw std::runtime_error(std::string("Not a ") + kind + " worksheet (.wks, .wk1, .wq1): " + file_name);
    }
    std::size_t at = 0;
    bool ended = false;
    // A sheet cut short has no end record.
    while (!ended) {
      // The length counts as 0 when not even the four header bytes are left; the next test then
      // throws without a read past the end.
      const std::uint16_t length = at + 4 <= data.size() ? Word(bytes + at + 2) : 0;
      if (at + 4 > data.size() || at + 4 + length > data.size()) {
        throw std::runtime_error(std::string("The ") + kind + " worksheet is damaged: " + file_name);
      }
      const std::uint16_t type = Word(bytes + at);
      ended = type == kEndOfFile;
      // The begin and end records pass through here as well, and Cell ignores them by their type.
      Cell(type, bytes + at + 4, length);
      at += 4 + length;
    }
    // ReadRow starts from next_, so it is set once the map is full and before the header is read.
    next_ = cells_.begin();
    ReadHeader();
  }

 protected:
  bool ReadRow(std::vector<fb::Value>& cells, int& number) override {
    if (next_ == cells_.end()) {
      return false;
    }
    // Rows count from 0 in the file and from 1 for the caller. Rows without cells are not
    // returned, but the numbers show the gap: rows 0 and 2 come as 1 and 3.
    number = next_->first + 1;
    cells.clear();
    for (auto& [column, value] : next_->second) {
      // Columns come in ascending order, so the row grows to its last filled column, and skipped
      // columns keep a default value: columns 0 and 3 give four cells.
      cells.resize(std::max(cells.size(), static_cast<std::size_t>(column) + 1));
      cells[static_cast<std::size_t>(column)] = std::move(value);
    }
    ++next_;
    return true;
  }

 private:
  void Cell(std::uint16_t type, const unsigned char* data, std::uint16_t length) {
    // The format byte, the column and the row take the first five bytes, so a shorter record
    // cannot be a cell.
    if (length < 5 || (type != kInteger && type != kNumber && type != kLabel && type != kFormula &&
                       type != kFormulaString)) {
      return;
    }
    const unsigned char format = data[0];
    const int column = Word(data + 1);
    const int row = Word(data + 3);
    fb::Value value;
    // Each kind also needs its full value after those five bytes: 2 for an integer, 8 for a
    // double. A shorter record leaves the value null, and no cell is stored.
    if (type == kInteger && length >= 7) {
      // The word is signed: 0xFFFF gives -1.
      value = fb::Value(std::int32_t{static_cast<std::int16_t>(Word(data + 5))});
    } else if ((type == kNumber || type == kFormula) && length >= 13) {
      const double number = Double(data + 5);
      value = IsDateFormat(format) || IsTimeFormat(format) ? DateValue(number, IsTimeFormat(format))
                                                           : NumberValue(number);
    } else if (type == kLabel || type == kFormulaString) {
      std::string text(reinterpret_cast<const char*>(data + 5), length - 5);
      // The text ends at its first zero byte; without one, all of it is kept.
      text = text.substr(0, text.find('\0'));
      // A label starts with its alignment mark.
      if (type == kLabel && !text.empty() && std::strchr("'\"^\\|", text[0]) != nullptr) {
        text.erase(0, 1);
      }
      value = fb::Value(base::ToUtf8(text, code_page_));
    }
    if (!value.IsNull()) {
      // A later record for the same cell replaces the earlier one, so a string result that follows
      // its formula record takes the place of the number.
      cells_[row][column] = std::move(value);
    }
  }

  std::string code_page_;
  std::map<int, std::map<int, fb::Value>> cells_;  // by row, then column
  std::map<int, std::map<int, fb::Value>>::iterator next_;
};

}  // namespace

std::unique_ptr<ImportReader> OpenWorksheetReader(const std::string& file_name,
                                                  const ImportReadOptions& options, const char* kind) {
  // The file is read in full here, so a damaged one throws now and not at a later row.
  return std::make_unique<WorksheetReader>(file_name, options, kind);
}

}  // namespace qvs
