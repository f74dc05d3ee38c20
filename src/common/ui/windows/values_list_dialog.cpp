/*
 * Lets the user pick, add and delete the texts stored under one key of s_settings. SetValueType()
 * comes first: it remembers the key and fills the list through the host's read transaction. Adding
 * and deleting then use that key, each in a transaction of its own on the main database, and
 * change the list only afterwards. The list is therefore kept in step by hand and is not read
 * again after a change.
 */
#include "common/ui/windows/values_list_dialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QToolButton>

#include "common/core/sql/own_transaction.h"
#include "common/ui/host/main_host.h"
#include "common/ui/windows/window_classes.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"

namespace common {

TdlgValuesList::TdlgValuesList(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgValuesList), QStringLiteral("dlgValuesList"), parent),
      lst_values_(new QListWidget(this)),
      btn_add_(new QToolButton(this)),
      btn_del_(new QToolButton(this)) {
  setWindowTitle(QStringLiteral("Виберіть значення"));
  lst_values_->setObjectName(QStringLiteral("lstValues"));
  lst_values_->setSortingEnabled(true);
  btn_add_->setObjectName(QStringLiteral("btnAdd"));
  btn_add_->setText(QStringLiteral("+"));
  btn_add_->setToolTip(QStringLiteral("Додати"));
  btn_del_->setObjectName(QStringLiteral("btnDel"));
  btn_del_->setText(QStringLiteral("-"));
  btn_del_->setToolTip(QStringLiteral("Видалити"));
  auto* bar = new QHBoxLayout;
  bar->addWidget(btn_add_);
  bar->addWidget(btn_del_);
  bar->addStretch(1);
  ContentLayout()->addLayout(bar);
  ContentLayout()->addWidget(lst_values_, 1);
  connect(btn_add_, &QToolButton::clicked, this, [this] { AddValue(); });
  connect(btn_del_, &QToolButton::clicked, this, [this] { DeleteValue(); });
  // A double click on a value chooses it and closes the way OK does.
  connect(lst_values_, &QListWidget::itemDoubleClicked, this, [this] { AcceptWithOk(); });
  FormCreate();
}

void TdlgValuesList::SetValueType(const QString& key_name) {
  // Remembered for AddValue() and DeleteValue(), which write under this key; before this call it
  // is empty.
  value_type_ = key_name;
  lst_values_->clear();
  fb::Statement values(Host()->ftrRead(), "select key_value from s_settings where key_name = :KEY");
  values.SetParam("KEY", key_name.toStdString());
  values.Execute();
  while (values.Fetch()) {
    // Rows with a null value have no text to show and are left out.
    if (!values.Get(0).IsNull()) {
      lst_values_->addItem(QString::fromStdString(values.Get(0).AsString()));
    }
  }
}

QString TdlgValuesList::CurrentValue() const {
  const QListWidgetItem* item = lst_values_->currentItem();
  return item == nullptr ? QString() : item->text();
}

void TdlgValuesList::AddValue() {
  const QString value =
      gui::CurrentPrompter()
          .Input(QStringLiteral("Нове значення"), QStringLiteral("Вкажіть нове значення"), QString())
          .value_or(QString());
  // A cancelled prompt was turned into an empty string above, so cancelling and entering nothing
  // both end here, and an empty value is never stored.
  if (value.isEmpty()) {
    return;
  }
  InOwnTransaction(Host()->fdbMain(), [&](fb::Transaction& transaction) {
    fb::Statement insert(transaction, "insert into s_settings (key_name, key_value) values (:KEY, :VALUE)");
    insert.SetParam("KEY", value_type_.toStdString());
    insert.SetParam("VALUE", value.toStdString());
    insert.Execute();
  });
  // The item inserts itself into the list given to its constructor, and the list owns it from then
  // on. Making it current means CurrentValue() returns the new value at once.
  lst_values_->setCurrentItem(new QListWidgetItem(value, lst_values_));
}

void TdlgValuesList::DeleteValue() {
  QListWidgetItem* item = lst_values_->currentItem();
  if (item == nullptr) {
    return;
  }
  QString quoted = item->text();
  // Doubled apostrophes are for the question only, where the value stands between apostrophes:
  // п'ять is shown as 'п''ять'. The delete below binds the text unchanged.
  quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
  gui::Question question;
  question.kind = gui::MessageKind::kConfirmation;
  question.text = QStringLiteral("Видалити з переліку '") + quoted + QStringLiteral("'?");
  question.buttons = gui::Buttons::kYesNo;
  if (gui::CurrentPrompter().Ask(question) != gui::Answer::kYes) {
    return;
  }
  InOwnTransaction(Host()->fdbMain(), [&](fb::Transaction& transaction) {
    // Rows are matched by key and text, as the list keeps no row id, so every row with this pair
    // goes.
    fb::Statement remove(transaction, "delete from s_settings where key_name = :KEY and key_value = :VALUE");
    remove.SetParam("KEY", value_type_.toStdString());
    remove.SetParam("VALUE", item->text().toStdString());
    remove.Execute();
  });
  // Deleting a QListWidgetItem also removes it from its list. It has to come last, since the
  // statement above still reads the item's text.
  delete item;
}

}  // namespace common
