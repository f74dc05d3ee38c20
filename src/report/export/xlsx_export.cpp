#include "report/export/xlsx_export.h"

#include <xlsxwriter.h>

#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "base/replacing_file.h"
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

  lxw_format* For(const SheetCell& cell) {
    const auto key = std::make_tuple(cell.font.bold, cell.font.italic, cell.font.underline, cell.align);
    auto [it, inserted] = formats_.try_emplace(key, nullptr);
    if (inserted) {
      lxw_format* format = workbook_add_format(workbook_);
      if (cell.font.bold)
        format_set_bold(format);
      if (cell.font.italic)
        format_set_italic(format);
      if (cell.font.underline)
        format_set_underline(format, LXW_UNDERLINE_SINGLE);
      if (cell.align == HAlign::kRight)
        format_set_align(format, LXW_ALIGN_RIGHT);
      if (cell.align == HAlign::kCenter)
        format_set_align(format, LXW_ALIGN_CENTER);
      it->second = format;
    }
    return it->second;
  }

 private:
  lxw_workbook* workbook_;
  std::map<std::tuple<bool, bool, bool, HAlign>, lxw_format*> formats_;  // owned by the workbook
};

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
      Check(worksheet_write_string(worksheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(cell.column),
                                   cell.text.c_str(), settings.styles ? formats.For(cell) : nullptr),
            file);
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
