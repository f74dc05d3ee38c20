// The binary workbook of Excel 97-2003: a compound document (read with libgsf) whose Workbook
// stream is a list of BIFF8 records. The globals part gives the shared strings, the number formats
// of the cell styles and where each sheet's records start; a sheet's cell records come row by row.
// Excel 5.0 and 95 wrote the same records as BIFF5 into a stream named Book, with their texts as
// bytes of the code page the CODEPAGE record names and without a table of shared strings.
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/text/codepage.h"
#include "base/text/utf8.h"
#include "scriptrunner/block/run/import/import_reader_kinds.h"

namespace qvs {
namespace {

// Record types of BIFF8 this reader looks at.
enum BiffRecord : std::uint16_t {
  kFormula = 0x0006,
  kEof = 0x000A,
  kDateMode = 0x0022,
  kCodePage = 0x0042,
  kContinue = 0x003C,
  kBoundSheet = 0x0085,
  kMulRk = 0x00BD,
  kRString = 0x00D6,
  kXf = 0x00E0,
  kSst = 0x00FC,
  kLabelSst = 0x00FD,
  kNumber = 0x0203,
  kLabel = 0x0204,
  kBoolErr = 0x0205,
  kString = 0x0207,
  kRk = 0x027E,
  kFormat = 0x041E,
  kBof = 0x0809,
};

constexpr std::uint16_t kBiff8 = 0x0600;
constexpr std::uint16_t kBiff5 = 0x0500;

struct GObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};
template <typename T>
using GsfPtr = std::unique_ptr<T, GObjectUnref>;

std::uint16_t U16(std::string_view data, std::size_t at) {
  if (at + 2 > data.size()) {
    throw std::runtime_error("The workbook is damaged: a record ends early");
  }
  return static_cast<std::uint16_t>(static_cast<unsigned char>(data[at]) |
                                    (static_cast<unsigned char>(data[at + 1]) << 8));
}

std::uint32_t U32(std::string_view data, std::size_t at) {
  return U16(data, at) | (static_cast<std::uint32_t>(U16(data, at + 2)) << 16);
}

double F64(std::string_view data, std::size_t at) {
  const std::uint64_t bits = U32(data, at) | (static_cast<std::uint64_t>(U32(data, at + 4)) << 32);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The number of an RK cell: a 30-bit integer or the high bits of a double, either divided by 100.
double RkNumber(std::uint32_t rk) {
  double value = 0;
  if ((rk & 2) != 0) {
    value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&value, &bits, sizeof value);
  }
  return (rk & 1) != 0 ? value / 100 : value;
}

// A string of BIFF8 read across the record it starts in and the CONTINUE records after it: each
// continuation of the characters begins with its own flag byte (8 or 16 bits a character).
class BiffText {
 public:
  explicit BiffText(std::vector<std::string_view> parts) : parts_(std::move(parts)) {}

  bool AtEnd() {
    while (part_ < parts_.size() && at_ >= parts_[part_].size()) {
      ++part_;
      at_ = 0;
    }
    return part_ >= parts_.size();
  }

  std::string ReadString(bool short_count) {
    const unsigned count = short_count ? Byte() : Word(2);
    unsigned flags = Byte();
    const unsigned runs = (flags & 0x08) != 0 ? Word(2) : 0;
    const std::uint32_t extension = (flags & 0x04) != 0 ? Word(4) : 0;
    std::u16string units;
    units.reserve(count);
    for (unsigned read = 0; read < count; ++read) {
      if (at_ >= parts_[part_].size()) {  // the characters go on in the next record
        NextPart();
        flags = Byte();
      }
      units.push_back(static_cast<char16_t>((flags & 0x01) != 0 ? Word(2) : Byte()));
    }
    Skip(4u * runs + extension);
    return Utf8Of(units);
  }

 private:
  unsigned Byte() {
    if (AtEnd()) {
      throw std::runtime_error("The workbook is damaged: a string ends early");
    }
    return static_cast<unsigned char>(parts_[part_][at_++]);
  }
  // A little-endian number of `size` bytes.
  std::uint32_t Word(int size) {
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
      value |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    }
    return value;
  }
  void NextPart() {
    ++part_;
    at_ = 0;
    if (part_ >= parts_.size()) {
      throw std::runtime_error("The workbook is damaged: a string ends early");
    }
  }
  void Skip(std::uint64_t bytes) {
    while (bytes > 0 && !AtEnd()) {
      const std::uint64_t step = std::min<std::uint64_t>(bytes, parts_[part_].size() - at_);
      at_ += static_cast<std::size_t>(step);
      bytes -= step;
    }
  }
  static std::string Utf8Of(const std::u16string& units) {
    std::string text;
    for (std::size_t i = 0; i < units.size(); ++i) {
      char32_t code = units[i];
      if (code >= 0xD800 && code < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
          units[i + 1] < 0xE000) {
        code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
      } else if (code >= 0xD800 && code < 0xE000) {
        code = 0xFFFD;  // a lone surrogate
      }
      base::AppendUtf8(text, code);
    }
    return text;
  }

