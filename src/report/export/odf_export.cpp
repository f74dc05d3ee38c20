/*
 * Turns a prepared report into OpenDocument XML and passes it to WriteOdfPackage, along two paths.
 * The spreadsheet path reads the report as a sheet of rows with sparse cells and writes them as a
 * table; the text path draws the items of each page as shapes tied to a page number. Both ask a
 * shared StyleSet for style names while they build the body, and the definitions pile up there.
 * The body must therefore be built before the style XML is read, although the styles stand first
 * in the finished document.
 */
#include "report/export/odf_export.h"

#include <cmath>
#include <map>
#include <sstream>
#include <tuple>

#include "base/text/xml_text.h"
#include "report/export/cell_formats.h"
#include "report/export/odf_package.h"
#include "report/export/page_style.h"
#include "report/export/sheet.h"

namespace report {
namespace {

const char* TextAlign(HAlign align) {
  return align == HAlign::kRight ? "end" : align == HAlign::kCenter ? "center" : "start";
}

// Only the family is free text, so only it is escaped. The size keeps one decimal: 9 becomes
// "9.0pt".
std::string TextProperties(const Font& font, std::uint32_t color) {
  std::string properties = "<style:text-properties fo:font-family=\"" + base::XmlEscape(font.family) +
                           "\" fo:font-size=\"" + Decimal(font.size, 1) + "pt\" fo:color=\"" +
                           HexColor(color) + "\"";
  if (font.bold)
    properties += " fo:font-weight=\"bold\"";
  if (font.italic)
    properties += " fo:font-style=\"italic\"";
  if (font.underline)
    properties += " style:text-underline-style=\"solid\"";
  return properties + "/>";
}

// Automatic styles named by their content, each written once.
class StyleSet {
 public:
  explicit StyleSet(std::string prefix) : prefix_(std::move(prefix)) {}

  // The whole definition is the key, so equal formatting yields the same name and a second call
  // adds no XML. The body and the attributes go into the XML as they are: callers escape their
  // values, and non-empty attributes must begin with a blank.
  std::string Name(const std::string& definition_body, const std::string& family,
                   const std::string& attributes = "") {
    const auto [it, inserted] = names_.try_emplace(family + attributes + definition_body, "");
    if (inserted) {
      // The new entry is already counted here, so with prefix "s" the first style is "s1" and the
      // second "s2".
      it->second = prefix_ + std::to_string(names_.size());
      xml_ += "<style:style style:name=\"" + it->second + "\" style:family=\"" + family + "\"" + attributes +
              ">" + definition_body + "</style:style>\n";
    }
    return it->second;
  }
  const std::string& Xml() const { return xml_; }

 private:
  std::string prefix_;
  std::map<std::string, std::string> names_;
  std::string xml_;
};

// Styles and body must be finished XML, since nothing is escaped here; root names both the opening
// and the closing tag.
std::string Document(const std::string& root, const std::string& styles, const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:" + root + " " + kOdfNamespaces +
         ">\n<office:automatic-styles>\n" + styles + "</office:automatic-styles>\n" + body +
         "</office:" + root + ">\n";
}

// The size of the first page stands for the whole document, and a report without pages takes the
// default size of PreparedPage. Margins are zero because the items carry positions measured on the
// full sheet of paper.
std::string StylesXml(const PreparedReport& report) {
  const PreparedPage paper = report.pages.empty() ? PreparedPage{} : report.pages.front();
  return Document("document-styles",
                  "<style:page-layout style:name=\"pm1\"><style:page-layout-properties fo:page-width=\"" +
                      Millimetres(paper.width) + "\" fo:page-height=\"" + Millimetres(paper.height) +
                      "\" fo:margin-top=\"0mm\" fo:margin-bottom=\"0mm\" fo:margin-left=\"0mm\" "
                      "fo:margin-right=\"0mm\"/></style:page-layout>\n",
                  "<office:master-styles><style:master-page style:name=\"Standard\" "
                  "style:page-layout-name=\"pm1\"/></office:master-styles>\n");
}

// --- the spreadsheet

// Number and date styles of the typed cells, each written once.
class DataStyles {
 public:
  // The name of the cell's data style; empty for text and for a number shown as it reads.
  std::string NameFor(const SheetCell& cell) {
    if (!cell.typed || (cell.typed->kind == TypedValue::Kind::kNumber && cell.typed->pattern.empty())) {
      return {};
    }
    // The kind leads the key so that a number and a date with the same pattern text get separate
    // styles.
    const std::string key = std::to_string(static_cast<int>(cell.typed->kind)) + cell.typed->pattern;
    // The argument is evaluated before the insertion, hence the + 1: the first name is "N1". For a
    // known key the new name is dropped and the stored one returned.
    auto [it, inserted] = names_.try_emplace(key, "N" + std::to_string(names_.size() + 1));
    if (inserted) {
      xml_ += OdfDataStyle(*cell.typed, it->second) + "\n";
    }
    return it->second;
  }
  const std::string& Xml() const { return xml_; }

