#pragma once

#include <string>
#include <vector>

#include "scriptrunner/export/dbf_file.h"
#include "scriptrunner/export/export_base.h"

namespace qvs {

// The visible fields of a dataset as a dBASE III table with a .dbt memo file when needed. Texts
// are written in the ANSI code page, or the OEM one with `convert_to_dos`.
class TVDBFExport : public TVExport {
 public:
  bool convert_to_dos = false;
  bool long_strings_to_memo = false;  // text columns over 254 become memo columns
  bool date_time_as_date = false;

  // Decimal counts of the numeric columns, one per dataset field in field order.
  void AddFieldDecimals(int count) { decimals_.push_back(count); }
  void ClearFieldDecimals() { decimals_.clear(); }
  int GetFieldDecimals(int field_index) const;

  // The table file: FileName with the extension ".DBF" (a ".dbf" of any case is kept).
  std::string TableFileName() const;

  bool Execute() override;

 private:
  std::vector<TBaseElem> BuildStructure(const std::vector<const data::Field*>& fields) const;
  std::string ValueText(const data::Field& field, const TBaseElem& column) const;
  std::string CodePage() const;

  std::vector<int> decimals_;
};

}  // namespace qvs
