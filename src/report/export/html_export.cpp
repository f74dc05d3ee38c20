/*
 * Builds the whole HTML document as one string. HtmlDocument writes a head with a few shared style
 * classes, then a block per page, and std::visit picks the Write overload that fits each item.
 * Items are placed absolutely within their page's block and written in page order, so a later one
 * covers an earlier one. The settings leave parts out without moving the rest.
 */
#include "report/export/html_export.h"

#include <sstream>

#include "base/crypto/base64.h"
#include "base/files/replacing_file.h"
#include "base/text/xml_text.h"
#include "report/export/page_style.h"

namespace report {
namespace {

// Gives declarations that each end in ";", so callers can append more. The family stands in single
// quotes because the style attribute around it uses double ones.
std::string FontStyle(const Font& font) {
  std::string style =
      "font-family:'" + base::XmlEscape(font.family) + "';font-size:" + Decimal(font.size, 1) + "pt;";
  if (font.bold)
    style += "font-weight:bold;";
  if (font.italic)
    style += "font-style:italic;";
  if (font.underline)
    style += "text-decoration:underline;";
  return style;
}

// Offsets count from the page's corner: the page block is positioned relative, and the classes "t"
// and "g" absolute.
std::string Box(double left, double top, double width, double height) {
  return "left:" + Millimetres(left) + ";top:" + Millimetres(top) + ";width:" + Millimetres(width) +
         ";height:" + Millimetres(height) + ";";
}

// Relies on the "t" class for two things: line breaks and runs of spaces in the text are kept, and
// text wider than its box is shown beyond it instead of being cut.
void Write(std::ostream& out, const TextItem& item, const HtmlSettings& settings) {
  const char* align = item.align == HAlign::kRight    ? "right"
                      : item.align == HAlign::kCenter ? "center"
                                                      : "left";
  out << "<div class=\"t\" style=\"" << Box(item.left, item.top, item.width, item.height);
  // With styles off the browser's own font and colour apply, while position and alignment stay.
  if (settings.styles) {
    out << FontStyle(item.font) << "color:" << HexColor(item.color) << ";";
  }
  out << "text-align:" << align << "\">" << base::XmlEscape(item.text) << "</div>\n";
}

// The SVG covers the full page, so the line's ends can be given in page coordinates. The settings
// are not used, but the parameter must be there for the visitor to call each overload the same
// way.
void Write(std::ostream& out, const LineItem& item, const HtmlSettings&) {
  // An SVG line keeps diagonal lines diagonal.
  out << "<svg class=\"g\" style=\"left:0;top:0;width:100%;height:100%\"><line x1=\"" << Millimetres(item.x1)
      << "\" y1=\"" << Millimetres(item.y1) << "\" x2=\"" << Millimetres(item.x2) << "\" y2=\""
      << Millimetres(item.y2) << "\" stroke=\"" << HexColor(item.color) << "\" stroke-width=\""
      << Millimetres(item.thickness) << "\"/></svg>\n";
}

void Write(std::ostream& out, const RectItem& item, const HtmlSettings& settings) {
  out << "<div class=\"g\" style=\""
      << Box(item.bounds.left, item.bounds.top, item.bounds.width, item.bounds.height);
  if (item.thickness > 0) {
    // An outline takes no room in the layout, so the box keeps its exact size; a border would add
    // to the width and height. A thickness of 0 draws no frame.
    out << "outline:" << Millimetres(item.thickness) << " solid " << HexColor(item.color) << ";";
  }
  // The fill is optional and is read only after the test for its presence.
  if (item.fill && settings.fills) {
    out << "background:" << HexColor(*item.fill) << ";";
  }
  out << "\"></div>\n";
}

void Write(std::ostream& out, const ImageItem& item, const HtmlSettings& settings) {
  // Nothing is written in the picture's place; the other items do not shift, as each has its own
  // position.
  if (!settings.pictures) {
    return;
  }
  // Base64 needs four characters for three bytes, so an embedded picture takes about a third more
  // room than its data.
  out << "<img class=\"g\" style=\""
      << Box(item.bounds.left, item.bounds.top, item.bounds.width, item.bounds.height)
      << (item.keep_aspect ? "object-fit:contain;" : "object-fit:fill;")
      << "\" src=\"data:" << PictureMimeType(item.data) << ";base64," << base::Base64Encode(item.data)
      << "\" alt=\"\">\n";
}

}  // namespace

std::string HtmlDocument(const PreparedReport& report, const std::string& title,
                         const HtmlSettings& settings) {
  std::ostringstream out;
  // The page class hides overflow, so whatever sticks out beyond the paper's edge is cut off.
  out << "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" << base::XmlEscape(title)
      << "</title>\n<style>\n"
         ".page{position:relative;margin:0 auto 5mm auto;background:#fff;overflow:hidden;"
         "box-shadow:0 0 2mm #888}\n"
         ".t{position:absolute;white-space:pre;overflow:visible}\n"
         ".g{position:absolute}\n"
         "body{background:#ddd}\n</style>\n</head>\n<body>\n";
  for (const PreparedPage& page : report.pages) {
    out << "<div class=\"page\" style=\"width:" << Millimetres(page.width)
        << ";height:" << Millimetres(page.height) << "\">\n";
    for (const PageItem& item : page.items) {
      // A new item type in PageItem needs a Write overload above, or this call does not compile.
      std::visit([&](const auto& i) { Write(out, i, settings); }, item);
    }
    out << "</div>\n";
  }
  out << "</body>\n</html>\n";
  return out.str();
}

void WriteHtml(const PreparedReport& report, const std::filesystem::path& file, const std::string& title,
               const HtmlSettings& settings) {
  base::WriteFileWhole(file, HtmlDocument(report, title, settings));
}

}  // namespace report
