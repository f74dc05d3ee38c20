// The link record of model files and the link element of the XML form.
#include <optional>

#include "dbmodel/file/model_stream.h"
#include "dbmodel/model/document.h"
#include "dbmodel/model/link.h"
#include "dbmodel/model/linkable.h"
#include "dbmodel/xml/xml_reader.h"
#include "dbmodel/xml/xml_writer.h"

namespace dbm {

namespace link_tag {
// These numbers identify the chunks in saved files, so changing one makes existing files
// unreadable for that value. The first two name the record itself and tell the two kinds of link
// apart.
inline constexpr std::int16_t kTableLink = 214;
inline constexpr std::int16_t kGeneralLink = 215;
inline constexpr std::int16_t kHandle = 217;
inline constexpr std::int16_t kSnapshotState = 219;
inline constexpr std::int16_t kSnapshotIndex = 218;
inline constexpr std::int16_t kSource = 226;
inline constexpr std::int16_t kDestination = 227;
// Repeated once for each area. The order of these chunks is what ties an area to its entry in the
// counts, points and broken line chunks.
inline constexpr std::int16_t kArea = 228;
inline constexpr std::int16_t kPointCounts = 211;
inline constexpr std::int16_t kPoints = 210;
inline constexpr std::int16_t kBrokenLines = 212;
inline constexpr std::int16_t kLineStyle = 224;
inline constexpr std::int16_t kName = 206;
inline constexpr std::int16_t kShowName = 213;
inline constexpr std::int16_t kFont = 207;
inline constexpr std::int16_t kFontColor = 208;
inline constexpr std::int16_t kColor = 216;
inline constexpr std::int16_t kBeginStyle = 220;
inline constexpr std::int16_t kEndStyle = 221;
inline constexpr std::int16_t kLocked = 222;
inline constexpr std::int16_t kOrderIndex = 225;
// Old files.
inline constexpr std::int16_t kSourceSerial = 201;
inline constexpr std::int16_t kDestinationSerial = 202;
// This and the next two describe a single route. They are read only as a fallback for the chunks
// that hold a list of routes, and SaveToStream() does not write them.
inline constexpr std::int16_t kSinglePointCount = 203;
inline constexpr std::int16_t kSinglePoints = 204;
inline constexpr std::int16_t kSingleBrokenLine = 205;
inline constexpr std::int16_t kLegacyArea = 209;
inline constexpr std::int16_t kLineStyles = 223;
}  // namespace link_tag

namespace {

// The objects have to be in the document before their links are read. A handle takes precedence:
// when one is given but matches nothing, the serial number is not tried and the result is null.
TLinkableObject* FindEnd(TDocument& document, std::optional<std::int32_t> handle,
                         std::optional<std::int32_t> serial) {
  for (TGraphicalObject* object : document.Objects().Items()) {
    auto* linkable = dynamic_cast<TLinkableObject*>(object);
    if (linkable == nullptr) {
      continue;
    }
    if ((handle && linkable->Handle() == *handle) ||
        (!handle && serial && linkable->SerialNumber() == *serial)) {
      return linkable;
    }
  }
  return nullptr;
}

}  // namespace

// What a link record holds, gathered while it is read and put on the link at its end.
class LinkLoader {
 public:
  // Keeps references only, so the link and the reader have to outlive the loader.
  LinkLoader(TLink& link, const ModelReader& in) : link_(link), in_(in) {}

