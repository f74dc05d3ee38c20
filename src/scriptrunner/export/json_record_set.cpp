/*
 * Writes a dataset as one JSON object whose "RecordSet" array holds one object per record, keyed
 * by field name. Rows are taken from the dataset's current record onward, built in memory and
 * written whole, and RowDone is asked after each one whether to stop. JsonValue decides between a
 * bare literal and a quoted string; JsonString does the escaping for names and values alike.
 */
#include <cmath>
#include <cstdio>

#include "data/dataset.h"
#include "data/field.h"
#include "scriptrunner/export/ascii_forms.h"
#include "scriptrunner/export/value_text.h"
#include "sql/utf8_text.h"

namespace qvs::ascii_forms {
namespace {

// Escapes byte by byte after the text has been made UTF-8, so multi-byte characters pass through
// unchanged.
std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : EnsureUTF8(text)) {
    switch (c) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '/':
        out += "\\/";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (static_cast<unsigned char>(c) < 32) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// Numbers go out bare, so `point` must use '.' for decimals and no thousands separator; a decimal
// comma would break the JSON. Null is tested first because the text functions give "" for it.
std::string JsonValue(const TVASCIIExport& writer, const data::Field& field,
                      const base::FormatSettings& point) {
  if (field.IsNull()) {
    return "null";
  }
  switch (field.kind()) {
    case data::FieldKind::kDate:
      return JsonString(PatternedText(field, writer.formats.date_format, point));
    case data::FieldKind::kTime:
      return JsonString(PatternedText(field, writer.formats.time_format, point));
    case data::FieldKind::kTimestamp:
      return JsonString(PatternedText(
          field,
          writer.formats.date_time_format.empty() ? point.short_date_format : writer.formats.date_time_format,
          point));
    case data::FieldKind::kBoolean:
      // PlainText would give "True", which is no JSON literal.
      return field.AsBoolean() ? "true" : "false";
    case data::FieldKind::kFloat:
      // JSON has no infinities; such a value goes out as its text.
      return std::isfinite(field.AsFloat()) ? PlainText(field, point) : JsonString(PlainText(field, point));
    default:
      return IsNumberKind(field.kind()) ? PlainText(field, point) : JsonString(PlainText(field, point));
  }
}

}  // namespace

bool WriteJsonRecordSet(TVASCIIExport& writer, ExportFile& out) {
  const base::FormatSettings point = PointSettings(writer.Settings());
  // In readable mode level 2 gives a line break and two tabs; otherwise the result is empty and
  // the whole output stays on one line.
  const auto line_break = [&](int level) {
    return writer.readable ? "\r\n" + std::string(static_cast<std::size_t>(level), '\t') : std::string();
  };
  const std::string name_separator = writer.readable ? " : " : ":";
  if (writer.write_bom) {
    out.Write("\xEF\xBB\xBF");
  }
  out.Write("{\"RecordSet\"" + name_separator + "[");
  const auto& fields = writer.ExportedFields();
  bool first_row = true;
  int rec_no = 0;
  for (data::DataSet& dataset = *writer.dataset; !dataset.Eof(); dataset.Next()) {
    // The comma leads each row after the first, so no trailing comma is left, whichever row is the
    // last.
    std::string row = (first_row ? "" : ",") + line_break(1) + "{";
    first_row = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      row += (i > 0 ? "," : "") + line_break(2) + JsonString(fields[i]->name()) + name_separator +
             JsonValue(writer, *fields[i], point);
    }
    out.Write(row + line_break(1) + "}");
    if (writer.RowDone(++rec_no)) {
      return false;  // a stopped record set stays open
    }
  }
  out.Write(line_break(0) + "]}");
  return true;
}

}  // namespace qvs::ascii_forms
