/*
 * Translates templates between XML text and the Template structure in both directions.
 * LoadTemplate parses the text into a libxml2 tree and hands its root to ReadReport, which goes
 * down through pages and bands to objects; each level wraps its element in an ElementReader, takes
 * the attributes and then calls Finish. SaveTemplate builds a new tree through the Write functions
 * in the same nesting and dumps it as text. Both directions share the name tables, and they have
 * to agree on defaults, since many values are left out when they equal what the reader assumes.
 */
#include "report/template_xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "report/report_value.h"
#include "report/template_xml_components.h"
#include "report/template_xml_nodes.h"

namespace report {
namespace {

using namespace xml;

// More would not fit a sheet at any readable width.
constexpr int kMaxBandColumns = 50;

// xmlFreeDoc frees the whole tree, so node pointers taken from a document are good only while its
// DocPtr lives. LoadTemplate keeps it until ReadReport has returned.
struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// ReadBand turns names into types with this table and WriteBand turns types back through NameOf,
// so a new band type needs an entry here for both directions. Renaming an entry changes the file
// format for templates already saved.
const std::map<std::string, BandType>& BandTypeNames() {
  static const std::map<std::string, BandType> names = {
      {"title", BandType::kReportTitle},
      {"summary", BandType::kReportSummary},
      {"page-header", BandType::kPageHeader},
      {"page-footer", BandType::kPageFooter},
      {"master", BandType::kMasterData},
      {"detail", BandType::kDetailData},
      {"group-header", BandType::kGroupHeader},
      {"group-footer", BandType::kGroupFooter},
      {"child", BandType::kChild},
  };
  return names;
}

// Serves ReadObject and, through NameOf, WriteObject. A barcode without a type is read as code128,
// yet the writer names the type even then.
const std::map<std::string, BarcodeType>& BarcodeTypeNames() {
  static const std::map<std::string, BarcodeType> names = {
      {"ean13", BarcodeType::kEan13}, {"code128", BarcodeType::kCode128}, {"qr", BarcodeType::kQr}};
  return names;
}

// WriteObject leaves the function out when it equals the CrossTabObject default, while ReadObject
// takes sum when it is absent, so that default and kSum have to stay the same.
const std::map<std::string, CrossTabFunction>& CrossTabFunctionNames() {
  static const std::map<std::string, CrossTabFunction> names = {{"sum", CrossTabFunction::kSum},
                                                                {"count", CrossTabFunction::kCount},
                                                                {"min", CrossTabFunction::kMin},
                                                                {"max", CrossTabFunction::kMax}};
  return names;
}

// Reverse lookup by a linear scan. If two names shared a value, the alphabetically first would
// win, because std::map iterates in key order. A value missing from the table gives an empty
// string.
template <typename Enum>
std::string NameOf(const std::map<std::string, Enum>& names, Enum value) {
  for (const auto& [name, v] : names) {
    if (v == value) {
      return name;
    }
  }
  return {};
}

// A missing attribute counts as 0. The numbers go into Rect by position, so their order here must
// match the order of its fields.
Rect ReadBounds(ElementReader& r) {
  return Rect{r.Number("left", 0), r.Number("top", 0), r.Number("width", 0), r.Number("height", 0)};
}

// Absent attributes keep the values of a fresh Font, the same ones WriteFont compares with when it
// decides what to leave out. A size of exactly 500 is still accepted, 0 is not.
Font ReadFont(ElementReader& r) {
  Font font;
  font.family = r.Text("font", font.family);
  font.size = r.Number("size", font.size);
  if (font.size <= 0 || font.size > 500) {
    r.Fail("font size out of range");
  }
  const std::string style = r.Text("style");
  std::size_t start = 0;
  while (start < style.size()) {
    // Without a further space, find gives npos and min cuts it to the end of the text. For "bold
    // italic" with two spaces the words are "bold" (0 to 4), an empty one at 5, which is skipped,
    // and "italic" (6 to 12); start then becomes 13 and the loop ends.
    const std::size_t end = std::min(style.find(' ', start), style.size());
    const std::string word = style.substr(start, end - start);
    if (word == "bold") {
      font.bold = true;
    } else if (word == "italic") {
      font.italic = true;
    } else if (word == "underline") {
      font.underline = true;
    } else if (!word.empty()) {
      r.Fail("unknown style '" + word + "'");
    }
    start = end + 1;
  }
  return font;
}

// Splits the side names as ReadFont splits styles. The words add up, so "left top" sets two sides
// and repeating a word changes nothing. The width is read even when no side is set.
Frame ReadFrame(ElementReader& r) {
  Frame frame;
  const std::string sides = r.Text("frame");
  std::size_t start = 0;
  while (start < sides.size()) {
    const std::size_t end = std::min(sides.find(' ', start), sides.size());
    const std::string word = sides.substr(start, end - start);
    if (word == "all") {
      frame.left = frame.top = frame.right = frame.bottom = true;
    } else if (word == "left") {
      frame.left = true;
    } else if (word == "top") {
      frame.top = true;
    } else if (word == "right") {
      frame.right = true;
    } else if (word == "bottom") {
      frame.bottom = true;
    } else if (!word.empty()) {
      r.Fail("unknown frame side '" + word + "'");
    }
    start = end + 1;
  }
  frame.width = r.Number("frame-width", frame.width);
  return frame;
}

// Reads the name and bounds that objects of every kind have, then chooses the body by the element
// name. The type stored in object.body is all that later tells WriteObject which element to write,
// so a new kind needs a branch in both functions.
ReportObject ReadObject(xmlNode* node) {
  ElementReader r(node);
  ReportObject object;
  object.name = r.Text("name");
  object.bounds = ReadBounds(r);
  const std::string kind = Name(node);
  if (kind == "text") {
    TextObject text;
    text.text = ElementText(node);
    text.font = ReadFont(r);
    text.halign = r.Choice<HAlign>(
        "align", {{"left", HAlign::kLeft}, {"center", HAlign::kCenter}, {"right", HAlign::kRight}},
        HAlign::kLeft);
    text.valign = r.Choice<VAlign>(
        "valign", {{"top", VAlign::kTop}, {"center", VAlign::kCenter}, {"bottom", VAlign::kBottom}},
        VAlign::kTop);
    text.word_wrap = r.Flag("wrap", true);
    text.stretch = r.Flag("stretch", false);
    const auto number = r.Get("number-format");
    const auto date = r.Get("date-format");
    // A TextObject holds a single format, so only one of the two patterns could be kept. With
    // neither attribute, format stays as a fresh TextObject has it.
    if (number && date) {
      r.Fail("number-format and date-format exclude each other");
    }
    if (number) {
      text.format = {DisplayFormat::Kind::kNumber, *number};
    } else if (date) {
      text.format = {DisplayFormat::Kind::kDate, *date};
    }
    text.frame = ReadFrame(r);
    // A missing colour becomes 0, and the writer in turn leaves 0 out. Fill stays optional
    // instead, so that no fill and a fill of colour 0 remain different things.
    text.color = r.Color("color").value_or(0);
    text.fill = r.Color("fill");
    object.body = std::move(text);
  } else if (kind == "line") {
    if (!Children(node).empty()) {
      r.Fail("no child elements allowed");
    }
    object.body = LineObject{r.Number("thickness", 0.2), r.Color("color").value_or(0)};
  } else if (kind == "rect") {
    if (!Children(node).empty()) {
      r.Fail("no child elements allowed");
    }
    object.body = RectObject{r.Number("thickness", 0.2), r.Color("color").value_or(0), r.Color("fill")};
  } else if (kind == "picture") {
    PictureObject picture{r.Text("expression"), r.Text("file"), r.Flag("keep-aspect", true)};
    // The two tests are both true when neither attribute has text and both false when both have,
    // so equality catches exactly the two wrong cases.
    if (picture.expression.empty() == picture.file.empty()) {
      r.Fail("give either 'expression' or 'file'");
    }
    object.body = std::move(picture);
  } else if (kind == "barcode") {
    BarcodeObject barcode;
    barcode.type = r.Choice("type", BarcodeTypeNames(), BarcodeType::kCode128);
    barcode.expression = r.Required("expression");
    barcode.show_text = r.Flag("show-text", true);
    object.body = std::move(barcode);
  } else if (kind == "richtext") {
    RichTextObject rich;
    rich.markup = ElementText(node);
    rich.font = ReadFont(r);
    rich.stretch = r.Flag("stretch", false);
    rich.frame = ReadFrame(r);
    rich.color = r.Color("color").value_or(0);
    rich.fill = r.Color("fill");
    object.body = std::move(rich);
  } else if (kind == "crosstab") {
    if (!Children(node).empty()) {
      r.Fail("no child elements allowed");
    }
    CrossTabObject table;
    table.dataset = r.Required("dataset");
    table.row_field = r.Required("row-field");
    table.column_field = r.Required("column-field");
    table.function = r.Choice("function", CrossTabFunctionNames(), CrossTabFunction::kSum);
    // Only count may go without a cell field; sum, min and max fail here if it is missing.
    table.cell_field =
        table.function == CrossTabFunction::kCount ? r.Text("cell-field") : r.Required("cell-field");
    table.corner = r.Text("corner");
    table.totals = r.Flag("totals", true);
    // Defaults are taken from a fresh CrossTabObject rather than written as literals, so they
    // follow the ones WriteObject compares with if the struct changes.
    table.total_caption = r.Get("total-caption").value_or(CrossTabObject{}.total_caption);
    table.row_header_width = r.Number("row-header-width", CrossTabObject{}.row_header_width);
    table.cell_width = r.Number("cell-width", CrossTabObject{}.cell_width);
    table.row_height = r.Number("row-height", CrossTabObject{}.row_height);
    if (table.row_header_width <= 0 || table.cell_width <= 0 || table.row_height <= 0) {
      r.Fail("widths and the row height must be positive");
    }
    table.font = ReadFont(r);
    if (const auto number = r.Get("number-format")) {
      table.format = {DisplayFormat::Kind::kNumber, *number};
    }
    object.body = std::move(table);
  } else {
    r.Fail("unknown object");
  }
  // Finish has to wait until the branch above has asked for its own attributes, because these
  // differ from kind to kind.
  r.Finish();
  return object;
}

Band ReadBand(xmlNode* node) {
  ElementReader r(node);
  Band band;
  band.type = r.Choice("type", BandTypeNames(), BandType::kMasterData);
  // Choice falls back to kMasterData when the attribute is absent, which would quietly turn a band
  // without a type into a master band. Presence is therefore tested separately.
  if (!r.Get("type")) {
    r.Fail("attribute 'type' is required");
  }
  band.name = r.Text("name");
  band.height = r.Number("height", 0);
  band.start_new_page = r.Flag("start-new-page", false);
  band.stretch_row = r.Flag("stretch-row", false);
  const double columns = r.Number("columns", 1);
  band.column_width = r.Number("column-width", 0);
  // The conditions are stated positively and then negated, so a NaN, which fails every comparison,
  // would be refused as well. The range is tested before the cast, which keeps the cast within
  // int. For 2.5 the cast gives 2, the two differ and the band is refused; 3 passes.
  if (!(columns >= 1 && columns <= kMaxBandColumns && columns == static_cast<int>(columns)) ||
      !(band.column_width >= 0)) {
    r.Fail("columns must be a whole number from 1 to " + std::to_string(kMaxBandColumns) +
           " and column-width not negative");
  }
  band.columns = static_cast<int>(columns);
  // One column is accepted on every band type; two or more need a master or detail band.
  if (band.columns > 1 && band.type != BandType::kMasterData && band.type != BandType::kDetailData) {
    r.Fail("only data bands have columns");
  }
  // These stay plain text at this stage. Whether the dataset or the other bands they name exist is
  // not checked while reading.
  band.dataset = r.Text("dataset");
  band.master = r.Text("master");
  band.data_band = r.Text("data");
  band.condition = r.Text("condition");
  band.parent = r.Text("parent");
  r.Finish();
  for (xmlNode* child : Children(node)) {
    // Parameters and objects may be mixed in the file. Any child that is not a param is taken for
    // an object, so an unknown element is reported by ReadObject. Objects keep their document
    // order.
    if (Name(child) == "param") {
      ElementReader p(child);
      band.params.push_back({p.Required("name"), p.Required("expression")});
      p.Finish();
    } else {
      band.objects.push_back(ReadObject(child));
    }
  }
  return band;
}

// Four numbers "left top right bottom", or one for all sides.
void ReadMargins(ElementReader& r, Page& page) {
  const auto text = r.Get("margins");
  if (!text) {
    return;
  }
  std::vector<double> values;
  std::size_t start = 0;
  while (start < text->size()) {
    const std::size_t end = std::min(text->find(' ', start), text->size());
    if (end > start) {
      values.push_back(r.ParseNumber("margins", text->substr(start, end - start)));
    }
    start = end + 1;
  }
  if (values.size() == 1) {
    values.assign(4, values[0]);
  }
  // A single number has been spread to four by now, so any other count ends here. The indexing
  // below relies on Fail not returning, as values[3] would otherwise read past the end.
  if (values.size() != 4) {
    r.Fail("margins need one or four numbers");
  }
  page.margin_left = values[0];
  page.margin_top = values[1];
  page.margin_right = values[2];
  page.margin_bottom = values[3];
}

Page ReadPage(xmlNode* node) {
  ElementReader r(node);
  Page page;
  // A4 and custom both leave the size of a fresh Page in place, so the Page defaults have to be
  // the A4 size. Sizes are given upright; landscape is a separate flag.
  const std::string paper = r.Text("paper", "A4");
  if (paper == "A5") {
    page.width = 148;
    page.height = 210;
  } else if (paper == "A3") {
    page.width = 297;
    page.height = 420;
  } else if (paper != "A4" && paper != "custom") {
    r.Fail("unknown paper '" + paper + "'");
  }
  // Explicit sizes win over the named paper, whichever it is: paper A5 with width 160 gives a page
  // of 160 by 210.
  page.width = r.Number("width", page.width);
  page.height = r.Number("height", page.height);
  page.landscape = r.Choice<bool>("orientation", {{"portrait", false}, {"landscape", true}}, false);
  ReadMargins(r, page);
  r.Finish();
  // This has to come after size, orientation and margins are all known. Margins that add up to
  // exactly the paper size are refused too, since they would leave an area of zero width or
  // height.
  if (page.width <= 0 || page.height <= 0 || page.margin_left + page.margin_right >= page.PaperWidth() ||
      page.margin_top + page.margin_bottom >= page.PaperHeight()) {
    r.Fail("the page has no room inside its margins");
  }
  for (xmlNode* child : Children(node)) {
    if (Name(child) != "band") {
      ElementReader(child).Fail("expected <band>");
    }
    page.bands.push_back(ReadBand(child));
  }
  return page;
}

Template ReadReport(xmlNode* root) {
  ElementReader r(root);
  if (Name(root) != "report") {
    r.Fail("the root element must be <report>");
  }
  Template result;
  const double version = r.Number("version", 0);
  // A missing version reads as 0 and is refused like any number below 1. The trunc comparison
  // turns away fractions such as 1.5 before the cast could cut them to 1. The message repeats the
  // attribute as it was written.
  if (version != std::trunc(version) || version < 1 || version > kTemplateVersion) {
    r.Fail("unsupported template version " + r.Text("version"));
  }
  result.version = static_cast<int>(version);
  result.name = r.Text("name");
  r.Finish();
  // The kinds of children may come in any order. Within each kind the document order is kept, so
  // the first page element becomes pages[0].
  for (xmlNode* child : Children(root)) {
    const std::string name = Name(child);
    if (name == "database") {
      result.databases.push_back(ReadDatabase(child));
    } else if (name == "query") {
      result.queries.push_back(ReadQuery(child));
    } else if (name == "variable") {
      ElementReader v(child);
      result.variables.push_back({v.Required("name"), v.Required("expression")});
      v.Finish();
    } else if (name == "page") {
      result.pages.push_back(ReadPage(child));
    } else {
      ElementReader(child).Fail("unknown element");
    }
  }
  if (result.pages.empty()) {
    r.Fail("a report needs at least one <page>");
  }
  return result;
}

// ---- writing ----

void WriteFont(xmlNode* node, const Font& font) {
  const Font defaults;
  if (font.family != defaults.family) {
    Set(node, "font", font.family);
  }
  SetNumber(node, "size", font.size, defaults.size);
  std::string style;
  // The first entry spells out std::pair because the element type of the list is deduced from it;
  // the braced entries after it follow that type. The words must be the ones ReadFont accepts.
  for (const auto& [on, word] :
       {std::pair{font.bold, "bold"}, {font.italic, "italic"}, {font.underline, "underline"}}) {
    if (on) {
      // Only words after the first get a space in front, so bold and underline give "bold
      // underline".
      style += style.empty() ? word : std::string(" ") + word;
    }
  }
  SetIf(node, "style", style);
}

void WriteFrame(xmlNode* node, const Frame& frame) {
  std::string sides;
  // Four sides shorten to "all", which ReadFrame expands again. Three sides are listed one by one,
  // as in "left top right". The width is handled apart from the sides, so it can be written for a
  // frame that has none.
  if (frame.left && frame.top && frame.right && frame.bottom) {
    sides = "all";
  } else {
    for (const auto& [on, word] : {std::pair{frame.left, "left"},
                                   {frame.top, "top"},
                                   {frame.right, "right"},
                                   {frame.bottom, "bottom"}}) {
      if (on) {
        sides += sides.empty() ? word : std::string(" ") + word;
      }
    }
  }
  SetIf(node, "frame", sides);
  SetNumber(node, "frame-width", frame.width, Frame{}.width);
}

void WriteObject(xmlNode* band, const ReportObject& object) {
  // Picks the element name at compile time for each body type. The last branch takes whatever is
  // left as a crosstab, so a type added to the variant compiles without complaint but is written
  // as one until it gets its own branch here and below.
  const char* element = std::visit(
      [](const auto& body) -> const char* {
        using T = std::decay_t<decltype(body)>;
        if constexpr (std::is_same_v<T, TextObject>) {
          return "text";
        } else if constexpr (std::is_same_v<T, LineObject>) {
          return "line";
        } else if constexpr (std::is_same_v<T, RectObject>) {
          return "rect";
        } else if constexpr (std::is_same_v<T, PictureObject>) {
          return "picture";
        } else if constexpr (std::is_same_v<T, BarcodeObject>) {
          return "barcode";
        } else if constexpr (std::is_same_v<T, RichTextObject>) {
          return "richtext";
        } else {
          return "crosstab";
        }
      },
      object.body);
  xmlNode* node = xmlNewChild(band, nullptr, XmlChars(element), nullptr);
  SetIf(node, "name", object.name);
  SetNumber(node, "left", object.bounds.left, -1);
  SetNumber(node, "top", object.bounds.top, -1);
  SetNumber(node, "width", object.bounds.width, -1);
  SetNumber(node, "height", object.bounds.height, -1);
  if (const auto* text = std::get_if<TextObject>(&object.body)) {
    // xmlNodeAddContent takes raw text, so characters such as & and < need no escaping here;
    // libxml2 escapes them when the document is dumped.
    xmlNodeAddContent(node, XmlChars(text->text.c_str()));
    WriteFont(node, text->font);
    // Left and top are what ReadObject assumes, so they are not written. That leaves two values
    // each, and the conditional treats anything but center as right or bottom.
    if (text->halign != HAlign::kLeft) {
      Set(node, "align", text->halign == HAlign::kCenter ? "center" : "right");
    }
    if (text->valign != VAlign::kTop) {
      Set(node, "valign", text->valign == VAlign::kCenter ? "center" : "bottom");
    }
    SetFlag(node, "wrap", text->word_wrap, true);
    SetFlag(node, "stretch", text->stretch, false);
    // The kind decides which of the two attributes carries the pattern, so at most one is written
    // and the rule in ReadObject holds on reloading.
    if (text->format.kind != DisplayFormat::Kind::kNone) {
      Set(node, text->format.kind == DisplayFormat::Kind::kNumber ? "number-format" : "date-format",
          text->format.pattern);
    }
    WriteFrame(node, text->frame);
    if (text->color != 0) {
      Set(node, "color", ColorText(text->color));
    }
    // Tests whether a fill is present, not its value, so a fill of colour 0 is still written.
    if (text->fill) {
      Set(node, "fill", ColorText(*text->fill));
    }
  } else if (const auto* line = std::get_if<LineObject>(&object.body)) {
    SetNumber(node, "thickness", line->thickness, LineObject{}.thickness);
    if (line->color != 0) {
      Set(node, "color", ColorText(line->color));
    }
  } else if (const auto* rect = std::get_if<RectObject>(&object.body)) {
    SetNumber(node, "thickness", rect->thickness, RectObject{}.thickness);
    if (rect->color != 0) {
      Set(node, "color", ColorText(rect->color));
    }
    if (rect->fill) {
      Set(node, "fill", ColorText(*rect->fill));
    }
  } else if (const auto* picture = std::get_if<PictureObject>(&object.body)) {
    SetIf(node, "expression", picture->expression);
    SetIf(node, "file", picture->file);
    SetFlag(node, "keep-aspect", picture->keep_aspect, true);
  } else if (const auto* barcode = std::get_if<BarcodeObject>(&object.body)) {
    Set(node, "type", NameOf(BarcodeTypeNames(), barcode->type));
    Set(node, "expression", barcode->expression);
    SetFlag(node, "show-text", barcode->show_text, true);
  } else if (const auto* rich = std::get_if<RichTextObject>(&object.body)) {
    xmlNodeAddContent(node, XmlChars(rich->markup.c_str()));
    WriteFont(node, rich->font);
    SetFlag(node, "stretch", rich->stretch, false);
    WriteFrame(node, rich->frame);
    if (rich->color != 0) {
      Set(node, "color", ColorText(rich->color));
    }
    if (rich->fill) {
      Set(node, "fill", ColorText(*rich->fill));
    }
  } else if (const auto* table = std::get_if<CrossTabObject>(&object.body)) {
    const CrossTabObject defaults;
    Set(node, "dataset", table->dataset);
    Set(node, "row-field", table->row_field);
    Set(node, "column-field", table->column_field);
    SetIf(node, "cell-field", table->cell_field);
    if (table->function != defaults.function) {
      Set(node, "function", NameOf(CrossTabFunctionNames(), table->function));
    }
    SetIf(node, "corner", table->corner);
    SetFlag(node, "totals", table->totals, true);
    // Compared with the default caption rather than with an empty string, so a caption cleared by
    // the user is written when the default has text.
    if (table->total_caption != defaults.total_caption) {
      Set(node, "total-caption", table->total_caption);
    }
    SetNumber(node, "row-header-width", table->row_header_width, defaults.row_header_width);
    SetNumber(node, "cell-width", table->cell_width, defaults.cell_width);
    SetNumber(node, "row-height", table->row_height, defaults.row_height);
    WriteFont(node, table->font);
    // ReadObject knows only number-format for a crosstab, so no other kind of format is written.
    if (table->format.kind == DisplayFormat::Kind::kNumber) {
      Set(node, "number-format", table->format.pattern);
    }
  }
}

void WriteBand(xmlNode* page, const Band& band) {
  xmlNode* node = xmlNewChild(page, nullptr, XmlChars("band"), nullptr);
  // Written for every band, master bands included, because ReadBand refuses a band without a type.
  Set(node, "type", NameOf(BandTypeNames(), band.type));
  SetIf(node, "name", band.name);
  SetNumber(node, "height", band.height, -1);
  SetFlag(node, "start-new-page", band.start_new_page, false);
  SetFlag(node, "stretch-row", band.stretch_row, false);
  SetNumber(node, "columns", band.columns, 1);
  SetNumber(node, "column-width", band.column_width, 0);
  SetIf(node, "dataset", band.dataset);
  SetIf(node, "master", band.master);
  SetIf(node, "data", band.data_band);
  SetIf(node, "condition", band.condition);
  SetIf(node, "parent", band.parent);
  // Parameters are written ahead of the objects. ReadBand keeps them in separate lists, so moving
  // them loses nothing.
  for (const BandParam& param : band.params) {
    xmlNode* p = xmlNewChild(node, nullptr, XmlChars("param"), nullptr);
    Set(p, "name", param.name);
    Set(p, "expression", param.expression);
  }
  for (const ReportObject& object : band.objects) {
    WriteObject(node, object);
  }
}

void WritePage(xmlNode* root, const Page& page) {
  xmlNode* node = xmlNewChild(root, nullptr, XmlChars("page"), nullptr);
  const Page defaults;
  // The paper's name is not kept in Page, so any size other than the default goes out as custom
  // with both numbers: a page read as A5 is saved as custom, 148 by 210. Both are written even if
  // only one differs.
  if (page.width != defaults.width || page.height != defaults.height) {
    Set(node, "paper", "custom");
    Set(node, "width", NumberText(page.width));
    Set(node, "height", NumberText(page.height));
  }
  if (page.landscape) {
    Set(node, "orientation", "landscape");
  }
  // Margins are written even at their defaults, as four numbers in the order ReadMargins expects.
  Set(node, "margins",
      NumberText(page.margin_left) + " " + NumberText(page.margin_top) + " " + NumberText(page.margin_right) +
          " " + NumberText(page.margin_bottom));
  for (const Band& band : page.bands) {
    WriteBand(node, band);
  }
}

}  // namespace

Template LoadTemplate(std::string_view xml) {
  // No network, no entity substitution (the default), no DTD loading: a template is plain data.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  // The two silencing options only stop libxml2 from printing; the error is still recorded and
  // picked up below. "template.xml" is a label for the document, and no file of that name is
  // opened.
  DocPtr doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "template.xml", nullptr, options));
  if (!doc) {
    // The last error is state that libxml2 keeps per thread, so it is read before any other
    // libxml2 call can replace it. Its messages usually end in a newline, which is trimmed to fit
    // into one line.
    const xmlError* error = xmlGetLastError();
    std::string message = error != nullptr && error->message != nullptr ? error->message : "unreadable XML";
    while (!message.empty() && message.back() == '\n') {
      message.pop_back();
    }
    throw ReportError("template is not well-formed XML (line " +
                      std::to_string(error != nullptr ? error->line : 0) + "): " + message);
  }
  // Parsing a DOCTYPE leaves a subset on the document, and custom entities can only be declared
  // there, so this refuses them as well. Built-in ones such as &amp; still work.
  if (doc->intSubset != nullptr || doc->extSubset != nullptr) {
    throw ReportError("template must not contain a DOCTYPE");
  }
  return ReadReport(xmlDocGetRootElement(doc.get()));
}

