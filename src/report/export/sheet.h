#pragma once

#include <optional>
#include <string>
#include <vector>

#include "report/prepared.h"

namespace report {

// A prepared report read as a sheet: the text lines of every page become rows (one per distinct top
// position, pages one after another) and cells (one column per distinct left position of the whole
// report), so that columns printed under each other land in one spreadsheet or CSV column. The page
// header is read from the first page only and the page footer from the last: data, not paper. The
// lines of a wrapped text are one cell, as the text was one value.
struct SheetCell {
  std::size_t column = 0;
  std::string text;
  Font font;
  HAlign align = HAlign::kLeft;
  std::optional<TypedValue> typed = std::nullopt;  // a number or date to write as one
};

struct SheetRow {
  std::vector<SheetCell> cells;  // by column, at most one per column
};

struct Sheet {
  std::vector<double> column_lefts;  // mm, ascending
  std::vector<SheetRow> rows;
  std::vector<std::size_t> page_first_rows;  // the first row of every page after the first
};

Sheet ReadAsSheet(const PreparedReport& report);

}  // namespace report
