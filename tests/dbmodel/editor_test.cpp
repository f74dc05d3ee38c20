// The diagram editor on the offscreen platform: painting, the mouse and keyboard gestures, zoom and
// scrolling, the navigator, and a model loaded without any window.
#include <gtest/gtest.h>

#include <QImage>
#include <QScrollBar>
#include <QTest>

#include "dbmodel/editor/case_editor.h"
#include "dbmodel/editor/case_navigator.h"
#include "dbmodel/editor/diagram_painter.h"
#include "dbmodel/editor/editor_geometry.h"
#include "dbmodel/model/model_file.h"
#include "model_builders.h"

namespace dbm::editor {
namespace {

using dbm::testing::AddColumn;

// Scales between two steps move to the neighbouring step, not by a fixed amount: 0.8 goes up to
// 1.0 and 0.3 down to 0.25.
TEST(EditorGeometry, ZoomStepsScrollStepsAndClamps) {
  EXPECT_EQ(ZoomInStep(0.8), 1.0);
  EXPECT_EQ(ZoomInStep(15.5), 16.0);
  EXPECT_FALSE(CanZoomIn(16));
  EXPECT_EQ(ZoomOutStep(0.3), 0.25);
  EXPECT_EQ(ZoomOutStep(0.25), 0.1);
  EXPECT_FALSE(CanZoomOut(0.1));
  // At scale 1.5 the horizontal step comes out as 1 and the vertical one as 2, so the two are not
  // interchangeable. The range is 1000 * 1.5 - 1 = 1499.
  const ScrollSetup setup = ScrollRanges(1000, 1000, 1.5);
  EXPECT_EQ(setup.horizontal_step, 1);
  EXPECT_EQ(setup.vertical_step, 2);
  EXPECT_EQ(setup.horizontal_range, 1499);
  // A notch is 120 units and the division goes towards zero: -60 gives 0, where rounding down
  // would give -1.
  EXPECT_EQ(WheelNotches(-60), 0);
  EXPECT_EQ(WheelNotches(-240), -2);
  // The move is cut so that the rectangle stays on the page. Left may go back by its own 10 only;
  // down, 500 - 60 leaves 440, and the result stops one short at 439.
  const TModelPoint clamped = ClampMove({10, 10, 110, 60}, -50, 10000, 1000, 500);
  EXPECT_DOUBLE_EQ(clamped.X, -10);
  EXPECT_DOUBLE_EQ(clamped.Y, 439);
  // Handle 1 is the top left corner. Dragged past the opposite corner it stops 18 units before it,
  // at 200 - 18 = 182 and 160 - 18 = 142, while the right edge stays.
  const TModelRect frame = ResizeFrame({100, 100, 200, 160}, 1, {500, 500});
  EXPECT_DOUBLE_EQ(frame.Left, 182);
  EXPECT_DOUBLE_EQ(frame.Top, 142);
  EXPECT_DOUBLE_EQ(frame.Right, 200);
}

// Handles 1 to 4 are the corners clockwise from the top left, 5 to 8 the middles of the top,
// right, bottom and left sides. A point 3 pixels off still hits and one 4 pixels off misses. The
// last two boxes are so thin that opposite handles overlap, which shows the order of preference.
TEST(SelectionHandles, LeftWinsOverRightAndTopOverBottom) {
  struct Case {
    // Built from two corner points, so right() and bottom() return exactly the second point's
    // coordinates.
    QRect box;
    QPoint at;
    // Empty when no handle is hit, as at (40, 10): on the top edge, but away from its middle.
    std::optional<int> handle;
  };
  const Case cases[] = {
      {{QPoint(10, 10), QPoint(110, 60)}, {10, 10}, 1},  {{QPoint(10, 10), QPoint(110, 60)}, {110, 12}, 2},
      {{QPoint(10, 10), QPoint(110, 60)}, {108, 58}, 3}, {{QPoint(10, 10), QPoint(110, 60)}, {10, 60}, 4},
      {{QPoint(10, 10), QPoint(110, 60)}, {60, 9}, 5},   {{QPoint(10, 10), QPoint(110, 60)}, {111, 35}, 6},
      {{QPoint(10, 10), QPoint(110, 60)}, {60, 63}, 7},  {{QPoint(10, 10), QPoint(110, 60)}, {7, 35}, 8},
      {{QPoint(10, 10), QPoint(110, 60)}, {14, 14}, {}}, {{QPoint(10, 10), QPoint(110, 60)}, {40, 10}, {}},
      {{QPoint(10, 10), QPoint(14, 60)}, {12, 35}, 8},   {{QPoint(10, 10), QPoint(110, 12)}, {60, 11}, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RectangleHandleAt(c.box.left(), c.box.top(), c.box.right(), c.box.bottom(), c.at), c.handle)
        << c.at.x() << "," << c.at.y();
  }
}

// An editor of 800 by 600 pixels, shown on the offscreen screen.
struct ShownEditor {
  TCaseEditor editor;
  ShownEditor() {
    editor.resize(800, 600);
    // Hidden bars take no room from the viewport, yet their values can still be set to scroll it.
    editor.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor.show();
    // Has to be called again by a test that changes the scale or the document's size, before it
    // sets a scroll bar: a value outside the old range would be clamped.
    editor.UpdateScrollRanges();
  }
  TDocument& doc() { return editor.Document(); }
  QImage Grab() { return editor.viewport()->grab().toImage(); }
  // Uses the scale and scroll position of the moment, so work out points again after either has
  // changed.
  QPoint At(double x, double y) { return editor.DocumentToScreen({x, y}); }
  void Press(QPoint at, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mousePress(editor.viewport(), Qt::LeftButton, modifiers, at);
  }
  void Move(QPoint to) { QTest::mouseMove(editor.viewport(), to); }
  void Release(QPoint at) { QTest::mouseRelease(editor.viewport(), Qt::LeftButton, {}, at); }
  void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {}) {
    Press(from, modifiers);
    // Stops halfway first, so the gesture has to handle more than one move event before the
    // release.
    Move(QPoint((from.x() + to.x()) / 2, (from.y() + to.y()) / 2));
    Move(to);
    Release(to);
  }
};

// Pixels of the colour within the rectangle.
int CountColor(const QImage& image, const QRect& area, const QColor& color) {
  // Only exact matches count, so blended pixels at the edge of a letter or line are left out. Both
  // ends of the rectangle are included.
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (image.pixelColor(x, y) == color) {
        ++count;
      }
    }
  }
  return count;
}

