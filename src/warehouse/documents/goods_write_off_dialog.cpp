/*
 * Books a goods write-off through the procedure additem_to_out, using the amount, reason, code and
 * login typed into the form. SetTovarID() loads the codes to choose from and SetAmount() can
 * preset the quantity. btnOKClick() then checks the login and gathers the fields together with the
 * contractor and storage they apply to.
 */
#include "warehouse/documents/goods_write_off_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

#include "common/ui/host/main_host.h"
#include "common/ui/mdi/mdi_child_base.h"
#include "fb/statement.h"
#include "gui/app/mdi_area.h"
#include "warehouse/documents/stock_item_parts.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

using stock_item::Choice;
using stock_item::Edit;
using stock_item::ExecuteOwn;
using stock_item::LoginRights;

common::TMainHost& Main() {
  return common::MainHost();
}

}  // namespace

TdlgOffTovar::TdlgOffTovar(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgOffTovar), QStringLiteral("dlgOffTovar"),
                            parent),
      edt_amount_(Edit(this, "edtAmount")),
      edt_reason_(Edit(this, "edtReason")),
      cmb_tovar_code_(Choice(this, "cmbTovarCode")),
      edt_user_name_(Edit(this, "edtUserName")),
      edt_password_(Edit(this, "edtPassword")) {
  // The amount starts at 0, and the password field hides its text on screen while text() still
  // returns what was typed. FormCreate() comes last, when the widgets and their layout exist.
  setWindowTitle(QStringLiteral("Списання товару"));
  edt_amount_->setText(QStringLiteral("0"));
  edt_password_->setEchoMode(QLineEdit::Password);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Кількість"), edt_amount_);
  form->addRow(QStringLiteral("Причина списання"), edt_reason_);
  form->addRow(QStringLiteral("Код товару"), cmb_tovar_code_);
  form->addRow(QStringLiteral("Ім'я користувача"), edt_user_name_);
  form->addRow(QStringLiteral("Пароль доступу"), edt_password_);
  ContentLayout()->addLayout(form);
  FormCreate();
}

// Clears the list first, so codes of an earlier item do not stay. Null codes are left out by the
// query, and an item without codes leaves the list disabled.
void TdlgOffTovar::SetTovarID(int id) {
  cmb_tovar_code_->clear();
  fb::Statement codes(
      Main().ftrRead(),
      "select distinct int_ean13 from inc_deliverybody where tovar_id = :ID and int_ean13 is not null");
  codes.SetParam("ID", id);
  codes.Execute();
  while (codes.Fetch()) {
    cmb_tovar_code_->addItem(QString::fromStdString(codes.Get(0).AsString()));
  }
  cmb_tovar_code_->setEnabled(cmb_tovar_code_->count() > 0);
  if (cmb_tovar_code_->count() > 0) {
    cmb_tovar_code_->setCurrentIndex(0);
  }
}

double TdlgOffTovar::Amount() const {
  QString text = edt_amount_->text();
  // With a comma as the decimal separator, "1.5" becomes "1,5" and reads as 1.5.
  text.replace(QLatin1Char('.'), QLatin1Char(','));
  bool ok = false;
  double amount = QLocale().toDouble(text, &ok);
  if (!ok) {
    // A locale with "." as its separator reads the typed text as it is.
    amount = QLocale().toDouble(edt_amount_->text(), &ok);
  }
  return ok ? amount : 0;
}

void TdlgOffTovar::SetAmount(double amount) {
  edt_amount_->setText(QLocale().toString(amount));
}

void TdlgOffTovar::btnOKClick() {
  common::TfrmParentDlg::btnOKClick();
  const auto [user, rights] = LoginRights(edt_user_name_->text(), edt_password_->text());
  if (rights <= 0) {
    return;  // a wrong login writes nothing
  }
  int int_cagent = Main().ContractorID();
  int storage = Main().StorageID();
  // The active child window decides whose goods are written off. Its storage counts when above 0,
  // otherwise the main window's storage stays; without such a child both values come from the main
  // window.
  if (auto* child = dynamic_cast<common::TfrmParentChild*>(Main().MdiArea()->ActiveForm())) {
    int_cagent = child->IntCagent();
    storage = child->Storage() > 0 ? child->Storage() : storage;
  }
  ExecuteOwn("execute procedure additem_to_out(:CODE, :AMOUNT, :REASON, :INT_CA, :USER_ID, :STORAGE)",
             {{"CODE", fb::Value(cmb_tovar_code_->currentText().toStdString())},
              {"AMOUNT", fb::Value(Amount())},
              {"REASON", fb::Value(edt_reason_->text().toStdString())},
              {"INT_CA", fb::Value(int_cagent)},
              {"USER_ID", fb::Value(user)},
              {"STORAGE", fb::Value(storage)}});
}

}  // namespace warehouse