 private:
  std::map<std::string, std::string> names_;
  std::string xml_;
};

// The data style name becomes part of the StyleSet key, so two cells with equal font and alignment
// but different number patterns get different cell styles. The text colour is fixed at 0, black.
std::string CellStyle(const SheetCell& cell, StyleSet& styles, DataStyles& data_styles) {
  const std::string data_style = data_styles.NameFor(cell);
  return styles.Name("<style:paragraph-properties fo:text-align=\"" + std::string(TextAlign(cell.align)) +
                         "\"/>" + TextProperties(cell.font, 0),
                     "table-cell", data_style.empty() ? "" : " style:data-style-name=\"" + data_style + "\"");
}

// The cell's value attributes: a number or a date as one, anything else as text.
std::string CellValue(const SheetCell& cell) {
  // Infinity and NaN have no numeric form in the file, so such cells fall through to the string
  // type and keep their printed text.
  if (cell.typed && cell.typed->kind == TypedValue::Kind::kNumber && std::isfinite(cell.typed->value)) {
    return "office:value-type=\"float\" office:value=\"" + NumberText(cell.typed->value) + "\"";
  }
  if (cell.typed && cell.typed->kind == TypedValue::Kind::kDate) {
    // An empty result means that the date has no ISO form; the cell is then written as a string.
    if (const std::string iso = IsoDateTime(cell.typed->value); !iso.empty()) {
      return "office:value-type=\"date\" office:date-value=\"" + iso + "\"";
    }
  }
  return "office:value-type=\"string\"";
}

}  // namespace

void WriteOds(const PreparedReport& report, const std::filesystem::path& file) {
  const Sheet sheet = ReadAsSheet(report);
  StyleSet styles("s");
  DataStyles data_styles;
  std::string table = "<table:table table:name=\"1\">\n";
  for (std::size_t c = 0; c < sheet.column_lefts.size(); ++c) {
    // A column reaches to the left edge of the next one. The last has no neighbour and gets 30 mm:
    // lefts of 10 and 45 give widths of 35.00mm and 30.00mm.
    const double right =
        c + 1 < sheet.column_lefts.size() ? sheet.column_lefts[c + 1] : sheet.column_lefts[c] + 30;
    table += "<table:table-column table:style-name=\"" +
             styles.Name("<style:table-column-properties style:column-width=\"" +
                             Millimetres(right - sheet.column_lefts[c]) + "\"/>",
                         "table-column") +
             "\"/>\n";
  }
  // Without any column position the table would have no column element at all, so one plain column
  // is written.
  if (sheet.column_lefts.empty()) {
    table += "<table:table-column/>\n";
  }
  for (const SheetRow& row : sheet.rows) {
    table += "<table:table-row>";
    // The first column not yet written in this row. Cells must come in ascending column order, or
    // the subtraction below would not give the gap.
    std::size_t next = 0;
    for (const SheetCell& cell : row.cells) {
      // Columns without a cell are filled by one repeated blank, as position in the row alone
      // decides the column. Cells at columns 1 and 4 give one blank, the cell, two blanks, the
      // cell.
      if (cell.column > next) {
        table += "<table:table-cell table:number-columns-repeated=\"" + std::to_string(cell.column - next) +
                 "\"/>";
      }
      table += "<table:table-cell table:style-name=\"" + CellStyle(cell, styles, data_styles) + "\" " +
               CellValue(cell) + "><text:p>" + base::XmlEscape(cell.text) + "</text:p></table:table-cell>";
      next = cell.column + 1;
    }
    // A table row has to hold at least one cell, even when there is nothing to show.
    if (row.cells.empty()) {
      table += "<table:table-cell/>";
    }
    table += "</table:table-row>\n";
  }
  table += "</table:table>\n";
  // By now every row has registered its styles, so both sets are complete. The data styles stand
  // ahead of the cell styles that refer to them.
  WriteOdfPackage(
      file, "application/vnd.oasis.opendocument.spreadsheet",
      Document("document-content", data_styles.Xml() + styles.Xml(),
               "<office:body><office:spreadsheet>\n" + table + "</office:spreadsheet></office:body>\n"),
      StylesXml(report));
}

namespace {

// --- the text document

class PageDrawing {
 public:
  // Keeps references to the caller's style set and picture list, so both must outlive this object.
  // Drawing adds to them, and the caller writes them out afterwards.
  PageDrawing(StyleSet& styles, std::vector<OdfPart>& pictures) : styles_(styles), pictures_(pictures) {}

