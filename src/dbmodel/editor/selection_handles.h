#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QPainter>
#include <QPoint>

#include "dbmodel/model/graphical_object.h"

namespace dbm {
class TLink;
}

namespace dbm::editor {

// The handle object of a selected model object: a snapshot of the object's bounds when it was
// selected, which the editor's moves keep in step with the object. Handle objects belong to the
// editor, never to the document.
class TResizer {
 public:
  explicit TResizer(TGraphicalObject& object) : object_(object), snapshot_(object.GetRect()) {}
  virtual ~TResizer() = default;
  TResizer(const TResizer&) = delete;
  TResizer& operator=(const TResizer&) = delete;

  TGraphicalObject& Object() const { return object_; }
  TModelRect GetRect() const { return snapshot_; }
  void SetRect(const TModelRect& rect) { snapshot_ = rect; }
  // Moves the snapshot, then the object.
  void MoveBy(double dx, double dy);
  virtual bool IsLinkResizer() const = 0;

 private:
  TGraphicalObject& object_;
  TModelRect snapshot_;
};

// Eight handles on the corners and edge middles of any object but a link.
class TRectangularResizer : public TResizer {
 public:
  using TResizer::TResizer;
  bool IsLinkResizer() const override { return false; }
  // The snapshot, then the object, take the rectangle.
  void ApplyRect(const TModelRect& rect);
};

// One handle per point of a link on the current subject area.
class TLinkResizer : public TResizer {
 public:
  using TResizer::TResizer;
  bool IsLinkResizer() const override { return true; }
  TLink& Link() const;
};

using Selection = std::vector<std::unique_ptr<TResizer>>;

// Handles are squares of 7 pixels; a press within 3 pixels of a handle's centre takes it.
inline constexpr int kHandleReach = 3;

// The handle (1..8) of a rectangle on screen under the pixel, by the rule that left wins over right
// and top over bottom: 1 top-left, 2 top-right, 3 bottom-right, 4 bottom-left, 5 top, 6 right,
// 7 bottom, 8 left.
std::optional<int> RectangleHandleAt(int left, int top, int right, int bottom, QPoint pixel);
// The painted centres of the eight handles, in handle order.
std::vector<QPoint> RectangleHandleCentres(int left, int top, int right, int bottom);

// Cursor of a handle while over it or dragging it.
Qt::CursorShape HandleCursor(int handle);

// Draws the handle squares of the selection (`points` per handle object, in screen pixels).
struct HandleLook {
  bool any_locked = false;
  bool single = false;
  bool editing_link_points = false;
  int current_point = -1;
};
void PaintRectangleHandles(QPainter& painter, const std::vector<QPoint>& centres, const HandleLook& look);
void PaintLinkHandles(QPainter& painter, const std::vector<QPoint>& points, const HandleLook& look);

}  // namespace dbm::editor
