#include "base/files/replacing_file.h"
#include "base/text/string_list.h"
#include "data/dataset.h"
#include "data/field.h"
#include "scriptrunner/export/ascii_forms.h"
#include "scriptrunner/export/value_text.h"

namespace qvs::ascii_forms {
namespace {

// One header item: its name, "0,"-numbers and a string, three lines.
void HeaderItem(ExportFile& out, std::string_view name, const std::string& numbers, std::string_view text) {
  out.Line(name);
  out.Line(numbers);
  out.Line(base::QuotedStr(text, '"'));
}

void WriteHead(const TVASCIIExport& writer, ExportFile& out, int rows) {
  const auto& fields = writer.ExportedFields();
  HeaderItem(out, "TABLE", "0,1", writer.title);
  HeaderItem(out, "VECTORS", "0," + std::to_string(fields.size()), "");
  HeaderItem(out, "TUPLES", "0," + std::to_string(rows), "");
  HeaderItem(out, "DATA", "0,0", "");
  out.Line("-1,0");
  out.Line("BOT");
  for (const data::Field* field : fields) {
    out.Line("1,0");
    out.Line(base::QuotedStr(field->name(), '"'));
  }
}

// From the current row to the end, or to a stop (`stopped`); returns the rows written.
int WriteRows(TVASCIIExport& writer, ExportFile& out, bool& stopped) {
  const auto& fields = writer.ExportedFields();
  data::DataSet& dataset = *writer.dataset;
  int rec_no = 0;
  stopped = false;
  for (; !dataset.Eof(); dataset.Next()) {
    out.Line("-1,0");
    out.Line("BOT");
    for (const data::Field* field : fields) {
      const std::string text = writer.ValueText(*field);
      // Memo texts are strings too: as numbers they would not read back.
      if (IsTextKind(field->kind())) {
        out.Line("1,0");
        out.Line(base::QuotedStr(text, '"'));
      } else {
        out.Line("0," + text);
        out.Line("V");
      }
    }
    if (writer.RowDone(++rec_no)) {
      stopped = true;  // a stopped table still gets its end
      break;
    }
  }
  return rec_no;
}

}  // namespace

bool WriteDif(TVASCIIExport& writer, ExportFile& out) {
  data::DataSet& dataset = *writer.dataset;
  bool stopped = false;
  if (dataset.Unidirectional()) {
    // The rows go aside as they come, beside the target, and follow the head that counts them.
    const base::ReplacingFile aside(writer.file_name);
    ExportFile rows_out(aside.TemporaryPath().string());
    const int rows = WriteRows(writer, rows_out, stopped);
    rows_out.Close();
    WriteHead(writer, out, rows);
    out.AppendFile(aside.TemporaryPath().string());
  } else {
    int rows = 0;
    for (; !dataset.Eof(); dataset.Next()) {
      ++rows;
    }
    dataset.First();
    WriteHead(writer, out, rows);
    WriteRows(writer, out, stopped);
  }
  out.Line("-1,0");
  out.Line("EOD");
  return !stopped;
}

}  // namespace qvs::ascii_forms