  // Page numbers count from 1. The anchor is set before the items are visited, because the Item
  // overloads put it into each shape.
  std::string Draw(const PreparedPage& page, std::size_t number) {
    anchor_ = "text:anchor-type=\"page\" text:anchor-page-number=\"" + std::to_string(number) + "\"";
    std::string xml;
    for (const PageItem& item : page.items) {
      // The type held by the variant picks the Item overload, so a new kind of page item needs an
      // overload here.
      xml += std::visit([&](const auto& i) { return Item(i); }, item);
    }
    return xml;
  }

 private:
  // Position and size stay out of the style, so that shapes of equal look at different places can
  // share one.
  std::string Frame(const Rect& r) const {
    return anchor_ + " svg:x=\"" + Millimetres(r.left) + "\" svg:y=\"" + Millimetres(r.top) +
           "\" svg:width=\"" + Millimetres(r.width) + "\" svg:height=\"" + Millimetres(r.height) + "\"";
  }

  // The "from-top" and "from-left" settings relative to the page make the svg coordinates count
  // from the page's corner. With run-through wrapping the shapes may overlap and do not push the
  // paragraphs aside.
  std::string Graphic(const std::string& properties) {
    return styles_.Name(
        "<style:graphic-properties style:wrap=\"run-through\" style:run-through=\"foreground\" "
        "style:vertical-pos=\"from-top\" style:vertical-rel=\"page\" "
        "style:horizontal-pos=\"from-left\" style:horizontal-rel=\"page\" fo:padding=\"0mm\" " +
            properties + "/>",
        "graphic");
  }

  std::string Item(const TextItem& item) {
    const std::string paragraph =
        styles_.Name("<style:paragraph-properties fo:text-align=\"" + std::string(TextAlign(item.align)) +
                         "\"/>" + TextProperties(item.font, item.color),
                     "paragraph");
    return "<draw:frame draw:style-name=\"" +
           Graphic("fo:border=\"none\" draw:stroke=\"none\" draw:fill=\"none\"") + "\" " +
           Frame({item.left, item.top, item.width, item.height}) +
           "><draw:text-box><text:p text:style-name=\"" + paragraph + "\">" + base::XmlEscape(item.text) +
           "</text:p></draw:text-box></draw:frame>\n";
  }

