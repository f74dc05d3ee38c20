/*
 * Writes a dataset as lines of separated cells: an optional byte order mark, an optional caption
 * line, then one line per record from the current one onward. Captions and values both pass
 * through Cell, which decides on the quotes. The result is false when RowDone stops the run after
 * a written row.
 */
#include "base/text/string_list.h"
#include "data/dataset.h"
#include "data/field.h"
#include "scriptrunner/export/ascii_forms.h"
#include "scriptrunner/export/value_text.h"

namespace qvs::ascii_forms {
namespace {

// A value holding the separator, a quote or a line break would split or merge cells when read
// back, so it is quoted whatever the settings say.
bool NeedsQuotes(std::string_view text, char separator) {
  return text.find_first_of(std::string{separator, '"', '\r', '\n'}) != std::string_view::npos;
}

std::string Cell(const std::string& text, bool quote, char separator) {
  return quote || NeedsQuotes(text, separator) ? base::QuotedStr(text, '"') : text;
}

}  // namespace

bool WriteSeparated(TVASCIIExport& writer, ExportFile& out) {
  const char separator = writer.csv_comma;
  if (writer.write_bom) {
    out.Write("\xEF\xBB\xBF");
  }
  if (!writer.omit_captions) {
    const auto& captions = writer.ExportedCaptions();
    std::string line;
    for (std::size_t i = 0; i < captions.size(); ++i) {
      // Captions ignore quote_strings and are quoted just when their text requires it.
      line += (i > 0 ? std::string(1, separator) : std::string()) + Cell(captions[i], false, separator);
    }
    out.Line(line);
  }
  const auto& fields = writer.ExportedFields();
  int rec_no = 0;
  for (data::DataSet& dataset = *writer.dataset; !dataset.Eof(); dataset.Next()) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const data::Field& field = *fields[i];
      if (i > 0) {
        line += separator;
      }
      // A null leaves nothing between its separators, while an empty string under quote_strings is
      // still passed to QuotedStr.
      if (!field.IsNull()) {
        // quote_strings covers strings and memos; a number such as 1,5 is still quoted by Cell
        // when the separator is a comma.
        line += Cell(writer.ValueText(field), writer.quote_strings && IsTextKind(field.kind()), separator);
      }
    }
    out.Line(line);
    if (writer.RowDone(++rec_no)) {
      return false;
    }
  }
  return true;
}

}  // namespace qvs::ascii_forms
