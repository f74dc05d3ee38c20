/*
 * Lays a built cube out as one worksheet. WritePivotSheet hands a temporary path to SheetWriter
 * and commits the result over the real file once the workbook is closed without error. SheetWriter
 * first reduces the cube's cell keys to the row keys and column members to show, then writes two
 * header rows, then looks up the cell for every row and column pair. The order inside Write
 * matters: the number formats, the count of row dimensions and the split keys must exist before a
 * row is written.
 */
#include "scriptrunner/cube/cube_sheet.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <set>
#include <stdexcept>

#include "base/files/replacing_file.h"

namespace qvs::cube {
namespace {

// Covers the error paths: when Write throws halfway, the unique_ptr still closes the workbook and
// so frees it with its sheet and formats. The result of that close is dropped, as an exception is
// already on its way.
struct WorkbookCloser {
  void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};

// Forecasts and totals come after the members of their dimension.
std::vector<int> SortKey(const std::vector<int>& members) {
  std::vector<int> key = members;
  for (int& m : key) {
    // The constants are negative and would sort first, so they move to the top of the range: 1,
    // -1, 0, -2 come out as 0, 1, -2, -1.
    m = m == kAllMembers ? INT_MAX : m == kForecast ? INT_MAX - 1 : m;
  }
  return key;
}

// Any member other than the two constants must be a valid index into the dimension's members; it
// is not checked here.
std::string Label(const Dimension& dimension, int member) {
  if (member == kAllMembers) {
    return "Total";
  }
  if (member == kForecast) {
    return "Forecast";
  }
  return dimension.members[static_cast<std::size_t>(member)].caption;
}

class SheetWriter {
 public:
  SheetWriter(const PivotCube& cube, const std::filesystem::path& file) : cube_(cube), file_(file) {}

  void Write(const std::filesystem::path& target) {
    workbook_.reset(workbook_new(target.c_str()));
    if (!workbook_) {
      throw std::runtime_error("Could not create the workbook " + file_.string());
    }
    sheet_ = workbook_add_worksheet(workbook_.get(), "Pivot");
    bold_ = workbook_add_format(workbook_.get());
    format_set_bold(bold_);
    for (const Measure& measure : cube_.measures()) {
      lxw_format* format = workbook_add_format(workbook_.get());
      format_set_num_format(format, measure.definition.format.c_str());
      formats_.push_back(format);
    }
    const std::size_t n = cube_.dimensions().size();
    // With two or more dimensions the last one runs across: three dimensions give two label
    // columns. A single dimension runs down. SplitKeys cuts the cell keys at this count, so it
    // must be set first.
    row_dimensions_ = n >= 2 ? n - 1 : n;
    SplitKeys();
    WriteHeader();
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      // Rows 0 and 1 are the headers, so data starts at row 2.
      WriteRow(static_cast<lxw_row_t>(r + 2), rows_[r]);
    }
    worksheet_freeze_panes(sheet_, 2, static_cast<lxw_col_t>(std::max<std::size_t>(row_dimensions_, 1)));
    Check(worksheet_set_column(sheet_, 0, static_cast<lxw_col_t>(Columns() - 1), 16, nullptr));
    // Released first, so that the deleter does not close the workbook a second time. The close is
    // what writes the file, so its error has to be checked here.
    Check(workbook_close(workbook_.release()));
  }

 private:
  bool HasColumnDimension() const { return cube_.dimensions().size() >= 2; }

  // The row parts and column members the cells have, in the order they are shown.
  void SplitKeys() {
    // Many cells share a row part, one for each column member, and the sets keep it once.
    std::set<std::vector<int>> rows;
    std::set<int> columns;
    for (const auto& [members, cell] : cube_.cells()) {
      std::vector<int> row(members.begin(), members.begin() + static_cast<std::ptrdiff_t>(row_dimensions_));
      const bool all_total = std::all_of(row.begin(), row.end(), [](int m) { return m == kAllMembers; });
      const bool no_total = std::none_of(row.begin(), row.end(), [](int m) { return m == kAllMembers; });
      // With two row dimensions {3, -1} is kept as the subtotal of member 3, while {-1, 3} is
      // dropped. {-2, -1} is dropped too, since a forecast gets no subtotal. With no row dimension
      // the key is empty and counts as all_total, which gives the single total row.
      const bool first_subtotal =
          row_dimensions_ >= 2 && row[0] >= 0 &&
          std::all_of(row.begin() + 1, row.end(), [](int m) { return m == kAllMembers; });
      if (all_total || no_total || first_subtotal) {
        rows.insert(row);
      }
      if (HasColumnDimension()) {
        columns.insert(members.back());
      }
    }
    rows_.assign(rows.begin(), rows.end());
    std::sort(rows_.begin(), rows_.end(),
              [](const auto& a, const auto& b) { return SortKey(a) < SortKey(b); });
    if (HasColumnDimension()) {
      column_members_.assign(columns.begin(), columns.end());
      std::sort(column_members_.begin(), column_members_.end(),
                [](int a, int b) { return SortKey({a}) < SortKey({b}); });
    } else {
      column_members_ = {kAllMembers};
    }
  }

