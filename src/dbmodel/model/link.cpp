/*
 * Keeps a link's geometry: for each subject area it holds the route points and derives from them a
 * smooth curve, a bounding rectangle, the crossings with both end rectangles and the end
 * triangles. An edit writes Points and then calls Recompute(), which builds the curve first
 * because the bounds and the crossings are taken from it. routes_ and Areas() share one position
 * index, so an entry added to or erased from one has to be matched in the other. The setters and
 * point edits open a ChangeScope before they write and call Changed() last. Both ends must be
 * attached before crossings or a centre line can be worked out from their rectangles.
 */
#include "dbmodel/model/link.h"

#include <cmath>
#include <stdexcept>

#include "dbmodel/model/document.h"
#include "dbmodel/model/link_tracer.h"
#include "dbmodel/model/linkable.h"

namespace dbm {
namespace {

constexpr double kHitDistance = 3;
// Serves twice: SegmentDistance() returns it for a point that lies beside no part of the segment,
// and GetPoint() takes a coordinate larger than this as unusable.
constexpr double kNoDistance = 1000000;
constexpr double kTraceClearance = 5;

struct Segment {
  TModelPoint a;
  TModelPoint b;
};

// The crossing of two segments whose parameters both lie in [0, 1]; parallel ones never cross.
bool Cross(const Segment& p, const Segment& q, TModelPoint& at) {
  // Solves p.a + t * r = q.a + u * s, with r and s the direction vectors. For p from (0, 0) to
  // (10, 0) and q from (4, -5) to (4, 5), det is 100, t is 0.4 and u is 0.5, so the crossing is
  // (4, 0).
  const double rx = p.b.X - p.a.X;
  const double ry = p.b.Y - p.a.Y;
  const double sx = q.b.X - q.a.X;
  const double sy = q.b.Y - q.a.Y;
  const double det = rx * sy - ry * sx;
  // A zero-length segment also gives a determinant of zero, so this test keeps both divisions
  // below from dividing by zero. `at` is left untouched whenever the result is false.
  if (std::fabs(det) < kModelEpsilon) {
    return false;
  }
  const double qx = q.a.X - p.a.X;
  const double qy = q.a.Y - p.a.Y;
  const double t = (qx * sy - qy * sx) / det;
  const double u = (qx * ry - qy * rx) / det;
  if (t < 0 || t > 1 || u < 0 || u > 1) {
    return false;
  }
  at = {p.a.X + t * rx, p.a.Y + t * ry};
  return true;
}

// The edges of a rectangle in the order they are tried: top, right, bottom, left.
std::array<Segment, 4> Edges(const TModelRect& r) {
  return {{{{r.Left, r.Top}, {r.Right, r.Top}},
           {{r.Right, r.Top}, {r.Right, r.Bottom}},
           {{r.Left, r.Bottom}, {r.Right, r.Bottom}},
           {{r.Left, r.Top}, {r.Left, r.Bottom}}}};
}

// Reports the first edge that is hit in the order of Edges(), not the one nearest to the segment's
// start: a horizontal segment passing right through the rectangle yields its right side. A segment
// wholly inside touches no edge and gives false.
bool CrossBorder(const Segment& segment, const TModelRect& rect, TModelPoint& at) {
  for (const Segment& edge : Edges(rect)) {
    if (Cross(segment, edge, at)) {
      return true;
    }
  }
  return false;
}

// The perpendicular distance, and only for points whose foot falls on the segment. For (0, 0) to
// (10, 0) and the point (4, 2), t is 40 / 100 = 0.4 and the distance is 20 / 10 = 2.
double SegmentDistance(const TModelPoint& p, const Segment& s) {
  const double dx = s.b.X - s.a.X;
  const double dy = s.b.Y - s.a.Y;
  const double length2 = dx * dx + dy * dy;
  // A segment without length has no direction to project on, so the plain distance to its start is
  // used and the division by length2 is avoided.
  if (length2 < kModelEpsilon * kModelEpsilon) {
    return std::hypot(p.X - s.a.X, p.Y - s.a.Y);
  }
  const double t = ((p.X - s.a.X) * dx + (p.Y - s.a.Y) * dy) / length2;
  // A point past either end gets the large distance even when it is close to the end point, so the
  // hit zone is a strip without caps.
  if (t < 0 || t > 1) {
    return kNoDistance;
  }
  return std::fabs((p.X - s.a.X) * dy - (p.Y - s.a.Y) * dx) / std::sqrt(length2);
}

// The two base corners of an end triangle: `width` back from the tip towards the far end of the
// crossing segment, `half_height` to either side.
std::array<TModelPoint, 2> Triangle(const TModelPoint& tip, const Segment& segment,
                                    const TriangleSize& size) {
  const double da = std::hypot(segment.a.X - tip.X, segment.a.Y - tip.Y);
  const double db = std::hypot(segment.b.X - tip.X, segment.b.Y - tip.Y);
  // The tip lies on the segment, so the farther end gives the longer and therefore steadier
  // direction. With the tip at (10, 0), the far end at (20, 0), a width of 6 and a half height of
  // 3, the corners are (16, 3) and (16, -3).
  const TModelPoint far = da >= db ? segment.a : segment.b;
  double ux = far.X - tip.X;
  double uy = far.Y - tip.Y;
  double length = std::hypot(ux, uy);
  // Both ends coincide with the tip here, so the segment's own direction is tried instead. The
  // lower bound on the length prevents a division by zero; with no direction at all both corners
  // fall on the tip.
  if (length < kModelEpsilon) {
    ux = segment.a.X - segment.b.X;
    uy = segment.a.Y - segment.b.Y;
    length = std::max(std::hypot(ux, uy), kModelEpsilon);
  }
  ux /= length;
  uy /= length;
  const TModelPoint middle{tip.X + size.Width * ux, tip.Y + size.Width * uy};
  return {{{middle.X - size.HalfHeight * uy, middle.Y + size.HalfHeight * ux},
           {middle.X + size.HalfHeight * uy, middle.Y - size.HalfHeight * ux}}};
}

// Gives one segment fewer than there are points, and an empty list for none or one, so callers can
// loop without checking the size first.
std::vector<Segment> Segments(const std::vector<TModelPoint>& points) {
  std::vector<Segment> segments;
  for (std::size_t i = 1; i < points.size(); ++i) {
    segments.push_back({points[i - 1], points[i]});
  }
  return segments;
}

}  // namespace

// Stored codes are shifted up by one so that 0 can mean "not a known marker". The code is first
// reduced modulo 128: 130 becomes 2 and is stored as 3, while 12 is out of range and is stored as
// 0.
std::int32_t StoredMarker(std::int32_t code) {
  const std::int32_t folded = code % 128;
  return folded >= 0 && folded <= 11 ? folded + 1 : 0;
}

// Undoes the shift of StoredMarker(). Anything outside 1..12 becomes 10, so an unknown marker does
// not survive a save and a load: 12 is stored as 0 and comes back as 10.
std::int32_t MarkerFromStored(std::int32_t stored) {
  return stored >= 1 && stored <= 12 ? stored - 1 : 10;
}

// Uses the same shift by one as the markers. A style outside 0..2 is stored as 0, which
// LineStyleFromStored() turns into style 0.
std::int32_t StoredLineStyle(std::int32_t style) {
  return style >= 0 && style <= 2 ? style + 1 : 0;
}

std::int32_t LineStyleFromStored(std::int32_t stored) {
  return stored >= 1 && stored <= 3 ? stored - 1 : 0;
}

// The base is constructed first, so Areas() can already be asked here and routes_ starts with one
// empty route for each area.
TLink::TLink(TDocument& document, Kind kind)
    : TTunableObject(document, &document.Objects(), TModelRect{}), kind_(kind), routes_(Areas().size()) {}

// Both ends keep a pointer to this link, which would dangle if they were not told to drop it.
TLink::~TLink() {
  DetachEnds();
}

// The link is recorded as created while it is still without ends and points; the reader fills it
// afterwards. Create() records only when the link is complete.
TLink& TLink::CreateForLoading(TDocument& document, Kind kind) {
  TLink& link =
      static_cast<TLink&>(document.Objects().AddLast(std::unique_ptr<TLink>(new TLink(document, kind))));
  RecordCreated(link);
  return link;
}

TLink& TLink::Create(TDocument& document, Kind kind, TLinkableObject& source, TLinkableObject& destination,
                     const std::vector<TModelPoint>& points, bool broken_line) {
  // Checked before anything is added to the document, so a refused call leaves no half-made link
  // behind.
  if (points.size() < 2) {
    throw std::invalid_argument("A link needs at least two points.");
  }
  TLink* made = nullptr;
  {
    // Made whole first, then recorded as created: one undo state.
    const TDocument::RecordingPause pause(document);
    TLink& link =
        static_cast<TLink&>(document.Objects().AddLast(std::unique_ptr<TLink>(new TLink(document, kind))));
    // The ends come first because CentreLine(), Recompute() and AddToArea() all work from the
    // rectangles of the attached objects.
    link.AttachEnds(&source, &destination);
    if (!link.routes_.empty()) {
      link.routes_[0].Traced = true;
    }
    // The given points belong to the current area. They also fit the first route when that area is
    // the main one or when both ends have the same rectangles there as in their first placement.
    const TArea* current = document.CurrentArea();
    const bool same_rects = SameModelRect(source.GetRectOnArea(current), source.FirstRect()) &&
                            SameModelRect(destination.GetRectOnArea(current), destination.FirstRect());
    const bool on_first = current == document.MainArea() || same_rects;
    if (!link.routes_.empty()) {
      // When the points do not fit, the first route gets a straight centre line for now and the
      // points are put on the current area's route further down.
      link.routes_[0].Points = on_first ? points : link.CentreLine(0);
      link.routes_[0].BrokenLine = on_first && broken_line;
      link.Recompute(0);
    }
    // Only areas that hold both ends get a route. The first one was set up above, and AddToArea()
    // copies it wherever the ends' rectangles are the same.
    for (TArea* area : source.Areas()) {
      if (area != link.Areas().front() && destination.IsOnArea(area)) {
        link.AddToArea(area);
      }
    }
    // This has to follow the loop, since the current area's route does not exist before
    // AddToArea() has appended it. The centre line made there is replaced by the given points.
    if (!on_first) {
      const int position = link.CurrentAreaIndex();
      if (position >= 0) {
        link.routes_[static_cast<std::size_t>(position)].Points = points;
        link.routes_[static_cast<std::size_t>(position)].BrokenLine = broken_line;
        link.Recompute(position);
      }
    }
    made = &link;
  }
  TLink& link = *made;
  RecordCreated(link);
  return link;
}

// Either end may be null, which is how a reader passes an object it could not find. Earlier ends
// are released first, so no former end keeps a pointer to this link.
void TLink::AttachEnds(TLinkableObject* source, TLinkableObject* destination) {
  DetachEnds();
  source_ = source;
  destination_ = destination;
  if (source_ != nullptr) {
    source_->AddOutgoingLink(this);
  }
  if (destination_ != nullptr) {
    destination_->AddIncomingLink(this);
  }
}

// Each pointer is cleared once its object has been told, so a repeated call, such as the one from
// the destructor, does nothing.
void TLink::DetachEnds() {
  if (source_ != nullptr) {
    source_->RemoveOutgoingLink(this);
    source_ = nullptr;
  }
  if (destination_ != nullptr) {
    destination_->RemoveIncomingLink(this);
    destination_ = nullptr;
  }
}

void TLink::SetLineStyle(std::int32_t style) {
  if (line_style_ != style) {
    const ChangeScope scope(*this, StateCode::kChanged);
    line_style_ = style;
    Changed();
  }
}

void TLink::SetEndStyles(std::int32_t begin_style, std::int32_t end_style) {
  const ChangeScope scope(*this, StateCode::kChanged);
  begin_style_ = begin_style;
  end_style_ = end_style;
  Changed();
}

void TLink::SetLinkName(std::string name) {
  const ChangeScope scope(*this, StateCode::kChanged);
  link_name_ = std::move(name);
  Changed();
}

void TLink::SetShowName(bool flag) {
  if (show_name_ != flag) {
    const ChangeScope scope(*this, StateCode::kChanged);
    show_name_ = flag;
    Changed();
  }
}

const LinkRoute* TLink::RouteAt(int position) const {
  return position >= 0 && position < static_cast<int>(routes_.size())
             ? &routes_[static_cast<std::size_t>(position)]
             : nullptr;
}

int TLink::GetPointCount() const {
  const LinkRoute* route = CurrentRoute();
  return route != nullptr ? static_cast<int>(route->Points.size()) : 0;
}

bool TLink::IsBrokenLine() const {
  const LinkRoute* route = CurrentRoute();
  return route != nullptr && route->BrokenLine;
}

bool TLink::EndsValid() const {
  const LinkRoute* route = CurrentRoute();
  return route != nullptr && route->EndsValid;
}

bool TLink::IsTraced() const {
  const LinkRoute* route = CurrentRoute();
  return route != nullptr && route->Traced;
}

void TLink::CheckIndex(int index, int count, const char* operation) const {
  if (index < 0 || index >= count) {
    throw std::out_of_range(std::string("Link point index ") + std::to_string(index) +
                            " is out of range in " + operation + ".");
  }
}

// The guard for calls that cannot do without a current route; the plain queries return an empty
// value instead.
int TLink::CheckedCurrent() const {
  const int position = CurrentAreaIndex();
  if (position < 0 || position >= static_cast<int>(routes_.size())) {
    throw std::out_of_range("The link is not on the current subject area.");
  }
  return position;
}

// A negative position turns into a huge unsigned index, so at() throws std::out_of_range for it
// just as for one that is too large.
LinkRoute& TLink::CheckedRoute(int position) {
  return routes_.at(static_cast<std::size_t>(position));
}

// Reading can change the model: a point with a coordinate beyond 1000000 in size is reset through
// SetPoint(). An inner point at (2000000, 5) becomes (0, 0), while an end point lands at the spot
// of its object's rectangle closest to the origin.
TModelPoint TLink::GetPoint(int index) {
  const int position = CheckedCurrent();
  LinkRoute& route = CheckedRoute(position);
  CheckIndex(index, static_cast<int>(route.Points.size()), "GetPoint");
  const TModelPoint point = route.Points[static_cast<std::size_t>(index)];
  if (std::fabs(point.X) > kNoDistance || std::fabs(point.Y) > kNoDistance) {
    SetPoint(index, {0, 0});
    return route.Points[static_cast<std::size_t>(index)];
  }
  return point;
}

TModelPoint TLink::ProposePoint(int index, TModelPoint point) const {
  const int position = CurrentAreaIndex();
  const LinkRoute* route = RouteAt(position);
  if (route == nullptr) {
    return point;
  }
  const int last = static_cast<int>(route->Points.size()) - 1;
  // Only the first and the last point are tied to an object; inner points may lie anywhere. With
  // an end missing, its point is free as well.
  const TLinkableObject* end = index == 0 ? source_ : (index == last ? destination_ : nullptr);
  if (end != nullptr) {
    const TModelRect rect = end->GetRectOnArea(Areas()[static_cast<std::size_t>(position)]);
    // std::clamp needs its lower bound first, and min and max provide that even for a rectangle
    // with swapped sides. Between 10 and 50 an X of 70 becomes 50.
    point.X = std::clamp(point.X, std::min(rect.Left, rect.Right), std::max(rect.Left, rect.Right));
    point.Y = std::clamp(point.Y, std::min(rect.Top, rect.Bottom), std::max(rect.Top, rect.Bottom));
  }
  return point;
}

void TLink::SetPoint(int index, TModelPoint point) {
  const int position = CheckedCurrent();
  CheckIndex(index, static_cast<int>(CheckedRoute(position).Points.size()), "SetPoint");
  point = ProposePoint(index, point);
  TModelPoint& stored = CheckedRoute(position).Points[static_cast<std::size_t>(index)];
  // Compared after the pull into the rectangle, so dragging an end point that already sits on the
  // border further outwards records no change.
  if (SameModelPoint(stored, point)) {
    return;
  }
  const ChangeScope scope(*this, StateCode::kChanged);
  stored = point;
  Recompute(position);
  Changed();
}

void TLink::DeletePoint(int index) {
  const int position = CheckedCurrent();
  LinkRoute& route = CheckedRoute(position);
  const int count = static_cast<int>(route.Points.size());
  // With the first and last points protected, at least two points remain after a deletion, and a
  // route of two points refuses every index.
  if (index <= 0 || index >= count - 1) {
    throw std::out_of_range("Only an inner point of a link can be deleted.");
  }
  const ChangeScope scope(*this, StateCode::kChanged);
  route.Points.erase(route.Points.begin() + index);
  Recompute(position);
  Changed();
}

// Shifts the points from first to last, both included. Unlike SetPoint() it does not pull end
// points into their rectangles. A zero move returns before the indexes are checked.
void TLink::MovePoints(int first, int last, double dx, double dy) {
  if (std::fabs(dx) < kModelEpsilon && std::fabs(dy) < kModelEpsilon) {
    return;
  }
  const int position = CheckedCurrent();
  LinkRoute& route = CheckedRoute(position);
  const int count = static_cast<int>(route.Points.size());
  CheckIndex(first, count, "MovePoints");
  CheckIndex(last, count, "MovePoints");
  const ChangeScope scope(*this, StateCode::kChanged);
  for (int i = first; i <= last; ++i) {
    route.Points[static_cast<std::size_t>(i)].X += dx;
    route.Points[static_cast<std::size_t>(i)].Y += dy;
  }
  Recompute(position);
  Changed();
}

// A route of two points is drawn straight from Points. A longer one reports its curve points
// whatever BrokenLine says, so a caller that draws a polyline needs GetPointCount() and
// GetPoint().
int TLink::GetDrawPointCount() {
  const int position = CurrentAreaIndex();
  if (position < 0) {
    return 0;
  }
  LinkRoute& route = CheckedRoute(position);
  if (route.Points.size() == 2) {
    return 2;
  }
  if (!route.CurveValid) {
    // ComputeCurve() can store a new bounding rectangle, so even this refresh during drawing runs
    // inside a change scope.
    const ChangeScope scope(*this, StateCode::kChanged);
    ComputeCurve(position);
  }
  return static_cast<int>(route.CurvePoints.size());
}

TModelPoint TLink::GetDrawPoint(int index) {
  const int count = GetDrawPointCount();
  CheckIndex(index, count, "GetDrawPoint");
  const LinkRoute& route = CheckedRoute(CurrentAreaIndex());
  return route.Points.size() == 2 ? route.Points[static_cast<std::size_t>(index)]
                                  : route.CurvePoints[static_cast<std::size_t>(index)];
}

TModelPoint TLink::GetSourceCross() const {
  const LinkRoute* route = CurrentRoute();
  return route != nullptr ? route->SourceCross : TModelPoint{};
}

TModelPoint TLink::GetDestCross() const {
  const LinkRoute* route = CurrentRoute();
  return route != nullptr ? route->DestCross : TModelPoint{};
}

std::array<TModelPoint, 2> TLink::GetSourceArrow() const {
  const LinkRoute* route = CurrentRoute();
  return route != nullptr ? route->SourceArrow : std::array<TModelPoint, 2>{};
}

std::array<TModelPoint, 2> TLink::GetDestArrow() const {
  const LinkRoute* route = CurrentRoute();
  return route != nullptr ? route->DestArrow : std::array<TModelPoint, 2>{};
}

// Only the tracer's obstacle tests depend on the flag, so no geometry is recomputed.
void TLink::SetTraced(bool flag) {
  const int position = CurrentAreaIndex();
  if (position < 0 || routes_[static_cast<std::size_t>(position)].Traced == flag) {
    return;
  }
  const ChangeScope scope(*this, StateCode::kChanged);
  routes_[static_cast<std::size_t>(position)].Traced = flag;
  Changed();
}

void TLink::ApplyTracedRoute(int position, const std::vector<TModelPoint>& points) {
  LinkRoute& route = CheckedRoute(position);
  const ChangeScope scope(*this, StateCode::kChanged);
  route.Points = points;
  // Set before Recompute(), because the flag decides whether the bounds and crossings follow the
  // points or the curve.
  route.BrokenLine = true;
  route.Traced = true;
  Recompute(position);
  Changed();
}

void TLink::Reroute(int position) {
  if (position < 0) {
    position = CurrentAreaIndex();
  }
  if (position < 0 || position >= static_cast<int>(routes_.size()) || !HasEnds()) {
    return;
  }
  DocumentHost* host = Document().Host();
  // EndTrace() is owed only when BeginTrace() returned true; without a host the trace simply runs
  // unbracketed.
  const bool bracket = host != nullptr && host->BeginTrace();
  const TArea* area = Areas()[static_cast<std::size_t>(position)];
  const std::vector<TModelPoint> points =
      TraceLink(Document(), *source_, *destination_, destination_->AreaIndex(area), source_->AreaIndex(area),
                area, kTraceClearance);
  // An empty result means that no route was found, and the link keeps the one it has.
  if (!points.empty()) {
    ApplyTracedRoute(position, points);
  }
  if (bracket) {
    host->EndTrace();
  }
}

// An end that is missing counts as an empty rectangle, so the result has two points in every case
// and can stand in for an unusable route.
std::vector<TModelPoint> TLink::CentreLine(int position) const {
  const TArea* area = Areas()[static_cast<std::size_t>(position)];
  const TModelRect from = source_ != nullptr ? source_->GetRectOnArea(area) : TModelRect{};
  const TModelRect to = destination_ != nullptr ? destination_->GetRectOnArea(area) : TModelRect{};
  return {from.Center(), to.Center()};
}

void TLink::Recompute(int position) {
  LinkRoute& route = CheckedRoute(position);
  route.CurveValid = false;
  ComputeCurve(position);
  ComputeEnds(position);
}

// Samples a uniform cubic B-spline over the points. With n points there are n + 1 windows of ten
// steps plus one starting sample, so three points give 41 curve points. Two or fewer give none and
// the route is drawn straight.
void TLink::ComputeCurve(int position) {
  LinkRoute& route = CheckedRoute(position);
  route.CurvePoints.clear();
  const std::size_t count = route.Points.size();
  if (count > 2) {
    std::vector<TModelPoint> control;
    control.reserve(count + 4);
    // With the doubled entries added at both ends, the first and last points each occur three
    // times in a row. The weights at a window's start are 1, 4, 1 and 0 sixths, so the curve
    // begins and ends exactly on the route's end points.
    control.push_back(route.Points.front());
    control.push_back(route.Points.front());
    control.insert(control.end(), route.Points.begin(), route.Points.end());
    control.push_back(route.Points.back());
    control.push_back(route.Points.back());
    for (std::size_t window = 0; window <= count; ++window) {
      const TModelPoint* p = &control[window];
      // Each later window starts where the previous one stopped, so step 0 is taken only once;
      // otherwise every joint would appear twice.
      for (int step = window == 0 ? 0 : 1; step <= 10; ++step) {
        const double t = step / 10.0;
        const double b0 = (1 - t) * (1 - t) * (1 - t);
        const double b1 = 3 * t * t * t - 6 * t * t + 4;
        const double b2 = -3 * t * t * t + 3 * t * t + 3 * t + 1;
        const double b3 = t * t * t;
        // The four weights add up to 6, hence the division. The curve is drawn towards inner
        // points without having to meet them: for (0, 0), (30, 30), (60, 0) it passes the middle
        // one at (30, 20).
        route.CurvePoints.push_back({(b0 * p[0].X + b1 * p[1].X + b2 * p[2].X + b3 * p[3].X) / 6,
                                     (b0 * p[0].Y + b1 * p[1].Y + b2 * p[2].Y + b3 * p[3].Y) / 6});
      }
    }
  }
  ComputeBounds(position);
  route.CurveValid = true;
}

void TLink::ComputeBounds(int position) {
  const LinkRoute& route = CheckedRoute(position);
  // Bounds follow the line as it is drawn: the points of a polyline or a short route, otherwise
  // the curve, which can stay well inside its points.
  const std::vector<TModelPoint>& points =
      route.BrokenLine || route.Points.size() <= 2 || route.CurvePoints.empty() ? route.Points
                                                                                : route.CurvePoints;
  if (points.empty()) {
    return;
  }
  TModelRect bounds{points.front().X, points.front().Y, points.front().X, points.front().Y};
  for (const TModelPoint& point : points) {
    bounds.Left = std::min(bounds.Left, point.X);
    bounds.Top = std::min(bounds.Top, point.Y);
    bounds.Right = std::max(bounds.Right, point.X);
    bounds.Bottom = std::max(bounds.Bottom, point.Y);
  }
  // The rectangle is stored only when it differs, so recomputing an unchanged route leaves the
  // object's placement alone.
  if (!SameModelRect(bounds, RectAt(position))) {
    StoreRect(position, bounds);
  }
}

// EndsValid is cleared first and set only when both borders are crossed. After an early return the
// crossings and triangles may be left from an earlier run, so read them only while the flag is
// set.
void TLink::ComputeEnds(int position) {
  LinkRoute& route = CheckedRoute(position);
  route.EndsValid = false;
  if (!HasEnds()) {
    return;
  }
  const TArea* area = Areas()[static_cast<std::size_t>(position)];
  const std::vector<TModelPoint>& points =
      route.BrokenLine || route.Points.size() <= 2 || route.CurvePoints.empty() ? route.Points
                                                                                : route.CurvePoints;
  // Must live until the end of the method, since source_segment and dest_segment point into it.
  const std::vector<Segment> segments = Segments(points);
  const TModelRect source_rect = source_->GetRectOnArea(area);
  const TModelRect dest_rect = destination_->GetRectOnArea(area);
  const Segment* source_segment = nullptr;
  for (const Segment& segment : segments) {
    if (CrossBorder(segment, source_rect, route.SourceCross)) {
      source_segment = &segment;
      break;
    }
  }
  const Segment* dest_segment = nullptr;
  // Searched from the back, so that a line crossing the destination more than once gets its arrow
  // on the last segment that meets the border, as the source gets the first.
  for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
    if (CrossBorder(*it, dest_rect, route.DestCross)) {
      dest_segment = &*it;
      break;
    }
  }
  if (source_segment == nullptr || dest_segment == nullptr) {
    return;
  }
  const TriangleSize& size = Document().Triangles();
  route.SourceArrow = Triangle(route.SourceCross, *source_segment, size);
  route.DestArrow = Triangle(route.DestCross, *dest_segment, size);
  route.EndsValid = true;
}

