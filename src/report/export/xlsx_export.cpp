/*
 * Writes the sheet read from a prepared report as an .xlsx workbook in two passes. In the first,
 * libxlsxwriter creates the workbook at the temporary path of a ReplacingFile. In the second,
 * libzip opens that file again and replaces the worksheet's XML with one whose numbers are in
 * decimal form. Commit comes last, so a failure in either pass throws before it is reached.
 */
#include "report/export/xlsx_export.h"

#include <xlsxwriter.h>
#include <zip.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/files/replacing_file.h"
#include "report/export/cell_formats.h"
#include "report/export/sheet.h"
#include "report/report_value.h"

namespace report {
namespace {

// About two millimetres per character of the default spreadsheet font.
constexpr double kMmPerCharacter = 2.0;
constexpr std::size_t kMaxPageBreaks = 1023;

// Closes the workbook when an exception leaves WriteXlsx early. The result is dropped here, so the
// normal path closes the workbook itself and checks the error.
struct WorkbookCloser {
  void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};

// Hands out one format for each distinct mix of style and number format, so that equal cells share
// it. The pointers are valid only until the workbook is closed.
class Formats {
 public:
  explicit Formats(lxw_workbook* workbook) : workbook_(workbook) {}

  // The cell's style; a typed cell's number format is kept even without styles.
  lxw_format* For(const SheetCell& cell, bool styles) {
    const std::string number_format = cell.typed ? ExcelFormat(*cell.typed) : std::string();
    if (!styles && number_format.empty()) {
      // A null format means the default one to libxlsxwriter.
      return nullptr;
    }
    // Without styles the first four parts are constant, so cells that differ only in font or
    // alignment share a format.
    const auto key =
        std::make_tuple(styles && cell.font.bold, styles && cell.font.italic, styles && cell.font.underline,
                        styles ? cell.align : HAlign::kLeft, number_format);
    auto [it, inserted] = formats_.try_emplace(key, nullptr);
    if (inserted) {
      lxw_format* format = workbook_add_format(workbook_);
      const auto& [bold, italic, underline, align, code] = key;
      if (bold)
        format_set_bold(format);
      if (italic)
        format_set_italic(format);
      if (underline)
        format_set_underline(format, LXW_UNDERLINE_SINGLE);
      if (align == HAlign::kRight)
        format_set_align(format, LXW_ALIGN_RIGHT);
      if (align == HAlign::kCenter)
        format_set_align(format, LXW_ALIGN_CENTER);
      if (!code.empty())
        format_set_num_format(format, code.c_str());
      it->second = format;
    }
    return it->second;
  }