  // Simple values go straight to the link's fields, past the setters and their change scopes.
  // Whatever depends on other chunks is only collected, so the chunks may come in any order, and
  // Apply() puts it together at the end.
  void Read(const Chunk& record) {
    namespace t = link_tag;
    TDocument& document = link_.Document();
    in_.ReadRecord(record, [&](const Chunk& c) {
      switch (c.tag) {
        case t::kHandle:
          link_.SetHandle(in_.Int32(c));
          break;
        // Written by SaveToStream() but not taken over on loading.
        case t::kSnapshotState:
        case t::kSnapshotIndex:
          break;
        case t::kSource:
          source_handle_ = in_.Int32(c);
          break;
        case t::kDestination:
          dest_handle_ = in_.Int32(c);
          break;
        case t::kSourceSerial:
          source_serial_ = in_.Int32(c);
          break;
        case t::kDestinationSerial:
          dest_serial_ = in_.Int32(c);
          break;
        case t::kArea:
          // An unknown area is kept as null rather than left out, because the position in this
          // list selects the route that belongs to it.
          areas_.push_back(document.Areas().FindByHandle(in_.Int32(c)));
          break;
        case t::kLegacyArea:
          areas_.push_back(document.Areas().FindByLegacyId(in_.Int32(c)));
          break;
        case t::kPointCounts:
          // Only the chunk is remembered. It cannot be decoded yet, as the points it counts may
          // follow later in the record.
          counts_chunk_ = c;
          break;
        case t::kPoints:
          points_chunk_ = c;
          break;
        case t::kBrokenLines:
          broken_chunk_ = c;
          break;
        case t::kSinglePointCount:
          single_count_ = c;
          break;
        case t::kSinglePoints:
          single_points_ = c;
          break;
        case t::kSingleBrokenLine:
          single_broken_ = in_.Flag(c);
          break;
        case t::kLineStyle:
          link_.line_style_ = LineStyleFromStored(in_.Int32(c));
          break;
        case t::kLineStyles:
          // The older form is read as one byte, not four. If a record has both forms, the later
          // one wins.
          link_.line_style_ = LineStyleFromStored(in_.Byte(c));
          break;
        case t::kName:
          link_.link_name_ = in_.Text(c);
          break;
        case t::kShowName:
          link_.show_name_ = in_.Flag(c);
          break;
        case t::kFont:
          link_.LoadFont(in_.Font(c));
          break;
        case t::kFontColor:
          link_.LoadFontColor(in_.Int32(c));
          break;
        case t::kColor:
          link_.LoadBorderColor(in_.Int32(c));
          break;
        case t::kBeginStyle:
          link_.begin_style_ = MarkerFromStored(in_.Int32(c));
          break;
        case t::kEndStyle:
          link_.end_style_ = MarkerFromStored(in_.Int32(c));
          break;
        case t::kLocked:
          link_.LoadLocked(in_.Flag(c));
          break;
        case t::kOrderIndex:
          link_.SetOrderIndex(in_.Int32(c));
          break;
        // Unknown tags are passed over, so a record with additional chunks can still be read.
        default:
          break;
      }
    });
    Apply(record);
  }

 private:
  // The routes read, one per area reference in file order.
  std::vector<std::vector<TModelPoint>> Routes(const Chunk& record) const {
    std::vector<std::vector<TModelPoint>> routes;
    // The points of all routes stand in one chunk, 16 bytes each, and the counts say where to cut
    // it. Counts of 2 and 3 give the first route points 0 and 1 and the second points 2 to 4.
    if (counts_chunk_) {
      std::size_t next = 0;
      // Without a points chunk nothing is available, so any count above zero is rejected before
      // the missing chunk would be used.
      const std::size_t available = points_chunk_ ? in_.Count(*points_chunk_, 16) : 0;
      for (std::size_t i = 0; i < in_.Count(*counts_chunk_, 4); ++i) {
        const std::int32_t count = in_.Int32(*counts_chunk_, 4 * i);
        // The sign is tested before the cast, which would turn a negative count into a huge one.
        // `next` does not pass `available`, so the subtraction cannot wrap around.
        if (count < 0 || static_cast<std::size_t>(count) > available - next) {
          ModelReader::Fail(counts_chunk_->offset, "a link's point count does not match its points");
        }
        std::vector<TModelPoint> route;
        for (std::int32_t k = 0; k < count; ++k) {
          route.push_back(in_.Point(*points_chunk_, next++));
        }
        routes.push_back(std::move(route));
      }
    } else if (single_count_ && single_points_) {
      const std::int32_t count = in_.Int32(*single_count_);
      if (count < 0 || static_cast<std::size_t>(count) > in_.Count(*single_points_, 16)) {
        ModelReader::Fail(single_count_->offset, "a link's point count does not match its points");
      }
      std::vector<TModelPoint> route;
      for (std::int32_t k = 0; k < count; ++k) {
        route.push_back(in_.Point(*single_points_, static_cast<std::size_t>(k)));
      }
      routes.push_back(std::move(route));
    }
    // An empty route is accepted, as Apply() gives it a centre line, but one point alone cannot
    // form a line and is reported as a fault in the record.
    for (const auto& route : routes) {
      if (route.size() == 1) {
        ModelReader::Fail(record.offset, "a link route has a single point");
      }
    }
    return routes;
  }

