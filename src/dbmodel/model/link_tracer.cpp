/*
 * Finds link routes by trial: coordinates are sampled along the sides of both rectangles, combined
 * into candidate paths of growing complexity, and the first path whose segments are all free wins.
 * TraceLink builds one Tracer per call, and Run fills the sample lists before any path shape is
 * tried, since the shapes read them. Shape methods return true only after storing their points in
 * result_. Two distinct objects go through straight, corner, middle and around shapes in that
 * order, while an object linked to itself gets loops only. Everything funnels into SegmentFree,
 * whose obstacle flag Run switches between passes.
 */
#include "dbmodel/model/link_tracer.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "dbmodel/model/document.h"
#include "dbmodel/model/link.h"
#include "dbmodel/model/linkable.h"

namespace dbm {
namespace {

// Sides of a rectangle.
enum Side { kTop = 1, kRight = 2, kBottom = 3, kLeft = 4 };

bool LeavesVertically(int side) {
  return side == kTop || side == kBottom;
}

// The coordinate of a rectangle's side: y for top and bottom, x for left and right.
double SideLine(const TModelRect& rect, int side) {
  switch (side) {
    case kTop:
      return rect.Top;
    case kRight:
      return rect.Right;
    case kBottom:
      return rect.Bottom;
    default:
      return rect.Left;
  }
}

// Outward from a side: up and left are negative.
double Outward(int side) {
  return side == kTop || side == kLeft ? -1 : 1;
}

// True when `value` lies beyond the side, away from the rectangle.
bool Beyond(const TModelRect& rect, int side, double value) {
  // The comparison is strict, so a value exactly on the side does not count as beyond it.
  return Outward(side) < 0 ? value < SideLine(rect, side) : value > SideLine(rect, side);
}

// One call's working state.
class Tracer {
 public:
  Tracer(TDocument& document, const TLinkableObject& source, const TLinkableObject& target,
         const TModelRect& s, const TModelRect& t, const TArea* area, double clearance)
      : document_(document), source_(source), target_(target), s_(s), t_(t), area_(area), m_(clearance) {}

  std::vector<TModelPoint> Run() {
    // Identity is decided by address. For a self-link tx_ and ty_ stay empty, because the loop
    // methods read only the source samples.
    const bool self = &source_ == &target_;
    sx_ = SampleCoordinates(s_.Left, s_.Right, m_);
    sy_ = SampleCoordinates(s_.Top, s_.Bottom, m_);
    if (!self) {
      tx_ = SampleCoordinates(t_.Left, t_.Right, m_);
      ty_ = SampleCoordinates(t_.Top, t_.Bottom, m_);
    }
    // The first pass honours obstacles. The second makes SegmentFree accept everything, so it
    // yields the first path that fits by geometry alone and runs only when no clear route was
    // found.
    for (int pass = 0; pass < 2; ++pass) {
      ignore_obstacles_ = pass == 1;
      if (self ? TrySelfLoops() : TryPaths()) {
        return result_;
      }
    }
    return {};
  }

 private:
  const std::vector<double>& SourceSamples(int side) const { return LeavesVertically(side) ? sx_ : sy_; }
  const std::vector<double>& TargetSamples(int side) const { return LeavesVertically(side) ? tx_ : ty_; }

  // The point on a rectangle's centre line where a path leaving `side` at `along` starts.
  static TModelPoint OnCentreLine(const TModelRect& rect, int side, double along) {
    // Paths start and end on the centre line rather than on the outline, so the first stretch lies
    // inside the rectangle. Clearance checks begin at the side instead, see LegFree.
    return LeavesVertically(side) ? TModelPoint{along, rect.Center().Y} : TModelPoint{rect.Center().X, along};
  }