// Untraced routes are no obstacle, nor is a link that is not on the area. With a segment at x =
// 100 from y = 0 to 50 and a tolerance of 5, a line at x = 105 from y = 54 counts as near; one
// starting at y = 55 does not.
bool TLink::HasVerticalSegmentNear(const TArea* area, double x, double y_from, double y_to,
                                   double tolerance) const {
  const LinkRoute* route = RouteAt(AreaIndex(area));
  if (route == nullptr || !route->Traced) {
    return false;
  }
  const double low = std::min(y_from, y_to);
  const double high = std::max(y_from, y_to);
  for (const Segment& segment : Segments(route->Points)) {
    if (!SameCoordinate(segment.a.X, segment.b.X) || std::fabs(segment.a.X - x) > tolerance) {
      continue;
    }
    const double top = std::min(segment.a.Y, segment.b.Y);
    const double bottom = std::max(segment.a.Y, segment.b.Y);
    if (top - tolerance < high && low < bottom + tolerance) {
      return true;
    }
  }
  return false;
}

// The same test with the axes exchanged: the y distance may equal the tolerance, while the x
// ranges, widened by it, have to overlap by more than a touch.
bool TLink::HasHorizontalSegmentNear(const TArea* area, double y, double x_from, double x_to,
                                     double tolerance) const {
  const LinkRoute* route = RouteAt(AreaIndex(area));
  if (route == nullptr || !route->Traced) {
    return false;
  }
  const double low = std::min(x_from, x_to);
  const double high = std::max(x_from, x_to);
  for (const Segment& segment : Segments(route->Points)) {
    if (!SameCoordinate(segment.a.Y, segment.b.Y) || std::fabs(segment.a.Y - y) > tolerance) {
      continue;
    }
    const double left = std::min(segment.a.X, segment.b.X);
    const double right = std::max(segment.a.X, segment.b.X);
    if (left - tolerance < high && low < right + tolerance) {
      return true;
    }
  }
  return false;
}

