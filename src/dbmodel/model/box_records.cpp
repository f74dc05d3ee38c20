/*
 * Writes and reads where a drawable object appears: its areas with one rectangle each, and its
 * layers. Areas and rectangles are two parallel lists matched by position, so each function here
 * handles them in step. Handles are stored in place of pointers and looked up in the document on
 * reading, which means the document's areas and layers must be loaded before the objects.
 */
#include "dbmodel/model/box_records.h"

#include "dbmodel/file/model_stream.h"
#include "dbmodel/model/document.h"
#include "dbmodel/model/graphical_object.h"
#include "dbmodel/xml/xml_reader.h"
#include "dbmodel/xml/xml_writer.h"

namespace dbm {

void WriteAreaChunks(ModelWriter& out, const TGraphicalObject& object, std::int16_t area_tag,
                     std::int16_t rects_tag) {
  // The rectangles are collected in the same order as the area chunks and go out as one block, so
  // the n-th rectangle belongs to the n-th area. Without areas the block is still written, empty.
  std::string rects;
  for (std::size_t i = 0; i < object.Areas().size(); ++i) {
    out.Int32(area_tag, object.Areas()[i]->Handle());
    AppendRect(rects, object.Rects()[i]);
  }
  out.Bytes(rects_tag, rects);
}

void WriteLayerChunks(ModelWriter& out, const TGraphicalObject& object, std::int16_t layer_tag) {
  for (const TLayer* layer : object.Layers()) {
    out.Int32(layer_tag, layer->Handle());
  }
}

void WriteXmlAreas(std::string& out, const TGraphicalObject& object, int level, int flags, bool nest) {
  // At level 3 with nest, area_info stands at 4 and rect at 5; without nest both stand at 3.
  const int inner = nest ? level + 1 : level;
  out += XMLOpenTag("exists_on_areas", level, flags, true);
  for (std::size_t i = 0; i < object.Areas().size(); ++i) {
    XmlAttributes handle;
    XMLAddInt(handle, "handle", object.Areas()[i]->Handle());
    out += XMLEndTag(XMLJoinAttributes(XMLOpenTag("area_info", inner, flags, false), handle), flags, false);
    const TModelRect& rect = object.Rects()[i];
    XmlAttributes bounds;
    XMLAddDouble(bounds, "left", rect.Left);
    XMLAddDouble(bounds, "top", rect.Top);
    XMLAddDouble(bounds, "right", rect.Right);
    XMLAddDouble(bounds, "bottom", rect.Bottom);
    out += XMLEmptyElement("rect", nest ? inner + 1 : inner, flags, bounds);
    out += XMLCloseTag("area_info", inner, flags);
  }
  out += XMLCloseTag("exists_on_areas", level, flags);
}

void WriteXmlLayers(std::string& out, const TGraphicalObject& object, int level, int flags, bool nest) {
  out += XMLOpenTag("exists_on_layers", level, flags, true);
  for (const TLayer* layer : object.Layers()) {
    out += XMLValueEntry("layer_info", nest ? level + 1 : level, flags, layer->Handle());
  }
  out += XMLCloseTag("exists_on_layers", level, flags);
}

void ReadXmlAreas(const XmlNode& node, TGraphicalObject& object, const std::string& where) {
  TDocument& document = object.Document();
  std::vector<TArea*> areas;
  std::vector<TModelRect> rects;
  for (const auto& child : XMLEntry(node, "exists_on_areas", where).children) {
    XMLCheckEntryName(*child, "area_info", where);
    TArea* area = document.Areas().FindByHandle(XMLAttributeInteger(*child, "handle", where));
    const TModelRect rect{XMLEntryAttributeDouble(*child, "rect", "left", where),
                          XMLEntryAttributeDouble(*child, "rect", "top", where),
                          XMLEntryAttributeDouble(*child, "rect", "right", where),
                          XMLEntryAttributeDouble(*child, "rect", "bottom", where)};
    // Both lists grow together or not at all, so an unknown area takes its rectangle with it and
    // the remaining pairs still match.
    if (area != nullptr) {
      areas.push_back(area);
      rects.push_back(rect);
    }
  }
  // An object left without a known area goes to the main area with a default rectangle. If there
  // is no main area either, both lists stay empty.
  if (areas.empty() && document.MainArea() != nullptr) {
    areas.push_back(document.MainArea());
    rects.emplace_back();
  }
  object.ReplacePlacement(std::move(areas), std::move(rects));
}

// Layers are added to those the object already has, whereas ReadXmlAreas replaces the whole
// placement. An unknown layer handle is skipped, with no fallback.
void ReadXmlLayers(const XmlNode& node, TGraphicalObject& object, const std::string& where) {
  TDocument& document = object.Document();
  for (const auto& child : XMLEntry(node, "exists_on_layers", where).children) {
    XMLCheckEntryName(*child, "layer_info", where);
    if (TLayer* layer = document.Layers().FindByHandle(XMLAttributeInteger(*child, "value", where))) {
      object.AddToLayer(layer);
    }
  }
}

}  // namespace dbm
