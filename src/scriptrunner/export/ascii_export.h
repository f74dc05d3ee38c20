#pragma once

#include "base/text/string_list.h"
#include "scriptrunner/export/export_base.h"

namespace qvs {

enum class TASCIIExportType { etTxt, etCSV, etDIF, etSYLK, etJSON };

// Settings of the fixed-width form.
struct TTxtOptions {
  base::StringList columns_width;  // "caption=width" lines
  bool auto_calc = true;           // widths measured from the data
  int spacing = 1;                 // blanks between columns
};

// The exported columns as 8-bit text with CR LF line ends: fixed-width text, separated values,
// DIF, SYLK or a JSON record set. Texts go out as the dataset holds them (UTF-8).
class TVASCIIExport : public TVExport {
 public:
  TVASCIIExport();

  TASCIIExportType export_type = TASCIIExportType::etTxt;
  char csv_comma = ';';
  bool quote_strings = false;
  bool write_bom = false;
  bool readable = true;  // JSON: line breaks, tabs and " : "
  TTxtOptions txt_options;

  bool Execute() override;

  // The text of a column's value in the separated forms: a user format keyed by the field name,
  // else the pattern of its kind.
  std::string ValueText(const data::Field& field) const;
  // The same for the fixed-width form: user formats are keyed by the column caption, and 64-bit
  // integers keep their digits.
  std::string FixedWidthText(const data::Field& field, const std::string& caption) const;

 private:
  std::string KindPatternText(const data::Field& field, bool large_int_patterned) const;
};

}  // namespace qvs