  std::vector<std::string_view> parts_;
  std::size_t part_ = 0;
  std::size_t at_ = 0;
};

std::string ReadBiffString(std::string_view data, std::size_t at, bool short_count = false) {
  return BiffText({data.substr(std::min(at, data.size()))}).ReadString(short_count);
}

// The text of an error cell, as the program shows it.
std::string ErrorText(unsigned code) {
  switch (code) {
    case 0x00:
      return "#NULL!";
    case 0x07:
      return "#DIV/0!";
    case 0x0F:
      return "#VALUE!";
    case 0x17:
      return "#REF!";
    case 0x1D:
      return "#NAME?";
    case 0x24:
      return "#NUM!";
    default:
      return "#N/A";
  }
}

class BiffWorkbookReader : public SheetReader {
 public:
  BiffWorkbookReader(const std::string& file_name, const ImportReadOptions& options)
      : SheetReader(options), file_name_(file_name) {
    stream_ = ReadWorkbookStream(file_name);
    const std::size_t sheet_start = ReadGlobals(options.sheet);
    at_ = sheet_start;
    const Record bof = NextRecord();
    if (bof.type != kBof) {
      throw std::runtime_error("The workbook is damaged: sheet " + std::to_string(options.sheet) +
                               " does not start where the workbook says: " + file_name);
    }
    ReadHeader();
  }

 protected:
  bool ReadRow(std::vector<fb::Value>& cells, int& number) override {
    cells.clear();
    std::optional<int> row;
    if (lookahead_) {
      row = lookahead_->row;
      PlaceSheetCell(cells, lookahead_->column, std::move(lookahead_->value));
      lookahead_.reset();
    }
    while (!sheet_ended_) {
      std::optional<Cell> cell = NextCell();
      if (!cell) {
        break;
      }
      if (row && cell->row != *row) {
        lookahead_ = std::move(cell);
        break;
      }
      row = cell->row;
      PlaceSheetCell(cells, cell->column, std::move(cell->value));
    }
    if (!row) {
      return false;
    }
    number = *row + 1;
    if (!AnySheetCell(cells)) {
      return ReadRow(cells, number);
    }
    return true;
  }

 private:
  struct Record {
    std::uint16_t type = 0;
    std::string_view data;
  };
  struct Cell {
    int row = 0;
    int column = 0;
    fb::Value value;
  };

  static std::string ReadWorkbookStream(const std::string& file_name) {
    static const bool initialised = (gsf_init(), true);
    (void)initialised;
    GError* error = nullptr;
    GsfPtr<GsfInput> file(gsf_input_stdio_new(file_name.c_str(), &error));
    if (file == nullptr) {
      g_clear_error(&error);
      CannotOpenImportFile(file_name);
    }
    GsfPtr<GsfInfile> document(gsf_infile_msole_new(file.get(), &error));
    if (document == nullptr) {
      g_clear_error(&error);
      throw std::runtime_error("Not an Excel workbook: " + file_name);
    }
    GsfPtr<GsfInput> stream(gsf_infile_child_by_name(document.get(), "Workbook"));
    if (stream == nullptr) {
      stream.reset(gsf_infile_child_by_name(document.get(), "Book"));
    }
    if (stream == nullptr) {
      throw std::runtime_error("Not an Excel workbook: " + file_name);
    }
    const gsf_off_t size = gsf_input_size(stream.get());
    std::string data(static_cast<std::size_t>(size), '\0');
    if (size > 0 && gsf_input_read(stream.get(), static_cast<std::size_t>(size),
                                   reinterpret_cast<guint8*>(data.data())) == nullptr) {
      throw std::runtime_error("The workbook cannot be read: " + file_name);
    }
    return data;
  }

  // The next record, or type 0 at the end of the stream.
  Record NextRecord() {
    if (at_ + 4 > stream_.size()) {
      at_ = stream_.size();
      return {};
    }
    const std::string_view all(stream_);
    Record record{U16(all, at_), {}};
    const std::size_t length = U16(all, at_ + 2);
    if (at_ + 4 + length > stream_.size()) {
      throw std::runtime_error("The workbook is damaged: a record runs past its end: " + file_name_);
    }
    record.data = all.substr(at_ + 4, length);
    at_ += 4 + length;
    return record;
  }