  // A vertical (x = at) or horizontal (y = at) segment from `from` to `to` that keeps the clearance
  // from every table, note and view but the excluded ones, and from the traced links.
  bool SegmentFree(bool vertical, double at, double from, double to, const TLinkableObject* exclude1,
                   const TLinkableObject* exclude2) const {
    if (ignore_obstacles_) {
      return true;
    }
    for (TGraphicalObject* object : document_.Objects().Items()) {
      // Exclusion lets a segment touch the object it starts from. Passing nullptr for both makes
      // the source and target count as obstacles too, which the cross lines of the longer shapes
      // rely on.
      if (object == exclude1 || object == exclude2) {
        continue;
      }
      if (const auto* link = dynamic_cast<const TLink*>(object)) {
        if (vertical ? link->HasVerticalSegmentNear(area_, at, from, to, m_)
                     : link->HasHorizontalSegmentNear(area_, at, from, to, m_)) {
          return false;
        }
      } else if (const auto* box = dynamic_cast<const TLinkableObject*>(object)) {
        if (vertical ? box->BlocksVerticalSegment(area_, m_, at, from, to)
                     : box->BlocksHorizontalSegment(area_, m_, at, from, to)) {
          return false;
        }
      }
    }
    return true;
  }

  // A leg that leaves (or enters) `side` of a rectangle at `along` and runs to `line`.
  bool LegFree(const TModelRect& rect, int side, double along, double line,
               const TLinkableObject* exclude) const {
    // Only the leg's own object is excluded, so a leg that comes within the clearance of the other
    // end's object is rejected.
    return SegmentFree(LeavesVertically(side), along, SideLine(rect, side), line, exclude, nullptr);
  }

  void Result(std::vector<TModelPoint> points) { result_ = std::move(points); }

  bool TryPaths() {
    // A positive gap is the free distance between the rectangles on that axis, a negative one
    // means they overlap. With s_ spanning 0 to 100 and t_ 150 to 250, hgap is 150 - 100 = 50;
    // with t_ starting at 60 it is -40.
    const double hgap = s_.Left >= t_.Left ? s_.Left - t_.Right : t_.Left - s_.Right;
    const double vgap = s_.Top >= t_.Top ? s_.Top - t_.Bottom : t_.Top - s_.Bottom;
    const bool target_right = t_.Left > s_.Left;
    const bool target_below = t_.Top > s_.Top;
    if (hgap > 0 && vgap < 0 && TryStraight(target_right ? kRight : kLeft)) {
      return true;
    }
    if (hgap < 0 && vgap > 0 && TryStraight(target_below ? kBottom : kTop)) {
      return true;
    }
    // Corners need no gap test here, because TryCorner checks for itself that the bend lies beyond
    // both sides.
    if (TryCorners()) {
      return true;
    }
    if (hgap > 0 && TryMiddle(target_right ? kRight : kLeft, hgap)) {
      return true;
    }
    if (vgap > 0 && TryMiddle(target_below ? kBottom : kTop, vgap)) {
      return true;
    }
    // The last resort goes round the outside and needs no gap, so it also serves overlapping
    // rectangles. The order of the sides decides which detour is preferred.
    for (const int side : {kTop, kRight, kBottom, kLeft}) {
      if (TryAround(side)) {
        return true;
      }
    }
    return false;
  }

  // Depends on the numbering of Side: top 1 and bottom 3, right 2 and left 4 differ by two.
  static int Opposite(int side) { return side <= 2 ? side + 2 : side - 2; }

  // Sides facing each other, the objects overlapping on the other axis: one straight segment.
  bool TryStraight(int side) {
    const bool horizontal = !LeavesVertically(side);
    // The usable window is the shared extent shrunk by the clearance at both ends. With s_
    // spanning 0 to 100, t_ 60 to 200 and a clearance of 10, it runs from 70 to 90; source samples
    // 50 and 25 fall outside and 75 is tried first.
    const double low = horizontal ? std::max(s_.Top, t_.Top) + m_ : std::max(s_.Left, t_.Left) + m_;
    const double high = horizontal ? std::min(s_.Bottom, t_.Bottom) - m_ : std::min(s_.Right, t_.Right) - m_;
    if (low > high) {
      return false;
    }
    const double from = SideLine(s_, side);
    const double to = SideLine(t_, Opposite(side));
    // A copy, so that the target's samples can be appended without altering the member. Source
    // samples come first and are therefore preferred.
    std::vector<double> candidates = horizontal ? sy_ : sx_;
    const std::vector<double>& more = horizontal ? ty_ : tx_;
    candidates.insert(candidates.end(), more.begin(), more.end());
    for (const double u : candidates) {
      if (u < low || u > high || !SegmentFree(!horizontal, u, from, to, &source_, &target_)) {
        continue;
      }
      Result({OnCentreLine(s_, side, u), OnCentreLine(t_, Opposite(side), u)});
      return true;
    }
    return false;
  }