int CountNotColor(const QImage& image, const QRect& area, const QColor& color) {
  // Found by subtraction, so any part of the rectangle lying outside the image would count as
  // another colour; keep the area within the image.
  return area.width() * area.height() - CountColor(image, area, color);
}

TCaseTable& Table(TDocument& doc, const TModelRect& rect, const std::string& name) {
  TCaseTable& table = AddTable(doc, rect);
  table.SetName(name);
  return table;
}

TEST(EditorPainting, TablesShowAtTheirPlacesWithCaptionsAndColumns) {
  ShownEditor shown;
  shown.doc().Settings().FieldDisplayFlags = kRowName | kRowType;
  TCaseTable& goods = Table(shown.doc(), {100, 50, 300, 200}, "GOODS");
  goods.SetBorderColor(RgbColor(255, 0, 0));
  goods.SetFill(RgbColor(255, 255, 0));
  AddColumn(goods, "ID", kTypeInteger);
  AddColumn(goods, "NAME", kTypeVarchar, 40);
  const QImage image = shown.Grab();
  const QColor red(255, 0, 0);
  const QColor yellow(255, 255, 0);
  // At scale 1 and unscrolled, document units and viewport pixels coincide, so the table's own
  // coordinates serve as pixel positions.
  EXPECT_EQ(image.pixelColor(100, 120), red) << "left border";
  EXPECT_EQ(image.pixelColor(200, 200), red) << "bottom border";
  EXPECT_EQ(image.pixelColor(99, 120), QColor(Qt::white)) << "nothing outside";
  EXPECT_EQ(image.pixelColor(290, 190), yellow) << "filled below the rows";
  // Looks down the middle of the table from just below the top border for the line closing the
  // header. The limit of 200 is the bottom border, where the search ends if there is no such line.
  int header_bottom = 51;
  while (header_bottom < 200 && image.pixelColor(200, header_bottom) != red) {
    ++header_bottom;
  }
  const int caption_height = QFontMetrics(PaintContext{}.FontOf(goods.Font())).boundingRect("GOODS").height();
  // With letters 12 pixels high, for example, the line is expected at 50 + 18 = 68. Measuring with
  // the table's own font keeps the test independent of the fonts installed.
  EXPECT_EQ(header_bottom, 50 + caption_height * 3 / 2) << "the header is one and a half lines high";
  EXPECT_GT(CountNotColor(image, QRect(QPoint(150, 52), QPoint(250, header_bottom - 2)), yellow), 20)
      << "the caption's letters";
  EXPECT_EQ(CountNotColor(image, QRect(QPoint(102, 52), QPoint(140, header_bottom - 2)), yellow), 0)
      << "the caption is centred";
  // A row is as high as "Lp", a capital and a descender, but at least 12 pixels. The first one
  // starts 3 pixels below the header line.
  const int row = std::max(QFontMetrics(PaintContext{}.FontOf(goods.Font())).boundingRect("Lp").height(), 12);
  const int first_row = header_bottom + 3;
  for (int i = 0; i < 2; ++i) {
    const QRect cells(QPoint(104, first_row + i * row), QPoint(140, first_row + (i + 1) * row - 1));
    EXPECT_GT(CountNotColor(image, cells, yellow), 5) << "the names of row " << i;
  }
  // Everything below the second row must be plain fill, so a third row or text running downwards
  // would show here.
  EXPECT_EQ(CountNotColor(image, QRect(QPoint(104, first_row + 2 * row), QPoint(290, 190)), yellow), 0);
  // At twice the size and scrolled: the same table where the mapping puts it.
  shown.editor.SetScale(2);
  // The range must grow with the scale before the bar is set. Left border: 100 * 2 - 100 scrolled
  // = 100; document height 120 is now at 240.
  shown.editor.UpdateScrollRanges();
  shown.editor.horizontalScrollBar()->setValue(100);
  const QImage zoomed = shown.Grab();
  EXPECT_EQ(zoomed.pixelColor(100, 240), red);
  EXPECT_EQ(zoomed.pixelColor(98, 240), QColor(Qt::white)) << "a pen two pixels wide";
}

