/*
 * Opens import files as a sequence of rows. Text, dBASE tables, HTML tables and XML data packets
 * are read here; other kinds go to openers of their own, chosen by the import type number. A
 * reader's constructor opens the source, fills columns_ and finds where the rows start, so names
 * and kinds are known before the first call of Next. Next then gives one row per call, with a
 * value for each column, and returns false at the end, while Position tells for messages where the
 * reader stands. A file that cannot be opened raises an exception, but an unknown type number
 * gives a null pointer.
 */
#include "scriptrunner/block/run/import/import_readers.h"

#include <libxml/HTMLparser.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "base/crypto/base64.h"
#include "base/files/regular_file.h"
#include "base/text/ascii_case.h"
#include "base/text/codepage.h"
#include "scriptrunner/block/run/import/import_reader_kinds.h"

namespace qvs {

void CannotOpenImportFile(const std::string& file_name) {
  throw std::runtime_error("Cannot open file " + file_name);
}

// Starts with the last byte, the highest one, and shifts it up as the lower ones follow: the bytes
// 0x41 0x01 give 0x0141 = 321. A count of 0 gives 0.
std::uint32_t LittleEndian(const unsigned char* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) {
    value = value << 8 | bytes[i];
  }
  return value;
}

// A name is compared with the columns before it only, so its first bearer keeps it: "Id", "", "Id"
// become "Id", "Field2", "Field3".
void NameImportColumns(std::vector<ImportColumn>& columns) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    bool repeated = false;
    for (std::size_t j = 0; j < i; ++j) {
      repeated = repeated || base::AsciiSameText(columns[j].name, columns[i].name);
    }
    if (columns[i].name.empty() || repeated) {
      columns[i].name = "Field" + std::to_string(i + 1);
    }
  }
}

namespace {

[[noreturn]] void CannotOpen(const std::string& file_name) {
  CannotOpenImportFile(file_name);
}

void NameColumns(std::vector<ImportColumn>& columns) {
  NameImportColumns(columns);
}

// The leading `count` UTF-8 characters of `text` from character `start` (both counted from 0).
std::string Utf8Slice(std::string_view text, std::size_t start, std::size_t count) {
  std::size_t pos = 0;
  // Moves pos over whole characters: one lead byte, then the bytes of the form 10xxxxxx that
  // continue it. With "aéb", start 1 and count 1, pos goes from 1 to 3 and both bytes of the "é"
  // are returned. It stops at the end of the text, so a start beyond it gives an empty slice.
  const auto skip = [&](std::size_t characters) {
    for (; characters > 0 && pos < text.size(); --characters) {
      ++pos;
      while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) {
        ++pos;
      }
    }
  };
  skip(start);
  const std::size_t from = pos;
  skip(count);
  return std::string(text.substr(from, pos - from));
}

// Delimited and fixed-width text, read record by record.
class TextReader : public ImportReader {
 public:
  TextReader(const std::string& file_name, const ImportReadOptions& options)
      : TextReader(std::make_unique<std::ifstream>(file_name, std::ios::binary), file_name, options) {}
  // `source` names the stream in messages.
  TextReader(std::unique_ptr<std::istream> in, const std::string& source, const ImportReadOptions& options)
      : in_(std::move(in)), options_(options) {
    if (!*in_) {
      CannotOpen(source);
    }
    // 0xEF can also begin an ordinary character, so the bytes are dropped only if all three form
    // the mark; otherwise reading goes back to the start. This comes before the guess of the
    // delimiter, which returns to the position it finds.
    if (in_->peek() == 0xEF) {  // a UTF-8 byte order mark
      char bom[3];
      in_->read(bom, 3);
      if (std::string_view(bom, 3) != "\xEF\xBB\xBF") {
        in_->seekg(0);
      }
    }
    if (options_.fixed_columns.empty() && options_.delimiter == 0) {
      options_.delimiter = GuessDelimiter();
    }
    for (const auto& fixed : options_.fixed_columns) {
      columns_.push_back({fixed.name, ImportColumnKind::kText});
    }
    // Without a first row in the options the data start right behind the row of names: names in
    // row 1 give 2, no names (0) give 1.
    const int first = options_.row_first > 0 ? options_.row_first : options_.row_names + 1;
    std::vector<Cell> cells;
    // ReadRecord raises record_, so the loop has no step of its own. With first = 2 it reads
    // record 1 and stops there, leaving the stream at the first data row. Rows before the data
    // that are not the row of names are read and dropped.
    for (record_ = 0; record_ + 1 < first && ReadRecord(cells);) {
      if (record_ == options_.row_names && options_.fixed_columns.empty()) {
        for (const Cell& cell : cells) {
          columns_.push_back({cell.text, ImportColumnKind::kText});
        }
      }
    }
    // Without a row of names the first data row tells how many columns there are.
    if (columns_.empty() && ReadRecord(pending_)) {
      // That row has left the stream and cannot be counted again, so it is kept for the first call
      // of Next.
      has_pending_ = true;
      for (std::size_t i = 0; i < pending_.size(); ++i) {
        columns_.push_back({{}, ImportColumnKind::kText});
      }
    }
    NameColumns(columns_);
  }

