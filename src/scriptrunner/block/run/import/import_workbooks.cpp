// Excel workbooks: .xlsx (zipped XML) and the XML spreadsheet of Excel 2003, which our own export
// writes; the binary workbook of Excel 97-2003 has a reader of its own (import_biff.cpp).
#include <libxml/xmlreader.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>

#include "base/text/ascii_case.h"
#include "scriptrunner/block/run/import/import_reader_kinds.h"
#include "scriptrunner/block/run/import/zip_xml_reader.h"

namespace qvs {

// A number cell: exact while the digits fit, else as a double.
fb::Value SheetNumberCell(const std::string& text) {
  // Surrounding blanks are dropped first, so a cell holding nothing else becomes NULL rather than
  // an empty text.
  const std::string trimmed = base::Trim(text);
  if (trimmed.empty()) {
    return {};
  }
  std::size_t digits = 0;
  bool plain = true;
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    const char c = trimmed[i];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (!(c == '.' || (c == '-' && i == 0))) {
      plain = false;
    }
  }
  // Excel may store 0.3 as "0.30000000000000004": 18 digits with the leading zero, so it is still
  // parsed exactly. An exponent makes the text not plain, and "1E-3" goes to strtod below.
  if (plain && digits > 0 && digits <= 18) {
    return fb::Value(fb::Numeric::Parse(trimmed));
  }
  char* end = nullptr;
  const double value = std::strtod(trimmed.c_str(), &end);
  // Text that strtod can't use up to its end, such as "12abc", or that overflows, such as "1E999",
  // is kept as text instead of failing the import.
  if (end == trimmed.c_str() || *end != '\0' || !std::isfinite(value)) {
    return fb::Value(trimmed);
  }
  return fb::Value(value);
}

// "2024-02-29T10:30:00.000" and the same without the time or its fraction.
fb::Value SheetDateCell(const std::string& text) {
  // Year, month, day, hour, minute, second and fraction, in that order. Parts missing at the end
  // stay 0, so a date alone means midnight.
  int parts[7] = {0, 0, 0, 0, 0, 0, 0};
  std::size_t part = 0;
  int fraction_digits = 0;
  bool digit_seen = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      if (part == 6) {
        // The fraction is kept to 1/10000 s and further digits are cut off, not rounded: ".12345"
        // gives 1234.
        if (fraction_digits++ >= 4) {
          continue;
        }
      }
      parts[part] = parts[part] * 10 + (c - '0');
      digit_seen = true;
    } else if (digit_seen && part < 6) {
      // Whatever character follows a digit ends the part. Clearing digit_seen makes a run of
      // separators count once, and the limit of 6 keeps the index inside the array.
      ++part;
      digit_seen = false;
    }
  }
  // Text without any digit leaves the year at 0 and is refused here too, so callers that want NULL
  // for an empty cell must test for it first.
  if (parts[0] == 0 || parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > 31) {
    throw std::runtime_error("Invalid date " + text);
  }
  // Scales a short fraction to four digits: ".5" is read as 5 with one digit, and three rounds
  // make it 5000.
  for (; fraction_digits < 4; ++fraction_digits) {
    parts[6] *= 10;
  }
  return fb::Value(fb::Timestamp{{parts[0], parts[1], parts[2]}, {parts[3], parts[4], parts[5], parts[6]}});
}

// A spreadsheet's day number (with the time as its fraction) counted from `base`.
fb::Timestamp SheetSerialDate(double serial, std::chrono::sys_days base) {
  // With base 1899-12-30, 45351.4375 splits into day 45351, which is 2024-02-29, and 0.4375 of a
  // day, which is 378000000 ticks or 10:30. Rounding down, not toward zero, keeps the time
  // positive before the base: -0.25 is 18:00 on the previous day.
  const double whole = std::floor(serial);
  const auto day = std::chrono::year_month_day(base + std::chrono::days(static_cast<long>(whole)));
  auto ticks = static_cast<long long>(std::llround((serial - whole) * 864000000.0));  // 1/10000 s
  // A fraction just below 1 can round up to a full day of 864000000 ticks, which would give hour
  // 24; it is held at 23:59:59.9999 instead.
  ticks = std::min(ticks, 863999999LL);
  fb::Timestamp stamp;
  stamp.date = {static_cast<int>(day.year()), static_cast<int>(static_cast<unsigned>(day.month())),
                static_cast<int>(static_cast<unsigned>(day.day()))};
  // An hour has 36000000 ticks, a minute 600000 and a second 10000; what is left is the fraction.
  stamp.time = {static_cast<int>(ticks / 36000000), static_cast<int>(ticks / 600000 % 60),
                static_cast<int>(ticks / 10000 % 60), static_cast<int>(ticks % 10000)};
  return stamp;
}