TEST(EditorPainting, MasksHideWhatTheyName) {
  ShownEditor shown;
  TCaseTable& a = Table(shown.doc(), {50, 50, 150, 150}, "A");
  TCaseNote& note = AddNote(shown.doc(), {400, 50, 500, 150});
  TLink& link = TLink::Create(shown.doc(), TLink::Kind::kGeneral, a, note, {{100, 100}, {450, 100}}, false);
  link.SetBorderColor(RgbColor(0, 0, 255));
  // Lies between the table, which ends at 150, and the note, which starts at 400, so only the link
  // can colour it.
  const QRect gap(QPoint(200, 95), QPoint(350, 105));
  EXPECT_GT(CountColor(shown.Grab(), gap, QColor(0, 0, 255)), 10);
  shown.editor.SelectObject(note);
  shown.editor.SelectObject(link);
  int changes = 0;
  // Attached after the two selections, so it counts only what the mask does.
  shown.editor.OnSelectionChanged = [&] { ++changes; };
  shown.editor.SetMaskNotes(true);
  // Masking notes drops the selected link too, as one of its ends is on the note, and the two
  // deselections are reported once.
  EXPECT_TRUE(shown.editor.SelectedItems().empty());
  EXPECT_EQ(changes, 1);
  // The colour is the fill a note shows by default; none of it may be left where the note was.
  EXPECT_EQ(CountColor(shown.Grab(), QRect(QPoint(400, 50), QPoint(500, 150)), QColor(255, 255, 225)), 0);
  shown.editor.SetMaskNotes(false);
  shown.editor.SetMaskLinks(true);
  EXPECT_EQ(CountColor(shown.Grab(), gap, QColor(0, 0, 255)), 0);
}

