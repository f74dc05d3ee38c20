/*
 * Writes a dataset as a spreadsheet workbook in XML, straight through from top to bottom. Execute
 * emits the fixed opening lines, then WriteStyles defines a style per exported field, and
 * WriteTable writes the cells that refer to those styles by id. The elements are opened and closed
 * in different places: the worksheet begins in WriteTable and ends with the last fixed option
 * line, and the workbook ends in Execute. Values are stored in a neutral form, while their look
 * comes from the number format in the column's style.
 */
#include "scriptrunner/export/excel_xml_export.h"

#include <algorithm>
#include <filesystem>

#include "base/text/utf8.h"
#include "base/time/format_datetime.h"
#include "data/dataset.h"
#include "data/field.h"
#include "scriptrunner/export/export_file.h"
#include "scriptrunner/export/markup_escape.h"
#include "scriptrunner/export/value_text.h"
#include "sql/utf8_text.h"

namespace qvs {
namespace {

// The last line completes the Workbook start tag, so nothing may come between these lines. Execute
// writes the matching end tag.
constexpr const char* kDeclaration[] = {
    R"(<?xml version="1.0" encoding="UTF-8"?>)",
    R"(<?mso-application progid="Excel.Sheet"?>)",
    R"(<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet")",
    R"(  xmlns:o="urn:schemas-microsoft-com:office:office")",
    R"(  xmlns:x="urn:schemas-microsoft-com:office:excel")",
    R"(  xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet")",
    R"(  xmlns:html="http://www.w3.org/TR/REC-html40">)",
};

// Must follow WriteTable directly: the last line closes the Worksheet element opened there.
constexpr const char* kWorksheetOptions[] = {
    R"(    <WorksheetOptions xmlns="urn:schemas-microsoft-com:office:excel">)",
    R"(      <PageSetup>)",
    R"(        <Footer x:Data="Page &amp;P of &amp;N"/>)",
    R"(      </PageSetup>)",
    R"(      <Selected/>)",
    R"(      <ProtectObjects>False</ProtectObjects>)",
    R"(      <ProtectScenarios>False</ProtectScenarios>)",
    R"(    </WorksheetOptions>)",
    R"(  </Worksheet>)",
};

// Cell text: always UTF-8 (the file says so), markup characters and line breaks as references,
// and the control characters XML 1.0 cannot hold left out.
std::string CellXml(std::string_view text) {
  static constexpr CharEntity kEntities[] = {
      {'\n', "&#10;"}, {'\r', "&#13;"}, {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}};
  // Converted first, so that the two steps after it work on UTF-8, whatever the input was.
  std::string kept = EnsureUTF8(text);
  std::erase_if(kept, IsXmlForbiddenControl);
  return ReplaceByEntities(kept, kEntities);
}

std::string AttributeXml(std::string_view text) {
  static constexpr CharEntity kQuote[] = {{'"', "&quot;"}};
  // Quotes are replaced after the other characters. The other way round, the ampersand of &quot;
  // would itself be escaped.
  return ReplaceByEntities(CellXml(text), kQuote);
}

// A number format as the workbook stores it: backslashes doubled, slashes escaped.
std::string NumberFormatText(std::string_view pattern) {
  // The pattern "dd/mm/yyyy" becomes "dd\/mm\/yyyy", which makes the slash a literal character
  // rather than a date separator.
  std::string out;
  for (const char c : EnsureUTF8(pattern)) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '/') {
      out += "\\/";
    } else {
      out += c;
    }
  }
  return out;
}

// Spreadsheet programs refuse sheet names over 31 characters or with []:*?/\ in them.
std::string SheetName(const std::string& file_name) {
  std::string name;
  for (const char c : std::filesystem::path(file_name).stem().string()) {
    // Forbidden characters are dropped before the name is cut, so they use up none of the 31
    // places: "sales[1].xml" gives "sales1".
    if (std::string_view("[]:*?/\\").find(c) == std::string_view::npos) {
      name += c;
    }
  }
  const std::string utf8 = EnsureUTF8(name);
  return utf8.substr(0, base::Utf8PrefixBytes(utf8, 31));
}

std::string StyleId(const data::Field& field) {
  // Both the style definitions and the cells take their id from here, so they agree. Field 0 gets
  // "s20", which keeps the field ids clear of "s11", the caption style.
  return "s" + std::to_string(field.index() + 20);
}

const char* DataType(data::FieldKind kind) {
  if (IsNumberKind(kind)) {
    return "Number";
  }
  return IsDateKind(kind) ? "DateTime" : "String";
}

std::string CellValue(const data::Field& field, const base::FormatSettings& point) {
  if (field.IsNull()) {
    return {};
  }
  if (IsNumberKind(field.kind())) {
    // Numbers and dates skip the markup escaping that texts get below.
    return PlainText(field, point);  // exact numbers keep every digit
  }
  if (IsDateKind(field.kind())) {
    // The fixed form the DateTime type expects, independent of the dataset's date settings. Two in
    // the afternoon on 5 March 2024 becomes 2024-03-05T14:00:00.000. The quoted T is a literal,
    // and nn stands for minutes because mm is the month.
    return base::FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss.zzz", field.AsDateTime(), point);
  }
  return CellXml(PlainText(field, point));
}

}  // namespace

int DisplayWidth(const data::Field& field) {
  // For strings this is the declared size of the field, not the length of its values. Other kinds,
  // memos included, count as 10.
  return field.kind() == data::FieldKind::kString ? field.size() : 10;
}

