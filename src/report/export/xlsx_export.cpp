#include "report/export/xlsx_export.h"

#include <xlsxwriter.h>

#include <cmath>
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

struct WorkbookCloser {
  void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};

class Formats {
 public:
  explicit Formats(lxw_workbook* workbook) : workbook_(workbook) {}

  // The cell's style; a typed cell's number format is kept even without styles.
  lxw_format* For(const SheetCell& cell, bool styles) {
    const std::string number_format = cell.typed ? ExcelFormat(*cell.typed) : std::string();
    if (!styles && number_format.empty()) {
      return nullptr;
    }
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
  const auto r = static_cast<lxw_row_t>(row);
  const auto c = static_cast<lxw_col_t>(cell.column);
  // Dates before 1900-03-01 have no Excel serial of their own: they stay text.
  if (cell.typed && (cell.typed->kind == TypedValue::Kind::kNumber || cell.typed->value >= 61) &&
      std::isfinite(cell.typed->value)) {
    return worksheet_write_number(worksheet, r, c, cell.typed->value, format);
  }
  return worksheet_write_string(worksheet, r, c, cell.text.c_str(), format);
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
  if (sheet.rows.size() > LXW_ROW_MAX || sheet.column_lefts.size() > LXW_COL_MAX) {
    throw ReportError("the report has more rows or columns than a worksheet holds");
  }
  base::ReplacingFile output(file);
  std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(workbook_new(output.TemporaryPath().c_str()));
  if (!workbook) {
    throw ReportError("cannot create spreadsheet '" + file.string() + "'");
  }
  lxw_worksheet* worksheet = workbook_add_worksheet(workbook.get(), nullptr);
  Formats formats(workbook.get());
  for (std::size_t c = 0; c < sheet.column_lefts.size(); ++c) {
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
      if (row > 0 && breaks.size() < kMaxPageBreaks && (breaks.empty() || breaks.back() != row)) {
        breaks.push_back(static_cast<lxw_row_t>(row));
      }
    }
    if (!breaks.empty()) {
      breaks.push_back(0);
      Check(worksheet_set_h_pagebreaks(worksheet, breaks.data()), file);
    }
  }
  Check(workbook_close(workbook.release()), file);
  output.Commit();
}

}  // namespace report