  bool TryCorners() {
    // The box around both rectangles. A corner of it that neither rectangle occupies leaves room
    // for a path with one bend.
    const TModelRect u{std::min(s_.Left, t_.Left), std::min(s_.Top, t_.Top), std::max(s_.Right, t_.Right),
                       std::max(s_.Bottom, t_.Bottom)};
    const bool source_leftmost = SameCoordinate(s_.Left, u.Left);
    struct Corner {
      bool right;
      bool bottom;
      int leftmost_s, leftmost_t, other_s, other_t;
    };
    // Each row gives the side the source leaves and the side the target is entered by, first for a
    // source at the box's left edge, then for the other case. For the free top left corner, a
    // leftmost source goes up and the target is entered from its left; otherwise the source goes
    // left and the target is left upwards.
    constexpr Corner kCorners[] = {{false, false, kTop, kLeft, kLeft, kTop},
                                   {true, false, kRight, kTop, kTop, kRight},
                                   {false, true, kBottom, kLeft, kLeft, kBottom},
                                   {true, true, kRight, kBottom, kBottom, kRight}};
    for (const Corner& corner : kCorners) {
      const auto is_corner_of = [&](const TModelRect& r) {
        return SameCoordinate(corner.right ? r.Right : r.Left, corner.right ? u.Right : u.Left) &&
               SameCoordinate(corner.bottom ? r.Bottom : r.Top, corner.bottom ? u.Bottom : u.Top);
      };
      // A corner held by either rectangle has no free space for the bend.
      if (is_corner_of(s_) || is_corner_of(t_)) {
        continue;
      }
      const int a = source_leftmost ? corner.leftmost_s : corner.other_s;
      const int b = source_leftmost ? corner.leftmost_t : corner.other_t;
      if (TryCorner(a, b)) {
        return true;
      }
    }
    return false;
  }

  bool InsidePage(const TModelPoint& p) const {
    return p.X >= 0 && p.Y >= 0 && p.X <= document_.DocumentWidth() && p.Y <= document_.DocumentHeight();
  }

  // The level of T's edge nearest to S in the direction S's side a leads.
  double NearerTargetEdge(int a) const {
    switch (a) {
      case kTop:
        return t_.Bottom;
      case kBottom:
        return t_.Top;
      case kRight:
        return t_.Left;
      default:
        return t_.Right;
    }
  }

  // Sides a and b must be perpendicular, as they are in each row of the corner table, since the
  // bend takes one coordinate from u and the other from v.
  bool TryCorner(int a, int b) {
    const std::vector<double>& us = SourceSamples(a);
    const std::vector<double>& vs = TargetSamples(b);
    if (us.empty() || vs.empty()) {
      return false;
    }
    // Marks target samples that failed for a reason independent of u, so that later source samples
    // skip them.
    std::vector<bool> hopeless(vs.size(), false);
    for (const double u : us) {
      const double level = NearerTargetEdge(a);
      // An early rejection: the bend lies within the target's extent and so past this edge. If the
      // source leg is blocked before reaching it, no v can help this u.
      if (Beyond(s_, a, level) && !LegFree(s_, a, u, level, &source_)) {
        continue;
      }
      for (std::size_t k = 0; k < vs.size(); ++k) {
        if (hopeless[k]) {
          continue;
        }
        const double v = vs[k];
        const TModelPoint bend = LeavesVertically(a) ? TModelPoint{u, v} : TModelPoint{v, u};
        const double bend_along_a = LeavesVertically(a) ? bend.Y : bend.X;
        const double bend_along_b = LeavesVertically(b) ? bend.Y : bend.X;
        // The bend must lie outward of both sides, or a leg would run back through its own object.
        // Unlike the line searches further down, a bend on the page border is accepted.
        if (!Beyond(s_, a, bend_along_a) || !Beyond(t_, b, bend_along_b) || !InsidePage(bend)) {
          continue;
        }
        if (!LegFree(s_, a, u, bend_along_a, &source_)) {
          continue;
        }
        if (!LegFree(t_, b, v, bend_along_b, &target_)) {
          // Blocked between the objects, the target leg stays blocked whatever u is.
          const double source_edge = SideLine(s_, Opposite(b));
          if (Beyond(t_, b, source_edge) && !LegFree(t_, b, v, source_edge, &target_)) {
            hopeless[k] = true;
          }
          continue;
        }
        Result({OnCentreLine(s_, a, u), bend, OnCentreLine(t_, b, v)});
        return true;
      }
      // With no target sample left, trying more source samples is pointless.
      if (std::all_of(hopeless.begin(), hopeless.end(), [](bool h) { return h; })) {
        return false;
      }
    }
    return false;
  }

