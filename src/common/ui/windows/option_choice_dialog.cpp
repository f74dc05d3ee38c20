/*
 * Offers a set of radio buttons, built from one comma text, and reports which is chosen. A
 * button's id in the group is its position in the text, so the ids serve directly as option
 * indexes. Changing the title or the items measures the texts again and resizes the dialog. The
 * items have to be set before an option is selected, because replacing them discards the old
 * buttons together with the choice.
 */
#include "common/ui/windows/option_choice_dialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFontMetrics>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "base/text/string_list.h"
#include "common/ui/windows/window_classes.h"

namespace common {
namespace {

// Pixel sizes used by FitToTexts(): three options with a longest text of 200 pixels ask for a
// dialog 240 wide and 3 * 40 + 50 = 170 high.
constexpr int kRowHeight = 40;
constexpr int kExtraWidth = 40;
constexpr int kExtraHeight = 50;

}  // namespace

TdlgSelOptions::TdlgSelOptions(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgSelOptions), QStringLiteral("dlgSelOptions"), parent),
      rgr_options_(new QGroupBox(this)),
      options_layout_(new QVBoxLayout(rgr_options_)),
      buttons_(new QButtonGroup(this)) {
  setWindowTitle(QStringLiteral("Виберіть варіант"));
  rgr_options_->setObjectName(QStringLiteral("rgrOptions"));
  buttons_->setExclusive(true);
  ContentLayout()->addWidget(rgr_options_, 1);
  FormCreate();
}

void TdlgSelOptions::SetOptionsTitle(const QString& title) {
  rgr_options_->setTitle(title);
  FitToTexts();
}

void TdlgSelOptions::SetOptionsItems(const QString& comma_text) {
  // buttons() returns a list by value, so removing from the group does not disturb the loop.
  // Deleting a button also takes it out of the layout and the group box.
  for (QAbstractButton* button : buttons_->buttons()) {
    buttons_->removeButton(button);
    delete button;
  }
  base::StringList items;
  items.SetCommaText(comma_text.toStdString());
  for (int i = 0; i < items.Count(); ++i) {
    auto* button = new QRadioButton(QString::fromStdString(items[i]), rgr_options_);
    options_layout_->addWidget(button);
    // The explicit id matters: without it QButtonGroup assigns negative ids of its own, and no
    // index would find its button.
    buttons_->addButton(button, i);
  }
  FitToTexts();
}

int TdlgSelOptions::SelectedOption() const {
  // checkedId() is -1 when nothing is checked, which is the "none" of this dialog.
  return buttons_->checkedId();
}

// An index without a button, -1 included, clears the choice.
void TdlgSelOptions::SetSelectedOption(int index) {
  if (QAbstractButton* button = buttons_->button(index)) {
    button->setChecked(true);
    return;
  }
  // An exclusive group keeps one button checked; lift that to clear the choice.
  if (QAbstractButton* checked = buttons_->checkedButton()) {
    buttons_->setExclusive(false);
    checked->setChecked(false);
    buttons_->setExclusive(true);
  }
}

int TdlgSelOptions::OptionCount() const {
  return static_cast<int>(buttons_->buttons().size());
}

QString TdlgSelOptions::OptionText(int index) const {
  const QAbstractButton* button = buttons_->button(index);
  return button == nullptr ? QString() : button->text();
}

// The title takes part in the width, so a long title over short options is not cut. With no
// options the requested height is just the extra 50 pixels.
void TdlgSelOptions::FitToTexts() {
  const QFontMetrics metrics(font());
  int width = metrics.horizontalAdvance(rgr_options_->title());
  for (const QAbstractButton* button : buttons_->buttons()) {
    width = std::max(width, metrics.horizontalAdvance(button->text()));
  }
  const int count = OptionCount();
  rgr_options_->setMinimumHeight(kRowHeight * count);
  // The layout keeps the OK and Cancel buttons visible where the fixed extra height is too small.
  resize(width + kExtraWidth, kRowHeight * count + kExtraHeight);
}

void TdlgSelOptions::FormShow() {
  TfrmParentDlg::FormShow();
  // The focus starts on the chosen option, else on the first one, else on the box itself when
  // there are no options.
  if (QAbstractButton* button = buttons_->checkedButton()) {
    button->setFocus();
  } else if (!buttons_->buttons().isEmpty()) {
    buttons_->buttons().front()->setFocus();
  } else {
    rgr_options_->setFocus();
  }
}

}  // namespace common