  // Row numbers count records from 1, the row of names included, and row_last itself is still
  // read. Cells beyond the last column are dropped, and columns the record does not reach stay
  // Null.
  bool Next(std::vector<fb::Value>& row) override {
    if (has_pending_) {
      has_pending_ = false;
    } else if ((options_.row_last > 0 && record_ >= options_.row_last) || !ReadRecord(pending_)) {
      return false;
    }
    row.assign(columns_.size(), fb::Value());
    for (std::size_t i = 0; i < columns_.size() && i < pending_.size(); ++i) {
      // Quotes tell an empty text from a missing one: in a,,"" the second value is Null and the
      // third an empty text.
      if (!pending_[i].text.empty() || pending_[i].quoted) {
        row[i] = fb::Value(Decoded(pending_[i].text));
      }
    }
    return true;
  }

  std::string Position() const override { return "line " + std::to_string(record_line_); }

 private:
  struct Cell {
    std::string text;
    // Stays true after the closing quote, which tells Next about an empty text and keeps a second
    // quote from opening the cell again.
    bool quoted = false;
  };

  // Looks at the first line only and takes the first candidate it contains in the order tab,
  // semicolon, comma: "a;b,c" gives the semicolon. A line with none of them gives a comma.
  char GuessDelimiter() {
    const std::streampos start = in_->tellg();
    std::string line;
    std::getline(*in_, line);
    // Reading an empty source sets the fail state, and seekg does nothing while that is set, so
    // the state is cleared first.
    in_->clear();
    in_->seekg(start);
    for (const char candidate : {'\t', ';', ','}) {
      if (line.find(candidate) != std::string::npos) {
        return candidate;
      }
    }
    return ',';
  }

  // Applied to single cells after the record is split; with no code page in the options the bytes
  // pass unchanged.
  std::string Decoded(const std::string& text) const {
    return options_.code_page.empty() ? text : base::ToUtf8(text, options_.code_page);
  }

  // Ends a record at a record separator outside quotes; false at the end of the file.
  bool AtRecordEnd(int c) {
    // A separator from the options replaces the usual line ends, which then count as cell text.
    if (!options_.record_separator.empty()) {
      const std::string& separator = options_.record_separator;
      if (c != separator[0]) {
        return false;
      }
      if (separator.size() == 2) {
        // The second character is only looked at until it matches. If it differs, the first one is
        // ordinary text and the second is still there for the next read.
        if (in_->peek() != separator[1]) {
          return false;
        }
        in_->get();
      }
      ++line_;
      return true;
    }
    if (c == '\r') {
      // Takes the line feed of a CR LF pair along, or it would end a further, empty record.
      if (in_->peek() == '\n') {
        in_->get();
      }
      ++line_;
      return true;
    }
    if (c == '\n') {
      ++line_;
      return true;
    }
    return false;
  }