  // Objects apart on one axis: legs along it from the facing sides to a middle line in the gap.
  bool TryMiddle(int side, double gap) {
    const int target_side = Opposite(side);
    const double from = SideLine(s_, side);
    const double to = SideLine(t_, target_side);
    // The samples divide the gap, middle first. A gap of 50 with a clearance of 10 gives lines at
    // 25, 12.5 and 37.5 from its lower end; a gap under two clearances gives none, and the method
    // fails.
    const std::vector<double> middles = SampleCoordinates(std::min(from, to), std::min(from, to) + gap, m_);
    const std::vector<double>& us = SourceSamples(side);
    const std::vector<double>& vs = TargetSamples(target_side);
    const bool legs_vertical = LeavesVertically(side);
    for (const double w : middles) {
      // Where the objects do not overlap across, the middle line between them must be free.
      if (legs_vertical ? (s_.Right < t_.Left || t_.Right < s_.Left)
                        : (s_.Bottom < t_.Top || t_.Bottom < s_.Top)) {
        // The stretch between the facing edges across the legs, which the middle line crosses
        // whatever u and v are. With extents 0 to 100 and 150 to 250 it is 100 to 150, so one
        // blocked test discards w before the nested loops.
        const double a = legs_vertical ? std::min(s_.Right, t_.Right) : std::min(s_.Bottom, t_.Bottom);
        const double b = legs_vertical ? std::max(s_.Left, t_.Left) : std::max(s_.Top, t_.Top);
        if (!SegmentFree(!legs_vertical, w, a, b, nullptr, nullptr)) {
          continue;
        }
      }
      for (const double u : us) {
        if (!LegFree(s_, side, u, w, &source_)) {
          continue;
        }
        for (const double v : vs) {
          // The cross line is tested with nothing excluded, so it must also keep its distance from
          // the source and target themselves.
          if (!LegFree(t_, target_side, v, w, &target_) ||
              !SegmentFree(!legs_vertical, w, std::min(u, v), std::max(u, v), nullptr, nullptr)) {
            continue;
          }
          const TModelPoint first = legs_vertical ? TModelPoint{u, w} : TModelPoint{w, u};
          const TModelPoint second = legs_vertical ? TModelPoint{v, w} : TModelPoint{w, v};
          Result({OnCentreLine(s_, side, u), first, second, OnCentreLine(t_, target_side, v)});
          return true;
        }
      }
    }
    return false;
  }

  double PageEnd(int side) const {
    if (Outward(side) < 0) {
      return 0;
    }
    return LeavesVertically(side) ? document_.DocumentHeight() : document_.DocumentWidth();
  }

  bool WithinPage(int side, double line) const {
    // Strict on both ends, so a line on the page border is not used.
    return Outward(side) < 0 ? line > PageEnd(side) : line < PageEnd(side);
  }

