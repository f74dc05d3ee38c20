#pragma once

#include <QMdiArea>
#include <QMdiSubWindow>

namespace gui {

// The main window's work area: every child window opens maximised and is freed when it closes.
// The signals feed a window bar.
class MdiArea : public QMdiArea {
  Q_OBJECT
 public:
  explicit MdiArea(QWidget* parent = nullptr);

  // Takes ownership of `form` and shows it maximised.
  QMdiSubWindow* AddChild(QWidget* form);
  // The form inside the active sub-window, or null.
  QWidget* ActiveForm() const;
  QList<QWidget*> Forms() const;
  void CloseActive();
  // The open, not minimised windows as full-width rows from top to bottom, or as full-height columns
  // from left to right, in the order they were opened.
  void TileHorizontally();
  void TileVertically();

 Q_SIGNALS:
  void FormAdded(QWidget* form);
  void FormActivated(QWidget* form);
  void FormClosed(QWidget* form);

 private:
  enum class TileDirection { kRows, kColumns };
  void Tile(TileDirection direction);
};

}  // namespace gui
