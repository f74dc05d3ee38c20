/*
 * Draws a row of framed text panels by hand and lays a real label over one of them for the status
 * icon. Texts and widths sit in two arrays indexed by panel; PanelRect turns the widths into
 * positions for both painting and partial repaints. LayoutStatusBar recomputes the stretching
 * first panel and the icon's place after a resize or an icon change.
 */
#include "gui/app/status_bar.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

namespace gui {

namespace {
// Width of the four panels right of the message panel.
constexpr int kFixedWidth = 140 + 140 + 25 + 25;
}  // namespace

StatusBar::StatusBar(QWidget* parent) : QWidget(parent), icon_(new QLabel(this)) {
  setObjectName(QStringLiteral("StatusBar"));
  icon_->setObjectName(QStringLiteral("imgKelvarnStatus"));
  icon_->hide();
  // QLabel has no click signal, so the bar watches the label's mouse events in eventFilter.
  icon_->installEventFilter(this);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  LayoutStatusBar();
}

QSize StatusBar::sizeHint() const {
  return {kFixedWidth + 360, fontMetrics().height() + 6};
}

void StatusBar::SetPanelText(int panel, const QString& text) {
  // at() throws std::out_of_range for a wrong panel number before anything is repainted.
  texts_.at(static_cast<std::size_t>(panel)) = text;
  update(PanelRect(panel));
}

QRect StatusBar::PanelRect(int panel) const {
  int left = 0;
  for (int i = 0; i < panel; ++i) {
    left += widths_[static_cast<std::size_t>(i)];
  }
  return {left, 0, widths_.at(static_cast<std::size_t>(panel)), height()};
}

void StatusBar::SetStatusIcon(const QPixmap& icon) {
  icon_->setPixmap(icon);
  icon_->setVisible(!icon.isNull());
  LayoutStatusBar();
}

void StatusBar::LayoutStatusBar() {
  // The other widths never change and must add up to kFixedWidth (330). At a width of 690 the
  // first panel gets 360 and the icon starts at 360 + 140 + 140 + 1 = 641; below 330 the first
  // panel shrinks to 0 and paintEvent skips it.
  widths_[kMessagePanel] = std::max(0, width() - kFixedWidth);
  const int left = widths_[0] + widths_[1] + widths_[2] + 1;
  icon_->setGeometry(left, 1, widths_[kIconPanel] - 2, std::max(0, height() - 2));
  update();
}

void StatusBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutStatusBar();
}

bool StatusBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == icon_ && event->type() == QEvent::MouseButtonRelease) {
    Q_EMIT StatusIconClicked();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void StatusBar::PaintPercent(QPainter& painter, const QRect& rect) const {
  const QString& text = texts_[kPercentPanel];
  // Empty text and zero leave just the frame, so resetting the progress to 0 clears the panel.
  if (text.isEmpty() || text == QLatin1String("0")) {
    return;
  }
  bool ok = false;
  const int p = text.toInt(&ok);
  const QColor face = palette().color(QPalette::Button);
  painter.fillRect(rect, face);
  if (ok && p > 0) {
    // The bar is one pixel long per percent, not scaled to the panel, and is cut off at the
    // panel's width. Text that is not a number gets no bar.
    painter.fillRect(QRect(rect.left(), rect.top(), std::min(p, rect.width()), rect.height()), Qt::blue);
  }
  // The text starts at the middle on a background of its own: black on the face colour, or white
  // on blue once the bar is long enough.
  const bool inverse = ok && p > 48;
  const QPoint origin(rect.left() + rect.width() / 2, rect.top() + 1);
  const QRect text_rect(origin,
                        QSize(painter.fontMetrics().horizontalAdvance(text), painter.fontMetrics().height()));
  painter.fillRect(text_rect, inverse ? QColor(Qt::blue) : face);
  painter.setPen(inverse ? Qt::white : Qt::black);
  painter.drawText(text_rect, Qt::AlignLeft | Qt::AlignTop, text);
}

void StatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  for (int i = 0; i < kPanelCount; ++i) {
    const QRect rect = PanelRect(i);
    if (rect.width() <= 0) {
      continue;
    }
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.rect = rect;
    frame.lineWidth = 1;
    frame.state |= i == kIconPanel ? QStyle::State_Raised : QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
    // Keeps the content off the frame lines: a panel 140 wide leaves 136 for its text or bar.
    const QRect inner = rect.adjusted(2, 1, -2, -1);
    if (i == kPercentPanel) {
      PaintPercent(painter, inner);
    } else {
      painter.setPen(palette().color(QPalette::WindowText));
      painter.drawText(
          inner, Qt::AlignLeft | Qt::AlignVCenter,
          fontMetrics().elidedText(texts_[static_cast<std::size_t>(i)], Qt::ElideRight, inner.width()));
    }
  }
}

}  // namespace gui