  // Both objects left on the same side and joined beyond both.
  bool TryAround(int side) {
    const std::vector<double>& us = SourceSamples(side);
    const std::vector<double>& vs = TargetSamples(side);
    // Empty samples must stop here: a clearance below kModelEpsilon gives none, and with a zero
    // step the line loop below could run forever.
    if (us.empty() || vs.empty()) {
      return false;
    }
    const double outermost = Outward(side) < 0 ? std::min(SideLine(s_, side), SideLine(t_, side))
                                               : std::max(SideLine(s_, side), SideLine(t_, side));
    // The epsilon is needed because a segment at exactly the clearance counts as blocked. With
    // tops at 100 and 60 and a clearance of 10, the first line lies just above 50, the next just
    // above 40.
    const double step = Outward(side) * (m_ + kModelEpsilon);
    const bool legs_vertical = LeavesVertically(side);
    // These flags outlive one line on purpose: later lines only lengthen the legs, so a leg that
    // is blocked once stays blocked.
    std::vector<bool> u_hopeless(us.size(), false);
    std::vector<bool> v_hopeless(vs.size(), false);
    for (double line = outermost + step; WithinPage(side, line); line += step) {
      const bool apart = legs_vertical ? (s_.Right < t_.Left || t_.Right < s_.Left)
                                       : (s_.Bottom < t_.Top || t_.Bottom < s_.Top);
      // When the objects are apart, the line must cross the space between them for each pair of
      // samples, so a blockage there moves on to the next line at once.
      if (apart) {
        const double a = legs_vertical ? std::min(s_.Right, t_.Right) : std::min(s_.Bottom, t_.Bottom);
        const double b = legs_vertical ? std::max(s_.Left, t_.Left) : std::max(s_.Top, t_.Top);
        if (!SegmentFree(!legs_vertical, line, a, b, nullptr, nullptr)) {
          continue;
        }
      }
      for (std::size_t i = 0; i < us.size(); ++i) {
        if (u_hopeless[i]) {
          continue;
        }
        if (!LegFree(s_, side, us[i], line, &source_)) {
          u_hopeless[i] = true;
          continue;
        }
        for (std::size_t k = 0; k < vs.size(); ++k) {
          if (v_hopeless[k]) {
            continue;
          }
          if (!LegFree(t_, side, vs[k], line, &target_)) {
            v_hopeless[k] = true;
            continue;
          }
          if (!SegmentFree(!legs_vertical, line, std::min(us[i], vs[k]), std::max(us[i], vs[k]), nullptr,
                           nullptr)) {
            continue;
          }
          const TModelPoint first = legs_vertical ? TModelPoint{us[i], line} : TModelPoint{line, us[i]};
          const TModelPoint second = legs_vertical ? TModelPoint{vs[k], line} : TModelPoint{line, vs[k]};
          Result({OnCentreLine(s_, side, us[i]), first, second, OnCentreLine(t_, side, vs[k])});
          return true;
        }
      }
      const auto all = [](const std::vector<bool>& flags) {
        return std::all_of(flags.begin(), flags.end(), [](bool f) { return f; });
      };
      // If either object has no usable leg left, lines further out cannot succeed.
      if (all(u_hopeless) || all(v_hopeless)) {
        return false;
      }
    }
    return false;
  }

  bool TrySelfLoops() {
    for (const int side : {kTop, kRight, kBottom, kLeft}) {
      if (TrySelfLoop(side)) {
        return true;
      }
    }
    return false;
  }

