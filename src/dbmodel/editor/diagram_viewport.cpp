/*
 * Keeps the scale and zoom point and converts between window pixels and document units, with the
 * scroll positions held in the scroll area's own bars. Document to screen multiplies by the scale,
 * rounds, then subtracts the scroll position; screen to document adds the position and divides by
 * the scale. After a scale change the ranges have to be updated before any scrolling, because the
 * bars clamp each value to their current range.
 */
#include "dbmodel/editor/diagram_viewport.h"

#include <algorithm>
#include <cmath>

#include <QAbstractScrollArea>
#include <QScrollBar>

#include "dbmodel/editor/editor_geometry.h"

namespace dbm::editor {

// Only stores the scale; the scroll ranges and positions stay as they were until the caller
// updates them.
bool DiagramViewport::SetScale(double scale) {
  if (std::abs(scale - scale_) <= 1e-6) {
    return false;
  }
  scale_ = scale;
  return true;
}

QScrollBar& DiagramViewport::Horizontal() const {
  return *area_.horizontalScrollBar();
}

QScrollBar& DiagramViewport::Vertical() const {
  return *area_.verticalScrollBar();
}

QRect DiagramViewport::Client() const {
  return area_.viewport()->rect();
}

int DiagramViewport::HorizontalPosition() const {
  return Horizontal().value();
}

int DiagramViewport::VerticalPosition() const {
  return Vertical().value();
}

void DiagramViewport::UpdateScrollRanges(int document_width, int document_height) {
  const ScrollSetup setup = ScrollRanges(document_width, document_height, scale_);
  const QRect client = Client();
  // The maximum is the extent less the window: an extent of 2000 in an 800-pixel window scrolls
  // from 0 to 1200. A document smaller than the window gets 0 to 0.
  Horizontal().setRange(0, std::max(0, setup.horizontal_range - client.width()));
  Horizontal().setSingleStep(setup.horizontal_step);
  Horizontal().setPageStep(std::max(client.width(), 1));
  Vertical().setRange(0, std::max(0, setup.vertical_range - client.height()));
  Vertical().setSingleStep(setup.vertical_step);
  Vertical().setPageStep(std::max(client.height(), 1));
}

TModelPoint DiagramViewport::ScreenToDocument(QPoint pixel) const {
  return {(pixel.x() + HorizontalPosition()) / scale_, (pixel.y() + VerticalPosition()) / scale_};
}

QPoint DiagramViewport::DocumentToScreen(const TModelPoint& point) const {
  // Rounding comes before the scroll offset is taken off, so scrolling shifts every point by whole
  // pixels and shapes keep their size.
  return {Trunc(point.X * scale_ + 0.5) - HorizontalPosition(),
          Trunc(point.Y * scale_ + 0.5) - VerticalPosition()};
}

QRect DiagramViewport::ToScreenRect(const TModelRect& rect) const {
  return QRect(DocumentToScreen({rect.Left, rect.Top}), DocumentToScreen({rect.Right, rect.Bottom}));
}

void DiagramViewport::ScrollToPoint(const TModelPoint& point) {
  Horizontal().setValue(Trunc(point.X * scale_ + 0.5));
  Vertical().setValue(Trunc(point.Y * scale_ + 0.5));
}

void DiagramViewport::CenterOnZoomPoint() {
  const QRect client = Client();
  // With the zoom point at 500, scale 2 and a window 800 wide, the position becomes 1000 - 400 =
  // 600. Near the document's edges the bar clamps it, and the point is then off centre.
  Horizontal().setValue(Trunc(zoom_point_.X * scale_ - client.width() / 2.0));
  Vertical().setValue(Trunc(zoom_point_.Y * scale_ - client.height() / 2.0));
}

void DiagramViewport::ScrollBy(QPoint delta) {
  Horizontal().setValue(Horizontal().value() + delta.x());
  Vertical().setValue(Vertical().value() + delta.y());
}

void DiagramViewport::ScrollByWheel(int notches, bool horizontal) {
  QScrollBar& bar = horizontal ? Horizontal() : Vertical();
  // Positive notches scroll back towards the start: 2 notches at a step of 10 lower the value by
  // 100.
  bar.setValue(bar.value() - notches * bar.singleStep() * 5);
}

bool DiagramViewport::ScrollByKey(int key) {
  QScrollBar& h = Horizontal();
  QScrollBar& v = Vertical();
  const QRect client = Client();
  switch (key) {
    case Qt::Key_PageUp:
      v.setValue(v.value() - client.height());
      return true;
    case Qt::Key_PageDown:
      v.setValue(v.value() + client.height());
      return true;
    // Home and End move sideways by one window width, not to the ends of the document.
    case Qt::Key_Home:
      h.setValue(h.value() - client.width());
      return true;
    case Qt::Key_End:
      h.setValue(h.value() + client.width());
      return true;
    case Qt::Key_Left:
      h.setValue(h.value() - h.singleStep());
      return true;
    case Qt::Key_Right:
      h.setValue(h.value() + h.singleStep());
      return true;
    case Qt::Key_Up:
      v.setValue(v.value() - v.singleStep());
      return true;
    case Qt::Key_Down:
      v.setValue(v.value() + v.singleStep());
      return true;
    default:
      return false;
  }
}

}  // namespace dbm::editor