  // The CONTINUE records that follow the one just read.
  std::vector<std::string_view> WithContinuations(std::string_view first) {
    std::vector<std::string_view> parts{first};
    while (at_ + 4 <= stream_.size() && U16(stream_, at_) == kContinue) {
      parts.push_back(NextRecord().data);
    }
    return parts;
  }

  // Reads the globals up to their end; returns where the records of sheet `index` start.
  std::size_t ReadGlobals(int index) {
    const Record bof = NextRecord();
    if (bof.type != kBof || bof.data.size() < 4) {
      throw std::runtime_error("Not an Excel workbook: " + file_name_);
    }
    const std::uint16_t version = U16(bof.data, 0);
    if (version != kBiff8 && version != kBiff5) {
      throw std::runtime_error("Workbooks older than Excel 5.0 are not read: " + file_name_ +
                               "; save it as an Excel 97-2003 or .xlsx workbook");
    }
    biff5_ = version == kBiff5;
    std::map<int, bool> custom_formats;
    std::vector<int> style_formats;
    std::vector<std::size_t> sheets;
    for (Record record = NextRecord(); record.type != kEof; record = NextRecord()) {
      switch (record.type) {
        case 0:
          throw std::runtime_error("The workbook is damaged: its globals do not end: " + file_name_);
        case kDateMode:
          if (U16(record.data, 0) == 1) {
            date_base_ = std::chrono::sys_days(std::chrono::year(1904) / 1 / 1);
          }
          break;
        case kCodePage:
          code_page_ = U16(record.data, 0);
          break;
        case kFormat:
          custom_formats[U16(record.data, 0)] =
              IsDateNumberFormat(biff5_ ? ByteString(record.data, 2, 1) : ReadBiffString(record.data, 2));
          break;
        case kXf:
          style_formats.push_back(U16(record.data, 2));
          break;
        case kBoundSheet:
          sheets.push_back(U32(record.data, 0));
          break;
        case kSst:
          ReadSharedStrings(WithContinuations(record.data));
          break;
        default:
          break;
      }
    }
    for (const int format : style_formats) {
      const auto found = custom_formats.find(format);
      date_styles_.push_back(found != custom_formats.end() ? found->second : IsBuiltinDateFormat(format));
    }
    if (index < 0 || static_cast<std::size_t>(index) >= sheets.size()) {
      throw std::runtime_error("The workbook has no sheet " + std::to_string(index) + ": " + file_name_);
    }
    return sheets[static_cast<std::size_t>(index)];
  }

  void ReadSharedStrings(std::vector<std::string_view> parts) {
    if (parts.front().size() < 8) {
      throw std::runtime_error("The workbook is damaged: its string table is cut: " + file_name_);
    }
    const std::uint32_t unique = U32(parts.front(), 4);
    parts.front().remove_prefix(8);
    BiffText text(std::move(parts));
    for (std::uint32_t i = 0; i < unique && !text.AtEnd(); ++i) {
      shared_.push_back(text.ReadString(false));
    }
  }

  fb::Value NumberValue(double number, unsigned style) const {
    if (style < date_styles_.size() && date_styles_[style] && std::isfinite(number)) {
      return fb::Value(SheetSerialDate(number, date_base_));
    }
    char text[32];
    const auto [end, status] = std::to_chars(text, text + sizeof text, number);
    return status == std::errc() ? SheetNumberCell(std::string(text, end)) : fb::Value(number);
  }