  // Returns false only when nothing is left to read. An empty line is a record too, with one empty
  // cell in delimited text, so it counts in the row numbers.
  bool ReadRecord(std::vector<Cell>& cells) {
    cells.clear();
    if (in_->peek() == std::char_traits<char>::eof()) {
      return false;
    }
    record_line_ = line_;
    ++record_;
    if (!options_.fixed_columns.empty()) {
      std::string line;
      for (int c = in_->get(); c != std::char_traits<char>::eof() && !AtRecordEnd(c); c = in_->get()) {
        line += static_cast<char>(c);
      }
      for (const auto& fixed : options_.fixed_columns) {
        Cell cell;
        // Column starts count from 1: start 5 and width 3 skip four characters and take the fifth
        // to the seventh. Blanks that fill up the width are cut off, and a line that is too short
        // gives an empty cell.
        cell.text = base::TrimRight(Utf8Slice(line, static_cast<std::size_t>(std::max(fixed.start - 1, 0)),
                                              static_cast<std::size_t>(fixed.width)));
        cells.push_back(std::move(cell));
      }
      return true;
    }
    Cell cell;
    bool in_quotes = false;
    for (int c = in_->get();; c = in_->get()) {
      if (c == std::char_traits<char>::eof()) {
        break;
      }
      // Between quotes, delimiters and record separators are plain text. A doubled qualifier
      // stands for one, so "a""b" gives a"b, and a single one closes the quotes.
      if (in_quotes) {
        if (c == options_.qualifier) {
          if (in_->peek() == options_.qualifier) {
            cell.text += static_cast<char>(in_->get());
          } else {
            in_quotes = false;
          }
        } else {
          line_ += c == '\n' ? 1 : 0;
          cell.text += static_cast<char>(c);
        }
        continue;
      }
      // Tested before the record end, so a delimiter is never taken for a line end.
      if (c == options_.delimiter) {
        cells.push_back(std::move(cell));
        cell = Cell{};
      } else if (AtRecordEnd(c)) {
        break;
      } else if (options_.qualifier != 0 && c == options_.qualifier && cell.text.empty() && !cell.quoted) {
        // Quotes open only at the start of a cell. In 5" the cell already has text, so the mark is
        // kept as a character.
        in_quotes = true;
        cell.quoted = true;
      } else {
        cell.text += static_cast<char>(c);
      }
    }
    // The last cell has no delimiter behind it and is added here, also when the file ends without
    // a line end. "a," therefore gives two cells, the second one empty.
    cells.push_back(std::move(cell));
    return true;
  }

  std::unique_ptr<std::istream> in_;
  ImportReadOptions options_;
  // Number of records read so far, which is also the number, from 1, of the current one; rows
  // before the data are included.
  int record_ = 0;
  int line_ = 1;
  int record_line_ = 1;
  std::vector<Cell> pending_;
  bool has_pending_ = false;
};

// The code page a dBASE header's language driver byte names.
std::string DbfCodePage(unsigned char driver) {
  // A byte without a case, 0 among them, gives the ANSI code page. The options can override the
  // result.
  switch (driver) {
    case 0x01:
      return "CP437";
    case 0x02:
      return "CP850";
    case 0x26:
    case 0x65:
      return "CP866";
    case 0x64:
      return "CP852";
    case 0xC8:
      return "CP1250";
    case 0xCA:
      return "CP1254";
    case 0xCB:
      return "CP1253";
    case 0x03:
    case 0x57:
      return "CP1252";
    default:
      return std::string(base::kAnsiCodePage);
  }
}

