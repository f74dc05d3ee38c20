/*
 * Builds the whole XML document as a string from the sheet of a prepared report, walking over the
 * cells twice. The first walk gives each distinct style an ID, as the styles stand before the
 * worksheet in the document. The second writes the rows and finds the IDs again through the same
 * key. Rows and cells carry their own index, so columns without a cell need no filler.
 */
#include "report/export/xml_spreadsheet_export.h"

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include "base/files/replacing_file.h"
#include "base/text/xml_text.h"
#include "report/export/cell_formats.h"
#include "report/export/page_style.h"
#include "report/export/sheet.h"

namespace report {
namespace {

constexpr double kPointsPerMm = 72 / 25.4;

using StyleKey = std::tuple<bool, bool, bool, HAlign, std::string>;

// The cell's style; a typed cell's number format is kept even without styles.
StyleKey KeyOf(const SheetCell& cell, bool styles) {
  // Without styles only the number format varies, so cells that differ in font or alignment share
  // one key.
  return {styles && cell.font.bold, styles && cell.font.italic, styles && cell.font.underline,
          styles ? cell.align : HAlign::kLeft, cell.typed ? ExcelFormat(*cell.typed) : std::string()};
}

// Writes only what differs from the default, so a plain key gives an empty font element. The
// number format is escaped because it stands in an attribute, where a quote would end the value.
std::string StyleXml(const std::string& id, const StyleKey& key) {
  const auto& [bold, italic, underline, align, number_format] = key;
  std::string xml = "<Style ss:ID=\"" + id + "\"><Font";
  xml += bold ? " ss:Bold=\"1\"" : "";
  xml += italic ? " ss:Italic=\"1\"" : "";
  xml += underline ? " ss:Underline=\"Single\"" : "";
  xml += "/>";
  if (align != HAlign::kLeft) {
    xml +=
        std::string("<Alignment ss:Horizontal=\"") + (align == HAlign::kRight ? "Right" : "Center") + "\"/>";
  }
  if (!number_format.empty()) {
    xml += "<NumberFormat ss:Format=\"" + base::XmlEscape(number_format) + "\"/>";
  }
  return xml + "</Style>\n";
}

// Characters XML 1.0 cannot carry at all become blanks.
std::string CellText(const std::string& text) {
  std::string clean = text;
  for (char& c : clean) {
    // Where char is signed, the bytes of a UTF-8 sequence are negative and would pass for control
    // characters without this cast.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      c = ' ';
    }
  }
  return base::XmlEscape(clean);
}

// Both walks must ask this same question: a cell styled only in the second would have no ID, and
// the lookup would throw.
bool Styled(const SheetCell& cell, bool styles) {
  return styles || cell.typed.has_value();
}

// The cell's data element: a number or a date as one, anything else as text.
std::string DataXml(const SheetCell& cell) {
  if (cell.typed && cell.typed->kind == TypedValue::Kind::kNumber && std::isfinite(cell.typed->value)) {
    return "<Data ss:Type=\"Number\">" + NumberText(cell.typed->value) + "</Data>";
  }
  // A date below serial 61, a date without an ISO form and a number that is not finite all end as
  // the cell's text.
  if (cell.typed && cell.typed->kind == TypedValue::Kind::kDate && cell.typed->value >= 61) {
    if (const std::string iso = IsoDateTime(cell.typed->value); !iso.empty()) {
      return "<Data ss:Type=\"DateTime\">" + iso + ".000</Data>";
    }
  }
  return "<Data ss:Type=\"String\">" + CellText(cell.text) + "</Data>";
}

}  // namespace

std::string XmlSpreadsheetDocument(const PreparedReport& report, const SpreadsheetSettings& settings) {
  const Sheet sheet = ReadAsSheet(report);
  std::map<StyleKey, std::string> styles;
  for (const SheetRow& row : sheet.rows) {
    for (const SheetCell& cell : row.cells) {
      if (Styled(cell, settings.styles)) {
        // The ID is made from the size before the insertion and is dropped when the key is already
        // there. IDs thus run s1, s2, s3 without gaps in order of first use, though the map lists
        // them by key.
        styles.try_emplace(KeyOf(cell, settings.styles), "s" + std::to_string(styles.size() + 1));
      }
    }
  }
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
         "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
         "xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
         "xmlns:x=\"urn:schemas-microsoft-com:office:excel\" "
         "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n<Styles>\n";
  for (const auto& [key, id] : styles) {
    out << StyleXml(id, key);
  }
  out << "</Styles>\n<Worksheet ss:Name=\"Report\">\n<Table>\n";
  for (std::size_t c = 0; c < sheet.column_lefts.size(); ++c) {
    // The last column has no right neighbour and gets 30 mm, which is 85.04 points.
    const double right =
        c + 1 < sheet.column_lefts.size() ? sheet.column_lefts[c + 1] : sheet.column_lefts[c] + 30;
    out << "<Column ss:Index=\"" << c + 1 << "\" ss:Width=\""
        << Decimal((right - sheet.column_lefts[c]) * kPointsPerMm, 2) << "\"/>\n";
  }
  for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
    // Indexes of rows, columns and cells count from 1 in this format, those of the sheet from 0.
    out << "<Row ss:Index=\"" << r + 1 << "\">";
    for (const SheetCell& cell : sheet.rows[r].cells) {
      out << "<Cell ss:Index=\"" << cell.column + 1 << "\"";
      if (Styled(cell, settings.styles)) {
        out << " ss:StyleID=\"" << styles.at(KeyOf(cell, settings.styles)) << "\"";
      }
      out << ">" << DataXml(cell) << "</Cell>";
    }
    out << "</Row>\n";
  }
  out << "</Table>\n<WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">\n";
  if (settings.page_breaks && !sheet.page_first_rows.empty()) {
    out << "<PageBreaks><RowBreaks>";
    for (const std::size_t row : sheet.page_first_rows) {
      // As in the newer workbooks: the break comes before the row of this index counted from 0.
      if (row > 0) {
        // A page that starts at sheet row 12 writes 12 here, although its row element has index
        // 13.
        out << "<RowBreak><Row>" << row << "</Row></RowBreak>";
      }
    }
    out << "</RowBreaks></PageBreaks>\n";
  }
  out << "</WorksheetOptions>\n</Worksheet>\n</Workbook>\n";
  return out.str();
}

void WriteXmlSpreadsheet(const PreparedReport& report, const std::filesystem::path& file,
                         const SpreadsheetSettings& settings) {
  // The document is complete before the file is touched.
  base::WriteFileWhole(file, XmlSpreadsheetDocument(report, settings));
}

}  // namespace report