  // The next cell of the sheet; none at its end.
  std::optional<Cell> NextCell() {
    while (true) {
      if (!pending_row_.empty()) {
        Cell cell = std::move(pending_row_.front());
        pending_row_.erase(pending_row_.begin());
        return cell;
      }
      const Record record = NextRecord();
      const std::string_view data = record.data;
      switch (record.type) {
        case 0:
        case kEof:
          sheet_ended_ = true;
          return std::nullopt;
        case kNumber:
          return Cell{U16(data, 0), U16(data, 2), NumberValue(F64(data, 6), U16(data, 4))};
        case kRk:
          return Cell{U16(data, 0), U16(data, 2), NumberValue(RkNumber(U32(data, 6)), U16(data, 4))};
        case kMulRk: {
          if (data.size() < 6) {
            continue;
          }
          const int row = U16(data, 0);
          const int first = U16(data, 2);
          for (std::size_t at = 4, column = first; at + 6 <= data.size() - 2; at += 6, ++column) {
            pending_row_.push_back(
                Cell{row, static_cast<int>(column), NumberValue(RkNumber(U32(data, at + 2)), U16(data, at))});
          }
          continue;
        }
        case kLabelSst: {
          const std::uint32_t index = U32(data, 6);
          if (index >= shared_.size()) {
            throw std::runtime_error("The workbook refers to a missing shared string: " + file_name_);
          }
          return Cell{U16(data, 0), U16(data, 2), fb::Value(shared_[index])};
        }
        case kLabel:
        case kRString:
          return Cell{U16(data, 0), U16(data, 2), fb::Value(Text(data, 6))};
        case kBoolErr: {
          const unsigned value = static_cast<unsigned char>(data.at(6));
          return Cell{U16(data, 0), U16(data, 2),
                      data.at(7) == 0 ? fb::Value(value != 0) : fb::Value(ErrorText(value))};
        }
        case kFormula:
          if (std::optional<Cell> cell = FormulaResult(data)) {
            return cell;
          }
          continue;
        case kString:
          if (string_result_) {
            Cell cell = std::move(*string_result_);
            string_result_.reset();
            cell.value = fb::Value(Text(data, 0));
            return cell;
          }
          continue;
        default:
          continue;
      }
    }
  }

  // The value a formula cell last computed; a text comes in the STRING record after it.
  std::optional<Cell> FormulaResult(std::string_view data) {
    Cell cell{U16(data, 0), U16(data, 2), {}};
    if (U16(data, 12) != 0xFFFF) {
      cell.value = NumberValue(F64(data, 6), U16(data, 4));
      return cell;
    }
    switch (static_cast<unsigned char>(data.at(6))) {
      case 0:
        string_result_ = std::move(cell);
        return std::nullopt;
      case 1:
        cell.value = fb::Value(data.at(8) != 0);
        return cell;
      case 2:
        cell.value = fb::Value(ErrorText(static_cast<unsigned char>(data.at(8))));
        return cell;
      default:
        cell.value = fb::Value(std::string());
        return cell;
    }
  }

  // A cell's text at `at`: BIFF8's string, or BIFF5's bytes after a count of two bytes.
  std::string Text(std::string_view data, std::size_t at) const {
    return biff5_ ? ByteString(data, at, 2) : ReadBiffString(data, at);
  }

  // BIFF5 text: a count of `count_size` bytes, then the characters in the workbook's code page.
  std::string ByteString(std::string_view data, std::size_t at, int count_size) const {
    const std::size_t count = count_size == 1 ? static_cast<unsigned char>(data.at(at)) : U16(data, at);
    const std::string_view bytes = data.substr(std::min(at + count_size, data.size()), count);
    if (bytes.size() != count) {
      throw std::runtime_error("The workbook is damaged: a string ends early: " + file_name_);
    }
    if (code_page_ == 1200) {
      return base::ToUtf8(bytes, LooksLikeAscii(bytes) ? "ASCII" : "UTF-16LE");
    }
    return base::ToUtf8(bytes, CodePageName());
  }

  // gnumeric marks its BIFF5 workbooks as UTF-16 but writes a text of plain ASCII as bytes (the
  // count is in bytes either way); UTF-16 of any other text holds a zero or a control byte.
  static bool LooksLikeAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return (byte >= 0x20 && byte < 0x7F) || byte == '\t' || byte == '\n' || byte == '\r';
    });
  }

  // iconv's name of the CODEPAGE record's number; Excel wrote 1252 when it wrote none.
  std::string CodePageName() const {
    switch (code_page_) {
      case 367:
        return "ASCII";
      case 0x8000:
        return "MACINTOSH";
      default:
        return "CP" + std::to_string(code_page_);
    }
  }

  std::string file_name_;
  bool biff5_ = false;
  unsigned code_page_ = 1252;
  std::string stream_;
  std::size_t at_ = 0;
  std::vector<std::string> shared_;
  std::vector<bool> date_styles_;
  std::chrono::sys_days date_base_ = std::chrono::sys_days(std::chrono::year(1899) / 12 / 30);
  std::vector<Cell> pending_row_;  // the rest of a MULRK record
  std::optional<Cell> string_result_;
  std::optional<Cell> lookahead_;  // the first cell of the next row
  bool sheet_ended_ = false;
};

}  // namespace

std::unique_ptr<ImportReader> OpenBiffWorkbookReader(const std::string& file_name,
                                                     const ImportReadOptions& options) {
  return std::make_unique<BiffWorkbookReader>(file_name, options);
}

}  // namespace qvs
