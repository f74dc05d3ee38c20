// OpenOffice Calc documents (.ods): the cells of one table of content.xml, read as a stream.
#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "base/text/ascii_case.h"
#include "scriptrunner/block/run/import/import_reader_kinds.h"
#include "scriptrunner/block/run/import/zip_xml_reader.h"

namespace qvs {
namespace {

// A spreadsheet has at most so many columns; repeats past it are the sheet's empty rest.
constexpr int kColumnLimit = 16384;

// "PT10H30M05.5S".
fb::Value DurationTime(const std::string& text) {
  // Each letter closes the number before it: for PT10H30M05.5S, H stores 10, M stores 30 and S
  // finds 5.5, giving second 5 and a fraction of 5000 ten-thousandths. Empty text gives midnight.
  fb::Time time;
  double number = 0;
  // Zero while whole digits are read; after a point or comma it is the weight of the next digit,
  // 0.1, then 0.01.
  double scale = 0;
  bool in_time = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      if (scale > 0) {
        number += (c - '0') * scale;
        scale /= 10;
      } else {
        number = number * 10 + (c - '0');
      }
    } else if (c == '.' || c == ',') {
      scale = 0.1;
    } else {
      // The T must come first: an M before it stands for months, and is dropped like every other
      // number in the date part.
      if (c == 'T') {
        in_time = true;
      } else if (in_time && c == 'H') {
        time.hour = static_cast<int>(number);
      } else if (in_time && c == 'M') {
        time.minute = static_cast<int>(number);
      } else if (in_time && c == 'S') {
        time.second = static_cast<int>(number);
        time.fraction = static_cast<int>((number - time.second) * 10000 + 0.5);
      }
      number = 0;
      scale = 0;
    }
  }
  // A cell holds a time of day, so a duration of 24 hours or more is refused, not wrapped.
  if (time.hour > 23 || time.minute > 59 || time.second > 59) {
    throw std::runtime_error("Invalid time " + text);
  }
  return fb::Value(time);
}

// Walks the table once, forwards. ReadRow finds a row, ReadCells places its cells and CellValue
// takes a cell's attributes and text; each leaves the reader where its caller can read on.
class CalcReader : public SheetReader {
 public:
  CalcReader(const std::string& file_name, const ImportReadOptions& options)
      : SheetReader(options), content_(file_name, "content.xml") {
    if (!content_.Found()) {
      throw std::runtime_error("Not an OpenOffice Calc document: " + file_name);
    }
    int table = -1;
    while (table < options.sheet && content_.Read()) {
      // A table element without content takes no index, so options.sheet counts from 0 over the
      // tables that have some.
      if (content_.IsStart("table") && !content_.IsEmptyElement()) {
        ++table;
      }
    }
    if (table < options.sheet) {
      throw std::runtime_error("The document has no sheet " + std::to_string(options.sheet) + ": " +
                               file_name);
    }
    // Taken while the reader stands on the table's start tag, and needed by ReadRow to see where
    // the table ends.
    table_depth_ = xmlTextReaderDepth(content_.Get());
    ReadHeader();
  }

 protected:
  bool ReadRow(std::vector<fb::Value>& cells, int& number) override {
    while (true) {
      // The copies of a repeated row are handed out before anything more is read, and each gets
      // its own row number.
      if (repeats_ > 0) {
        --repeats_;
        cells = repeated_;
        number = ++row_;
        return true;
      }
      // The table's end tag has the depth of its start tag. ended_ keeps a later call from reading
      // on into the next table.
      if (ended_ || !content_.Read() || xmlTextReaderDepth(content_.Get()) <= table_depth_) {
        ended_ = true;
        return false;
      }
      // Other nodes are stepped over one by one, not skipped whole, so rows inside row groups are
      // found too.
      if (!content_.IsStart("table-row")) {
        continue;
      }
      const std::string repeat = content_.Attribute("table:number-rows-repeated");
      // A count that is zero, negative or no number is taken as 1.
      const int count = repeat.empty() ? 1 : std::max(std::atoi(repeat.c_str()), 1);
      cells.clear();
      if (!content_.IsEmptyElement()) {
        ReadCells(cells);
      }
      if (std::ranges::none_of(cells, [](const fb::Value& cell) { return !cell.IsNull(); })) {
        // The whole count is added so that later rows keep their sheet numbers: after row 1 and
        // three empty rows, the next is row 5.
        row_ += count;  // empty rows, such as the sheet's unused rest
        continue;
      }
      number = ++row_;
      if (count > 1) {
        repeated_ = cells;
        // This call returns the first copy, so a count of 3 leaves 2.
        repeats_ = count - 1;
      }
      return true;
    }
  }