  // A loop from one side of an object back to the same side.
  bool TrySelfLoop(int side) {
    const std::vector<double>& us = SourceSamples(side);
    // A loop needs two different coordinates, one to leave by and one to return by. Sample counts
    // have the form 2^k - 1, so the side must in practice be at least four clearances long.
    if (us.size() < 2) {
      return false;
    }
    const bool legs_vertical = LeavesVertically(side);
    const double step = Outward(side) * (m_ + kModelEpsilon);
    std::vector<bool> hopeless(us.size(), false);
    // The first line is about four clearances from the side, to keep the loop visibly apart. For a
    // top at 100 and a clearance of 10 it lies just above 60.
    for (double line = SideLine(s_, side) + Outward(side) * 3 * m_ + step; WithinPage(side, line);
         line += step) {
      for (std::size_t i = 0; i < us.size(); ++i) {
        if (hopeless[i]) {
          continue;
        }
        if (!LegFree(s_, side, us[i], line, &source_)) {
          hopeless[i] = true;
          continue;
        }
        // Starting at i + 1 tries each pair once and never pairs a sample with itself. The middle
        // and the first quarter are the preferred pair.
        for (std::size_t j = i + 1; j < us.size(); ++j) {
          if (hopeless[j]) {
            continue;
          }
          if (!LegFree(s_, side, us[j], line, &source_)) {
            // As in TryAround, a blocked leg stays blocked for lines further out.
            hopeless[j] = true;
            continue;
          }
          if (!SegmentFree(!legs_vertical, line, std::min(us[i], us[j]), std::max(us[i], us[j]), nullptr,
                           nullptr)) {
            continue;
          }
          const TModelPoint first = legs_vertical ? TModelPoint{us[i], line} : TModelPoint{line, us[i]};
          const TModelPoint second = legs_vertical ? TModelPoint{us[j], line} : TModelPoint{line, us[j]};
          Result({OnCentreLine(s_, side, us[i]), first, second, OnCentreLine(s_, side, us[j])});
          return true;
        }
      }
      if (std::all_of(hopeless.begin(), hopeless.end(), [](bool h) { return h; })) {
        return false;
      }
    }
    return false;
  }

  TDocument& document_;
  const TLinkableObject& source_;
  const TLinkableObject& target_;
  TModelRect s_;
  TModelRect t_;
  const TArea* area_;
  double m_;
  // Set by Run at the start of each pass and read only in SegmentFree.
  bool ignore_obstacles_ = false;
  std::vector<double> sx_, sy_, tx_, ty_;
  // Meaningful only after a shape method has returned true.
  std::vector<TModelPoint> result_;
};

}  // namespace

std::vector<double> SampleCoordinates(double low, double high, double clearance) {
  std::vector<double> samples;
  // Guards the division below.
  if (clearance < kModelEpsilon) {
    return samples;
  }
  const double length = high - low;
  const double estimate = std::trunc(length / clearance - 1);
  // Turns away lengths under two clearances and reversed ranges. Written as a negation so that a
  // NaN estimate is rejected as well.
  if (!(estimate > 0)) {
    return samples;
  }
  // At most 2^16 - 1 candidates: more would only slow the search down past any use.
  std::int64_t n = static_cast<std::int64_t>(std::min(estimate, 65535.0));
  // Rounds n down to the largest 2^k - 1, so that only complete levels of halving are produced: 9
  // becomes 7. As 2^k is at most length / clearance, neighbouring samples and the ends stay at
  // least one clearance apart.
  for (int k = 16; k >= 1; --k) {
    const std::int64_t form = (std::int64_t{1} << k) - 1;
    if (form <= n) {
      n = form;
      break;
    }
  }
  // Odd numerators skip fractions already produced by a coarser level. For 0 to 100 with a
  // clearance of 10 the result is 50, 25, 75, 12.5, 37.5, 62.5, 87.5.
  for (std::int64_t g = 2; static_cast<std::int64_t>(samples.size()) < n; g *= 2) {
    for (std::int64_t j = 1; j < g && static_cast<std::int64_t>(samples.size()) < n; j += 2) {
      samples.push_back(low + static_cast<double>(j) * length / static_cast<double>(g));
    }
  }
  return samples;
}

std::vector<TModelPoint> TraceLink(TDocument& document, const TLinkableObject& source,
                                   const TLinkableObject& target, int target_area_index,
                                   int source_area_index, const TArea* area, double clearance) {
  // Mind the order: TraceLink takes the target's area index before the source's, while Tracer
  // takes the source rectangle first.
  Tracer tracer(document, source, target, source.RectAt(source_area_index), target.RectAt(target_area_index),
                area, clearance);
  return tracer.Run();
}

}  // namespace dbm