  // A line is given by its two end points instead of a box, so it takes the anchor directly and
  // not through Frame.
  std::string Item(const LineItem& item) {
    return "<draw:line draw:style-name=\"" +
           Graphic("draw:stroke=\"solid\" svg:stroke-color=\"" + HexColor(item.color) +
                   "\" svg:stroke-width=\"" + Millimetres(item.thickness) + "\"") +
           "\" " + anchor_ + " svg:x1=\"" + Millimetres(item.x1) + "\" svg:y1=\"" + Millimetres(item.y1) +
           "\" svg:x2=\"" + Millimetres(item.x2) + "\" svg:y2=\"" + Millimetres(item.y2) + "\"/>\n";
  }

  std::string Item(const RectItem& item) {
    // A thickness of zero or less means no outline. The fill is decided separately, so a rectangle
    // may have either, both or neither.
    std::string properties = item.thickness > 0
                                 ? "draw:stroke=\"solid\" svg:stroke-color=\"" + HexColor(item.color) +
                                       "\" svg:stroke-width=\"" + Millimetres(item.thickness) + "\""
                                 : "draw:stroke=\"none\"";
    properties += item.fill ? " draw:fill=\"solid\" draw:fill-color=\"" + HexColor(*item.fill) + "\""
                            : " draw:fill=\"none\"";
    return "<draw:rect draw:style-name=\"" + Graphic(properties) + "\" " + Frame(item.bounds) + "/>\n";
  }

  std::string Item(const ImageItem& item) {
    const std::string_view type = PictureMimeType(item.data);
    const std::string extension = type == "image/png"    ? ".png"
                                  : type == "image/jpeg" ? ".jpg"
                                  : type == "image/gif"  ? ".gif"
                                                         : ".bmp";
    // The number is taken before the picture is added, so the first one is "Pictures/1" plus its
    // extension. The same path must go into the part and into the link below, or the reader would
    // not find the picture.
    const std::string path = "Pictures/" + std::to_string(pictures_.size() + 1) + extension;
    pictures_.push_back({path, std::string(type), item.data});
    return "<draw:frame draw:style-name=\"" + Graphic("fo:border=\"none\"") + "\" " + Frame(item.bounds) +
           "><draw:image xlink:href=\"" + path +
           "\" xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\"/></draw:frame>\n";
  }

  StyleSet& styles_;
  std::vector<OdfPart>& pictures_;
  std::string anchor_;
};

}  // namespace

void WriteOdt(const PreparedReport& report, const std::filesystem::path& file) {
  StyleSet styles("s");
  std::vector<OdfPart> pictures;
  PageDrawing drawing(styles, pictures);
  // Frames anchored to pages come first; then one paragraph per page makes the pages exist.
  std::string frames;
  for (std::size_t i = 0; i < report.pages.size(); ++i) {
    frames += drawing.Draw(report.pages[i], i + 1);
  }
  // This style must be registered before styles.Xml() is read below.
  const std::string page_break =
      styles.Name("<style:paragraph-properties fo:break-before=\"page\"/>", "paragraph");
  std::string paragraphs;
  for (std::size_t i = 0; i < report.pages.size(); ++i) {
    // The first paragraph carries no break, since it already stands on page one. Three pages give
    // three paragraphs and two breaks, which create the pages that the anchors 1 to 3 refer to.
    paragraphs += i == 0 ? "<text:p/>\n" : "<text:p text:style-name=\"" + page_break + "\"/>\n";
  }
  WriteOdfPackage(
      file, "application/vnd.oasis.opendocument.text",
      Document("document-content", styles.Xml(),
               "<office:body><office:text>\n" + frames + paragraphs + "</office:text></office:body>\n"),
      StylesXml(report), pictures);
}

}  // namespace report