std::string SaveTemplate(const Template& report_template) {
  DocPtr doc(xmlNewDoc(XmlChars("1.0")));
  xmlNode* root = xmlNewNode(nullptr, XmlChars("report"));
  // From here the document owns the root and everything added below it, so freeing doc frees the
  // whole tree.
  xmlDocSetRootElement(doc.get(), root);
  // The current version is written whatever report_template.version holds, because the Write
  // functions produce only the current format.
  Set(root, "version", std::to_string(kTemplateVersion));
  SetIf(root, "name", report_template.name);
  for (const DatabaseComponent& database : report_template.databases) {
    WriteDatabase(root, database);
  }
  for (const QueryComponent& query : report_template.queries) {
    WriteQuery(root, query);
  }
  for (const Variable& variable : report_template.variables) {
    xmlNode* node = xmlNewChild(root, nullptr, XmlChars("variable"), nullptr);
    Set(node, "name", variable.name);
    Set(node, "expression", variable.expression);
  }
  for (const Page& page : report_template.pages) {
    WritePage(root, page);
  }
  xmlChar* buffer = nullptr;
  int size = 0;
  // The last argument asks for indentation. libxml2 does not indent inside elements that hold
  // text, so the content of text objects and queries gains no blanks. The buffer belongs to
  // libxml2's allocator and has to go back through xmlFree once copied.
  xmlDocDumpFormatMemoryEnc(doc.get(), &buffer, &size, "UTF-8", 1);
  std::string text(Chars(buffer), static_cast<std::size_t>(size));
  xmlFree(buffer);
  return text;
}

}  // namespace report