TVExcelExport::TVExcelExport() {
  // These two patterns are preset because ColumnPattern returns them as they are, without a
  // fallback.
  formats.integer_format = "0";
  formats.float_format = "00.00";
  // currency, date, time and date-time patterns come from the dataset's settings (ColumnPattern).
}

std::string TVExcelExport::ColumnPattern(const data::Field& field) const {
  const base::FormatSettings& settings = Settings();
  // A pattern set by the caller wins; an empty one gives way to the dataset's settings.
  const auto or_else = [](const std::string& pattern, const std::string& fallback) {
    return pattern.empty() ? fallback : pattern;
  };
  switch (field.kind()) {
    case data::FieldKind::kSmallInt:
    case data::FieldKind::kInteger:
    case data::FieldKind::kLargeInt:
      return formats.integer_format;
    case data::FieldKind::kFloat:
      return formats.float_format;
    case data::FieldKind::kBcd:
      // Exact decimals are shown as money: two decimals with the currency text attached, unless a
      // currency pattern is set.
      return or_else(formats.currency_format, "00.00" + settings.currency_string);
    case data::FieldKind::kDate:
      return or_else(formats.date_format, settings.short_date_format);
    case data::FieldKind::kTime:
      return or_else(formats.time_format, settings.short_time_format);
    case data::FieldKind::kTimestamp:
      return or_else(formats.date_time_format, settings.short_date_format + " " + settings.short_time_format);
    default:
      // No pattern means that WriteStyles leaves out the number format, so the column keeps the
      // general one.
      return {};
  }
}

void TVExcelExport::WriteStyles(ExportFile& out) const {
  out.Line("  <Styles>");
  out.Line(R"(    <Style ss:ID="Default" ss:Name="Normal">)");
  out.Line(R"(      <Font ss:FontName="Arial"/>)");
  out.Line("    </Style>");
  // Tied to the same flag as the caption row in WriteTable, the one user of this style.
  if (!omit_captions) {
    out.Line(R"(    <Style ss:ID="s11">)");
    out.Line(R"(      <Font ss:FontName="Arial" ss:Bold="1"/>)");
    out.Line("    </Style>");
  }
  for (const data::Field* field : ExportedFields()) {
    out.Line(R"(    <Style ss:ID=")" + StyleId(*field) + R"(">)");
    out.Line(R"(      <Font ss:FontName="Arial"/>)");
    if (const std::string pattern = ColumnPattern(*field); !pattern.empty()) {
      out.Line(R"(      <NumberFormat ss:Format=")" + AttributeXml(NumberFormatText(pattern)) + R"("/>)");
    }
    out.Line("    </Style>");
  }
  out.Line("  </Styles>");
}

void TVExcelExport::WriteTable(ExportFile& out) {
  const auto& fields = ExportedFields();
  out.Line(R"(  <Worksheet ss:Name=")" + AttributeXml(SheetName(file_name)) + R"(">)");
  out.Line(R"(    <Table x:FullColumns="1" x:FullRows="1" ss:DefaultRowHeight="15">)");
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (IsTextKind(fields[i]->kind())) {
      // The explicit index, counted from 1, is needed because columns of other kinds are skipped
      // here. The width is 6 units per character up to 400: a size of 50 gives 300, a size of 67
      // would give 402 and gets 400, and a memo gets 60.
      out.Line(R"(    <Column ss:Index=")" + std::to_string(i + 1) + R"(" ss:AutoFitWidth="0" ss:Width=")" +
               std::to_string(std::min(6 * DisplayWidth(*fields[i]), 400)) + R"("/>)");
    }
  }
  if (!omit_captions) {
    out.Line("      <Row>");
    for (const data::Field* field : fields) {
      out.Line(R"(        <Cell ss:StyleID="s11"><Data ss:Type="String">)" + CellXml(field->display_label()) +
               "</Data></Cell>");
    }
    out.Line("      </Row>");
  }
  // Made once for all rows. It makes numbers use a decimal point whatever separator the dataset's
  // settings hold.
  const base::FormatSettings point = PointSettings(Settings());
  int rec_no = 0;
  for (data::DataSet& source = *dataset; !source.Eof(); source.Next()) {
    out.Line("      <Row>");
    for (const data::Field* field : fields) {
      out.Line(R"(        <Cell ss:StyleID=")" + StyleId(*field) + R"("><Data ss:Type=")" +
               DataType(field->kind()) + R"(">)" + CellValue(*field, point) + "</Data></Cell>");
    }
    out.Line("      </Row>");
    if (RowDone(++rec_no)) {
      // Leaving just the loop lets the closing tags follow, so a stopped export is still a
      // well-formed workbook.
      break;  // the workbook is closed as usual
    }
  }
  out.Line("    </Table>");
}

bool TVExcelExport::Execute() {
  // Runs before the styles and the table are written, since both read the exported field list of
  // the base class.
  TVExport::Execute();
  BeginExport();
  ExportFile out(file_name);
  for (const char* line : kDeclaration) {
    out.Line(line);
  }
  WriteStyles(out);
  WriteTable(out);
  for (const char* line : kWorksheetOptions) {
    out.Line(line);
  }
  out.Write("</Workbook>");
  // Closed before EndExport, so the file is complete by the time the end of the export is
  // signalled.
  out.Close();
  EndExport();
  return true;
}

}  // namespace qvs