TEST(EditorInteraction, MovingATableWithTheMouseAndUndoingIt) {
  ShownEditor shown;
  TCaseTable& a = Table(shown.doc(), {100, 100, 200, 180}, "A");
  TCaseTable& b = Table(shown.doc(), {400, 100, 500, 180}, "B");
  TLink& link = TLink::Create(shown.doc(), TLink::Kind::kTable, a, b, {{150, 140}, {450, 140}}, false);
  // The press is at y 160 to keep clear of the link, which runs through the table at y 140. The
  // drag is (30, 40), and the table and the link's start both shift by it.
  shown.Drag(shown.At(150, 160), shown.At(180, 200));
  EXPECT_EQ(shown.editor.Mode(), EditorMode::kSelect);
  EXPECT_TRUE(SameModelRect(a.GetRect(), {130, 140, 230, 220}));
  EXPECT_TRUE(SameModelPoint(link.GetPoint(0), {180, 180})) << "the link's start moved with it";
  ASSERT_TRUE(shown.editor.Undo());
  EXPECT_TRUE(SameModelRect(a.GetRect(), {100, 100, 200, 180}));
  EXPECT_TRUE(SameModelPoint(link.GetPoint(0), {150, 140}));
  EXPECT_TRUE(shown.editor.SelectedItems().empty());
  // Towards the page's corner the move stops at its edge.
  shown.Drag(shown.At(150, 160), shown.At(-500, -500));
  // The mouse asks for 650 to the left, but the table has only 100 to go before its left edge
  // reaches 0.
  EXPECT_DOUBLE_EQ(a.GetRect().Left, 0);
  EXPECT_DOUBLE_EQ(a.GetRect().Top, 0);
}

TEST(EditorInteraction, ALinkKeepsItsBendsUnlessBothEndsMove) {
  ShownEditor shown;
  TCaseTable& a = Table(shown.doc(), {100, 100, 200, 180}, "A");
  TCaseTable& b = Table(shown.doc(), {400, 100, 500, 180}, "B");
  TLink& link =
      TLink::Create(shown.doc(), TLink::Kind::kTable, a, b, {{150, 140}, {300, 300}, {450, 140}}, true);
  shown.editor.SelectObject(a);
  shown.Drag(shown.At(150, 160), shown.At(170, 160));
  EXPECT_TRUE(SameModelPoint(link.GetPoint(1), {300, 300})) << "one end moved: the bend stays";
  // Adds to the selection, so the next drag, though it grabs only b, moves both tables by (10, 20)
  // and the bend from (300, 300) to (310, 320).
  shown.editor.SelectObject(b);
  shown.Drag(shown.At(450, 160), shown.At(460, 180));
  EXPECT_DOUBLE_EQ(b.GetRect().Left, 410);
  EXPECT_TRUE(SameModelPoint(link.GetPoint(1), {310, 320})) << "both ends moved: the bend goes along";
  // Ctrl with an arrow key moves the selection by one unit.
  QTest::keyClick(&shown.editor, Qt::Key_Left, Qt::ControlModifier);
  EXPECT_TRUE(SameModelPoint(link.GetPoint(1), {309, 320})) << "and so by the keyboard";
}

TEST(EditorInteraction, SelectingByClickShiftClickAndBand) {
  ShownEditor shown;
  TCaseTable& a = Table(shown.doc(), {100, 100, 200, 180}, "A");
  TCaseTable& b = Table(shown.doc(), {300, 100, 400, 180}, "B");
  // A plain click selects A, a shift-click adds B, and a second shift-click on A takes it out
  // again, leaving B alone selected.
  shown.Press(shown.At(150, 150));
  shown.Release(shown.At(150, 150));
  shown.Press(shown.At(350, 150), Qt::ShiftModifier);
  shown.Release(shown.At(350, 150));
  EXPECT_EQ(shown.editor.SelectedItems().size(), 2u);
  shown.Press(shown.At(150, 150), Qt::ShiftModifier);
  shown.Release(shown.At(150, 150));
  ASSERT_EQ(shown.editor.SelectedItems().size(), 1u);
  EXPECT_TRUE(SameModelRect(a.GetRect(), {100, 100, 200, 180})) << "a shift-click starts no move";
  // With Shift a band around both toggles each: A on, B off.
  shown.Drag(shown.At(90, 90), shown.At(450, 190), Qt::ShiftModifier);
  EXPECT_TRUE(shown.editor.IsSelected(a));
  EXPECT_FALSE(shown.editor.IsSelected(b));
  // The press on empty space drops A from the selection. The band ends at y 140, inside A, which
  // reaches to 180, and an object has to lie wholly within the band to be selected.
  shown.Drag(shown.At(90, 90), shown.At(250, 140));
  EXPECT_TRUE(shown.editor.SelectedItems().empty())
      << "empty space clears; a band over half of A selects nothing";
}

