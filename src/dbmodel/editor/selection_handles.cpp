/*
 * Finds, draws and moves the handles of selected objects. A handle's number is its place in the
 * list of centres plus one, and the hit test and the cursor choice use the same numbers, so a
 * change of order must be made in all three.
 */
#include "dbmodel/editor/selection_handles.h"

#include <cstdlib>

#include "dbmodel/model/link.h"

namespace dbm::editor {
namespace {

// The limit itself counts: for an edge at 100, pixels 97 to 103 are near. Square paints that same
// span around its centre.
bool Near(double a, double b) {
  return std::abs(a - b) <= kHandleReach;
}

QColor HandleColor(const HandleLook& look) {
  if (look.any_locked) {
    return QColor(255, 0, 0);
  }
  return look.single ? QColor(0, 0, 0) : QColor(192, 192, 192);
}

void Square(QPainter& painter, QPoint centre, const QColor& color) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawRect(QRect(centre.x() - 3, centre.y() - 3, 7, 7));
}

// Handles show on any background: the colour merged with the inverted pixels under it.
class HandlePaint {
 public:
  explicit HandlePaint(QPainter& painter) : painter_(painter) {
    // The saved state brings back the composition mode, pen and brush when the paint function
    // leaves, so later drawing is unaffected.
    painter_.save();
    painter_.setCompositionMode(QPainter::RasterOp_SourceOrNotDestination);
  }
  HandlePaint(const HandlePaint&) = delete;
  HandlePaint& operator=(const HandlePaint&) = delete;
  ~HandlePaint() { painter_.restore(); }

 private:
  QPainter& painter_;
};

}  // namespace

void TResizer::MoveBy(double dx, double dy) {
  // The snapshot goes first, so whatever the object's own move sets off already finds it in the
  // new place.
  OffsetModelRect(snapshot_, dx, dy);
  object_.MoveBy(dx, dy);
}

void TRectangularResizer::ApplyRect(const TModelRect& rect) {
  SetRect(rect);
  Object().SetRect(rect);
}

TLink& TLinkResizer::Link() const {
  // The cast is unchecked: this class may be made only for a TLink, though the inherited
  // constructor accepts any object.
  return static_cast<TLink&>(Object());
}

std::optional<int> RectangleHandleAt(int left, int top, int right, int bottom, QPoint pixel) {
  const double middle_x = (left + right) / 2.0;
  const double middle_y = (top + bottom) / 2.0;
  const bool near_left = Near(pixel.x(), left);
  const bool near_right = Near(pixel.x(), right);
  const bool near_top = Near(pixel.y(), top);
  const bool near_bottom = Near(pixel.y(), bottom);
  if (near_top) {
    if (!near_left && !near_right) {
      return Near(pixel.x(), middle_x) ? std::optional<int>(5) : std::nullopt;
    }
    return near_left ? 1 : 2;
  }
  if (near_bottom) {
    if (!near_left && !near_right) {
      return Near(pixel.x(), middle_x) ? std::optional<int>(7) : std::nullopt;
    }
    return near_left ? 4 : 3;
  }
  // Only the side handles remain here. In a tall rectangle from x 0 to 4, a pixel at x 2 and
  // middle height is near both sides and gives 8, not 6.
  if (!near_left) {
    return near_right && Near(pixel.y(), middle_y) ? std::optional<int>(6) : std::nullopt;
  }
  return Near(pixel.y(), middle_y) ? std::optional<int>(8) : std::nullopt;
}

std::vector<QPoint> RectangleHandleCentres(int left, int top, int right, int bottom) {
  const int mx = (left + right) / 2;
  const int my = (top + bottom) / 2;
  return {{left, top}, {right, top}, {right, bottom}, {left, bottom},
          {mx, top},   {right, my},  {mx, bottom},    {left, my}};
}

Qt::CursorShape HandleCursor(int handle) {
  switch (handle) {
    case 1:
    case 3:
      return Qt::SizeFDiagCursor;
    case 2:
    case 4:
      return Qt::SizeBDiagCursor;
    case 5:
    case 7:
      return Qt::SizeVerCursor;
    default:
      return Qt::SizeHorCursor;
  }
}

void PaintRectangleHandles(QPainter& painter, const std::vector<QPoint>& centres, const HandleLook& look) {
  const HandlePaint mode(painter);
  for (const QPoint& centre : centres) {
    Square(painter, centre, HandleColor(look));
  }
}

void PaintLinkHandles(QPainter& painter, const std::vector<QPoint>& points, const HandleLook& look) {
  const HandlePaint mode(painter);
  // The last point's red equals the locked colour, so the end marks are dropped when anything is
  // locked.
  const bool marked_ends = look.editing_link_points && !look.any_locked;
  for (std::size_t i = 0; i < points.size(); ++i) {
    QColor color = HandleColor(look);
    if (marked_ends && i == 0) {
      color = QColor(0, 0, 255);
    } else if (marked_ends && i + 1 == points.size()) {
      color = QColor(255, 0, 0);
    }
    Square(painter, points[i], color);
    if (marked_ends && static_cast<int>(i) == look.current_point) {
      painter.setPen(HandleColor(look));
      painter.setBrush(Qt::NoBrush);
      // A one-pixel pen makes this outline 11 pixels wide, which leaves a gap around the 7-pixel
      // square. The default current_point of -1 matches no point.
      painter.drawRect(QRect(points[i].x() - 5, points[i].y() - 5, 10, 10));
    }
  }
}

}  // namespace dbm::editor