// A dBASE table with its memo file: character, number, float, date, logical and memo fields.
class DbfReader : public ImportReader {
 public:
  // Checks the header before any record is read, so that Next can cut fields out of a record
  // without testing its length.
  DbfReader(const std::string& file_name, const ImportReadOptions& options)
      : in_(file_name, std::ios::binary) {
    if (!in_) {
      CannotOpen(file_name);
    }
    unsigned char header[32];
    if (!in_.read(reinterpret_cast<char*>(header), sizeof header)) {
      Damaged(file_name);
    }
    // The numbers in the header have their lowest byte first: the record count in bytes 4 to 7,
    // the header's length in 8 and 9, a record's length in 10 and 11.
    record_count_ = LittleEndian(header + 4, 4);
    const std::uint32_t header_length = LittleEndian(header + 8, 2);
    record_length_ = LittleEndian(header + 10, 2);
    code_page_ = options.code_page.empty() ? DbfCodePage(header[29]) : options.code_page;
    // Byte 0 of a record is its deletion mark, so the first field starts at 1. Fields of 10 and 5
    // bytes lie at 1 and 11 and end at 16, which the record length must reach.
    std::uint32_t offset = 1;
    // Field descriptors of 32 bytes follow until the byte 0x0D ends the list.
    for (unsigned char descriptor[32];
         in_.peek() != 0x0D && in_.read(reinterpret_cast<char*>(descriptor), 32);) {
      Field field;
      field.type = static_cast<char>(descriptor[11]);
      field.offset = offset;
      field.length = descriptor[16];
      offset += field.length;
      // The name takes 11 bytes and ends at the first zero byte, or fills them all when there is
      // none.
      const std::string name(reinterpret_cast<const char*>(descriptor), 11);
      columns_.push_back({base::ToUtf8(name.substr(0, name.find('\0')), code_page_), KindOf(field.type)});
      fields_.push_back(field);
    }
    // Fields beyond the record would make the cutting in Next fail. 33 bytes are the least a
    // header can have, its 32 fixed bytes and the end mark.
    if (offset > record_length_ || header_length < 33) {
      Damaged(file_name);
    }
    // The records begin where the header says, which need not be right behind the end mark.
    in_.seekg(header_length);
    NameColumns(columns_);
    // The memo file is opened only when a field needs it. If neither spelling is found the table
    // is still read, with empty texts for its memos.
    if (std::ranges::any_of(fields_, [](const Field& f) { return f.type == 'M'; })) {
      memo_.open(std::filesystem::path(file_name).replace_extension(".dbt"), std::ios::binary);
      if (!memo_) {
        memo_.open(std::filesystem::path(file_name).replace_extension(".DBT"), std::ios::binary);
      }
    }
    // Both limits count from 1 and are included. Without a last row, the record count is the
    // limit.
    first_ = options.row_first > 0 ? static_cast<std::uint32_t>(options.row_first) : 1;
    last_ = options.row_last > 0 ? static_cast<std::uint32_t>(options.row_last) : record_count_;
  }

  // Reads records in file order until one is wanted. Skipped and deleted records raise record_
  // too, so row limits and Position refer to places in the file, not to rows handed out.
  bool Next(std::vector<fb::Value>& row) override {
    std::string record(record_length_, ' ');
    while (record_ < std::min(record_count_, last_)) {
      if (!in_.read(record.data(), static_cast<std::streamsize>(record.size()))) {
        throw std::runtime_error("The table ends before its record " + std::to_string(record_ + 1));
      }
      ++record_;
      if (record[0] == '*' || record_ < first_) {
        continue;  // deleted
      }
      row.clear();
      for (const Field& field : fields_) {
        // Texts are padded to the field's width, so the blanks are removed before the value is
        // judged; a field of only blanks then becomes Null.
        row.push_back(Value(field, base::Trim(std::string_view(record).substr(field.offset, field.length))));
      }
      return true;
    }
    return false;
  }

  std::string Position() const override { return "record " + std::to_string(record_); }

 private:
  struct Field {
    char type = 'C';
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
  };

  [[noreturn]] static void Damaged(const std::string& file_name) {
    throw std::runtime_error("Not a dBASE table or damaged: " + file_name);
  }

  // Number and float fields are announced as text, because Value passes their digits on
  // unconverted.
  static ImportColumnKind KindOf(char type) {
    switch (type) {
      case 'D':
        return ImportColumnKind::kDate;
      case 'L':
        return ImportColumnKind::kBoolean;
      case 'M':
        return ImportColumnKind::kMemo;
      default:
        return ImportColumnKind::kText;
    }
  }

