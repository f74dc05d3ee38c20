/*
 * Adds an optional row of line edits below the column titles and draws the sort marks into the
 * titles. editors_ is indexed by logical column: RebuildEditors matches its length to the section
 * count, then UpdateEditors places or hides each editor. Size hint, painting and placement share
 * TitleHeight and FilterHeight, so the editors sit exactly on the strip that is painted for them.
 * Typed text leaves through FilterEdited; no filtering happens here.
 */
#include "gui/grid/grid_header.h"

#include <QPainter>

#include "gui/grid/grid_proxy.h"

namespace gui {

GridHeader::GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setSectionsClickable(true);
  setSectionsMovable(true);
  setHighlightSections(false);
  // The built-in indicator marks one column only; paintSection draws marks for all sort keys
  // instead.
  setSortIndicatorShown(false);
  setDefaultAlignment(Qt::AlignCenter);
  connect(this, &QHeaderView::sectionResized, this, &GridHeader::UpdateEditors);
  connect(this, &QHeaderView::sectionMoved, this, &GridHeader::UpdateEditors);
  connect(this, &QHeaderView::geometriesChanged, this, &GridHeader::UpdateEditors);
  connect(this, &QHeaderView::sectionCountChanged, this, &GridHeader::RebuildEditors);
}

void GridHeader::setModel(QAbstractItemModel* model) {
  QHeaderView::setModel(model);
  if (model == nullptr) {
    return;
  }
  // A layout change (a sort, a reset) makes the header rebuild its sections and restore their sizes
  // and hidden states without a resize signal: the editors follow once it is done. These connections
  // come after the header's own, so they run after the restore.
  connect(model, &QAbstractItemModel::layoutChanged, this, &GridHeader::UpdateEditors);
  connect(model, &QAbstractItemModel::modelReset, this, &GridHeader::UpdateEditors);
}

// Must ask the base class by name: this class's own sizeHint adds the filter row, which would push
// the editors down by its height.
int GridHeader::TitleHeight() const {
  return QHeaderView::sizeHint().height();
}

// Zero while the row is hidden, so sizeHint can add it without a test. A font 16 pixels high gives
// 24.
int GridHeader::FilterHeight() const {
  return filter_visible_ ? fontMetrics().height() + 8 : 0;
}

QSize GridHeader::sizeHint() const {
  QSize s = QHeaderView::sizeHint();
  s.setHeight(s.height() + FilterHeight());
  return s;
}

void GridHeader::SetFilterRowVisible(bool visible) {
  if (filter_visible_ == visible) {
    return;
  }
  filter_visible_ = visible;
  RebuildEditors();
  updateGeometry();
  Q_EMIT geometriesChanged();
}

// Works while the filter row is hidden too: the editor exists but stays invisible. Returns null
// for a column out of range. The pointer holds until the column count shrinks past that column.
QLineEdit* GridHeader::FilterEditor(int column) {
  if (column < 0 || column >= count()) {
    return nullptr;
  }
  if (static_cast<int>(editors_.size()) < count()) {
    RebuildEditors();
  }
  return editors_[static_cast<std::size_t>(column)];
}

// Grows and shrinks at the end only, so the remaining editors keep their text and their column
// number. Going from 3 to 5 columns adds filter_3 and filter_4.
void GridHeader::RebuildEditors() {
  while (static_cast<int>(editors_.size()) > count()) {
    delete editors_.back();
    editors_.pop_back();
  }
  while (static_cast<int>(editors_.size()) < count()) {
    const int column = static_cast<int>(editors_.size());
    auto* editor = new QLineEdit(viewport());
    editor->setObjectName(QStringLiteral("filter_%1").arg(column));
    editor->setFrame(false);
    editor->setClearButtonEnabled(false);
    // The captured number is the logical column, which stays right after the user drags columns
    // into another order.
    connect(editor, &QLineEdit::textChanged, this,
            [this, column](const QString& text) { Q_EMIT FilterEdited(column, text); });
    editors_.push_back(editor);
  }
  UpdateEditors();
}

void GridHeader::UpdateEditors() {
  const int top = TitleHeight();
  const int height = FilterHeight();
  for (int column = 0; column < static_cast<int>(editors_.size()); ++column) {
    QLineEdit* editor = editors_[static_cast<std::size_t>(column)];
    if (!filter_visible_ || isSectionHidden(column)) {
      editor->hide();
      continue;
    }
    // Leaves the right and bottom border lines of the cell uncovered. A section at 100, 80 wide,
    // gives an editor over pixels 101 to 177, while paintSection draws the line at 179.
    editor->setGeometry(sectionViewportPosition(column) + 1, top + 1, sectionSize(column) - 3, height - 3);
    editor->show();
  }
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logical_index) const {
  const QRect title(rect.left(), rect.top(), rect.width(), TitleHeight());
  painter->save();
  QHeaderView::paintSection(painter, title, logical_index);
  painter->restore();
  if (filter_visible_) {
    const QRect cell(rect.left(), title.bottom() + 1, rect.width(), rect.height() - title.height());
    painter->fillRect(cell, palette().color(QPalette::Base));
    // Cell borders keep the conditions of neighbouring columns apart.
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(cell.topRight(), cell.bottomRight());
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
  }
  if (proxy_ == nullptr) {
    return;
  }
  const auto& keys = proxy_->sort_keys();
  // Sorting by column 4 ascending, then column 2 descending, marks them ▲1 and ▼2; a single key
  // gets the arrow alone.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].column != logical_index) {
      continue;
    }
    // Direction, and the key's rank when several columns sort.
    QString marker = keys[i].ascending ? QStringLiteral("▲") : QStringLiteral("▼");
    if (keys.size() > 1) {
      marker += QString::number(i + 1);
    }
    painter->save();
    QFont small = painter->font();
    // Three quarters of the title size but at least 6 points: 9 gives 6.75, 7 gives 6. A font set
    // in pixels reports -1 points and also ends at 6.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.75));
    painter->setFont(small);
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->drawText(title.adjusted(2, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, marker);
    painter->restore();
  }
}

}  // namespace gui
