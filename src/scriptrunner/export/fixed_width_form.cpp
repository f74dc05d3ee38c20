/*
 * Writes the dataset as text columns padded with blanks. Column widths come first, either from
 * field sizes and the user's width lines or, with auto_calc, from a measuring pass over the rows;
 * the caption line may then widen them. Only after that are rows written, since a width must not
 * change once a row has used it. The dataset must stand on its first row at the start, and both
 * the measuring and the writing pass run it to the end.
 */
#include <algorithm>

#include "base/numbers/string_convert.h"
#include "base/text/ascii_case.h"
#include "data/dataset.h"
#include "data/field.h"
#include "scriptrunner/export/ascii_forms.h"
#include "sql/utf8_text.h"

namespace qvs::ascii_forms {
namespace {

// Widths count characters, so that Cyrillic columns line up like Latin ones.
std::size_t Width(std::string_view text) {
  return UTF8Length(text);
}

bool IsLeftAligned(data::FieldKind kind) {
  switch (kind) {
    case data::FieldKind::kString:
    case data::FieldKind::kMemo:
    case data::FieldKind::kDate:
    case data::FieldKind::kTime:
    case data::FieldKind::kTimestamp:
      return true;
    default:
      return false;
  }
}

// Returns one width per exported column. With auto_calc they all stay 0, which WriteFixedWidth
// takes as the sign to measure the rows.
std::vector<std::size_t> PresetWidths(const TVASCIIExport& writer) {
  const auto& fields = writer.ExportedFields();
  const auto& captions = writer.ExportedCaptions();
  std::vector<std::size_t> widths(fields.size(), 0);
  if (writer.txt_options.auto_calc) {
    return widths;
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i]->kind() == data::FieldKind::kString) {
      widths[i] = static_cast<std::size_t>(fields[i]->size()) + 1;  // the data size: length and terminator
    }
    // A width line is matched against the final caption, case included, and the last match wins.
    // For a string field of size 10 the width starts at 11; "Name=20" makes it 20, a value that is
    // no number keeps 11, and a negative one gives 0.
    for (int line = 0; line < writer.txt_options.columns_width.Count(); ++line) {
      const std::string& text = writer.txt_options.columns_width.Strings(line);
      const std::size_t equals = text.find('=');
      if (equals != std::string::npos && base::Trim(text.substr(0, equals)) == captions[i]) {
        widths[i] = static_cast<std::size_t>(
            std::max(0, base::StrToIntDef(base::Trim(text.substr(equals + 1)), static_cast<int>(widths[i]))));
      }
    }
  }
  return widths;
}

void MeasureRows(const TVASCIIExport& writer, std::vector<std::size_t>& widths) {
  const auto& fields = writer.ExportedFields();
  const auto& captions = writer.ExportedCaptions();
  for (data::DataSet& dataset = *writer.dataset; !dataset.Eof(); dataset.Next()) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      widths[i] = std::max(widths[i], Width(writer.FixedWidthText(*fields[i], captions[i])));
    }
  }
  // The measuring loop leaves the dataset at its end; without this the writing loop would find no
  // rows.
  writer.dataset->First();
}

// The comparison keeps the unsigned subtraction from wrapping around: a text wider than its column
// gets no blanks and is not cut here.
std::string Blanks(std::size_t width, std::size_t used) {
  return std::string(width > used ? width - used : 0, ' ');
}

// The footer starts on a line of its own; a stopped export writes that line break even without one.
void WriteFooter(const TVASCIIExport& writer, ExportFile& out) {
  out.Write("\r\n");
  for (int i = 0; i < writer.footer.Count(); ++i) {
    out.Line(writer.footer.Strings(i));
  }
}

}  // namespace

bool WriteFixedWidth(TVASCIIExport& writer, ExportFile& out) {
  // A negative spacing becomes 0 before the cast, which would otherwise turn it into a huge count.
  const std::size_t spacing = static_cast<std::size_t>(std::max(0, writer.txt_options.spacing));
  if (writer.write_bom) {
    out.Write("\xEF\xBB\xBF");
  }
  if (!writer.title.empty()) {
    out.Write(writer.title + "\r\n\r\n");
  }
  for (int i = 0; i < writer.header.Count(); ++i) {
    out.Line(writer.header.Strings(i));
  }
  const auto& fields = writer.ExportedFields();
  const auto& captions = writer.ExportedCaptions();
  std::vector<std::size_t> widths = PresetWidths(writer);
  // With no exported columns there is no 0 to find, and the extra pass is skipped.
  if (writer.txt_options.auto_calc && std::find(widths.begin(), widths.end(), 0) != widths.end()) {
    MeasureRows(writer, widths);
  }
  if (!writer.omit_captions) {
    std::string line;
    for (std::size_t i = 0; i < captions.size(); ++i) {
      // Captions widen their columns only when they are written, so omitting them can give
      // narrower columns. The last caption gets no padding.
      widths[i] = std::max(widths[i], Width(captions[i]));
      line += captions[i];
      if (i + 1 < captions.size()) {
        line += Blanks(widths[i] + spacing, Width(captions[i]));
      }
    }
    out.Line(line);
  }
  bool first_row = true;
  int rec_no = 0;
  for (data::DataSet& dataset = *writer.dataset; !dataset.Eof(); dataset.Next()) {
    std::string line = first_row ? "" : "\r\n";  // no line break after the last row
    first_row = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const std::string text = writer.FixedWidthText(*fields[i], captions[i]);
      const std::size_t gap = i + 1 < fields.size() ? spacing : 0;
      if (IsLeftAligned(fields[i]->kind())) {
        // With width 6 and gap 2, "abc" is followed by 5 blanks, while a right-aligned "42" gets 4
        // blanks before it and 2 after. An overlong left-aligned text uses up the gap first; a
        // right-aligned one keeps it.
        line += text + Blanks(widths[i] + gap, Width(text));
      } else {
        line += Blanks(widths[i], Width(text)) + text + std::string(gap, ' ');
      }
    }
    out.Write(line);
    if (writer.RowDone(++rec_no)) {
      // The last row has no line break yet; the one that starts the footer ends it. The false
      // result tells the caller that the export was stopped.
      WriteFooter(writer, out);
      return false;
    }
  }
  if (writer.footer.Count() > 0) {
    WriteFooter(writer, out);
  }
  return true;
}

}  // namespace qvs::ascii_forms