  fb::Value Value(const Field& field, const std::string& text) {
    if (text.empty()) {
      return {};
    }
    switch (field.type) {
      case 'D': {
        // A date has eight digits without separators: "20240229" gives 2024, 2 and 29. Another
        // length raises an error instead of a wrong date.
        if (text.size() != 8) {
          throw std::runtime_error("Invalid date " + text);
        }
        return fb::Value(fb::Date{std::stoi(text.substr(0, 4)), std::stoi(text.substr(4, 2)),
                                  std::stoi(text.substr(6, 2))});
      }
      case 'L': {
        const char c = static_cast<char>(base::AsciiUpperChar(text[0]));
        // Any other letter or sign, such as "?", means that the value is not known and gives Null.
        return c == 'T' || c == 'Y' ? fb::Value(true) : c == 'F' || c == 'N' ? fb::Value(false) : fb::Value();
      }
      case 'M':
        return fb::Value(base::ToUtf8(Memo(text), code_page_));
      case 'N':
      case 'F':
        return fb::Value(text);
      default:
        return fb::Value(base::ToUtf8(text, code_page_));
    }
  }

  // The field holds the number of a 512-byte block in the memo file, written as text: block 3
  // starts at byte 1536. Text that is no number counts as 0 and gives an empty memo.
  std::string Memo(const std::string& block_text) {
    const long block = std::atol(block_text.c_str());
    if (block <= 0 || !memo_) {
      return {};
    }
    // The memo before may have been read to the end of the file, and that state must go before the
    // next one is read.
    memo_.clear();
    memo_.seekg(static_cast<std::streamoff>(block) * 512);
    std::string text;
    for (int c = memo_.get(); c != std::char_traits<char>::eof(); c = memo_.get()) {
      // Two bytes 0x1A in a row end the memo; a single one is kept as text.
      if (c == 0x1A && memo_.peek() == 0x1A) {
        break;
      }
      text += static_cast<char>(c);
    }
    return text;
  }

  std::ifstream in_;
  std::ifstream memo_;
  std::vector<Field> fields_;
  std::string code_page_;
  std::uint32_t record_count_ = 0;
  std::uint32_t record_length_ = 0;
  std::uint32_t record_ = 0;
  std::uint32_t first_ = 1;
  std::uint32_t last_ = 0;
};

// libxml2 hands out a copy that must be freed after it is taken over. A missing attribute looks
// like an empty one here; HasAttribute tells them apart.
std::string Attribute(xmlTextReaderPtr reader, const char* name) {
  xmlChar* value = xmlTextReaderGetAttribute(reader, reinterpret_cast<const xmlChar*>(name));
  if (value == nullptr) {
    return {};
  }
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

bool HasAttribute(xmlTextReaderPtr reader, const char* name) {
  xmlChar* value = xmlTextReaderGetAttribute(reader, reinterpret_cast<const xmlChar*>(name));
  xmlFree(value);
  return value != nullptr;
}

// The name comes without its namespace prefix and in lower case, so callers must compare it with
// lower-case names.
std::string NodeName(xmlTextReaderPtr reader) {
  const xmlChar* name = xmlTextReaderConstLocalName(reader);
  return name != nullptr ? base::AsciiLower(reinterpret_cast<const char*>(name)) : std::string();
}

// Dates, times and date-times as the data packets write them: "yyyy-mm-dd hh:nn:ss:zzz".
fb::Time PacketTime(std::string_view text) {
  // Collects digits into four parts, and any other character moves on to the next, but not past
  // the fourth. "10:30:15:250" gives 10, 30, 15 and 250, stored as 2500 tenths of a millisecond.
  // Parts that are missing stay 0, so an empty text is midnight.
  int parts[4] = {0, 0, 0, 0};
  std::size_t part = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      parts[part] = parts[part] * 10 + (c - '0');
    } else if (part < 3) {
      ++part;
    }
  }
  return fb::Time{parts[0], parts[1], parts[2], parts[3] * 10};
}

