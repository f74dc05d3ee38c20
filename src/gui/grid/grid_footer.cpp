/*
 * Paints a strip of cell texts under a grid view, reading column positions and widths from the
 * view's header at each paint instead of keeping its own. The texts come from a callback that is
 * asked again for every paint and tool tip. ShownText decides what fits, and painting and tool
 * tips both rely on it. Header resizes, moves and horizontal scrolling trigger a repaint, as does
 * a new source; when only the values behind the source change, the owner has to call update().
 */
#include "gui/grid/grid_footer.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QToolTip>

#include "gui/grid/grid_view.h"

namespace gui {

namespace {

// The text keeps 3 pixels on its left and 4 on its right, and the cell's right pixel is its line.
constexpr int kLeftMargin = 3;
constexpr int kRightMargin = 4;
// 3 + 4 + 1 = 8 pixels of every column are not available to the text.
constexpr int kMargins = kLeftMargin + kRightMargin + 1;

}  // namespace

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

// The vertical policy is Fixed, so this height is the one used: a font 16 pixels high gives a
// strip of 24. The width is only nominal, since the strip expands.
QSize GridFooter::sizeHint() const {
  return {100, fontMetrics().height() + 8};
}

QFont GridFooter::CellFont() const {
  QFont bold = font();
  bold.setBold(true);
  return bold;
}

// Measures with the bold font used for painting; the regular one would give widths that still cut
// the text. It mirrors ShownText: a text of 40 pixels asks for 48, and a column of 48 leaves room
// for exactly 40.
int GridFooter::WidthFor(const QString& text) const {
  return QFontMetrics(CellFont()).horizontalAdvance(text) + kMargins;
}

QString GridFooter::ShownText(int column) const {
  const QString text = source_ ? source_(column) : QString();
  const int room = view_->horizontalHeader()->sectionSize(column) - kMargins;
  const QFontMetrics metrics(CellFont());
  if (text.isEmpty() || metrics.horizontalAdvance(text) <= room) {
    return text;
  }
  // A column narrower than the margins gives a negative room, which is raised to 0 before eliding.
  QString cut = metrics.elidedText(text, Qt::ElideLeft, std::max(room, 0));
  // Too narrow even for a digit after the mark: the mark alone still says it.
  return cut.isEmpty() ? QString(QChar(0x2026)) : cut;
}

// Takes the footer's x back to header coordinates by removing the frame and the indicator column:
// with a frame of 1 and an indicator of 20, x = 50 becomes 29. The header accounts for scrolling
// itself and answers -1 where there is no section.
int GridFooter::ColumnAt(int x) const {
  const int origin =
      view_->frameWidth() + (view_->verticalHeader()->isVisible() ? view_->verticalHeader()->width() : 0);
  return view_->horizontalHeader()->logicalIndexAt(x - origin);
}

bool GridFooter::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const int column = ColumnAt(help->pos().x());
    const QString text = column >= 0 && source_ ? source_(column) : QString();
    // The two texts differ only when the cell shows a cut one, so a total that fits gets no tool
    // tip and a tip left from another cell is hidden.
    if (column >= 0 && ShownText(column) != text) {
      QToolTip::showText(help->globalPos(), text, this);
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QWidget::event(event);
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
    // The viewport position already includes the scroll offset, so a column scrolled partly out
    // starts left of origin.
    const int left = origin + header->sectionViewportPosition(column);
    const QRect cell(left, 1, header->sectionSize(column), height() - 1);
    if (cell.right() < origin || cell.left() > width()) {
      continue;
    }
    // Clipping at origin keeps such a column from painting over the space below the indicator
    // column.
    painter.setClipRect(QRect(origin, 0, width() - origin, height()));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(cell.right(), 1, cell.right(), height());
    const QString text = ShownText(column);
    if (!text.isEmpty()) {
      painter.setPen(palette().color(QPalette::ButtonText));
      painter.setFont(CellFont());
      painter.drawText(cell.adjusted(kLeftMargin, 0, -kRightMargin, 0), Qt::AlignRight | Qt::AlignVCenter,
                       text);
      painter.setFont(font());
    }
    painter.setClipping(false);
  }
}

}  // namespace gui