// Whether a number format shows a date or a time: a date or time letter outside quotes, brackets
// and escapes.
bool IsDateNumberFormat(const std::string& code) {
  // The first letter that counts decides. "[Red]0.00" has its "d" in brackets and is a number,
  // while "[h]:mm" is found by the "m" after the brackets.
  bool quoted = false;
  int bracket = 0;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = static_cast<char>(base::AsciiLowerChar(static_cast<unsigned char>(code[i])));
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted) {
      continue;
    } else if (c == '\\' || c == '_' || c == '*') {
      // These three characters take the next one as a literal, a width or a fill, so it must not
      // be tested as a date letter.
      ++i;
    } else if (c == '[') {
      ++bracket;
    } else if (c == ']') {
      // A stray "]" must not push the depth below 0, or the test for depth 0 would fail for the
      // letters after it.
      bracket = std::max(bracket - 1, 0);
    } else if (bracket == 0 && (c == 'd' || c == 'y' || c == 'h' || c == 's' || c == 'm')) {
      return !base::AsciiSameText(code, "General");
    }
  }
  return false;
}

// LoadStyles asks this for ids that no numFmt element has defined before; a format code in the
// workbook takes precedence.
bool IsBuiltinDateFormat(int id) {
  return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// Letters are read as base 26 digits from 1 to 26 and the result counts from 0: "AB12" gives 1 *
// 26 + 2 - 1 = 27. Without leading letters the result is -1, which PlaceSheetCell ignores.
int ColumnOfReference(const std::string& reference) {
  int column = 0;
  for (const char c : reference) {
    const int letter = base::AsciiUpperChar(static_cast<unsigned char>(c));
    if (letter < 'A' || letter > 'Z') {
      break;
    }
    column = column * 26 + (letter - 'A' + 1);
  }
  return column - 1;
}

// Columns that were skipped are filled with NULL cells. The bound is Excel's last column, XFD, and
// keeps a wild column number from the file from growing the row without limit.
void PlaceSheetCell(std::vector<fb::Value>& cells, int column, fb::Value value) {
  if (column < 0 || column > 16383) {
    return;
  }
  if (cells.size() <= static_cast<std::size_t>(column)) {
    cells.resize(static_cast<std::size_t>(column) + 1);
  }
  cells[static_cast<std::size_t>(column)] = std::move(value);
}

// Lets ReadRow pass over rows that hold nothing but formatting, so they do not turn into records
// of NULLs.
bool AnySheetCell(const std::vector<fb::Value>& cells) {
  return std::ranges::any_of(cells, [](const fb::Value& cell) { return !cell.IsNull(); });
}

namespace {

// Reads one sheet of an .xlsx forward, row by row. Shared strings and the date flags of the styles
// are held in memory, because cells refer to them by index; the sheet itself is streamed.
class XlsxReader : public SheetReader {
 public:
  XlsxReader(const std::string& file_name, const ImportReadOptions& options) : SheetReader(options) {
    // Besides finding the sheet, this sets date_base_ from the workbook's properties, so it has to
    // run before any cell is converted.
    const std::string member = SheetMember(file_name, options.sheet);
    LoadSharedStrings(file_name);
    LoadStyles(file_name);
    sheet_ = std::make_unique<ZipXmlReader>(file_name, member);
    if (!sheet_->Found()) {
      throw std::runtime_error("The workbook has no sheet " + std::to_string(options.sheet) + ": " +
                               file_name);
    }
    // Must come last: it calls ReadRow, which needs the open sheet, the shared strings, the styles
    // and the date base. It can't move to the base constructor, where this class's ReadRow is not
    // yet in effect.
    ReadHeader();
  }

 protected:
  bool ReadRow(std::vector<fb::Value>& cells, int& number) override {
    ZipXmlReader& sheet = *sheet_;
    while (sheet.Read()) {
      if (!sheet.IsStart("row")) {
        continue;
      }
      const std::string r = sheet.Attribute("r");
      // A row without a number follows the one before. Empty rows also update last_row_, so
      // numbers stay those of the sheet, which row_names, row_first and row_last are compared
      // with.
      number = r.empty() ? last_row_ + 1 : std::atoi(r.c_str());
      last_row_ = number;
      cells.clear();
      // An empty row element has no end tag; ReadCells would look for one and swallow the cells of
      // the next row.
      if (!sheet.IsEmptyElement()) {
        ReadCells(cells);
      }
      if (AnySheetCell(cells)) {
        return true;
      }
    }
    return false;
  }

 private:
  // Goes from the sheet's place in the workbook, counted from 0, to its relationship id and from
  // there to the part's name. The number in a part's name need not match the sheet's place.
  std::string SheetMember(const std::string& file_name, int index) {
    std::string relation;
    {
      ZipXmlReader book(file_name, "xl/workbook.xml");
      if (!book.Found()) {
        throw std::runtime_error("Not an Excel workbook: " + file_name);
      }
      int sheet = 0;
      while (book.Read()) {
        if (book.IsStart("workbookPr")) {
          const std::string flag = book.Attribute("date1904");
          date_base_ = flag == "1" || base::AsciiSameText(flag, "true")
                           ? std::chrono::sys_days(std::chrono::year(1904) / 1 / 1)
                           : date_base_;
        } else if (book.IsStart("sheet") && sheet++ == index) {
          relation = book.Attribute("r:id");
        }
      }
    }
    if (relation.empty()) {
      throw std::runtime_error("The workbook has no sheet " + std::to_string(index) + ": " + file_name);
    }
    ZipXmlReader relations(file_name, "xl/_rels/workbook.xml.rels");
    while (relations.Found() && relations.Read()) {
      if (relations.IsStart("Relationship") && relations.Attribute("Id") == relation) {
        const std::string target = relations.Attribute("Target");
        // A target with a leading slash counts from the root of the archive, others from xl/. Both
        // "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" become
        // "xl/worksheets/sheet1.xml".
        return target.starts_with('/') ? target.substr(1) : "xl/" + target;
      }
    }
    throw std::runtime_error("The workbook has no sheet " + std::to_string(index) + ": " + file_name);
  }

  void LoadSharedStrings(const std::string& file_name) {
    ZipXmlReader strings(file_name, "xl/sharedStrings.xml");
    // The part may be absent, as when a workbook keeps its strings in the cells; the list then
    // stays empty.
    bool more = strings.Found() && strings.Read();
    while (more) {
      if (strings.IsStart("si")) {
        // Empty items are added as well, since cells refer to strings by position. Skip already
        // moves to the next node, so calling Read after it would lose an item.
        shared_.push_back(TextOf(strings));
        more = strings.Skip();
      } else {
        more = strings.Read();
      }
    }
  }

  // The text runs of a string item, without its phonetic guides.
  static std::string TextOf(ZipXmlReader& reader) {
    if (reader.IsEmptyElement()) {
      return {};
    }
    std::string text;
    // The loop ends at the element's own end tag, which has the same depth as its start. Runs are
    // joined: "Hel" and "lo" give "Hello".
    const int depth = xmlTextReaderDepth(reader.Get());
    bool more = reader.Read();
    while (more && xmlTextReaderDepth(reader.Get()) > depth) {
      if (reader.IsStart("rPh")) {
        more = reader.Skip();
        continue;
      }
      if (reader.IsStart("t")) {
        text += reader.InnerText();
      }
      more = reader.Read();
    }
    return text;
  }

  // A cell's style is the position of an xf inside cellXfs, so date_styles_ gets one flag for
  // every xf there. One pass is enough because the number formats precede cellXfs in the part.
  void LoadStyles(const std::string& file_name) {
    ZipXmlReader styles(file_name, "xl/styles.xml");
    std::map<int, bool> custom;
    // Other sections, such as cellStyleXfs, hold xf elements too; counting those would shift the
    // indexes.
    bool in_cell_formats = false;
    while (styles.Found() && styles.Read()) {
      if (styles.IsStart("numFmt")) {
        custom[std::atoi(styles.Attribute("numFmtId").c_str())] =
            IsDateNumberFormat(styles.Attribute("formatCode"));
      } else if (styles.IsStart("cellXfs")) {
        in_cell_formats = !styles.IsEmptyElement();
      } else if (styles.IsEnd("cellXfs")) {
        in_cell_formats = false;
      } else if (in_cell_formats && styles.IsStart("xf")) {
        const int id = std::atoi(styles.Attribute("numFmtId").c_str());
        const auto found = custom.find(id);
        date_styles_.push_back(found != custom.end() ? found->second : IsBuiltinDateFormat(id));
      }
    }
  }

  void ReadCells(std::vector<fb::Value>& cells) {
    ZipXmlReader& sheet = *sheet_;
    int next_column = 0;
    while (sheet.Read() && !sheet.IsEnd("row")) {
      if (!sheet.IsStart("c")) {
        continue;
      }
      const std::string reference = sheet.Attribute("r");
      // A cell without a reference stands right after the previous one, so next_column is advanced
      // even for cells that turn out empty.
      const int column = reference.empty() ? next_column : ColumnOfReference(reference);
      next_column = column + 1;
      const std::string type = sheet.Attribute("t");
      const std::string style = sheet.Attribute("s");
      if (sheet.IsEmptyElement()) {
        continue;
      }
      std::string value;
      bool has_value = false;
      // Formula elements are passed over; the result stored in the cell is what gets imported.
      while (sheet.Read() && !sheet.IsEnd("c")) {
        if (sheet.IsStart("v")) {
          value = sheet.InnerText();
          has_value = true;
        } else if (sheet.IsStart("is")) {
          value = TextOf(sheet);
          has_value = true;
        }
      }
      if (has_value) {
        // A cell without a style attribute has style 0, the first entry of cellXfs.
        PlaceSheetCell(cells, column, CellValue(type, style.empty() ? 0 : std::atoi(style.c_str()), value));
      }
    }
  }

  fb::Value CellValue(const std::string& type, int style, const std::string& value) const {
    if (type == "s") {
      // A negative index turns into a huge unsigned one, so the single comparison below catches it
      // too.
      const auto index = static_cast<std::size_t>(std::atol(value.c_str()));
      if (index >= shared_.size()) {
        throw std::runtime_error("The workbook refers to a missing shared string");
      }
      return fb::Value(shared_[index]);
    }
    if (type == "str" || type == "inlineStr" || type == "e") {
      return fb::Value(value);
    }
    if (type == "b") {
      return fb::Value(base::Trim(value) == "1");
    }
    if (type == "d") {
      return SheetDateCell(value);
    }
    if (style >= 0 && static_cast<std::size_t>(style) < date_styles_.size() &&
        date_styles_[static_cast<std::size_t>(style)]) {
      // An empty value must stay NULL; strtod would read it as 0 and produce the base date.
      const fb::Value number = SheetNumberCell(value);
      if (!number.IsNull()) {
        return fb::Value(SheetSerialDate(std::strtod(value.c_str(), nullptr), date_base_));
      }
    }
    return SheetNumberCell(value);
  }

  std::unique_ptr<ZipXmlReader> sheet_;
  std::vector<std::string> shared_;
  std::vector<bool> date_styles_;
  // With this base serial 61 is 1900-03-01, as in Excel, which counts a 29 February 1900 that
  // never was. Workbooks flagged date1904 count from 1904-01-01 instead.
  std::chrono::sys_days date_base_ = std::chrono::sys_days(std::chrono::year(1899) / 12 / 30);
  int last_row_ = 0;
};

// The XML spreadsheet of Excel 2003: Worksheet, Table, Row and Cell elements with typed Data.
class XmlSpreadsheetReader : public SheetReader {
 public:
  // XML_PARSE_NONET keeps libxml2 from fetching anything over the network while it parses.
  XmlSpreadsheetReader(const std::string& file_name, const ImportReadOptions& options)
      : SheetReader(options),
        reader_(xmlReaderForFile(file_name.c_str(), nullptr, XML_PARSE_NONET), xmlFreeTextReader),
        file_name_(file_name) {
    if (reader_ == nullptr) {  // the file opened: its start is no XML
      throw std::runtime_error("Not a well-formed XML spreadsheet: " + file_name);
    }
    // Starting at -1 makes the loop stop on the start tag of the wanted Worksheet, so ReadRow goes
    // on with that sheet's rows.
    int sheet = -1;
    while (sheet < options.sheet && Read()) {
      if (IsStart("Worksheet")) {
        ++sheet;
      }
    }
    if (sheet < options.sheet) {
      throw std::runtime_error("The workbook has no sheet " + std::to_string(options.sheet) + ": " +
                               file_name);
    }
    ReadHeader();
  }

 protected:
  bool ReadRow(std::vector<fb::Value>& cells, int& number) override {
    while (Read()) {
      if (IsEnd("Worksheet")) {
        return false;
      }
      if (!IsStart("Row")) {
        continue;
      }
      const std::string index = Attribute("Index");
      number = index.empty() ? last_row_ + 1 : std::atoi(index.c_str());
      last_row_ = number;
      cells.clear();
      if (xmlTextReaderIsEmptyElement(reader_.get()) == 0) {
        ReadCells(cells);
      }
      if (AnySheetCell(cells)) {
        return true;
      }
    }
    return false;
  }

 private:
  bool Read() {
    const int status = xmlTextReaderRead(reader_.get());
    // A negative status is a parse error and 0 the end of the document. Throwing keeps a damaged
    // file from passing for a shorter one.
    if (status < 0) {
      throw std::runtime_error("Not a well-formed XML spreadsheet: " + file_name_);
    }
    return status == 1;
  }

  // The local name leaves out the prefix, so "ss:Row" and "Row" are treated alike.
  std::string Name() const {
    const xmlChar* name = xmlTextReaderConstLocalName(reader_.get());
    return name != nullptr ? reinterpret_cast<const char*>(name) : "";
  }
  bool IsStart(const char* name) const {
    return xmlTextReaderNodeType(reader_.get()) == XML_READER_TYPE_ELEMENT && Name() == name;
  }
  bool IsEnd(const char* name) const {
    return xmlTextReaderNodeType(reader_.get()) == XML_READER_TYPE_END_ELEMENT && Name() == name;
  }
  // An attribute of the spreadsheet namespace, whatever its prefix.
  std::string Attribute(const char* name) const {
    // libxml2 returns a copy that the caller must free, hence the std::string made before xmlFree.
    // A missing attribute and an empty one both come back as empty text.
    xmlChar* value = xmlTextReaderGetAttributeNs(reader_.get(), reinterpret_cast<const xmlChar*>(name),
                                                 reinterpret_cast<const xmlChar*>(kNamespace));
    if (value == nullptr) {
      return {};
    }
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
  }

  void ReadCells(std::vector<fb::Value>& cells) {
    int next_column = 0;
    int column = 0;
    std::string type;
    while (Read() && !IsEnd("Row")) {
      if (IsStart("Cell")) {
        const std::string index = Attribute("Index");
        // Index counts from 1, columns here from 0.
        column = index.empty() ? next_column : std::atoi(index.c_str()) - 1;
        const std::string across = Attribute("MergeAcross");
        // A merged cell takes up the columns it covers: Index 3 with MergeAcross 2 is column 2,
        // and the next cell without an Index goes to column 5. Columns 3 and 4 get no value.
        next_column = column + 1 + (across.empty() ? 0 : std::atoi(across.c_str()));
      } else if (IsStart("Data")) {
        type = Attribute("Type");
        // This collects the element's text without moving the reader, so the loop's next Read
        // carries on from the Data tag.
        xmlChar* content = xmlTextReaderReadString(reader_.get());
        const std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
        xmlFree(content);
        PlaceSheetCell(cells, column, DataValue(type, text));
      }
    }
  }

  static fb::Value DataValue(const std::string& type, const std::string& text) {
    // Tested before the check for blanks, so an empty String cell remains an empty text and does
    // not become NULL.
    if (type == "String") {
      return fb::Value(text);
    }
    if (base::Trim(text).empty()) {
      return {};  // our export writes a NULL number or date as an empty Data
    }
    if (type == "Number") {
      return SheetNumberCell(text);
    }
    if (type == "DateTime") {
      return SheetDateCell(text);
    }
    if (type == "Boolean") {
      return fb::Value(base::Trim(text) == "1");
    }
    // Other types, such as Error, and Data without a type come in as text.
    return fb::Value(text);
  }

  static constexpr const char* kNamespace = "urn:schemas-microsoft-com:office:spreadsheet";
  std::unique_ptr<xmlTextReader, decltype(&xmlFreeTextReader)> reader_;
  std::string file_name_;
  int last_row_ = 0;
};

}  // namespace

// The first bytes choose the reader, not the file name's extension, so a 2003 XML spreadsheet
// saved as .xls still opens.
std::unique_ptr<ImportReader> OpenExcelReader(const std::string& file_name,
                                              const ImportReadOptions& options) {
  std::ifstream in(file_name, std::ios::binary);
  if (!in) {
    CannotOpenImportFile(file_name);
  }
  char head[4] = {};
  in.read(head, sizeof head);
  // Limited to the bytes really read, so a file shorter than four bytes is compared by what it
  // holds.
  const std::string_view start(head, static_cast<std::size_t>(in.gcount()));
  if (start.starts_with("PK")) {
    return std::make_unique<XlsxReader>(file_name, options);
  }
  if (start == std::string_view("\xD0\xCF\x11\xE0", 4)) {
    return OpenBiffWorkbookReader(file_name, options);
  }
  // Whatever has neither signature is tried as XML, and that reader's constructor throws if it is
  // not.
  return std::make_unique<XmlSpreadsheetReader>(file_name, options);
}

}  // namespace qvs
