/*
 * Writes a dataset as separated text in one pass: an optional byte order mark, an optional caption
 * line, then the rows from the current one to the end. Captions and values both come from the base
 * class's exported lists, and the base Execute runs before they are read.
 */
#include "scriptrunner/export/delimited_export.h"

#include <fstream>
#include <stdexcept>

#include "data/dataset.h"
#include "data/field.h"

namespace qvs {
namespace {

bool IsText(const data::Field& field) {
  return field.kind() == data::FieldKind::kString || field.kind() == data::FieldKind::kMemo;
}

// The text a"b becomes "a""b".
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    out += c;
    if (c == '"') {
      out += '"';
    }
  }
  return out + "\"";
}

}  // namespace

bool TVDelimitedExport::Execute() {
  TVExport::Execute();
  std::ofstream out(file_name, std::ios::binary | std::ios::trunc);
  if (!out) {
    throw std::runtime_error("Cannot create file " + file_name);
  }
  if (write_bom) {
    out << "\xEF\xBB\xBF";
  }
  if (!omit_captions) {
    const auto& names = ExportedCaptions();
    for (std::size_t i = 0; i < names.size(); ++i) {
      out << (i > 0 ? std::string(1, delimiter) : std::string()) << names[i];
    }
    out << "\r\n";
  }
  const auto& fields = ExportedFields();
  for (; !dataset->Eof(); dataset->Next()) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const data::Field& field = *fields[i];
      if (i > 0) {
        out << delimiter;
      }
      // With quoting on, a null leaves nothing between the delimiters, while an empty text gives a
      // pair of quotes.
      if (field.IsNull()) {
        continue;  // a null value is an empty text
      }
      const std::string text = field.AsString();
      out << (quote_strings && IsText(field) ? Quoted(text) : text);
    }
    out << "\r\n";
  }
  out.close();
  // Closing flushes the buffer, so this test also catches late write errors.
  if (!out) {
    throw std::runtime_error("Cannot write file " + file_name);
  }
  return true;
}

}  // namespace qvs
