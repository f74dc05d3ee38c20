#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dbmodel/model/graphical_object.h"

namespace dbm {

class TLinkableObject;

// One subject area's route of a link and what is derived from it.
struct LinkRoute {
  std::vector<TModelPoint> Points;
  bool BrokenLine = false;  // a polyline through the points; otherwise a curve over them
  std::vector<TModelPoint> CurvePoints;
  bool CurveValid = false;
  TModelPoint SourceCross;
  TModelPoint DestCross;
  bool EndsValid = false;
  std::array<TModelPoint, 2> SourceArrow{};
  std::array<TModelPoint, 2> DestArrow{};
  bool Traced = false;  // the link tracer keeps clear of traced routes
};

// End decoration codes 0..11 and line styles 0..2 as files and the XML form store them.
std::int32_t StoredMarker(std::int32_t code);
std::int32_t MarkerFromStored(std::int32_t stored);
std::int32_t StoredLineStyle(std::int32_t style);
std::int32_t LineStyleFromStored(std::int32_t stored);

// A line on the diagram from one linkable object to another, with a route on each subject area it
// is on. The document's objects list owns it; it registers with both ends and leaves them when freed.
class TLink : public TTunableObject {
 public:
  enum class Kind { kTable, kGeneral };

  ~TLink() override;

  // A link made from a route of at least two points, put into the document's objects list.
  static TLink& Create(TDocument& document, Kind kind, TLinkableObject& source, TLinkableObject& destination,
                       const std::vector<TModelPoint>& points, bool broken_line);
  // An empty link for a reader to fill, at the end of the objects list.
  static TLink& CreateForLoading(TDocument& document, Kind kind);

  Kind LinkKind() const { return kind_; }
  TLinkableObject* Source() const { return source_; }
  TLinkableObject* Destination() const { return destination_; }
  std::int32_t LineStyle() const { return line_style_; }
  void SetLineStyle(std::int32_t style);
  std::int32_t BeginStyle() const { return begin_style_; }
  std::int32_t EndStyle() const { return end_style_; }
  void SetEndStyles(std::int32_t begin_style, std::int32_t end_style);
  const std::string& LinkName() const { return link_name_; }
  void SetLinkName(std::string name);
  bool ShowName() const { return show_name_; }
  void SetShowName(bool flag);

  // The route on an area position, or on the current area.
  const LinkRoute* RouteAt(int position) const;
  const LinkRoute* CurrentRoute() const { return RouteAt(CurrentAreaIndex()); }

  // On the current area; nothing (or zero) when the link is not on it. Index faults raise
  // std::out_of_range.
  int GetPointCount() const;
  bool IsBrokenLine() const;
  bool EndsValid() const;
  bool IsTraced() const;
  TModelPoint GetPoint(int index);
  // An end point is pulled into its object's rectangle.
  void SetPoint(int index, TModelPoint point);
  // The point SetPoint would store for `point` at that index.
  TModelPoint ProposePoint(int index, TModelPoint point) const;
  void DeletePoint(int index);
  void MovePoints(int first, int last, double dx, double dy);
  int GetDrawPointCount();
  TModelPoint GetDrawPoint(int index);
  TModelPoint GetSourceCross() const;
  TModelPoint GetDestCross() const;
  std::array<TModelPoint, 2> GetSourceArrow() const;
  std::array<TModelPoint, 2> GetDestArrow() const;
  void SetTraced(bool flag);
  // Asks the link tracer for a route between the ends on the area position (the current area when
  // -1), with a clearance of 5.
  void Reroute(int position = -1);
  // The route becomes the points on the area position, as a broken line, traced.
  void ApplyTracedRoute(int position, const std::vector<TModelPoint>& points);

  // The tracer's obstacle tests: a traced route on the area with a parallel segment near the given one.
  bool HasVerticalSegmentNear(const TArea* area, double x, double y_from, double y_to,
                              double tolerance) const;
  bool HasHorizontalSegmentNear(const TArea* area, double y, double x_from, double x_to,
                                double tolerance) const;

  bool IsVisible() override;
  bool ContainsPoint(const TModelPoint& point) override;
  void AddToArea(TArea* area) override;
  void RemoveFromArea(TArea* area) override;
  void ForgetArea(const TArea* area) override;

  void SaveToStream(ModelWriter& out) const override;
  void LoadFromStream(const ModelReader& in, const Chunk& record) override;
  void LoadFromXML(const XmlNode& node) override;
  void WriteXMLStart(std::string& out, int level, int flags) const override;
  void WriteXMLBody(std::string& out, int level, int flags) const override;
  void WriteXMLEnd(std::string& out, int level, int flags) const override;

  // Detaches the link from both ends; a reader drops a link whose ends it cannot find.
  void DetachEnds();
  bool HasEnds() const { return source_ != nullptr && destination_ != nullptr; }

 private:
  TLink(TDocument& document, Kind kind);
  std::string XmlName() const { return kind_ == Kind::kTable ? "table_link" : "general_link"; }
  void AttachEnds(TLinkableObject* source, TLinkableObject* destination);
  // Curve, bounds and border crossings of the route on an area position.
  void Recompute(int position);
  void ComputeCurve(int position);
  void ComputeBounds(int position);
  void ComputeEnds(int position);
  LinkRoute& CheckedRoute(int position);
  int CheckedCurrent() const;
  void CheckIndex(int index, int count, const char* operation) const;
  // The straight line between the ends' centres on an area position.
  std::vector<TModelPoint> CentreLine(int position) const;
  void AddRouteOnArea(TArea* area);

  Kind kind_;
  TLinkableObject* source_ = nullptr;
  TLinkableObject* destination_ = nullptr;
  std::vector<LinkRoute> routes_;  // parallel to Areas()
  std::int32_t line_style_ = 0;
  std::int32_t begin_style_ = 0;
  std::int32_t end_style_ = 1;
  std::string link_name_;
  bool show_name_ = true;

  friend class LinkLoader;
};

}  // namespace dbm