 private:
  lxw_workbook* workbook_;
  // owned by the workbook
  std::map<std::tuple<bool, bool, bool, HAlign, std::string>, lxw_format*> formats_;
};

lxw_error WriteCell(lxw_worksheet* worksheet, std::size_t row, const SheetCell& cell, lxw_format* format) {
  // The casts lose nothing, as WriteXlsx has checked the size of the sheet before.
  const auto r = static_cast<lxw_row_t>(row);
  const auto c = static_cast<lxw_col_t>(cell.column);
  // Dates before 1900-03-01 have no Excel serial of their own: they stay text.
  if (cell.typed && (cell.typed->kind == TypedValue::Kind::kNumber || cell.typed->value >= 61) &&
      std::isfinite(cell.typed->value)) {
    // The limit of 61 applies to dates only; a plain number of 5 is written as a number. NaN and
    // infinity go on to the text below.
    return worksheet_write_number(worksheet, r, c, cell.typed->value, format);
  }
  return worksheet_write_string(worksheet, r, c, cell.text.c_str(), format);
}

// The sheet's XML with every number cell's value as the decimal it is (84.68): the library writes 16
// digits of the binary value (84.68000000000001), where a spreadsheet keeps 15. Text and formula cells
// (with a type) stay as they are.
std::string WithDecimalValues(const std::string& xml) {
  std::string out;
  out.reserve(xml.size());
  // Everything before this offset has been copied to the output. When the XML ends in the middle
  // of a cell, the loop stops and the rest is copied unchanged from here.
  std::size_t at = 0;
  // The blank after the c keeps the column elements from matching.
  for (std::size_t cell; (cell = xml.find("<c ", at)) != std::string::npos;) {
    const std::size_t tag_end = xml.find('>', cell);
    if (tag_end == std::string::npos) {
      break;
    }
    const std::string_view tag(xml.data() + cell, tag_end - cell);
    const std::size_t value = tag_end + 1;
    // A cell without content closes itself with a slash, and one that starts with something other
    // than a value, such as a formula, is no plain number. Both are copied up to the end of the
    // tag.
    if (tag.find(" t=\"") != std::string_view::npos || tag.back() == '/' ||
        xml.compare(value, 3, "<v>") != 0) {
      out.append(xml, at, value - at);
      at = value;
      continue;
    }
    const std::size_t end = xml.find("</v>", value);
    if (end == std::string::npos) {
      break;
    }
    out.append(xml, at, value + 3 - at);
    out += NumberText(std::strtod(xml.substr(value + 3, end - value - 3).c_str(), nullptr));
    // The closing tag of the value is not copied yet; it goes out with the next piece.
    at = end;
  }
  out.append(xml, at, std::string::npos);
  return out;
}

// Replaces the worksheet inside the finished workbook. The second path is the final name and
// serves only the error message.
void WriteDecimalValues(const std::filesystem::path& workbook, const std::filesystem::path& file) {
  const auto fail = [&file] { throw ReportError("cannot write spreadsheet '" + file.string() + "'"); };
  int error = 0;
  zip_t* archive = zip_open(workbook.c_str(), 0, &error);
  if (archive == nullptr) {
    fail();
  }
  const char* const kSheet = "xl/worksheets/sheet1.xml";
  zip_stat_t stat;
  zip_file_t* entry = zip_stat(archive, kSheet, 0, &stat) == 0 ? zip_fopen(archive, kSheet, 0) : nullptr;
  std::string xml(entry != nullptr ? stat.size : 0, '\0');
  // A short read counts as a failure. Failures to find, open or read the entry all leave this
  // false and end in the one branch below that discards the archive.
  const bool read =
      entry != nullptr && zip_fread(entry, xml.data(), xml.size()) == static_cast<zip_int64_t>(xml.size());
  if (entry != nullptr) {
    zip_fclose(entry);
  }
  // libzip reads the buffer when the archive closes
  const std::string rewritten = read ? WithDecimalValues(xml) : std::string();
  zip_source_t* source = read ? zip_source_buffer(archive, rewritten.data(), rewritten.size(), 0) : nullptr;
  // Once the file is added, the archive owns the source; only after a failure must it be freed
  // here.
  if (source == nullptr || zip_file_add(archive, kSheet, source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
    if (source != nullptr) {
      zip_source_free(source);
    }
    zip_discard(archive);
    fail();
  }
  if (zip_close(archive) != 0) {
    // A failed zip_close leaves the archive open, so it still has to be discarded.
    zip_discard(archive);
    fail();
  }
}

void Check(lxw_error error, const std::filesystem::path& file) {
  if (error != LXW_NO_ERROR) {
    throw ReportError("cannot write spreadsheet '" + file.string() + "': " + lxw_strerror(error));
  }
}

}  // namespace

void WriteXlsx(const PreparedReport& report, const std::filesystem::path& file,
               const SpreadsheetSettings& settings) {
  const Sheet sheet = ReadAsSheet(report);
  // A count equal to the maximum still fits, as indexes start at 0. The check comes before the
  // output is created.
  if (sheet.rows.size() > LXW_ROW_MAX || sheet.column_lefts.size() > LXW_COL_MAX) {
    throw ReportError("the report has more rows or columns than a worksheet holds");
  }
  // Declared before the workbook, so that on an exception the workbook is closed first, while this
  // object still exists.
  base::ReplacingFile output(file);
  std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(workbook_new(output.TemporaryPath().c_str()));
  if (!workbook) {
    throw ReportError("cannot create spreadsheet '" + file.string() + "'");
  }
  lxw_worksheet* worksheet = workbook_add_worksheet(workbook.get(), nullptr);
  Formats formats(workbook.get());
  for (std::size_t c = 0; c < sheet.column_lefts.size(); ++c) {
    // A column reaches to the left edge of the next: edges at 10 and 50 mm give 40 mm, or 20
    // characters. The last one has no neighbour and gets 30 mm, or 15 characters.
    const double right =
        c + 1 < sheet.column_lefts.size() ? sheet.column_lefts[c + 1] : sheet.column_lefts[c] + 30;
    Check(worksheet_set_column(worksheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                               (right - sheet.column_lefts[c]) / kMmPerCharacter, nullptr),
          file);
  }
  for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
    for (const SheetCell& cell : sheet.rows[r].cells) {
      Check(WriteCell(worksheet, r, cell, formats.For(cell, settings.styles)), file);
    }
  }
  // The list ends with 0, so a break before the first row cannot be given (nor is one needed), and a
  // worksheet holds at most 1023 breaks. It lives until the workbook is closed.
  std::vector<lxw_row_t> breaks;
  if (settings.page_breaks) {
    for (const std::size_t row : sheet.page_first_rows) {
      // Pages that share a first row give one break: first rows 0, 5, 5 and 9 become the list 5,
      // 9, 0.
      if (row > 0 && breaks.size() < kMaxPageBreaks && (breaks.empty() || breaks.back() != row)) {
        breaks.push_back(static_cast<lxw_row_t>(row));
      }
    }
    if (!breaks.empty()) {
      breaks.push_back(0);
      Check(worksheet_set_h_pagebreaks(worksheet, breaks.data()), file);
    }
  }
  // Closing writes the file and frees the workbook, even on an error. The release keeps the
  // deleter from closing it a second time.
  Check(workbook_close(workbook.release()), file);
  // Has to follow the close, as the archive is not complete until then.
  WriteDecimalValues(output.TemporaryPath(), file);
  output.Commit();
}

}  // namespace report
