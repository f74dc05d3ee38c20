/*
 * Turns dataset values into text and runs the writer for the chosen output form. Execute prepares
 * the export, opens the file and hands itself to one of the ascii_forms functions, which can call
 * back for the text of each value. A user format comes first in that text; without one, the
 * field's kind selects a pattern from the formats or plain text.
 */
#include "scriptrunner/export/ascii_export.h"

#include "data/dataset.h"
#include "data/field.h"
#include "scriptrunner/export/ascii_forms.h"
#include "scriptrunner/export/value_text.h"

namespace qvs {

TVASCIIExport::TVASCIIExport() {
  formats.currency_format = "#0.00";
  formats.float_format = "#0.00";
  formats.integer_format = "0";
  // date_time_format empty: the short date form of the dataset's settings (see KindPatternText).
}

std::string TVASCIIExport::KindPatternText(const data::Field& field, bool large_int_patterned) const {
  const base::FormatSettings& settings = Settings();
  switch (field.kind()) {
    case data::FieldKind::kInteger:
      return PatternedText(field, formats.integer_format, settings);
    // The two callers differ only here: ValueText applies the integer pattern to 64-bit values,
    // FixedWidthText has them printed plainly.
    case data::FieldKind::kLargeInt:
      return large_int_patterned ? PatternedText(field, formats.integer_format, settings)
                                 : PlainText(field, settings);
    case data::FieldKind::kFloat:
    case data::FieldKind::kBcd:
      return PatternedText(field, formats.float_format, settings);
    case data::FieldKind::kDate:
      return PatternedText(field, formats.date_format, settings);
    case data::FieldKind::kTime:
      return PatternedText(field, formats.time_format, settings);
    case data::FieldKind::kTimestamp:
      // An empty pattern falls back to the short date form, so a timestamp shows its time only
      // when date_time_format is set.
      return PatternedText(
          field, formats.date_time_format.empty() ? settings.short_date_format : formats.date_time_format,
          settings);
    default:
      return PlainText(field, settings);
  }
}

std::string TVASCIIExport::ValueText(const data::Field& field) const {
  std::string pattern;
  if (FindUserFormat(field.name(), pattern)) {
    return PatternedText(field, pattern, Settings());
  }
  return KindPatternText(field, true);
}

std::string TVASCIIExport::FixedWidthText(const data::Field& field, const std::string& caption) const {
  std::string pattern;
  if (FindUserFormat(caption, pattern)) {
    return PatternedText(field, pattern, Settings());
  }
  return KindPatternText(field, false);
}

bool TVASCIIExport::Execute() {
  TVExport::Execute();
  BeginExport();
  ExportFile out(file_name);
  bool completed = true;
  switch (export_type) {
    case TASCIIExportType::etTxt:
      completed = ascii_forms::WriteFixedWidth(*this, out);
      break;
    case TASCIIExportType::etCSV:
      completed = ascii_forms::WriteSeparated(*this, out);
      break;
    case TASCIIExportType::etDIF:
      completed = ascii_forms::WriteDif(*this, out);
      break;
    case TASCIIExportType::etSYLK:
      completed = ascii_forms::WriteSylk(*this, out);
      break;
    case TASCIIExportType::etJSON:
      completed = ascii_forms::WriteJsonRecordSet(*this, out);
      break;
  }
  out.Close();
  // A stopped export still has its file closed, but EndExport is left out. The result is true
  // either way, so it does not tell a caller about the stop.
  if (completed) {
    EndExport();
  }
  return true;
}

}  // namespace qvs
