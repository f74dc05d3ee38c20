/*
 * Saves and loads a plain shape in the binary model format and in XML, with one code path for both
 * kinds. Binary writing shifts the ellipse's tags up for a rectangle, and reading shifts them back
 * before the switch. Binary areas, rectangles and layers wait in a PlacementChunks until the
 * record ends, while XML goes through the shared area and layer readers. Both loaders finish by
 * making sure the object has a handle.
 */
#include "dbmodel/model/shapes.h"

#include "dbmodel/file/model_stream.h"
#include "dbmodel/model/box_records.h"
#include "dbmodel/model/document.h"
#include "dbmodel/model/placement.h"
#include "dbmodel/xml/xml_reader.h"
#include "dbmodel/xml/xml_writer.h"

namespace dbm {
namespace {

// The ellipse's tags; a rectangle adds 50 to each.
namespace shape_tag {
inline constexpr std::int16_t kHandle = 107;
// The snapshot pair is written by SaveToStream but passed over by LoadFromStream; undo replay
// picks it out of the record to learn what happened to the member and where it stood.
inline constexpr std::int16_t kSnapshotState = 109;
inline constexpr std::int16_t kSnapshotIndex = 108;
inline constexpr std::int16_t kBorderWidth = 101;
inline constexpr std::int16_t kBorderColor = 102;
inline constexpr std::int16_t kArea = 112;
inline constexpr std::int16_t kRects = 104;
inline constexpr std::int16_t kLayer = 113;
inline constexpr std::int16_t kLocked = 110;
inline constexpr std::int16_t kOrderIndex = 111;
// This tag and the two after it are only read; SaveToStream writes kRects, kLayer and kArea
// instead.
inline constexpr std::int16_t kSingleRect = 103;
inline constexpr std::int16_t kLegacyLayer = 105;
inline constexpr std::int16_t kLegacyArea = 106;
}  // namespace shape_tag

}  // namespace

TShape::TShape(TDocument& document, TMemberListBase* list, Kind kind)
    : TTunableObject(document, list, TModelRect{}), kind_(kind) {
  // Loading from a record adds layers and does not take this one away, so undo replay clears the
  // layers before it loads.
  if (TLayer* layer = document.Layers().DefaultLayer()) {
    AddToLayer(layer);
  }
}

void TShape::SaveToStream(ModelWriter& out) const {
  namespace t = shape_tag;
  const std::size_t mark = out.BeginRecord(Tag(kEllipseTag));
  out.Int32(Tag(t::kHandle), Handle());
  WriteSnapshotState(out, Tag(t::kSnapshotState), Tag(t::kSnapshotIndex));
  out.Int32(Tag(t::kBorderWidth), BorderWidth());
  out.Int32(Tag(t::kBorderColor), BorderColor());
  WriteAreaChunks(out, *this, Tag(t::kArea), Tag(t::kRects));
  WriteLayerChunks(out, *this, Tag(t::kLayer));
  out.Flag(Tag(t::kLocked), Locked());
  // Zero is a real position, the first, so only a negative one leaves the chunk out.
  if (const std::int32_t position = ListPosition(); position >= 0) {
    out.Int32(Tag(t::kOrderIndex), position);
  }
  out.EndRecord(mark);
}

void TShape::LoadFromStream(const ModelReader& in, const Chunk& record) {
  namespace t = shape_tag;
  PlacementChunks placement(Document());
  in.ReadRecord(record, [&](const Chunk& c) {
    // Brings a rectangle's tag back to the ellipse's so that one switch serves both: 157 - 50 =
    // 107, the handle. An ellipse's 107 stays as it is.
    const std::int16_t tag = kind_ == Kind::kRectangle ? static_cast<std::int16_t>(c.tag - 50) : c.tag;
    switch (tag) {
      case t::kHandle:
        SetHandle(in.Int32(c));
        break;
      case t::kBorderWidth:
        LoadBorderWidth(in.Int32(c));
        break;
      case t::kBorderColor:
        LoadBorderColor(in.Int32(c));
        break;
      case t::kArea:
        placement.AreaByHandle(in.Int32(c));
        break;
      case t::kRects:
        placement.Rects(in, c);
        break;
      case t::kLayer:
        placement.LayerByHandle(in.Int32(c));
        break;
      case t::kLocked:
        LoadLocked(in.Flag(c));
        break;
      case t::kOrderIndex:
        SetOrderIndex(in.Int32(c));
        break;
      case t::kSingleRect:
        placement.SingleRect(in, c);
        break;
      case t::kLegacyLayer:
        placement.LayerByLegacyId(in.Int32(c));
        break;
      case t::kLegacyArea:
        placement.AreaByLegacyId(in.Int32(c));
        break;
      // Other tags are skipped, so a record with additional chunks still loads.
      default:
        break;
    }
  });
  // Only here have all area, rectangle and layer chunks been seen, so only here can they be
  // matched.
  placement.Apply(*this);
  if (Handle() == 0) {
    AssignNewHandle();
  }
}

void TShape::LoadFromXML(const XmlNode& node) {
  const std::string where = GetTypeName();
  SetHandle(XMLEntryValue(node, "handle", where));
  LoadBorderWidth(XMLEntryValue(node, "border_width", where));
  LoadBorderColor(XMLEntryValue(node, "border_color", where));
  ReadXmlAreas(node, *this, where);
  ReadXmlLayers(node, *this, where);
  LoadLocked(XMLEntryBoolean(node, "locked", where));
  // Zero counts as no handle, and lists look members up by handle, so a new one is assigned.
  if (Handle() == 0) {
    AssignNewHandle();
  }
}

// Start, body and end are separate calls; the opening and closing tags agree only when both get
// the same level and flags.
void TShape::WriteXMLStart(std::string& out, int level, int flags) const {
  out += XMLOpenTag(XmlName(), level, flags, true);
}

void TShape::WriteXMLBody(std::string& out, int level, int flags) const {
  out += XMLValueEntry("handle", level, flags, Handle());
  out += XMLValueEntry("border_width", level, flags, BorderWidth());
  out += XMLValueEntry("border_color", level, flags, BorderColor());
  WriteXmlAreas(out, *this, level, flags, false);
  WriteXmlLayers(out, *this, level, flags, false);
  out += XMLBooleanEntry("locked", level, flags, Locked());
}

void TShape::WriteXMLEnd(std::string& out, int level, int flags) const {
  out += XMLCloseTag(XmlName(), level, flags);
}

}  // namespace dbm
