#pragma once

#include <functional>

#include <QElapsedTimer>
#include <QTableView>
#include <QToolButton>

namespace gui {

class GridHeader;

// The table part of the data grid: Enter moves to the next cell (also out of an editor), and the
// indicator corner carries a drop-down button for the title menu.
class GridView : public QTableView {
  Q_OBJECT
 public:
  explicit GridView(QWidget* parent = nullptr);

  GridHeader* grid_header() const { return header_; }
  QToolButton* menu_button() const { return menu_button_; }
  // Moves to the next visible cell; from the last one of a row to the first one of the next row.
  void MoveToNextCell();
  // Esc outside a cell editor: true when it took the row's changes back (the key goes no further).
  void SetEscapeHandler(std::function<bool()> handler) { escape_handler_ = std::move(handler); }

  // Letters typed into a column that is not edited find the next row whose text there begins with
  // them; quick typing adds to the text sought.
  void keyboardSearch(const QString& search) override;
  // Stores what an open cell editor holds and closes it (a window about to close keeps it so).
  void CommitEditor();
  // The column itself when it is shown, else the first shown one; -1 when none is.
  int ShownColumn(int column) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // From a cell of a hidden column the arrows would not move: they start from the row's shown cell.
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void commitData(QWidget* editor) override;
  void updateGeometries() override;

 private:
  // False for an editor the view has let go: a reset or a removed row took it while its value was being
  // stored, so nothing is left to store or close.
  bool Holds(QWidget* editor) const;

  GridHeader* header_;
  QToolButton* menu_button_;
  std::function<bool()> escape_handler_;
  QString sought_;
  QElapsedTimer typed_;
};

}  // namespace gui
