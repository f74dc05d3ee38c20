#pragma once

#include <QPoint>
#include <QRect>

#include "dbmodel/core/geometry.h"

class QAbstractScrollArea;
class QScrollBar;

namespace dbm::editor {

// Which part of the document the editor's window shows: the scale and the scroll positions, and
// the mapping between window pixels and document units that follows from them. One document unit
// is one pixel at scale 1.
class DiagramViewport {
 public:
  explicit DiagramViewport(QAbstractScrollArea& area) : area_(area) {}

  double Scale() const { return scale_; }
  // False when the new scale is within 1e-6 of the old one, which then stays.
  bool SetScale(double scale);
  const TModelPoint& ZoomPoint() const { return zoom_point_; }
  void SetZoomPoint(const TModelPoint& point) { zoom_point_ = point; }

  int HorizontalPosition() const;
  int VerticalPosition() const;
  // The scroll bars take the document's extent at the scale.
  void UpdateScrollRanges(int document_width, int document_height);

  TModelPoint ScreenToDocument(QPoint pixel) const;
  QPoint DocumentToScreen(const TModelPoint& point) const;
  QRect ToScreenRect(const TModelRect& rect) const;

  // The point comes to the window's top-left corner.
  void ScrollToPoint(const TModelPoint& point);
  void CenterOnZoomPoint();
  // Panning: the document follows the mouse.
  void ScrollBy(QPoint delta);
  // Wheel turns scroll five lines a notch.
  void ScrollByWheel(int notches, bool horizontal);
  // Page Up and Down, Home and End, the arrows; false for any other key.
  bool ScrollByKey(int key);

 private:
  QScrollBar& Horizontal() const;
  QScrollBar& Vertical() const;
  QRect Client() const;

  QAbstractScrollArea& area_;
  double scale_ = 1;
  TModelPoint zoom_point_;  // zooming keeps it at the window's centre
};

}  // namespace dbm::editor
