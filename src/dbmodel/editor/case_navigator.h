#pragma once

#include <QFrame>
#include <QPointer>
#include <QRect>

#include "dbmodel/core/geometry.h"

namespace dbm::editor {

class TCaseEditor;

// A small overview of an editor's diagram: the tables, notes and views reduced to fit, the part the
// editor shows as a red frame, and a click or drag that scrolls the editor. Each navigator paints on
// its own; editor and navigator let go of each other when either goes.
class TCaseNavigator : public QFrame {
 public:
  explicit TCaseNavigator(QWidget* parent = nullptr);
  ~TCaseNavigator() override;

  TCaseEditor* CaseEditor() const { return editor_; }
  // Also registers the navigator with the editor.
  void SetCaseEditor(TCaseEditor* editor);
  bool DrawOccupiedArea() const { return draw_occupied_area_; }
  // Maps the visible objects' bounding box instead of the whole page.
  void SetDrawOccupiedArea(bool occupied);
  // Takes the mapped area anew and repaints; the editor calls it after each paint.
  void Refresh();

  // The frame of what the editor shows, in the navigator's pixels.
  QRect ViewportFrame() const { return viewport_; }
  QPoint Map(const TModelPoint& point) const;
  TModelPoint Unmap(QPoint pixel) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Fit();

  QPointer<TCaseEditor> editor_;
  bool draw_occupied_area_ = false;
  TModelPoint origin_;
  int area_width_ = 0;
  int area_height_ = 0;
  double k_ = 1;
  QRect viewport_;
  bool dragging_ = false;
  bool jump_ = false;
  QPoint last_position_;
};

}  // namespace dbm::editor