bool TLink::IsVisible() {
  return HasEnds() && source_->IsVisible() && destination_->IsVisible();
}

// Tests the line as it is drawn, so a click near an inner point of a curved route can miss. The
// distance has to be below 3.
bool TLink::ContainsPoint(const TModelPoint& point) {
  const int position = CurrentAreaIndex();
  if (position < 0) {
    return false;
  }
  LinkRoute& route = CheckedRoute(position);
  if (!route.CurveValid) {
    ComputeCurve(position);
  }
  const std::vector<TModelPoint>& points =
      route.BrokenLine || route.Points.size() <= 2 || route.CurvePoints.empty() ? route.Points
                                                                                : route.CurvePoints;
  for (const Segment& segment : Segments(points)) {
    if (SegmentDistance(point, segment) < kHitDistance) {
      return true;
    }
  }
  return false;
}

// The callers' checks are needed here, as both ends are used without a null test. The area is
// appended before the route because CentreLine() looks it up by position.
void TLink::AddRouteOnArea(TArea* area) {
  AppendArea(area, TModelRect{});
  routes_.emplace_back();
  const int position = static_cast<int>(routes_.size()) - 1;
  const bool same_rects = SameModelRect(source_->GetRectOnArea(area), source_->FirstRect()) &&
                          SameModelRect(destination_->GetRectOnArea(area), destination_->FirstRect());
  if (same_rects && !routes_.empty()) {
    // The copy brings the curve, crossings and Traced flag along, so nothing is recomputed. Only
    // the bounding rectangle is kept outside the route and has to be copied separately. A centre
    // line route instead starts untraced.
    routes_.back() = routes_.front();
    StoreRect(position, RectAt(0));
    return;
  }
  routes_.back().Points = CentreLine(position);
  Recompute(position);
}

void TLink::AddToArea(TArea* area) {
  // HasEnds() is tested before the ends are asked about the area. A second call for the same area
  // does nothing, which keeps it to one route.
  if (area == nullptr || IsOnArea(area) || !HasEnds() || !source_->IsOnArea(area) ||
      !destination_->IsOnArea(area)) {
    return;
  }
  const ChangeScope scope(*this, StateCode::kChanged);
  AddRouteOnArea(area);
  Changed();
}

// The main area is refused, so the link keeps its placement there.
void TLink::RemoveFromArea(TArea* area) {
  const int position = AreaIndex(area);
  if (area == nullptr || area == Document().MainArea() || position < 0) {
    return;
  }
  const ChangeScope scope(*this, StateCode::kChanged);
  routes_.erase(routes_.begin() + position);
  EraseArea(position);
  Changed();
}

// Repeats until the area is gone, since a loaded link may refer to the same area twice. It opens
// no change scope and does not spare the main area, unlike RemoveFromArea().
void TLink::ForgetArea(const TArea* area) {
  for (int position = AreaIndex(area); position >= 0; position = AreaIndex(area)) {
    routes_.erase(routes_.begin() + position);
    EraseArea(position);
  }
}

}  // namespace dbm