// Takes the parts from fixed places, 0, 5 and 8, whatever stands between them; the length check
// keeps these within the text.
fb::Date PacketDate(const std::string& text) {
  if (text.size() < 10) {
    throw std::runtime_error("Invalid date " + text);
  }
  return fb::Date{std::stoi(text.substr(0, 4)), std::stoi(text.substr(5, 2)), std::stoi(text.substr(8, 2))};
}

// An XML data packet: its field definitions, then one row element per record, read as a stream.
class XmlPacketReader : public ImportReader {
 public:
  // Reads only the field definitions and stops at the element that holds the records, where Next
  // goes on with the same stream. The parser options forbid network access and turn CDATA sections
  // into plain text.
  XmlPacketReader(const std::string& file_name, const ImportReadOptions&)
      : reader_(xmlReaderForFile(file_name.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOCDATA),
                xmlFreeTextReader),
        file_name_(file_name) {
    if (reader_ == nullptr) {
      CannotOpen(file_name);
    }
    while (Read()) {
      const std::string name = NodeName(reader_.get());
      if (xmlTextReaderNodeType(reader_.get()) != XML_READER_TYPE_ELEMENT) {
        continue;
      }
      if (name == "fielddef") {
        const std::string type = base::AsciiLower(Attribute(reader_.get(), "datatype"));
        columns_.push_back({Attribute(reader_.get(), "name"), KindOf(type)});
        // Kept beside columns_ with the same index, because FieldValue needs the exact type and
        // not only the column's kind.
        types_.push_back(type);
      } else if (name == "recorddata") {
        break;
      }
    }
    NameColumns(columns_);
  }

  // Fields belong to columns by their order within the row, not by name. Columns without a field
  // stay Null, and fields beyond the last column are passed over.
  bool Next(std::vector<fb::Value>& row) override {
    row.assign(columns_.size(), fb::Value());
    bool in_row = false;
    std::size_t index = 0;
    while (Read()) {
      const int type = xmlTextReaderNodeType(reader_.get());
      const std::string name = NodeName(reader_.get());
      if (type == XML_READER_TYPE_ELEMENT && name == "row") {
        in_row = true;
        index = 0;
        // Raised at the start of the row, so that Position names the right one if a field in it
        // raises an error.
        ++record_;
      } else if (type == XML_READER_TYPE_END_ELEMENT && name == "row" && in_row) {
        return true;
      } else if (type == XML_READER_TYPE_ELEMENT && name == "field" && in_row) {
        if (index < row.size()) {
          row[index] = FieldValue(index);
        }
        ++index;
      }
    }
    return false;
  }

  std::string Position() const override { return "row " + std::to_string(record_); }

 private:
  static ImportColumnKind KindOf(const std::string& type) {
    if (type == "date")
      return ImportColumnKind::kDate;
    if (type == "time")
      return ImportColumnKind::kTime;
    if (type == "datetime")
      return ImportColumnKind::kDateTime;
    if (type == "boolean")
      return ImportColumnKind::kBoolean;
    if (type == "blob" || type == "graphic")
      return ImportColumnKind::kBlob;
    if (type == "memo")
      return ImportColumnKind::kMemo;
    return ImportColumnKind::kText;  // numbers stay text, so that no digit is lost
  }

  // The parser returns 1 for a node, 0 at the end and a negative number for malformed text. As the
  // file is read in step with the rows, that error can come after rows have been handed out.
  bool Read() {
    const int status = xmlTextReaderRead(reader_.get());
    if (status < 0) {
      throw std::runtime_error("Not a well-formed XML data packet: " + file_name_);
    }
    return status == 1;
  }

