#pragma once

#include <cstdint>
#include <string>

namespace dbm {

class ModelWriter;
class TGraphicalObject;
class XmlNode;

// The placement chunks of a drawable object's record: one area chunk per area and the rectangles
// chunk after them; one layer chunk per layer.
void WriteAreaChunks(ModelWriter& out, const TGraphicalObject& object, std::int16_t area_tag,
                     std::int16_t rects_tag);
void WriteLayerChunks(ModelWriter& out, const TGraphicalObject& object, std::int16_t layer_tag);

// The "exists_on_areas" and "exists_on_layers" elements of the XML form. Shapes write the areas'
// nested entries at the block's own level.
void WriteXmlAreas(std::string& out, const TGraphicalObject& object, int level, int flags, bool nest);
void WriteXmlLayers(std::string& out, const TGraphicalObject& object, int level, int flags, bool nest);
void ReadXmlAreas(const XmlNode& node, TGraphicalObject& object, const std::string& where);
void ReadXmlLayers(const XmlNode& node, TGraphicalObject& object, const std::string& where);

}  // namespace dbm
