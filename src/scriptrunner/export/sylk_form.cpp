/*
 * Writes a dataset as a SYLK sheet: an ID record, the field names as row 1, the records from row 2
 * and a closing E record. A run stopped by RowDone returns false before that E record is written.
 */
#include "base/text/string_list.h"
#include "data/dataset.h"
#include "data/field.h"
#include "scriptrunner/export/ascii_forms.h"

namespace qvs::ascii_forms {
namespace {

// A semicolon ends a SYLK field, so one inside a value is written twice.
std::string SylkText(std::string_view text) {
  // The text a;b becomes a;;b before the quotes are put around it.
  std::string out;
  for (const char c : text) {
    out += c;
    if (c == ';') {
      out += ';';
    }
  }
  return base::QuotedStr(out, '"');
}

void SylkCell(ExportFile& out, std::size_t column, int row, std::string_view text) {
  // Columns and rows count from 1, hence the i + 1 in the callers.
  out.Line("C;X" + std::to_string(column) + ";Y" + std::to_string(row) + ";K" + SylkText(text));
}

}  // namespace

bool WriteSylk(TVASCIIExport& writer, ExportFile& out) {
  const auto& fields = writer.ExportedFields();
  out.Line("ID;PVASCIIEXPORT");
  for (std::size_t i = 0; i < fields.size(); ++i) {
    SylkCell(out, i + 1, 1, fields[i]->name());
  }
  int row = 2;
  for (data::DataSet& dataset = *writer.dataset; !dataset.Eof(); dataset.Next(), ++row) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      SylkCell(out, i + 1, row, writer.ValueText(*fields[i]));
    }
    // Row 2 holds the first record, so row - 1 is the number of records written so far.
    if (writer.RowDone(row - 1)) {
      return false;
    }
  }
  out.Line("E");
  return true;
}

}  // namespace qvs::ascii_forms
