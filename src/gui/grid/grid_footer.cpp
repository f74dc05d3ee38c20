#include "gui/grid/grid_footer.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>

#include "gui/grid/grid_view.h"

namespace gui {

GridFooter::GridFooter(GridView* view, QWidget* parent) : QWidget(parent), view_(view) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  QHeaderView* header = view->horizontalHeader();
  const auto repaint = [this] { update(); };
  connect(header, &QHeaderView::sectionResized, this, repaint);
  connect(header, &QHeaderView::sectionMoved, this, repaint);
  connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
}

void GridFooter::SetTextSource(TextSource source) {
  source_ = std::move(source);
  update();
}

QSize GridFooter::sizeHint() const {
  return {100, fontMetrics().height() + 8};
}

void GridFooter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Button));
  QHeaderView* header = view_->horizontalHeader();
  // Columns start where the view's cells start: after its frame and the indicator column.
  const int origin =
      view_->frameWidth() + (view_->verticalHeader()->isVisible() ? view_->verticalHeader()->width() : 0);
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawLine(0, 0, width(), 0);
  for (int visual = 0; visual < header->count(); ++visual) {
    const int column = header->logicalIndex(visual);
    if (header->isSectionHidden(column)) {
      continue;
    }
    const int left = origin + header->sectionViewportPosition(column);
    const QRect cell(left, 1, header->sectionSize(column), height() - 1);
    if (cell.right() < origin || cell.left() > width()) {
      continue;
    }
    painter.setClipRect(QRect(origin, 0, width() - origin, height()));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(cell.right(), 1, cell.right(), height());
    const QString text = source_ ? source_(column) : QString();
    if (!text.isEmpty()) {
      painter.setPen(palette().color(QPalette::ButtonText));
      QFont bold = font();
      bold.setBold(true);
      painter.setFont(bold);
      painter.drawText(cell.adjusted(3, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, text);
      painter.setFont(font());
    }
    painter.setClipping(false);
  }
}

}  // namespace gui
