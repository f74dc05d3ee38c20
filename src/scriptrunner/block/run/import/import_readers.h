#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fb/value.h"

namespace qvs {

// The kinds of imported columns; they tell how a value turns into a parameter of the INSERT.
enum class ImportColumnKind { kText, kInteger, kFloat, kDateTime, kDate, kTime, kBoolean, kBlob, kMemo };

struct ImportColumn {
  std::string name;
  ImportColumnKind kind = ImportColumnKind::kText;
};

// What the readers take from the import's options.
struct ImportReadOptions {
  int row_names = 1;             // the row that names the columns, 0 for none
  int row_first = 0;             // first data row; 0: the one after the names
  int row_last = 0;              // last data row; 0: to the end
  char delimiter = 0;            // 0: the first of TAB, ";" and "," found in the first row
  char qualifier = '"';          // 0: none
  std::string record_separator;  // empty: CR LF, LF or CR
  // Fixed-width layout: for each column its name, first character (from 1) and width.
  struct FixedColumn {
    std::string name;
    int start = 1;
    int width = 0;
  };
  std::vector<FixedColumn> fixed_columns;  // a fixed-width text file when not empty
  std::string code_page;  // of the file's text; empty: UTF-8 (DBF: the code page its header names)
  int sheet = 0;
  std::string source_table;  // Access: the table to read
};

// A source of rows, read one at a time so that the file never has to fit in memory.
class ImportReader {
 public:
  virtual ~ImportReader() = default;
  const std::vector<ImportColumn>& Columns() const { return columns_; }
  // The next data row, one value per column (text cells as UTF-8 text, empty unquoted cells as
  // NULL); false at the end.
  virtual bool Next(std::vector<fb::Value>& row) = 0;
  // Where the last row came from, for messages ("line 12", "record 3").
  virtual std::string Position() const = 0;

 protected:
  std::vector<ImportColumn> columns_;
};

// The import types with a reader here: 1 text, 3 Excel, 4 Lotus, 5 Quattro, 6 Calc, 7 Paradox, 8 DBF,
// 9 Access, 13 Clarion, 14 HTML tables, 15 XML data packets, 17 vCalendar.
std::unique_ptr<ImportReader> OpenImportReader(int import_type, const std::string& file_name,
                                               const ImportReadOptions& options);

// Delimited or fixed-width text held in memory, as the clipboard gives it.
std::unique_ptr<ImportReader> OpenTextReader(std::string text, const ImportReadOptions& options);

}  // namespace qvs
