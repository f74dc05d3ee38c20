/*
 * Shows a message over the parent window and keeps its button disabled until a one-second timer
 * has counted down. SetTextMessage resets the count and starts the timer, Tick lowers it and
 * finally enables the button, and a click only hides the panel, so one panel serves many messages.
 */
#include "gui/app/message_panel.h"

namespace gui {

MessagePanel::MessagePanel(QWidget* parent)
    : QWidget(parent), text_holder_(new QLabel(this)), ok_button_(new QPushButton(this)) {
  setObjectName(QStringLiteral("MessagePanel"));
  setAutoFillBackground(true);
  resize(500, 300);
  text_holder_->setObjectName(QStringLiteral("TextHolder"));
  text_holder_->setAlignment(Qt::AlignCenter);
  text_holder_->setWordWrap(true);
  QFont font = text_holder_->font();
  font.setPointSize(16);
  text_holder_->setFont(font);
  ok_button_->setObjectName(QStringLiteral("OKButton"));
  ok_button_->setText(QStringLiteral("Гаразд"));
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, &MessagePanel::Tick);
  connect(ok_button_, &QPushButton::clicked, this, [this] {
    hide();
    lower();
  });
  // An explicit hide keeps the panel from appearing together with its parent before there is a
  // message.
  hide();
}

void MessagePanel::SetTextMessage(const QString& text) {
  text_holder_->setText(text);
  if (parentWidget() != nullptr) {
    move((parentWidget()->width() - width()) / 2, (parentWidget()->height() - height()) / 2);
  }
  // A new text changes the label's height without a resize event, so the layout is redone here.
  LayoutChildren();
  show();
  raise();
  remaining_ = kCountDown;
  ok_button_->setEnabled(false);
  ok_button_->setText(QString::number(remaining_));
  // Starting a running timer restarts it, so a second message gets its full count-down.
  timer_.start();
}

void MessagePanel::Tick() {
  --remaining_;
  if (remaining_ > 0) {
    ok_button_->setText(QString::number(remaining_));
    return;
  }
  timer_.stop();
  ok_button_->setText(QStringLiteral("Гаразд"));
  ok_button_->setEnabled(true);
}

void MessagePanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutChildren();
}

void MessagePanel::LayoutChildren() {
  const QSize button = ok_button_->sizeHint();
  ok_button_->setGeometry((width() - button.width()) / 2, height() - button.height() - 10, button.width(),
                          button.height());
  const int label_height = std::min(text_holder_->heightForWidth(width() - 10), height() - 30);
  // In a panel 300 high, a label of 100 starts at (300 - 100 - 40) / 2 = 80; a tall label starts
  // no higher than 5.
  text_holder_->setGeometry(5, std::max(5, (height() - label_height - 40) / 2), width() - 10, label_height);
}

}  // namespace gui