  // `i` is the position in file order, before unknown areas are dropped. Positions beyond the
  // chunk's length count as curves, and the single flag of old files applies to the first route
  // only.
  bool BrokenAt(std::size_t i) const {
    if (broken_chunk_) {
      return i < broken_chunk_->length && in_.Payload(*broken_chunk_)[i] != 0;
    }
    return i == 0 && single_broken_;
  }

  void Apply(const Chunk& record) {
    TDocument& document = link_.Document();
    const auto routes = Routes(record);
    std::vector<TArea*> areas;
    std::vector<LinkRoute> kept;
    for (std::size_t i = 0; i < areas_.size(); ++i) {
      // The area and its route are dropped together. With references A, unknown and C, routes 0
      // and 2 are kept and end up at positions 0 and 1.
      if (areas_[i] == nullptr) {
        continue;
      }
      areas.push_back(areas_[i]);
      LinkRoute route;
      // A record may refer to more areas than it has routes; the extra ones stay empty here and
      // get a centre line below.
      if (i < routes.size()) {
        route.Points = routes[i];
      }
      route.BrokenLine = BrokenAt(i);
      // The flag is not part of the record, so each loaded route counts as traced and the link
      // tracer keeps clear of it.
      route.Traced = true;
      kept.push_back(std::move(route));
    }
    // A link with no usable area reference goes to the main area with the first route of the
    // record, so it does not vanish from the diagram.
    if (areas.empty() && document.MainArea() != nullptr) {
      areas.push_back(document.MainArea());
      LinkRoute route;
      if (!routes.empty()) {
        route.Points = routes.front();
      }
      route.BrokenLine = BrokenAt(0);
      route.Traced = true;
      kept.push_back(std::move(route));
    }
    // The areas and routes_ are replaced one right after the other with lists of equal length,
    // which keeps their positions matched. The rectangles start empty and are filled in by
    // Recompute().
    link_.ReplacePlacement(areas, std::vector<TModelRect>(areas.size()));
    link_.routes_ = std::move(kept);
    // Attached before the loop, because the centre lines and border crossings need the rectangles
    // of the ends. An end that was not found is passed as null.
    link_.AttachEnds(FindEnd(document, source_handle_, source_serial_),
                     FindEnd(document, dest_handle_, dest_serial_));
    for (std::size_t i = 0; i < link_.routes_.size(); ++i) {
      if (link_.routes_[i].Points.size() < 2) {
        link_.routes_[i].Points = link_.CentreLine(static_cast<int>(i));
      }
      link_.Recompute(static_cast<int>(i));
    }
    // Zero stands for "no handle", so a link whose record brought none gets a new one.
    if (link_.Handle() == 0) {
      link_.AssignNewHandle();
    }
  }

