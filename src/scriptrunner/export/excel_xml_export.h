#pragma once

#include "scriptrunner/export/export_base.h"

namespace qvs {

class ExportFile;

enum class TExcelSheetType { estNative, estXML };

// The exported columns as one worksheet of an XML spreadsheet (SpreadsheetML 2003) workbook:
// UTF-8, CR LF, a style with its number format per column and typed cells.
class TVExcelExport : public TVExport {
 public:
  TVExcelExport();

  TExcelSheetType sheet_type = TExcelSheetType::estXML;  // the only form written

  bool Execute() override;

 private:
  std::string ColumnPattern(const data::Field& field) const;
  void WriteStyles(ExportFile& out) const;
  void WriteTable(ExportFile& out);
};

// Display width of a field in characters: a string's length, 10 for the rest.
int DisplayWidth(const data::Field& field);

}  // namespace qvs
