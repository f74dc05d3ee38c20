/*
 * Shows grid columns as a list of check boxes and hands back the checked ones. Each showing
 * rebuilds the list from the visible and unvisible lists, the buttons then change only the check
 * marks, and OK copies the checked items into the visible list. Without OK that list stays as the
 * caller filled it. Column indexes travel with the captions, so the result can be applied whatever
 * sequence the list shows.
 */
#include "common/ui/windows/mng_columns_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "common/ui/windows/window_classes.h"
#include "gui/widgets/editors.h"

namespace common {

TdlgMngColumns::TdlgMngColumns(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgMngColumns), QStringLiteral("dlgMngColumns"), parent),
      columns_(new gui::SortedCheckList(this)) {
  setWindowTitle(QStringLiteral("Налаштування стовпчиків"));
  columns_->setObjectName(QStringLiteral("clbColumns"));
  ContentLayout()->addWidget(new QLabel(QStringLiteral("Виберіть, які стовпчики показувати"), this));
  ContentLayout()->addWidget(columns_, 1);
  auto* buttons = new QGridLayout;
  // Builds one button and puts it in the next cell of a grid two columns wide. The index is the
  // count before adding: the third button has index 2 and lands in row 1, column 0.
  const auto add = [this, buttons](const char* name, const QString& hint, void (TdlgMngColumns::*click)()) {
    auto* button = new QPushButton(hint, this);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one of these.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
    const int index = buttons->count();
    buttons->addWidget(button, index / 2, index % 2);
  };
  add("btnSelAll", QStringLiteral("Вибрати все"), &TdlgMngColumns::btnSelAllClick);
  add("btnUncheckID", QStringLiteral("Зняти помітку з ідентифікаторів"), &TdlgMngColumns::btnUncheckIDClick);
  add("btnUncheckAll", QStringLiteral("Зняти помітку з усього"), &TdlgMngColumns::btnUncheckAllClick);
  add("btnSelDefaults", QStringLiteral("Вибрати типові"), &TdlgMngColumns::btnSelDefaultsClick);
  ContentLayout()->addLayout(buttons);
  FormCreate();
}

void TdlgMngColumns::FormShow() {
  // Emptied first, since the same dialog can be shown repeatedly and the items would otherwise
  // pile up.
  columns_->clear();
  for (const auto& [caption, column] : visible_) {
    columns_->AddItem(caption, column, true);
  }
  for (const auto& [caption, column] : unvisible_) {
    columns_->AddItem(caption, column, false);
  }
  TfrmParentDlg::FormShow();
}

void TdlgMngColumns::btnOKClick() {
  TfrmParentDlg::btnOKClick();
  // Only the visible list is updated; the unvisible one still holds what the caller gave, so it
  // has to be filled again before the next showing.
  visible_ = columns_->CheckedItems();
}

void TdlgMngColumns::btnSelAllClick() {
  columns_->SetAllChecked(true);
}

void TdlgMngColumns::btnUncheckAllClick() {
  columns_->SetAllChecked(false);
}

void TdlgMngColumns::btnUncheckIDClick() {
  columns_->CheckWhere(
      [](const QString& text, int) { return !text.toUpper().contains(QStringLiteral("ІД")); });
}

void TdlgMngColumns::btnSelDefaultsClick() {
  // Defaults are recognised by column index, not by caption, so a renamed column is still found.
  // With an empty default list the predicate is false for every column.
  columns_->CheckWhere([this](const QString&, int column) {
    return std::any_of(defaults_.begin(), defaults_.end(),
                       [column](const auto& d) { return d.second == column; });
  });
}

}  // namespace common