 private:
  void ReadCells(std::vector<fb::Value>& cells) {
    int column = 0;
    while (content_.Read() && !content_.IsEnd("table-row")) {
      // A cell hidden under a merged one still takes up its columns, but its value is left null.
      const bool covered = content_.IsStart("covered-table-cell");
      if (!content_.IsStart("table-cell") && !covered) {
        continue;
      }
      // The count has to be read before CellValue, which moves the reader off the start tag.
      const std::string repeat = content_.Attribute("table:number-columns-repeated");
      const int count = repeat.empty() ? 1 : std::max(std::atoi(repeat.c_str()), 1);
      const fb::Value value = covered ? fb::Value() : CellValue();
      for (int i = 0; i < count && column < kColumnLimit; ++i, ++column) {
        if (!value.IsNull()) {
          // Growing the row for values alone keeps trailing empty cells out of it. A value in
          // column 0, three empty cells and another value give sizes 1 and then 5, with nulls
          // between.
          cells.resize(static_cast<std::size_t>(column) + 1);
          cells[static_cast<std::size_t>(column)] = value;
        }
      }
    }
  }

  // The cell's value by its type; the reader is left on the cell's end.
  fb::Value CellValue() {
    const std::string type = content_.Attribute("office:value-type");
    fb::Value value;
    if (type == "float" || type == "percentage" || type == "currency") {
      value = SheetNumberCell(content_.Attribute("office:value"));
    } else if (type == "date") {
      value = SheetDateCell(content_.Attribute("office:date-value"));
    } else if (type == "time") {
      value = DurationTime(content_.Attribute("office:time-value"));
    } else if (type == "boolean") {
      value = fb::Value(content_.Attribute("office:boolean-value") == "true");
    }
    // Called even when the attributes gave a value, because it also moves the reader to the cell's
    // end. The attributes must be read before it.
    const std::string text = ParagraphText();
    // A string cell without text becomes an empty string, not null. A cell of no known type takes
    // its text if it has some.
    if (value.IsNull() && (type == "string" || !text.empty())) {
      value = fb::Value(text);
    }
    return value;
  }

  // The cell's paragraphs joined by line breaks, with their spaces, tabs and breaks; notes left out.
  std::string ParagraphText() {
    // An empty element has no end tag, so reading on here would swallow the next cell.
    if (content_.IsEmptyElement()) {
      return {};
    }
    const int depth = xmlTextReaderDepth(content_.Get());
    std::string text;
    int paragraphs = 0;
    bool more = content_.Read();
    while (more && xmlTextReaderDepth(content_.Get()) > depth) {
      const int kind = xmlTextReaderNodeType(content_.Get());
      if (content_.IsStart("annotation")) {
        // Skip already stands on the node after the note, so another Read would lose that node.
        more = content_.Skip();
        continue;
      }
      // The break goes before the second and later paragraphs, so the text has none at its end.
      if (content_.IsStart("p") && paragraphs++ > 0) {
        text += '\n';
      } else if (content_.IsStart("s")) {
        const std::string count = content_.Attribute("text:c");
        // A missing count means one space; the upper bound keeps a damaged count from filling
        // memory.
        text.append(
            count.empty() ? 1 : static_cast<std::size_t>(std::clamp(std::atoi(count.c_str()), 1, 1000)), ' ');
      } else if (content_.IsStart("tab")) {
        text += '\t';
      } else if (content_.IsStart("line-break")) {
        text += '\n';
      } else if (kind == XML_READER_TYPE_TEXT || kind == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) {
        const xmlChar* value = xmlTextReaderConstValue(content_.Get());
        text += value != nullptr ? reinterpret_cast<const char*>(value) : "";
      }
      more = content_.Read();
    }
    return text;
  }

  ZipXmlReader content_;
  int table_depth_ = 0;
  // The number of the last row passed, from 1, empty rows included.
  int row_ = 0;
  // How many copies of repeated_ are still to be returned.
  int repeats_ = 0;
  std::vector<fb::Value> repeated_;
  bool ended_ = false;
};

}  // namespace

// The constructor already finds the table and calls ReadHeader, so a missing content.xml or sheet
// throws here.
std::unique_ptr<ImportReader> OpenCalcReader(const std::string& file_name, const ImportReadOptions& options) {
  return std::make_unique<CalcReader>(file_name, options);
}

}  // namespace qvs
