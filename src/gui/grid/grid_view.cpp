/*
 * Adds keyboard movement, type-to-find and a corner menu button to a table view. Movement follows
 * the visual order of the header, which differs from the model's column order once columns are
 * moved, and it skips hidden sections. Commit and close requests for an editor first pass Holds,
 * because storing a value can reset the model and take the editor's cell away. sought_ and typed_
 * carry the type-to-find state from one key press to the next.
 */
#include "gui/grid/grid_view.h"

#include <QApplication>
#include <QKeyEvent>

#include "gui/grid/grid_delegate.h"
#include "gui/grid/grid_header.h"

namespace gui {

GridView::GridView(QWidget* parent)
    : QTableView(parent), header_(new GridHeader(this)), menu_button_(new QToolButton(this)) {
  setHorizontalHeader(header_);
  // Qt's own corner button would occupy the place where updateGeometries puts menu_button_.
  setCornerButtonEnabled(false);
  menu_button_->setObjectName(QStringLiteral("indicatorTitle"));
  menu_button_->setText(QStringLiteral("▾"));
  menu_button_->setAutoRaise(true);
  menu_button_->setPopupMode(QToolButton::InstantPopup);
  menu_button_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // The button's text is already an arrow, so the style's menu indicator would be a second one.
  menu_button_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
  verticalHeader()->setMinimumWidth(14);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

// Without a current cell the walk starts before the first column of row 0. After the last shown
// cell of the last row it returns and leaves the current cell alone; that row limit also ends the
// loop when every column is hidden.
void GridView::MoveToNextCell() {
  const QAbstractItemModel* m = model();
  if (m == nullptr || m->rowCount() == 0) {
    return;
  }
  QModelIndex current = currentIndex();
  int row = current.isValid() ? current.row() : 0;
  int visual = current.isValid() ? header_->visualIndex(current.column()) : -1;
  for (;;) {
    ++visual;
    if (visual >= header_->count()) {
      if (row + 1 >= m->rowCount()) {
        return;
      }
      ++row;
      visual = 0;
    }
    const int column = header_->logicalIndex(visual);
    if (!header_->isSectionHidden(column)) {
      setCurrentIndex(m->index(row, column));
      return;
    }
  }
}

void GridView::keyPressEvent(QKeyEvent* event) {
  // While a cell is being edited, Enter is left to the editor; closeEditor then makes the move.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      event->modifiers() == Qt::NoModifier && state() != EditingState) {
    MoveToNextCell();
    event->accept();
    return;
  }
  // The first Esc closes a cell editor without storing what was typed (the view's own handling); the
  // next takes back the row's unposted changes, as the grids our users know do.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && state() != EditingState &&
      escape_handler_ && escape_handler_()) {
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

int GridView::ShownColumn(int column) const {
  if (column >= 0 && column < header_->count() && !header_->isSectionHidden(column)) {
    return column;
  }
  // Goes by visual position, so "first" means the leftmost column on screen, even if it is not the
  // lowest in the model.
  for (int visual = 0; visual < header_->count(); ++visual) {
    const int logical = header_->logicalIndex(visual);
    if (!header_->isSectionHidden(logical)) {
      return logical;
    }
  }
  return -1;
}

QModelIndex GridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const QModelIndex current = currentIndex();
  if (current.isValid() && selectionModel() != nullptr) {
    const int column = ShownColumn(current.column());
    if (column >= 0 && column != current.column()) {
      // NoUpdate shifts the current cell along its row without touching the selection. It must
      // happen before the base call, which works out the move from the current index.
      selectionModel()->setCurrentIndex(current.siblingAtColumn(column), QItemSelectionModel::NoUpdate);
    }
  }
  return QTableView::moveCursor(action, modifiers);
}

void GridView::keyboardSearch(const QString& search) {
  const QAbstractItemModel* m = model();
  if (m == nullptr || m->rowCount() == 0 || search.isEmpty()) {
    return;
  }
  // Keys count as one search while they come within the platform's keyboard input interval. The
  // timer is invalid before the first key, which therefore begins a new text.
  const bool more = typed_.isValid() && typed_.elapsed() < QApplication::keyboardInputInterval();
  sought_ = more ? sought_ + search : search;
  typed_.restart();
  QModelIndex current = currentIndex();
  // Searches the current column if it is shown, otherwise the leftmost shown one.
  int column = current.isValid() && !isColumnHidden(current.column()) ? current.column() : -1;
  for (int visual = 0; column < 0 && visual < header_->count(); ++visual) {
    if (!header_->isSectionHidden(header_->logicalIndex(visual))) {
      column = header_->logicalIndex(visual);
    }
  }
  if (column < 0) {
    return;
  }
  // Added letters may still fit the current row; a new search starts after it.
  const int rows = m->rowCount();
  const int first = current.isValid() ? (more ? current.row() : current.row() + 1) : 0;
  for (int i = 0; i < rows; ++i) {
    // Wraps past the end: with 10 rows and row 7 current, a new search tries 8, 9, 0 and so on,
    // and row 7 last. From the last row, first equals rows and the remainder brings it back to 0.
    const QModelIndex index = m->index((first + i) % rows, column);
    if (index.data(Qt::DisplayRole).toString().startsWith(sought_, Qt::CaseInsensitive)) {
      setCurrentIndex(index);
      scrollTo(index);
      return;
    }
  }
}

// An editor with no recorded cell counts as held. Otherwise its persistent index must still be
// valid, which a removed row or a reset undoes, and the view must still have this very widget at
// that cell.
bool GridView::Holds(QWidget* editor) const {
  const std::optional<QPersistentModelIndex> cell = GridDelegate::EditedCell(editor);
  return !cell.has_value() || (cell->isValid() && indexWidget(*cell) == editor);
}

void GridView::commitData(QWidget* editor) {
  if (Holds(editor)) {
    QTableView::commitData(editor);
  }
}

void GridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  if (!Holds(editor)) {
    return;
  }
  // Enter in an editor stores the value and moves on, as Tab does.
  // A second close of an editor already gone (queued by the delegate) must not move again.
  const bool next = hint == QAbstractItemDelegate::SubmitModelCache && indexWidget(currentIndex()) == editor;
  QTableView::closeEditor(editor, hint);
  if (next) {
    MoveToNextCell();
  }
}

void GridView::CommitEditor() {
  if (state() != QAbstractItemView::EditingState) {
    return;
  }
  if (QWidget* editor = indexWidget(currentIndex())) {
    // The value is stored first, as closing detaches the editor from its cell.
    commitData(editor);
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

void GridView::updateGeometries() {
  QTableView::updateGeometries();
  const int f = frameWidth();
  const int w = verticalHeader()->isVisible() ? verticalHeader()->width() : 0;
  // Covers the corner where the two headers meet, inside the frame, and is refitted whenever the
  // view lays itself out again. Without a row header w is 0 and the button is hidden.
  menu_button_->setGeometry(f, f, std::max(w, 12), horizontalHeader()->height());
  menu_button_->setVisible(w > 0 && horizontalHeader()->isVisible());
  // The button shares its parent with the headers, so it has to be kept above them.
  menu_button_->raise();
}

}  // namespace gui
