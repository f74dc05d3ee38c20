#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scriptrunner/block/run/import/import_readers.h"

namespace qvs {

// What the readers of the several file kinds share (import_readers.cpp).
[[noreturn]] void CannotOpenImportFile(const std::string& file_name);
// The unsigned number in `count` (at most 4) bytes, the lowest first.
std::uint32_t LittleEndian(const unsigned char* bytes, int count);
// Unnamed and repeated names become "Field" and the column's number.
void NameImportColumns(std::vector<ImportColumn>& columns);

// A number cell's text: exact while its digits fit, else a double.
fb::Value SheetNumberCell(const std::string& text);
// "2024-02-29T10:30:00.000", also without the time or its fraction.
fb::Value SheetDateCell(const std::string& text);

// A spreadsheet's day number (with the time as its fraction) counted from `base`.
fb::Timestamp SheetSerialDate(double serial, std::chrono::sys_days base);
// Whether a number format code shows a date or a time, and whether a built-in format number does.
bool IsDateNumberFormat(const std::string& code);
bool IsBuiltinDateFormat(int id);
// Puts a cell's value at its column (from 0), growing the row with NULLs; columns past the last a
// sheet can have are dropped.
void PlaceSheetCell(std::vector<fb::Value>& cells, int column, fb::Value value);
bool AnySheetCell(const std::vector<fb::Value>& cells);

// A spreadsheet read row by row, with the row of names and the first and last rows the options give.
class SheetReader : public ImportReader {
 public:
  bool Next(std::vector<fb::Value>& row) override;
  std::string Position() const override { return "row " + std::to_string(row_number_); }

 protected:
  explicit SheetReader(const ImportReadOptions& options) : options_(options) {}
  // Reads up to the first data row; the derived constructor calls it once it can read rows.
  void ReadHeader();
  // The next row that has a cell, with its number (from 1) and its values by column (from 0, gaps
  // Null); false after the last.
  virtual bool ReadRow(std::vector<fb::Value>& cells, int& number) = 0;

 private:
  ImportReadOptions options_;
  std::vector<fb::Value> pending_;
  bool has_pending_ = false;
  int pending_number_ = 0;
  int row_number_ = 0;
};

// Excel: an .xlsx workbook, or an XML spreadsheet as Excel 2003 and our own export write it.
std::unique_ptr<ImportReader> OpenExcelReader(const std::string& file_name, const ImportReadOptions& options);
// The binary workbook of Excel 97-2003 (.xls), called from OpenExcelReader.
std::unique_ptr<ImportReader> OpenBiffWorkbookReader(const std::string& file_name,
                                                     const ImportReadOptions& options);
// OpenOffice Calc: an .ods document.
std::unique_ptr<ImportReader> OpenCalcReader(const std::string& file_name, const ImportReadOptions& options);
// Lotus 1-2-3 and Quattro worksheets of the .wks, .wk1 and .wq1 kinds; `kind` names the program in
// messages.
std::unique_ptr<ImportReader> OpenWorksheetReader(const std::string& file_name,
                                                  const ImportReadOptions& options, const char* kind);
// Paradox tables, with their memo file beside them.
std::unique_ptr<ImportReader> OpenParadoxReader(const std::string& file_name,
                                                const ImportReadOptions& options);
// A table of an Access database, the one `options.source_table` names.
std::unique_ptr<ImportReader> OpenAccessReader(const std::string& file_name,
                                               const ImportReadOptions& options);
// Clarion data files (.DAT), their texts in the code page of the options or ANSI.
std::unique_ptr<ImportReader> OpenClarionReader(const std::string& file_name,
                                                const ImportReadOptions& options);
// vCalendar and iCalendar: one row per event or to-do.
std::unique_ptr<ImportReader> OpenCalendarReader(const std::string& file_name,
                                                 const ImportReadOptions& options);

}  // namespace qvs
