// Links: routes per subject area, the sampled curve, border crossings and end triangles, hit
// testing, and links following the objects they join; and the tracer that routes them.
#include <gtest/gtest.h>

#include "dbmodel/model/link_tracer.h"
#include "model_builders.h"

namespace dbm {
namespace {

using namespace testing;

// The tables are equal squares 200 units apart, with centres at (50, 50) and (350, 50), so a link
// between the centres runs level at Y 50. The document has to be declared first: members are
// initialised in order of declaration, and both references are bound to tables made in it.
struct TwoTables {
  TDocument doc;
  TCaseTable& a = AddTable(doc, {0, 0, 100, 100});
  TCaseTable& b = AddTable(doc, {300, 0, 400, 100});
};

TEST(Links, ACurveOfThreePointsHasFortyOneSamplesFromEndToEnd) {
  TwoTables t;
  TLink& curve =
      TLink::Create(t.doc, TLink::Kind::kTable, t.a, t.b, {{50, 50}, {200, 300}, {350, 50}}, false);
  // 41 samples make 40 steps, so index 0 and index 40 are the end points and index 20 lies
  // halfway.
  ASSERT_EQ(curve.GetDrawPointCount(), 41);
  EXPECT_TRUE(SameModelPoint(curve.GetDrawPoint(0), {50, 50}));
  EXPECT_TRUE(SameModelPoint(curve.GetDrawPoint(40), {350, 50}));
  // Both ends lie at Y 50 and the middle point at Y 300; a sample above 150 shows a real pull
  // towards that point, not just a trace of one.
  EXPECT_GT(curve.GetDrawPoint(20).Y, 150) << "the curve bends towards its middle point";
  TLink& straight = TLink::Create(t.doc, TLink::Kind::kGeneral, t.a, t.b, {{50, 50}, {350, 50}}, false);
  EXPECT_EQ(straight.GetDrawPointCount(), 2);
  // Index 2 is one past the last point of a two-point link. Deleting is refused here too, since a
  // link needs both its ends.
  EXPECT_THROW(straight.GetPoint(2), std::out_of_range);
  EXPECT_THROW(straight.DeletePoint(0), std::out_of_range);
}

TEST(Links, EndsCrossTheBordersAndCarryTriangles) {
  TwoTables t;
  TLink& link = TLink::Create(t.doc, TLink::Kind::kTable, t.a, t.b, {{50, 50}, {350, 50}}, false);
  ASSERT_TRUE(link.EndsValid());
  // The level line at Y 50 leaves the first table through its right border at X 100 and enters the
  // second through its left border at X 300.
  EXPECT_TRUE(SameModelPoint(link.GetSourceCross(), {100, 50}));
  EXPECT_TRUE(SameModelPoint(link.GetDestCross(), {300, 50}));
  const auto arrow = link.GetDestArrow();
  // The base of the triangle lies 17 units back from the crossing, 300 - 17 = 283, with one corner
  // 5 units to each side of the line. Which corner comes first is left open. At the source the
  // same 17 units give 100 + 17 = 117.
  EXPECT_TRUE(SameModelPoint(arrow[0], {283, 55}) || SameModelPoint(arrow[0], {283, 45}));
  EXPECT_DOUBLE_EQ(std::abs(arrow[0].Y - arrow[1].Y), 10);
  EXPECT_DOUBLE_EQ(link.GetSourceArrow()[0].X, 117);
  // Both ends inside one object: no crossing, no decorations.
  TLink& inside = TLink::Create(t.doc, TLink::Kind::kTable, t.a, t.a, {{10, 10}, {90, 10}}, false);
  EXPECT_FALSE(inside.EndsValid());
}

TEST(Links, APointHitsWithinThreeUnits) {
  TwoTables t;
  TLink& link = TLink::Create(t.doc, TLink::Kind::kTable, t.a, t.b, {{50, 50}, {350, 50}}, false);
  EXPECT_TRUE(link.ContainsPoint({200, 52.9}));
  // The limit itself is outside: a distance of 2.9 hits and a distance of exactly 3 does not.
  EXPECT_FALSE(link.ContainsPoint({200, 53}));
  EXPECT_FALSE(link.ContainsPoint({360, 50})) << "beyond the segment's end";
}

TEST(Links, EndPointsStayInTheirObjects) {
  TwoTables t;
  TLink& link = TLink::Create(t.doc, TLink::Kind::kTable, t.a, t.b, {{50, 50}, {200, 200}, {350, 50}}, false);
  // An end point is pulled to the nearest place within its table's rectangle: X 150 becomes 100
  // and Y -20 becomes 0.
  link.SetPoint(0, {150, -20});
  EXPECT_TRUE(SameModelPoint(link.GetPoint(0), {100, 0}));
  link.SetPoint(1, {150, -20});
  EXPECT_TRUE(SameModelPoint(link.GetPoint(1), {150, -20})) << "inner points go anywhere";
  link.DeletePoint(1);
  EXPECT_EQ(link.GetPointCount(), 2);
}

TEST(Links, RoutesArePerSubjectArea) {
  TwoTables t;
  TArea& only_a = AddArea(t.doc, "OnlyA");
  TArea& both = AddArea(t.doc, "Both");
  TArea& third = AddArea(t.doc, "Third");
  t.a.AddToArea(&only_a);
  for (TArea* area : {&both, &third}) {
    t.a.AddToArea(area);
    t.b.AddToArea(area);
  }
  // SetRect moves a table on the current area only, so the second table differs in place just on
  // Third. The main area must be current again before the link is created, because the given
  // points are its route there.
  t.doc.SetCurrentArea(&third);
  t.b.SetRect({300, 200, 400, 300});
  t.doc.SetCurrentArea(t.doc.MainArea());
  TLink& link = TLink::Create(t.doc, TLink::Kind::kTable, t.a, t.b, {{50, 50}, {200, 10}, {350, 50}}, false);
  // A link lies where both its ends lie, so OnlyA is left out. RouteAt counts in the order of this
  // list: 0 is the main area, 1 is Both and 2 is Third.
  ASSERT_EQ(link.Areas(), (std::vector<TArea*>{t.doc.MainArea(), &both, &third}));
  EXPECT_EQ(link.RouteAt(1)->Points.size(), 3u) << "same rectangles: the route is copied";
  ASSERT_EQ(link.RouteAt(2)->Points.size(), 2u) << "elsewhere: between the centres";
  EXPECT_TRUE(SameModelPoint(link.RouteAt(2)->Points[1], {350, 250}));
  link.AddToArea(&only_a);
  EXPECT_FALSE(link.IsOnArea(&only_a)) << "one end is not there";
  link.RemoveFromArea(&both);
  ASSERT_EQ(link.Areas().size(), 2u);
  // With Both gone, the route of Third moves from index 2 to index 1. Areas and routes have to be
  // removed together or they would no longer match.
  EXPECT_TRUE(SameModelPoint(link.RouteAt(1)->Points[1], {350, 250}));
}

TEST(Links, FollowTheObjectsTheyJoin) {
  TwoTables t;
  TLink& out = TLink::Create(t.doc, TLink::Kind::kTable, t.a, t.b, {{50, 50}, {200, 50}, {350, 50}}, false);
  TLink& back = TLink::Create(t.doc, TLink::Kind::kTable, t.b, t.a, {{350, 80}, {50, 80}}, false);
  std::vector<TLink*> moved;
  // Both handlers write to one list, so the check below also fixes the order: outgoing links are
  // reported before incoming ones.
  t.a.OnOutgoingLinkMoved = [&](TLink& link) { moved.push_back(&link); };
  t.a.OnIncomingLinkMoved = [&](TLink& link) { moved.push_back(&link); };
  t.a.MoveBy(10, 5);
  // Only the end that lies in the moved table shifts, by the same (10, 5): (50, 50) becomes (60,
  // 55), and the last point of the link back goes from (50, 80) to (60, 85).
  EXPECT_TRUE(SameModelPoint(out.GetPoint(0), {60, 55}));
  EXPECT_TRUE(SameModelPoint(out.GetPoint(1), {200, 50}));
  EXPECT_TRUE(SameModelPoint(back.GetPoint(1), {60, 85}));
  EXPECT_EQ(moved, (std::vector<TLink*>{&out, &back}));

  t.doc.Settings().AutoTraceLinks = true;
  t.a.MoveBy(0, 10);
  EXPECT_TRUE(out.IsBrokenLine()) << "with automatic tracing the link is routed anew";
  // After both moves the first table spans Y 15 to 115 and the second 0 to 100. They still share
  // 15 to 100, so the new route can start and end at one height.
  EXPECT_DOUBLE_EQ(out.GetPoint(0).Y, out.GetPoint(out.GetPointCount() - 1).Y);
}

// The tracer on a page of 7200 units with a clearance of 5.
std::vector<TModelPoint> Trace(TDocument& doc, TLinkableObject& from, TLinkableObject& to) {
  return TraceLink(doc, from, to, 0, 0, doc.MainArea(), 5);
}

TEST(LinkTracer, SamplesComeMiddleFirstAndAreCappedByTheClearance) {
  // The range is halved again and again: 40, then 20 and 60, then the points between those. The
  // step goes 40, 20, 10, 5 and stops there, as the next would be below the clearance. From 0 to
  // 12 only 6 fits, and from 0 to 9 the middle, 4.5, is already too near the border.
  EXPECT_EQ(SampleCoordinates(0, 80, 5),
            (std::vector<double>{40, 20, 60, 10, 30, 50, 70, 5, 15, 25, 35, 45, 55, 65, 75}));
  EXPECT_EQ(SampleCoordinates(0, 12, 5), (std::vector<double>{6}));
  EXPECT_TRUE(SampleCoordinates(0, 9, 5).empty());
}

TEST(LinkTracer, GoesStraightAcrossAFreeGap) {
  TwoTables t;
  const auto points = Trace(t.doc, t.a, t.b);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_DOUBLE_EQ(points[0].Y, 50);
  EXPECT_DOUBLE_EQ(points[1].Y, 50);
  EXPECT_DOUBLE_EQ(points[0].X, 50);
  EXPECT_DOUBLE_EQ(points[1].X, 350);
}

// Compares the bounding box of each segment with the box. This is exact for level and upright
// segments, while a slanted one may be reported though it only passes a corner. The comparisons
// include equality, so touching the box counts as crossing.
bool Crosses(const std::vector<TModelPoint>& route, const TModelRect& box) {
  for (std::size_t i = 1; i < route.size(); ++i) {
    const TModelPoint a = route[i - 1];
    const TModelPoint b = route[i];
    const bool overlaps_x = std::min(a.X, b.X) <= box.Right && std::max(a.X, b.X) >= box.Left;
    const bool overlaps_y = std::min(a.Y, b.Y) <= box.Bottom && std::max(a.Y, b.Y) >= box.Top;
    if (overlaps_x && overlaps_y) {
      return true;
    }
  }
  return false;
}

TEST(LinkTracer, GoesAroundATableInTheWayAndThroughWhenNothingElseFits) {
  TwoTables t;
  // The table covers Y -50 to 150, more than the full height of the other two, so no straight line
  // between them is free.
  TCaseTable& middle = AddTable(t.doc, {150, -50, 250, 150});
  const auto around = Trace(t.doc, t.a, t.b);
  ASSERT_GE(around.size(), 3u);
  // The box is the middle table grown by the clearance of 5 on each side.
  EXPECT_FALSE(Crosses(around, {145, -55, 255, 155}));
  for (std::size_t i = 1; i < around.size(); ++i) {
    EXPECT_TRUE(SameCoordinate(around[i - 1].X, around[i].X) || SameCoordinate(around[i - 1].Y, around[i].Y))
        << "orthogonal segments only";
  }
  // Walled in on every side: the second pass takes the straight path through.
  middle.SetRect({150, -1000, 250, 1000});
  // The four tables close a frame around the pair, and the middle one, now 2000 units high, splits
  // the space inside it. No way around is left.
  AddTable(t.doc, {-1000, -1000, 1000, -10});
  AddTable(t.doc, {-1000, 110, 1000, 1000});
  AddTable(t.doc, {-1000, -10, -10, 110});
  AddTable(t.doc, {410, -10, 1000, 110});
  const auto through = Trace(t.doc, t.a, t.b);
  ASSERT_EQ(through.size(), 2u);
}

TEST(LinkTracer, LoopsATableToItselfAboveItsTop) {
  TDocument doc;
  TCaseTable& table = AddTable(doc, {100, 100, 200, 160});
  const auto loop = Trace(doc, table, table);
  ASSERT_EQ(loop.size(), 4u);
  // The loop runs four clearances and a tiny margin above the top: 100 - 20.000001 = 79.999999. It
  // starts at the centre height, (100 + 160) / 2 = 130, goes up, across and down to 130 again.
  EXPECT_NEAR(loop[1].Y, 100 - (4 * 5 + 1e-6), 1e-9);
  EXPECT_DOUBLE_EQ(loop[0].Y, 130);
  EXPECT_DOUBLE_EQ(loop[1].X, loop[0].X);
  EXPECT_DOUBLE_EQ(loop[3].Y, 130);
}

TEST(LinkTracer, TracedLinksKeepOthersAtADistance) {
  TwoTables t;
  TLink& first = TLink::Create(t.doc, TLink::Kind::kTable, t.a, t.b, {{50, 50}, {350, 50}}, false);
  // Rerouting replaces the hand-made points with a traced route before the second route is asked
  // for.
  first.Reroute();
  ASSERT_TRUE(first.IsTraced());
  const auto second = Trace(t.doc, t.a, t.b);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_GT(std::abs(second[0].Y - first.GetPoint(0).Y), 5) << "a parallel route keeps the clearance";
}

}  // namespace
}  // namespace dbm