TEST(EditorInteraction, ResizingByAHandleKeepsTheMinimumSize) {
  ShownEditor shown;
  TCaseTable& table = Table(shown.doc(), {100, 100, 200, 160}, "T");
  shown.editor.SelectObject(table);
  shown.Press(shown.At(100, 100));
  shown.Release(shown.At(100, 100));
  EXPECT_TRUE(SameModelRect(table.GetRect(), {100, 100, 200, 160}))
      << "a handle pressed and let go changes nothing";
  shown.editor.SelectObject(table);
  // Pulls the top left corner far past the bottom right one. The table keeps 18 by 18 units at its
  // fixed corner instead of turning inside out.
  shown.Drag(shown.At(100, 100), shown.At(500, 500));
  EXPECT_TRUE(SameModelRect(table.GetRect(), {182, 142, 200, 160}));
}

TEST(EditorInteraction, DrawingLinksWithBendsOrTraced) {
  ShownEditor shown;
  TCaseTable& a = Table(shown.doc(), {100, 100, 200, 180}, "A");
  Table(shown.doc(), {500, 100, 600, 180}, "B");
  shown.editor.SetMode(EditorMode::kStartLink);
  // Each release on empty ground adds a bend, and the release over B ends the link: two ends and
  // the bends at (300, 300) and (400, 300) make four points.
  shown.Press(shown.At(150, 140));
  shown.Release(shown.At(300, 300));
  shown.Press(shown.At(300, 300));
  shown.Release(shown.At(400, 300));
  shown.Press(shown.At(400, 300));
  shown.Release(shown.At(550, 140));
  ASSERT_EQ(a.OutgoingLinks().size(), 1u);
  TLink& drawn = *a.OutgoingLinks().front();
  EXPECT_EQ(drawn.GetPointCount(), 4);
  EXPECT_FALSE(drawn.IsBrokenLine()) << "a hand-drawn link is a curve";
  EXPECT_EQ(drawn.LinkKind(), TLink::Kind::kTable);
  EXPECT_EQ(shown.editor.Mode(), EditorMode::kSelect);

  // With automatic tracing the route goes round a table between the ends.
  TCaseTable& middle = Table(shown.doc(), {300, 60, 400, 260}, "M");
  shown.doc().Settings().AutoTraceLinks = true;
  shown.editor.SetMode(EditorMode::kStartLink);
  // A straight line at y 120 would run right through the middle table, which spans 60 to 260, so
  // the trace needs at least one bend.
  shown.Press(shown.At(150, 120));
  shown.Release(shown.At(550, 120));
  ASSERT_EQ(a.OutgoingLinks().size(), 2u);
  TLink& traced = *a.OutgoingLinks().back();
  EXPECT_TRUE(traced.IsBrokenLine());
  ASSERT_GE(traced.GetPointCount(), 3);
  // Colours only the traced link, so the hand-drawn one, which may cross the middle table, is not
  // counted.
  traced.SetBorderColor(RgbColor(0, 0, 255));
  const QImage image = shown.Grab();
  const QRect inside = shown.editor.DocumentToScreen({300, 60}).x() < 0
                           ? QRect()
                           : QRect(shown.At(302, 62), shown.At(398, 258));
  EXPECT_EQ(CountColor(image, inside, QColor(0, 0, 255)), 0)
      << "nothing of the link crosses the middle table";
  // Without this the check above would also pass if the link were not painted at all.
  EXPECT_GT(CountColor(image, QRect(0, 0, 800, 600), QColor(0, 0, 255)), 100);
  (void)middle;
}

