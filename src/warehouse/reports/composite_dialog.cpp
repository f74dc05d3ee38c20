/*
 * Lets the user tick report templates and hands the choice back as text entries. Showing the
 * dialog refills the list through Fill, which builds the visible items and ids_ in the same loop,
 * so a row number means the same template in both. OK reads the ticks back through that shared
 * numbering into composites_. That result changes at no other point, so a later showing without OK
 * leaves the last accepted choice in place.
 */
#include "warehouse/reports/composite_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/ui/host/main_host.h"
#include "fb/statement.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {

TdlgComposite::TdlgComposite(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgComposite), QStringLiteral("dlgComposite"), parent) {
  setWindowTitle(QStringLiteral("Композитний звіт"));
  auto* label = new QLabel(QStringLiteral("Виділіть звіти, котрі ви хочете роздрукувати"), this);
  clbReports_ = new QListWidget(this);
  clbReports_->setObjectName(QStringLiteral("clbReports"));
  // Saved composite templates have no store yet, so their buttons stay without action.
  auto* delete_button = new QPushButton(QStringLiteral("−"), this);
  delete_button->setObjectName(QStringLiteral("btnDeleteComposite"));
  delete_button->setToolTip(QStringLiteral("Видалити поточний шаблон"));
  auto* save_button = new QPushButton(QStringLiteral("+"), this);
  save_button->setObjectName(QStringLiteral("btnSaveComposite"));
  save_button->setToolTip(QStringLiteral("Зберегти виділені звіти як шаблон"));
  auto* tools = new QHBoxLayout;
  tools->addWidget(label, 1);
  tools->addWidget(delete_button);
  tools->addWidget(save_button);
  ContentLayout()->addLayout(tools);
  ContentLayout()->addWidget(clbReports_);
  FormCreate();
}

void TdlgComposite::Fill(fb::Transaction& read) {
  clbReports_->clear();
  ids_.clear();
  fb::Statement select(read, "SELECT D_ID, R_ID, R_NAME FROM SELECT_REPORTLIST(NULL) ORDER BY D_ID");
  select.Execute();
  while (select.Fetch()) {
    auto* item = new QListWidgetItem(QString::fromStdString(select.Get(2).AsString()), clbReports_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    // Has to be appended once per item, or the row numbers drift apart; type 7 with template 31
    // gives "7=31".
    ids_ << QStringLiteral("%1=%2").arg(select.Get(0).AsInt64()).arg(select.Get(1).AsInt64());
  }
}

void TdlgComposite::SetChecked(int row, bool checked) {
  // The item is null for a row outside the list, so such a row is ignored.
  if (QListWidgetItem* item = clbReports_->item(row)) {
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  }
}

void TdlgComposite::FormShow() {
  TfrmParentDlg::FormShow();
  if (common::TMainHost* main = Host()) {
    // Refilling drops earlier ticks, so each showing under a host starts with nothing ticked.
    Fill(main->ftrRead());
  }
}

void TdlgComposite::CtrlEnterPressed() {
  AcceptWithOk();
}

void TdlgComposite::btnOKClick() {
  TfrmParentDlg::btnOKClick();
  // Cleared first, so a repeated OK replaces the former choice.
  composites_.clear();
  for (int i = 0; i < clbReports_->count() && i < ids_.size(); ++i) {
    if (clbReports_->item(i)->checkState() == Qt::Checked) {
      composites_ << ids_[i];
    }
  }
}

}  // namespace warehouse
