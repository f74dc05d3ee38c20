/*
 * Collects a sender, a receiver, their storages, a goods code and an amount, and passes them to a
 * stored procedure that records the move. The lists are read from the database when the dialog is
 * first shown, so the sender choices a caller makes earlier are kept as a property on the combo
 * box and applied after filling. The entries carry the database ids as item data, and the getters
 * return those ids.
 */
#include "warehouse/documents/goods_move_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

#include "common/ui/host/main_host.h"
#include "fb/statement.h"
#include "warehouse/documents/stock_item_parts.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

using stock_item::Choice;
using stock_item::Edit;
using stock_item::ExecuteOwn;
using stock_item::Refuse;

common::TMainHost& Main() {
  return common::MainHost();
}

// The index is tested first because the data of an empty choice would convert to 0, which could
// pass for an id.
int ChosenId(const QComboBox* combo) {
  return combo->currentIndex() < 0 ? -1 : combo->currentData().toInt();
}

// An id that is not in the list leaves the present choice alone.
void Choose(QComboBox* combo, int id) {
  const int index = combo->findData(id);
  if (index >= 0) {
    combo->setCurrentIndex(index);
  }
}

// Expects the id in column 0 and the text in column 1. A row without a name is still added, with
// an empty text, so its id can be chosen.
void Fill(QComboBox* combo, const std::string& sql) {
  fb::Statement rows(Main().ftrRead(), sql);
  rows.Execute();
  while (rows.Fetch()) {
    combo->addItem(QString::fromStdString(rows.IsNull(1) ? std::string() : rows.Get(1).AsString()),
                   static_cast<int>(rows.Get(0).AsInt64()));
  }
}

}  // namespace

TdlgMoveTovar::TdlgMoveTovar(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgMoveTovar), QStringLiteral("dlgMoveTovar"),
                            parent),
      cmb_snd_cagent_(Choice(this, "cmbSndCAgent")),
      cmb_snd_storage_(Choice(this, "cmbSndStorage")),
      cmb_rcv_cagent_(Choice(this, "cmbRcvCAgent")),
      cmb_rcv_storage_(Choice(this, "cmbRcvStorage")),
      edt_tovar_code_(Edit(this, "edtTovarCode")),
      edt_amount_(Edit(this, "edtAmount")) {
  setWindowTitle(QStringLiteral("Передача товару"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Відправник"), cmb_snd_cagent_);
  form->addRow(QStringLiteral("зі складу"), cmb_snd_storage_);
  form->addRow(QStringLiteral("Одержувач"), cmb_rcv_cagent_);
  form->addRow(QStringLiteral("на склад"), cmb_rcv_storage_);
  form->addRow(QStringLiteral("Код товару"), edt_tovar_code_);
  form->addRow(QStringLiteral("Кількість"), edt_amount_);
  ContentLayout()->addLayout(form);
  FormCreate();
}

// Once the storages are loaded, later shows return here and keep the lists and the user's choices.
void TdlgMoveTovar::FillLists() {
  if (cmb_snd_storage_->count() > 0) {
    return;
  }
  // The caller's choices made before the lists were there apply once they are.
  const int snd_cagent = cmb_snd_cagent_->property("wanted").toInt();
  const int snd_storage = cmb_snd_storage_->property("wanted").toInt();
  for (QComboBox* storages : {cmb_snd_storage_, cmb_rcv_storage_}) {
    Fill(storages, "select id, coalesce(alias, name) from r_storages");
  }
  for (QComboBox* cagents : {cmb_snd_cagent_, cmb_rcv_cagent_}) {
    Fill(cagents, "select id, coalesce(alias, name) from r_contragents where ctype = 1");
  }
  // Comes after filling because Qt by default selects the first item added to an empty combo box.
  // A "wanted" that was never set reads as 0 and changes nothing unless an entry has that id.
  Choose(cmb_snd_cagent_, snd_cagent);
  Choose(cmb_snd_storage_, snd_storage);
}

void TdlgMoveTovar::FormShow() {
  common::TfrmParentDlg::FormShow();
  FillLists();
}

int TdlgMoveTovar::SndCAgent() const {
  return ChosenId(cmb_snd_cagent_);
}
// Works before and after the lists are filled: on an empty list Choose finds nothing and the
// stored id waits for FillLists, on a filled one the choice changes at once.
void TdlgMoveTovar::SetSndCAgent(int id) {
  cmb_snd_cagent_->setProperty("wanted", id);
  Choose(cmb_snd_cagent_, id);
}
int TdlgMoveTovar::SndStorage() const {
  return ChosenId(cmb_snd_storage_);
}
void TdlgMoveTovar::SetSndStorage(int id) {
  cmb_snd_storage_->setProperty("wanted", id);
  Choose(cmb_snd_storage_, id);
}
int TdlgMoveTovar::RcvCAgent() const {
  return ChosenId(cmb_rcv_cagent_);
}
void TdlgMoveTovar::SetRcvCAgent(int id) {
  Choose(cmb_rcv_cagent_, id);
}
int TdlgMoveTovar::RcvStorage() const {
  return ChosenId(cmb_rcv_storage_);
}
void TdlgMoveTovar::SetRcvStorage(int id) {
  Choose(cmb_rcv_storage_, id);
}
QString TdlgMoveTovar::TovarCode() const {
  return edt_tovar_code_->text();
}
void TdlgMoveTovar::SetTovarCode(const QString& code) {
  edt_tovar_code_->setText(code);
}
// Parses by the default locale, so with a decimal comma "1,5" reads as 1.5.
double TdlgMoveTovar::Amount() const {
  bool ok = false;
  const double amount = QLocale().toDouble(edt_amount_->text(), &ok);
  return ok ? amount : 0;
}
void TdlgMoveTovar::SetAmount(double amount) {
  edt_amount_->setText(QLocale().toString(amount));
}

// No return follows Refuse, so both checks count on it not coming back. The procedure is reached
// only with four chosen entries and a positive amount.
void TdlgMoveTovar::btnOKClick() {
  common::TfrmParentDlg::btnOKClick();
  if (SndCAgent() < 0 || SndStorage() < 0 || RcvCAgent() < 0 || RcvStorage() < 0) {
    Refuse(QStringLiteral("Оберіть відправника, одержувача і обидва склади."));
  }
  // Also catches text that is not a number, since Amount gives 0 for it.
  if (Amount() <= 0) {
    Refuse(QStringLiteral("Вкажіть кількість товару."));
  }
  ExecuteOwn("execute procedure additem_to_move(:SC, :SS, :RC, :RS, :CODE, :AMOUNT, :USER_ID)",
             {{"SC", fb::Value(SndCAgent())},
              {"SS", fb::Value(SndStorage())},
              {"RC", fb::Value(RcvCAgent())},
              {"RS", fb::Value(RcvStorage())},
              {"CODE", fb::Value(TovarCode().toStdString())},
              {"AMOUNT", fb::Value(Amount())},
              {"USER_ID", fb::Value(Main().UserID())}});
}

}  // namespace warehouse