  TLink& link_;
  const ModelReader& in_;
  std::optional<std::int32_t> source_handle_;
  std::optional<std::int32_t> dest_handle_;
  std::optional<std::int32_t> source_serial_;
  std::optional<std::int32_t> dest_serial_;
  std::vector<TArea*> areas_;
  std::optional<Chunk> counts_chunk_;
  std::optional<Chunk> points_chunk_;
  std::optional<Chunk> broken_chunk_;
  std::optional<Chunk> single_count_;
  std::optional<Chunk> single_points_;
  bool single_broken_ = false;
};

// Only what cannot be derived is written. The curve, bounds, crossings and triangles are left out
// and worked out again when the record is read.
void TLink::SaveToStream(ModelWriter& out) const {
  namespace t = link_tag;
  const std::size_t mark = out.BeginRecord(kind_ == Kind::kTable ? t::kTableLink : t::kGeneralLink);
  out.Int32(t::kHandle, Handle());
  WriteSnapshotState(out, t::kSnapshotState, t::kSnapshotIndex);
  // A missing end is written as handle 0, so both chunks are present in every record.
  out.Int32(t::kSource, source_ != nullptr ? source_->Handle() : 0);
  out.Int32(t::kDestination, destination_ != nullptr ? destination_->Handle() : 0);
  std::string counts;
  std::string points;
  std::string broken;
  // One pass fills the area chunks and the three lists, so entry i means the same area in each of
  // them. Routes of 2 and 3 points give the counts 2 and 3 followed by five points in a row.
  for (std::size_t i = 0; i < Areas().size(); ++i) {
    out.Int32(t::kArea, Areas()[i]->Handle());
    const LinkRoute& route = routes_[i];
    AppendInt32(counts, static_cast<std::int32_t>(route.Points.size()));
    for (const TModelPoint& point : route.Points) {
      AppendPoint(points, point);
    }
    broken += static_cast<char>(route.BrokenLine ? 1 : 0);
  }
  out.Bytes(t::kPointCounts, counts);
  out.Bytes(t::kPoints, points);
  out.Bytes(t::kBrokenLines, broken);
  out.Int32(t::kLineStyle, StoredLineStyle(line_style_));
  out.Text(t::kName, link_name_);
  out.Flag(t::kShowName, show_name_);
  out.Bytes(t::kFont, Font().Bytes());
  out.Int32(t::kFontColor, FontColor());
  out.Int32(t::kColor, BorderColor());
  // Stored in the shifted form, where 0 means an unknown marker; the loader reverses it with
  // MarkerFromStored().
  out.Int32(t::kBeginStyle, StoredMarker(begin_style_));
  out.Int32(t::kEndStyle, StoredMarker(end_style_));
  out.Flag(t::kLocked, Locked());
  // The position is written only for a link that is in a list; a negative one means that it is
  // not.
  if (const std::int32_t position = ListPosition(); position >= 0) {
    out.Int32(t::kOrderIndex, position);
  }
  out.EndRecord(mark);
}

void TLink::LoadFromStream(const ModelReader& in, const Chunk& record) {
  // The old ends are let go before anything is read, so a read that breaks off leaves the link
  // detached instead of tied to its former objects.
  DetachEnds();
  LinkLoader(*this, in).Read(record);
}

// Start, body and end are written by separate calls that together make one element, so all three
// need the same level and flags.
void TLink::WriteXMLStart(std::string& out, int level, int flags) const {
  out += XMLOpenTag(XmlName(), level, flags, true);
}

void TLink::WriteXMLBody(std::string& out, int level, int flags) const {
  out += XMLValueEntry("handle", level, flags, Handle());
  out += XMLValueEntry("src_object_handle", level, flags, source_ != nullptr ? source_->Handle() : 0);
  out +=
      XMLValueEntry("dest_object_handle", level, flags, destination_ != nullptr ? destination_->Handle() : 0);
  out += XMLOpenTag("exists_on_areas", level, flags, true);
  for (std::size_t i = 0; i < Areas().size(); ++i) {
    const LinkRoute& route = routes_[i];
    XmlAttributes handle;
    XMLAddInt(handle, "handle", Areas()[i]->Handle());
    // The opening tag is left unfinished by the last argument of XMLOpenTag(), so that the handle
    // attribute can be joined to it before XMLEndTag() completes it.
    out +=
        XMLEndTag(XMLJoinAttributes(XMLOpenTag("area_info", level + 1, flags, false), handle), flags, false);
    out += XMLValueEntry("pt_count", level + 2, flags, static_cast<std::int64_t>(route.Points.size()));
    // Shared by the route points and the curve points, which differ only in the name of the
    // enclosing element.
    const auto write_points = [&](std::string_view name, const std::vector<TModelPoint>& points) {
      out += XMLOpenTag(name, level + 2, flags, true);
      for (const TModelPoint& point : points) {
        XmlAttributes xy;
        XMLAddDouble(xy, "x", point.X);
        XMLAddDouble(xy, "y", point.Y);
        out += XMLEmptyElement("point", level + 3, flags, xy);
      }
      out += XMLCloseTag(name, level + 2, flags);
    };
    write_points("points", route.Points);
    out += XMLBooleanEntry("broken_line", level + 2, flags, route.BrokenLine);
    // Curve points are an extra for readers that want the drawn shape, and a polyline has none to
    // show. LoadFromXML() ignores them and computes the curve from the points.
    if ((flags & kXmlCurvePoints) != 0 && !route.BrokenLine) {
      out += XMLValueEntry("curve_pt_count", level + 2, flags,
                           static_cast<std::int64_t>(route.CurvePoints.size()));
      write_points("curve_points", route.CurvePoints);
    }
    out += XMLCloseTag("area_info", level + 1, flags);
  }
  out += XMLCloseTag("exists_on_areas", level, flags);
  out += XMLValueEntry("line_style", level, flags, StoredLineStyle(line_style_));
  out += XMLTextEntry("link_field_name", level, flags, link_name_);
  out += XMLBooleanEntry("show_link_name", level, flags, show_name_);
  out += XMLFontEntry("font", level, flags, Font());
  out += XMLValueEntry("font_color", level, flags, FontColor());
  out += XMLValueEntry("color", level, flags, BorderColor());
  out += XMLValueEntry("begin_draw_style", level, flags, StoredMarker(begin_style_));
  out += XMLValueEntry("end_draw_style", level, flags, StoredMarker(end_style_));
  out += XMLBooleanEntry("locked", level, flags, Locked());
}

void TLink::WriteXMLEnd(std::string& out, int level, int flags) const {
  out += XMLCloseTag(XmlName(), level, flags);
}

void TLink::LoadFromXML(const XmlNode& node) {
  const std::string where = GetTypeName();
  TDocument& document = Document();
  SetHandle(XMLEntryValue(node, "handle", where));
  // The XML form knows ends by handle only, so no serial number is passed. Both are looked up now
  // but attached after the routes are in place.
  TLinkableObject* source = FindEnd(document, XMLEntryValue(node, "src_object_handle", where), std::nullopt);
  TLinkableObject* destination =
      FindEnd(document, XMLEntryValue(node, "dest_object_handle", where), std::nullopt);
  std::vector<TArea*> areas;
  std::vector<LinkRoute> routes;
  for (const auto& child : XMLEntry(node, "exists_on_areas", where).children) {
    XMLCheckEntryName(*child, "area_info", where);
    TArea* area = document.Areas().FindByHandle(XMLAttributeInteger(*child, "handle", where));
    // The entry has to be there, but its number is not used: the route gets as many points as
    // there are point elements.
    XMLEntryValue(*child, "pt_count", where);
    LinkRoute route;
    for (const auto& point : XMLEntry(*child, "points", where).children) {
      XMLCheckEntryName(*point, "point", where);
      route.Points.push_back(
          {XMLAttributeDouble(*point, "x", where), XMLAttributeDouble(*point, "y", where)});
    }
    route.BrokenLine = XMLEntryBoolean(*child, "broken_line", where);
    route.Traced = true;
    // An element for an unknown area is still parsed in full, and only its result is dropped.
    // Skipping the area and route together keeps the two lists matched.
    if (area != nullptr) {
      areas.push_back(area);
      routes.push_back(std::move(route));
    }
  }
  line_style_ = LineStyleFromStored(XMLEntryValue(node, "line_style", where));
  link_name_ = XMLEntryText(node, "link_field_name", where);
  show_name_ = XMLEntryBoolean(node, "show_link_name", where);
  LoadFont(XMLReadFont(XMLEntry(node, "font", where), where));
  LoadFontColor(XMLEntryValue(node, "font_color", where));
  LoadBorderColor(XMLEntryValue(node, "color", where));
  begin_style_ = MarkerFromStored(XMLEntryValue(node, "begin_draw_style", where));
  end_style_ = MarkerFromStored(XMLEntryValue(node, "end_draw_style", where));
  LoadLocked(XMLEntryBoolean(node, "locked", where));
  // As for records, a link without a known area is put on the main one. Its route is empty here
  // and becomes a centre line below.
  if (areas.empty() && document.MainArea() != nullptr) {
    areas.push_back(document.MainArea());
    routes.emplace_back();
  }
  ReplacePlacement(areas, std::vector<TModelRect>(areas.size()));
  routes_ = std::move(routes);
  // Has to come before the loop, which takes the centre lines and crossings from the attached
  // ends.
  AttachEnds(source, destination);
  for (std::size_t i = 0; i < routes_.size(); ++i) {
    // A route with a single point is replaced by the centre line here, whereas the record reader
    // reports it as a fault.
    if (routes_[i].Points.size() < 2) {
      routes_[i].Points = CentreLine(static_cast<int>(i));
    }
    Recompute(static_cast<int>(i));
  }
}

}  // namespace dbm