  fb::Value FieldValue(std::size_t index) {
    xmlTextReaderPtr reader = reader_.get();
    // A size of -1 marks a Null, which is how it differs from an empty text.
    if (Attribute(reader, "size") == "-1") {
      return {};
    }
    std::string text;
    // Asks whether the attribute exists, not whether it has text, since an empty one is a value
    // too. Without it the value is the element's content in Base64, whose line breaks and blanks
    // are removed before decoding.
    if (HasAttribute(reader, "value")) {
      text = Attribute(reader, "value");
    } else if (xmlTextReaderIsEmptyElement(reader) == 0) {
      xmlChar* content = xmlTextReaderReadString(reader);
      std::string encoded = content != nullptr ? reinterpret_cast<const char*>(content) : "";
      xmlFree(content);
      std::erase_if(encoded, [](char c) { return c == '\r' || c == '\n' || c == ' '; });
      text = base::Base64Decode(encoded);
    }
    const std::string& type = types_[index];
    if (type == "date") {
      return fb::Value(PacketDate(text));
    }
    if (type == "time") {
      return fb::Value(PacketTime(text));
    }
    if (type == "datetime") {
      // In "2024-02-29 10:30:15:250" the time starts at character 11. A text with only the date
      // gets midnight.
      return fb::Value(fb::Timestamp{PacketDate(text), PacketTime(text.size() > 11 ? text.substr(11) : "")});
    }
    if (type == "boolean") {
      return fb::Value(base::AsciiSameText(text, "true"));
    }
    if (type == "blob" || type == "graphic") {
      return fb::Value(fb::Bytes{text});
    }
    return fb::Value(text);
  }

  std::unique_ptr<xmlTextReader, decltype(&xmlFreeTextReader)> reader_;
  std::string file_name_;
  std::vector<std::string> types_;
  int record_ = 0;
};

std::string NodeText(xmlNodePtr node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  // A cell of only blanks and no-break spaces is empty; our own pages write "&nbsp" for NULL.
  std::string kept = base::Trim(text);
  if (kept == "&nbsp") {
    return {};
  }
  // This copy only decides whether anything is left. The text returned still has its no-break
  // spaces.
  std::string without_nbsp = kept;
  for (std::size_t at; (at = without_nbsp.find("\xC2\xA0")) != std::string::npos;) {
    without_nbsp.erase(at, 2);
  }
  return base::Trim(without_nbsp).empty() ? std::string() : kept;
}

// The rows of the first table of an HTML page; a cell's text without its markup.
class HtmlTableReader : public ImportReader {
 public:
  HtmlTableReader(const std::string& file_name, const ImportReadOptions& options)
      : document_(nullptr, xmlFreeDoc) {
    std::ifstream in(file_name, std::ios::binary);
    if (!in) {
      CannotOpen(file_name);
    }
    const std::string page(std::istreambuf_iterator<char>(in), {});
    // A page that names no charset is taken as UTF-8 (or the code page of the options), not Latin-1.
    const bool declared = base::AsciiUpper(page).find("CHARSET") != std::string::npos;
    // The options come first. A page that mentions a charset gets an empty name here, which
    // becomes a null pointer below and leaves the choice to the parser.
    const std::string encoding = !options.code_page.empty() ? options.code_page : declared ? "" : "UTF-8";
    document_.reset(
        htmlReadMemory(page.data(), static_cast<int>(page.size()), file_name.c_str(),
                       encoding.empty() ? nullptr : encoding.c_str(),
                       HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER));
    if (document_ == nullptr) {
      CannotOpen(file_name);
    }
    // The rows must be collected before the row of names and the limits can be worked out from
    // them.
    CollectRows(xmlDocGetRootElement(document_.get()));
    const int first = options.row_first > 0 ? options.row_first : options.row_names + 1;
    if (options.row_names > 0 && static_cast<std::size_t>(options.row_names) <= rows_.size()) {
      for (xmlNodePtr cell : Cells(rows_[static_cast<std::size_t>(options.row_names - 1)])) {
        columns_.push_back({NodeText(cell), ImportColumnKind::kText});
      }
    }
    // Row numbers count from 1, next_ and end_ from 0 with end_ excluded: rows 2 to 5 give 1 and
    // 5, so the rows at 1 to 4 are read. A last row beyond the table is cut to its size.
    next_ = static_cast<std::size_t>(std::max(first - 1, 0));
    end_ = options.row_last > 0 ? std::min(rows_.size(), static_cast<std::size_t>(options.row_last))
                                : rows_.size();
    // The first data row is only counted and not used up, as all rows are in memory; Next still
    // returns it.
    if (columns_.empty() && next_ < end_) {
      columns_.resize(Cells(rows_[next_]).size());
    }
    NameColumns(columns_);
  }

