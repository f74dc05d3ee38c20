/*
 * Keeps one push button per child window and lays the buttons out by hand from left to right. A
 * button carries a guarded pointer to its window in a dynamic property, and FormOf and ButtonOf
 * find either side through it, with no map beside them. The bar filters events of both: middle
 * presses from the buttons and title changes from the windows. Clicks go out as signals, so
 * raising or closing the window is left to the listener.
 */
#include "warehouse/shell/form_button_bar.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVariant>
#include <algorithm>

namespace warehouse {
namespace {

constexpr const char* kFormProperty = "tornelForm";
constexpr qsizetype kWholeCaption = 22;
constexpr qsizetype kShortCaption = 16;

void SetCaption(QPushButton* button, const QString& caption) {
  button->setText(FormButtonCaption(caption));
  button->setToolTip(caption);
}

// 120 px, or what the caption needs in bold at the program's font; bold always, so that making a
// window active moves no button.
int ButtonWidth(const QPushButton& button) {
  QFont bold = button.font();
  bold.setBold(true);
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  const QFontMetrics metrics(bold);
  // initFrom took the metrics of the button's current font; the bold ones replace them so that the
  // style measures the same text as the line below.
  option.fontMetrics = metrics;
  const QSize text = metrics.size(Qt::TextShowMnemonic, button.text());
  const int needed = button.style()->sizeFromContents(QStyle::CT_PushButton, &option, text, &button).width();
  return std::max(TFormButtonBar::kButtonWidth, needed);
}

}  // namespace

QString FormButtonCaption(const QString& caption) {
  // A caption of 22 characters stays whole, while one of 23 is cut to 16 plus the dots, 19 in all.
  return caption.size() <= kWholeCaption ? caption : caption.left(kShortCaption) + QStringLiteral("...");
}

TFormButtonBar::TFormButtonBar(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("pnlFormButtons"));
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Sunken);
  setFixedHeight(kBarHeight);
}

QWidget* TFormButtonBar::FormOf(const QPushButton* button) {
  // The guarded pointer turns null once the window is destroyed, so callers must expect nullptr.
  const auto form = button->property(kFormProperty).value<QPointer<QWidget>>();
  return form.data();
}

QPushButton* TFormButtonBar::ButtonOf(const QWidget* form) const {
  const auto found = std::find_if(buttons_.begin(), buttons_.end(),
                                  [form](const QPushButton* b) { return FormOf(b) == form; });
  return found == buttons_.end() ? nullptr : *found;
}

void TFormButtonBar::AddButton(QWidget* form) {
  if (form == nullptr || ButtonOf(form) != nullptr) {
    return;
  }
  auto* button = new QPushButton(this);
  button->setProperty(kFormProperty, QVariant::fromValue(QPointer<QWidget>(form)));
  button->setFocusPolicy(Qt::NoFocus);
  SetCaption(button, form->windowTitle());
  button->installEventFilter(this);
  form->installEventFilter(this);
  connect(button, &QPushButton::clicked, this, [this, button] {
    if (QWidget* target = FormOf(button)) {
      Q_EMIT FormClicked(target);
    }
  });
  buttons_.push_back(button);
  PlaceButtons();
  // A child added to a bar that is already on screen stays hidden until it is shown explicitly.
  button->show();
}

void TFormButtonBar::RemoveButton(QWidget* form) {
  QPushButton* button = ButtonOf(form);
  if (button == nullptr) {
    return;
  }
  // ButtonOf(nullptr) can match a button whose window is already destroyed, so the form may be
  // null even though a button was found.
  if (form != nullptr) {
    form->removeEventFilter(this);
  }
  buttons_.erase(std::find(buttons_.begin(), buttons_.end(), button));
  // Freed later: the removal may come from the button's own click.
  button->hide();
  button->deleteLater();
  PlaceButtons();
}

void TFormButtonBar::Activate(QWidget* form) {
  for (QPushButton* button : buttons_) {
    QFont font = button->font();
    font.setBold(FormOf(button) == form);
    button->setFont(font);
  }
}

void TFormButtonBar::PlaceButtons() {
  int left = 0;
  for (QPushButton* button : buttons_) {
    // Widths of 120, 150 and 120 give left edges of 0, 120 and 270.
    const int width = ButtonWidth(*button);
    button->setGeometry(left, 0, width, kBarHeight);
    left += width;
  }
}

bool TFormButtonBar::eventFilter(QObject* watched, QEvent* event) {
  if (auto* button = qobject_cast<QPushButton*>(watched);
      button != nullptr && event->type() == QEvent::MouseButtonPress) {
    if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton) {
      if (QWidget* form = FormOf(button)) {
        Q_EMIT FormMiddleClicked(form);
      }
      // A middle press ends here even when the window is gone; presses of other mouse buttons go
      // on to the normal click handling.
      return true;
    }
  } else if (event->type() == QEvent::WindowTitleChange) {
    auto* form = qobject_cast<QWidget*>(watched);
    // A new caption may need another width, which moves the buttons after it, so the whole row is
    // placed again.
    if (QPushButton* own = ButtonOf(form)) {
      SetCaption(own, form->windowTitle());
      PlaceButtons();
    }
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace warehouse
