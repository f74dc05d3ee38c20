/*
 * Draws a reduced map of an editor's document and turns mouse presses on it into scrolling.
 * Refresh takes the mapped area; each paint then fits that area into the widget and sets k_, the
 * scale that Map, Unmap and the mouse handlers share. So k_ matches the area only after a paint
 * with an editor and a non-empty area. Outside a drag the frame follows the editor; during a drag
 * the editor follows the frame.
 */
#include "dbmodel/editor/case_navigator.h"

#include <QMouseEvent>
#include <QPainter>

#include "dbmodel/editor/case_editor.h"
#include "dbmodel/editor/editor_geometry.h"
#include "dbmodel/model/case_objects.h"

namespace dbm::editor {
namespace {

// The colour keeps red in its lowest byte, then green, then blue, so 0x0000FF becomes pure red.
QColor ToQColor(TColor color) {
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

}  // namespace

TCaseNavigator::TCaseNavigator(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(100, 100);
}

TCaseNavigator::~TCaseNavigator() {
  // The QPointer is already null if the editor went first; otherwise the editor must drop its
  // pointer to this navigator now.
  if (editor_ != nullptr) {
    editor_->SetNavigator(nullptr);
  }
}

void TCaseNavigator::SetCaseEditor(TCaseEditor* editor) {
  editor_ = editor;
  if (editor_ != nullptr) {
    editor_->SetNavigator(this);
  }
  update();
}

void TCaseNavigator::SetDrawOccupiedArea(bool occupied) {
  draw_occupied_area_ = occupied;
  Refresh();
}

void TCaseNavigator::Refresh() {
  if (editor_ != nullptr) {
    TDocument& document = editor_->Document();
    if (draw_occupied_area_) {
      const TDocument::Bounds bounds = document.ObjectsBounds(true);
      origin_ = bounds.Origin;
      area_width_ = bounds.Width;
      area_height_ = bounds.Height;
    } else {
      origin_ = {};
      area_width_ = document.DocumentWidth();
      area_height_ = document.DocumentHeight();
    }
  }
  update();
}

QPoint TCaseNavigator::Map(const TModelPoint& point) const {
  // Truncation to whole pixels means that Unmap of a mapped point can miss the original by up to
  // one pixel's worth of model units.
  return {Trunc((point.X - origin_.X) * k_), Trunc((point.Y - origin_.Y) * k_)};
}

TModelPoint TCaseNavigator::Unmap(QPoint pixel) const {
  return {pixel.x() / k_ + origin_.X, pixel.y() / k_ + origin_.Y};
}

void TCaseNavigator::Fit() {
  const QRect client = contentsRect();
  // The tighter direction decides the scale. A 200 by 100 client with a 1000 by 1000 area compares
  // 0.2 with 0.1, takes 100 pixels of width and gives k_ = 0.1. The caller must rule out an area
  // width or height of 0.
  if (static_cast<double>(client.width()) / area_width_ >
      static_cast<double>(client.height()) / area_height_) {
    const int used_width = Trunc(static_cast<double>(client.height()) * area_width_ / area_height_);
    k_ = static_cast<double>(used_width) / area_width_;
  } else {
    k_ = static_cast<double>(client.width()) / area_width_;
  }
}

void TCaseNavigator::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  const QRect client = contentsRect();
  painter.fillRect(client, palette().color(QPalette::Base));
  painter.translate(client.topLeft());
  if (editor_ != nullptr && area_width_ != 0 && area_height_ != 0) {
    Fit();
    const QWidget* view = editor_->viewport();
    const TModelPoint top_left = editor_->ScreenToDocument({0, 0});
    const TModelPoint bottom_right = editor_->ScreenToDocument({view->width() - 1, view->height() - 1});
    // During a drag the frame stays where the mouse put it, as taking it from the editor could
    // shift it by rounding. jump_ lets one paint through after a press outside the frame.
    if (!dragging_ || jump_) {
      jump_ = false;
      viewport_ = QRect(Map(top_left), QSize(Trunc((bottom_right.X - top_left.X) * k_),
                                             Trunc((bottom_right.Y - top_left.Y) * k_)));
    }
    const std::vector<TGraphicalObject*> objects = editor_->Document().Objects().Items();
    const int corner = std::max(Trunc(20 * k_), 1);
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
      auto* box = dynamic_cast<TCaseBox*>(*it);
      if (box == nullptr || !box->IsVisible()) {
        continue;
      }
      const bool is_table = dynamic_cast<TCaseTable*>(box) != nullptr;
      const bool is_note = dynamic_cast<TCaseNote*>(box) != nullptr;
      // A box that is neither table nor note falls under the view mask.
      if ((is_table && editor_->MaskTables()) || (is_note && editor_->MaskNotes()) ||
          (!is_table && !is_note && editor_->MaskViews())) {
        continue;
      }
      const TModelRect rect = box->GetRect();
      const QRect mapped(Map({rect.Left, rect.Top}), Map({rect.Right, rect.Bottom}));
      painter.setPen(QPen(ToQColor(box->BorderColor()), 1));
      painter.setBrush(ToQColor(box->Fill()));
      if (is_table || is_note) {
        painter.drawRect(mapped);
      } else {
        painter.drawRoundedRect(mapped, corner / 2.0, corner / 2.0);
      }
    }
  }
  painter.setPen(QPen(QColor(255, 0, 0), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(viewport_);
}

void TCaseNavigator::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || editor_ == nullptr || k_ <= 0) {
    return;
  }
  const QPoint position = event->position().toPoint() - contentsRect().topLeft();
  // QRect::right() is left + width - 1, but drawRect puts the outline one pixel further; the + 1
  // makes that outline part of the frame.
  const bool inside = position.x() >= viewport_.left() && position.x() <= viewport_.right() + 1 &&
                      position.y() >= viewport_.top() && position.y() <= viewport_.bottom() + 1;
  if (!inside) {
    // The pressed point becomes the centre of what the editor shows.
    jump_ = true;
    const TModelPoint pressed = Unmap(position);
    // Half the frame goes back to model units: a frame 40 pixels wide at k_ = 0.1 starts 200 units
    // left of the pressed point.
    editor_->ScrollToPoint(
        {pressed.X - viewport_.width() / 2.0 / k_, pressed.Y - viewport_.height() / 2.0 / k_});
  }
  last_position_ = position;
  dragging_ = true;
}

void TCaseNavigator::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_ || editor_ == nullptr) {
    return;
  }
  const QPoint position = event->position().toPoint() - contentsRect().topLeft();
  if (position == last_position_) {
    return;
  }
  viewport_.translate(position - last_position_);
  editor_->ScrollToPoint(Unmap(viewport_.topLeft()));
  last_position_ = position;
  update();
}

void TCaseNavigator::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && dragging_) {
    dragging_ = false;
    // With dragging_ off, this repaint takes the frame from the editor's real position again.
    update();
  }
}

}  // namespace dbm::editor