TEST(EditorInteraction, PlacingObjectsAndTheKeyboard) {
  ShownEditor shown;
  // Keeps the placing mode on after a click, so the second click places another table.
  shown.editor.NoAutoSelect = true;
  shown.editor.SetMode(EditorMode::kPlaceTable);
  shown.Press(shown.At(200, 200));
  shown.Release(shown.At(200, 200));
  shown.Press(shown.At(400, 200));
  shown.Release(shown.At(400, 200));
  EXPECT_EQ(shown.editor.Mode(), EditorMode::kPlaceTable);
  ASSERT_EQ(shown.doc().GetTableList().size(), 2u);
  TCaseTable& placed = *dynamic_cast<TCaseTable*>(shown.doc().Objects().First());
  // The first object in the list is the table placed last: 100 by 100 units centred on the click
  // at (400, 200).
  EXPECT_TRUE(SameModelRect(placed.GetRect(), {350, 150, 450, 250}));
  EXPECT_TRUE(placed.Shadow());
  ASSERT_TRUE(shown.editor.Undo()) << "placing is one undo state";
  EXPECT_EQ(shown.doc().GetTableList().size(), 1u);

  shown.editor.SetMode(EditorMode::kSelect);
  TCaseTable& table = *shown.doc().GetTableList().front().second;
  shown.editor.SelectObject(table);
  // Ctrl with an arrow moves the table, Shift with an arrow resizes it: left goes from 150 to 151,
  // then only the bottom goes from 250 to 251.
  QTest::keyClick(&shown.editor, Qt::Key_Right, Qt::ControlModifier);
  QTest::keyClick(&shown.editor, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_TRUE(SameModelRect(table.GetRect(), {151, 150, 251, 251}));
  table.SetLocked(true);
  QTest::keyClick(&shown.editor, Qt::Key_Right, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(table.GetRect().Left, 151) << "a locked selection stays";
  // The lock holds off the arrow keys but not Delete: the table is still locked when it is
  // removed.
  QTest::keyClick(&shown.editor, Qt::Key_Delete);
  EXPECT_TRUE(shown.doc().Objects().IsEmpty());
}

TEST(EditorInteraction, EditingLinkPoints) {
  ShownEditor shown;
  TCaseTable& a = Table(shown.doc(), {100, 100, 200, 180}, "A");
  TCaseTable& b = Table(shown.doc(), {500, 100, 600, 180}, "B");
  TLink& link =
      TLink::Create(shown.doc(), TLink::Kind::kTable, a, b, {{150, 140}, {350, 300}, {550, 140}}, true);
  shown.editor.SelectObject(link);
  shown.editor.SetMode(EditorMode::kEditLinkPoints);
  // On entering the mode the first point is the current one, and Delete leaves it alone.
  QTest::keyClick(&shown.editor, Qt::Key_Delete);
  EXPECT_EQ(link.GetPointCount(), 3) << "the first point is not deleted";
  // Dragging a point makes it current and keeps the mode, so the next Delete removes this bend and
  // leaves the two ends.
  shown.Drag(shown.At(350, 300), shown.At(350, 400));
  EXPECT_EQ(shown.editor.Mode(), EditorMode::kEditLinkPoints);
  EXPECT_TRUE(SameModelPoint(link.GetPoint(1), {350, 400}));
  QTest::keyClick(&shown.editor, Qt::Key_Delete);
  EXPECT_EQ(link.GetPointCount(), 2) << "the dragged point is the current one";
}

TEST(EditorZoom, CtrlWheelCentresThePointUnderTheMouse) {
  ShownEditor shown;
  // Leaves room to scroll: centring (600, 400) at scale 1.5 needs offsets of 500 and 300, which a
  // small page could not give.
  shown.doc().SetSize(4000, 3000);
  shown.editor.UpdateScrollRanges();
  const QPoint at(600, 400);
  // Taken before the wheel event, since zooming changes what lies at that pixel. Afterwards the
  // same document point must be at (400, 300), the middle of the viewport.
  const TModelPoint under = shown.editor.ScreenToDocument(at);
  QWheelEvent wheel(at, shown.editor.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(shown.editor.viewport(), &wheel);
  EXPECT_DOUBLE_EQ(shown.editor.Scale(), 1.5);
  const TModelPoint centre = shown.editor.ScreenToDocument({400, 300});
  EXPECT_NEAR(centre.X, under.X, 1);
  EXPECT_NEAR(centre.Y, under.Y, 1);
  // Half a notch down is cut to zero notches, and zero counts as zooming in, so the scale goes
  // from 1.5 up to 2.
  QWheelEvent small(at, shown.editor.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -60), Qt::NoButton,
                    Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(shown.editor.viewport(), &small);
  EXPECT_DOUBLE_EQ(shown.editor.Scale(), 2) << "less than a notch is zero notches: zoom in";
}

TEST(Navigator, TheFrameFollowsTheEditorAndAClickCentres) {
  ShownEditor shown;
  shown.doc().SetSize(8000, 6000);
  shown.editor.UpdateScrollRanges();
  Table(shown.doc(), {100, 100, 300, 200}, "T");
  // Declared after the editor and so destroyed before it, which keeps the navigator from outliving
  // the editor it points to.
  TCaseNavigator navigator;
  // A frame would shift the picture, and the pixel positions below count from the widget's corner.
  navigator.setFrameStyle(QFrame::NoFrame);
  navigator.resize(400, 400);
  navigator.SetCaseEditor(&shown.editor);
  navigator.show();
  navigator.Refresh();
  // Grabbing paints the navigator at once; each reading of the frame here follows such a paint.
  navigator.grab();
  const QRect first = navigator.ViewportFrame();
  EXPECT_EQ(first.topLeft(), QPoint(0, 0));
  // One pixel stands for 8000 / 400 = 20 units, so 800 units take 40 pixels, one more than the
  // width reported.
  EXPECT_EQ(first.width(), 39) << "800 of 8000 units at 400 pixels";
  shown.editor.horizontalScrollBar()->setValue(2000);
  shown.editor.verticalScrollBar()->setValue(1000);
  navigator.grab();
  // Scroll values of 2000 and 1000 at 20 units a pixel give (100, 50).
  EXPECT_EQ(navigator.ViewportFrame().topLeft(), QPoint(100, 50));
  const QImage image = navigator.grab().toImage();
  EXPECT_EQ(image.pixelColor(110, 50), QColor(255, 0, 0));

  // Pixel (300, 200) stands for (6000, 4000). One pixel is 20 units, hence the tolerance of 30.
  QTest::mouseClick(&navigator, Qt::LeftButton, {}, QPoint(300, 200));
  const TModelPoint centre = shown.editor.ScreenToDocument({400, 300});
  EXPECT_NEAR(centre.X, 6000, 30);
  EXPECT_NEAR(centre.Y, 4000, 30);

  // A second navigator paints on its own; the first going away leaves it working.
  auto second = std::make_unique<TCaseNavigator>();
  second->resize(200, 200);
  second->SetCaseEditor(&shown.editor);
  // Passing null detaches the first navigator while the editor and the second one go on.
  navigator.SetCaseEditor(nullptr);
  second->Refresh();
  EXPECT_FALSE(second->grab().isNull());
}

TEST(WindowlessEditor, LoadsAModelWithoutAnyWindow) {
  TDocument built;
  dbm::testing::BuildEveryKindModel(built);
  const std::string path = ::testing::TempDir() + "/editor-model.mdl";
  WriteFileBytes(path, WriteModel(built));
  TCaseEditor editor;
  int recreated = 0;
  // Counts how often the document is replaced; only the successful load may raise it.
  editor.AfterRecreateDocument = [&] { ++recreated; };
  editor.LoadFromFile(QString::fromStdString(path));
  EXPECT_EQ(editor.Document().GetTableList().size(), 2u);
  EXPECT_EQ(recreated, 1);
  // Qt sets this attribute once a widget's native window exists, so loading must not do anything
  // that creates one.
  EXPECT_FALSE(editor.testAttribute(Qt::WA_WState_Created)) << "no window was made";
  const std::string text = ::testing::TempDir() + "/not-a-model.txt";
  WriteFileBytes(text, "plain text");
  // A readable file that is no model is turned down quietly, without the callback, whereas a path
  // that cannot be opened throws.
  editor.LoadFromFile(QString::fromStdString(text));
  EXPECT_EQ(editor.Document().GetTableList().size(), 2u) << "not a model: the document stays";
  EXPECT_EQ(recreated, 1);
  EXPECT_THROW(editor.LoadFromFile(QStringLiteral("/no/such/model.mdl")), ModelFileAccessError);
  std::remove(path.c_str());
  std::remove(text.c_str());
}

}  // namespace
}  // namespace dbm::editor
