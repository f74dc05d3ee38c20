// What every spreadsheet reader does with its rows: names from one row, data from the rows the
// options give.
#include <algorithm>

#include "scriptrunner/block/run/import/import_reader_kinds.h"

namespace qvs {

void SheetReader::ReadHeader() {
  const int first = options_.row_first > 0 ? options_.row_first : options_.row_names + 1;
  std::vector<fb::Value> cells;
  int number = 0;
  while (ReadRow(cells, number)) {
    if (number == options_.row_names) {
      for (const fb::Value& cell : cells) {
        columns_.push_back({cell.IsNull() ? std::string() : cell.AsString(), ImportColumnKind::kText});
      }
    }
    if (number >= first) {
      pending_ = std::move(cells);
      pending_number_ = number;
      has_pending_ = true;
      break;
    }
  }
  // Without a row of names the first data row tells how many columns there are.
  if (columns_.empty() && has_pending_) {
    columns_.resize(pending_.size());
  }
  NameImportColumns(columns_);
}

bool SheetReader::Next(std::vector<fb::Value>& row) {
  std::vector<fb::Value> cells;
  int number = 0;
  if (has_pending_) {
    has_pending_ = false;
    cells = std::move(pending_);
    number = pending_number_;
  } else if (!ReadRow(cells, number)) {
    return false;
  }
  if (options_.row_last > 0 && number > options_.row_last) {
    return false;
  }
  row_number_ = number;
  row.assign(columns_.size(), fb::Value());
  std::move(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(std::min(cells.size(), row.size())),
            row.begin());
  return true;
}

}  // namespace qvs