  std::size_t Columns() const {
    return std::max<std::size_t>(row_dimensions_, 1) + column_members_.size() * cube_.measures().size();
  }

  // At least 1, because without row dimensions column 0 still holds the "Total" label.
  lxw_col_t FirstDataColumn() const {
    return static_cast<lxw_col_t>(std::max<std::size_t>(row_dimensions_, 1));
  }

  void WriteHeader() {
    for (std::size_t d = 0; d < row_dimensions_; ++d) {
      Text(1, static_cast<lxw_col_t>(d), cube_.dimensions()[d].Caption(), bold_);
    }
    lxw_col_t column = FirstDataColumn();
    for (const int member : column_members_) {
      if (HasColumnDimension()) {
        // Stands over the first measure of its group; the inner loop then moves the column on by
        // one per measure.
        Text(0, column, Label(cube_.dimensions().back(), member), bold_);
      }
      for (const Measure& measure : cube_.measures()) {
        Text(1, column++, measure.Caption(), bold_);
      }
    }
    if (HasColumnDimension()) {
      Text(0, 0, cube_.dimensions().back().Caption(), bold_);
    }
  }

  void WriteRow(lxw_row_t row, const std::vector<int>& key) {
    const bool total =
        !key.empty() && std::any_of(key.begin(), key.end(), [](int m) { return m == kAllMembers; });
    for (std::size_t d = 0; d < row_dimensions_; ++d) {
      // A subtotal shows its member and "Total" once; the grand total only "Total".
      if (key[d] != kAllMembers || (d > 0 && key[d - 1] != kAllMembers) || d == 0) {
        // For {3, -1, -1} this writes the member, then "Total", then leaves the third column
        // blank, as the key before it is already a total.
        Text(row, static_cast<lxw_col_t>(d), Label(cube_.dimensions()[d], key[d]), total ? bold_ : nullptr);
      }
    }
    if (row_dimensions_ == 0) {
      Text(row, 0, "Total", bold_);
    }
    lxw_col_t column = FirstDataColumn();
    for (const int member : column_members_) {
      std::vector<int> members = key;
      if (HasColumnDimension()) {
        members.push_back(member);
      }
      // Null for a combination that no row of the query had. Its columns stay blank rather than
      // showing zero, and the inner loop still advances past them.
      const Cell* cell = cube_.Find(members);
      for (std::size_t m = 0; m < cube_.measures().size(); ++m, ++column) {
        if (cell != nullptr && cell->values[m]) {
          Check(worksheet_write_number(sheet_, row, column, cell->values[m]->value, formats_[m]));
        }
      }
    }
  }

  void Text(lxw_row_t row, lxw_col_t column, const std::string& text, lxw_format* format) {
    Check(worksheet_write_string(sheet_, row, column, text.c_str(), format));
  }

  void Check(lxw_error error) const {
    if (error != LXW_NO_ERROR) {
      throw std::runtime_error("Could not write the workbook " + file_.string() + ": " + lxw_strerror(error));
    }
  }

  const PivotCube& cube_;
  const std::filesystem::path& file_;
  std::unique_ptr<lxw_workbook, WorkbookCloser> workbook_;
  lxw_worksheet* sheet_ = nullptr;
  lxw_format* bold_ = nullptr;
  std::vector<lxw_format*> formats_;  // owned by the workbook
  std::size_t row_dimensions_ = 0;
  std::vector<std::vector<int>> rows_;
  std::vector<int> column_members_;
};

}  // namespace

void WritePivotSheet(const PivotCube& cube, const std::filesystem::path& file) {
  // Each sheet row comes from at least one cell, so the cell count is an upper bound for the rows,
  // known before any file is created.
  if (cube.cells().size() > LXW_ROW_MAX) {
    throw std::runtime_error("The cube has more rows than a worksheet holds");
  }
  base::ReplacingFile output(file);
  // The writer is a temporary, so it is gone, and its workbook closed, before the commit and also
  // before output is destroyed when Write throws.
  SheetWriter(cube, file).Write(output.TemporaryPath());
  output.Commit();
}

}  // namespace qvs::cube