  bool Next(std::vector<fb::Value>& row) override {
    if (next_ >= end_) {
      return false;
    }
    // next_ moves on at once, so Position gives the number, from 1, of the row being read.
    const std::vector<xmlNodePtr> cells = Cells(rows_[next_++]);
    row.assign(columns_.size(), fb::Value());
    for (std::size_t i = 0; i < row.size() && i < cells.size(); ++i) {
      if (std::string text = NodeText(cells[i]); !text.empty()) {
        row[i] = fb::Value(std::move(text));
      }
    }
    return true;
  }

  std::string Position() const override { return "table row " + std::to_string(next_); }

 private:
  static bool Named(xmlNodePtr node, const char* name) {
    // The type is tested first, because the tree also holds text and comment nodes between the
    // elements.
    return node->type == XML_ELEMENT_NODE &&
           base::AsciiSameText(reinterpret_cast<const char*>(node->name), name);
  }

  // Only direct children count, so the cells of a table inside a cell do not become columns.
  static std::vector<xmlNodePtr> Cells(xmlNodePtr row) {
    std::vector<xmlNodePtr> cells;
    for (xmlNodePtr child = row->children; child != nullptr; child = child->next) {
      if (Named(child, "td") || Named(child, "th")) {
        cells.push_back(child);
      }
    }
    return cells;
  }

  // The rows of the first table found, without those of tables inside it.
  void CollectRows(xmlNodePtr node) {
    // Searches depth first, in the order of the page. found_table_ also ends the loops of the
    // calls further up, which would otherwise go on to a second table.
    for (; node != nullptr && !found_table_; node = node->next) {
      if (Named(node, "table")) {
        found_table_ = true;
        AddRows(node->children);
        return;
      }
      CollectRows(node->children);
    }
  }

  void AddRows(xmlNodePtr node) {
    for (; node != nullptr; node = node->next) {
      if (Named(node, "tr")) {
        // A row's own content is not searched, which leaves out the rows of tables within its
        // cells.
        rows_.push_back(node);
      } else if (!Named(node, "table")) {
        AddRows(node->children);  // thead, tbody, tfoot
      }
    }
  }

  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document_;
  // Points into the tree that document_ owns, so it is valid only as long as that is.
  std::vector<xmlNodePtr> rows_;
  bool found_table_ = false;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
};

}  // namespace

// Reads text from memory with the same rules as a file; the reader takes the text over, so the
// caller need not keep it.
std::unique_ptr<ImportReader> OpenTextReader(std::string text, const ImportReadOptions& options) {
  return std::make_unique<TextReader>(std::make_unique<std::istringstream>(std::move(text)), "the clipboard",
                                      options);
}

std::unique_ptr<ImportReader> OpenImportReader(int import_type, const std::string& file_name,
                                               const ImportReadOptions& options) {
  base::RequireRegularFile(file_name);  // a FIFO or a device would never end the import
  switch (import_type) {
    case 1:
      return std::make_unique<TextReader>(file_name, options);
    case 8:
      return std::make_unique<DbfReader>(file_name, options);
    case 14:
      return std::make_unique<HtmlTableReader>(file_name, options);
    case 15:
      return std::make_unique<XmlPacketReader>(file_name, options);
    case 3:
      return OpenExcelReader(file_name, options);
    // Types 4 and 5 share one reader and differ only in the program's name for messages.
    case 4:
      return OpenWorksheetReader(file_name, options, "Lotus");
    case 5:
      return OpenWorksheetReader(file_name, options, "Quattro");
    case 6:
      return OpenCalcReader(file_name, options);
    case 7:
      return OpenParadoxReader(file_name, options);
    case 9:
      return OpenAccessReader(file_name, options);
    case 13:
      return OpenClarionReader(file_name, options);
    case 17:
      return OpenCalendarReader(file_name, options);
    default:
      // A number without a case gives a null pointer and no exception, so the caller must test the
      // result.
      return nullptr;
  }
}

}  // namespace qvs
