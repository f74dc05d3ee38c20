/*
 * Collects a client, a number of hours, a reason and an administrator, and on OK passes them to
 * AddTimeBonus, which decides whether the hours are added. Scans arrive by two ways: a client's
 * card fills the client fields through ScanBarcode, a staff card fills the administrator through
 * OpenScannedDocument. A scanned staff card takes the place of name and password until a login is
 * typed over it. The dialog is reused, so Reset has to run before each showing.
 */
#include "cashdesk/clients/time_bonus_dialog.h"

#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>

#include "cashdesk/windows/window_classes.h"
#include "common/core/program/abort.h"
#include "common/core/shop/shop_codes.h"
#include "common/ui/host/main_host.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "gui/app/prompter.h"

namespace cashdesk {
namespace {

// Does not return, so the refusing cases of the switch in btnOKClick need no break, and code after
// a call is not reached.
[[noreturn]] void Refuse(const char* text) {
  common::ShowErrorAndAbort(
      [](const std::string& message) { gui::CurrentPrompter().ShowError(QString::fromStdString(message)); },
      text);
}

// The login of a staff card, to show in the administrator's field; the password stays in the database.
QString LoginOfWorker(int worker_id) {
  common::TMainHost* main = &common::MainHost();
  fb::Transaction tx(main->fdbMain(), fb::TransactionParams::ReadCommitted());
  tx.Start();
  fb::Statement login(tx, "select login from r_workers where id = :ID");
  login.SetParam("ID", worker_id);
  login.Execute();
  // A worker id without a row gives an empty login, not an error. The text is copied out before
  // the statement is closed and the transaction committed.
  const QString text = login.Fetch() ? QString::fromStdString(login.Get(0).AsString()) : QString();
  login.Close();
  tx.Commit();
  return text;
}

}  // namespace

TdlgAddTimeBonus::TdlgAddTimeBonus(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgAddTimeBonus), QStringLiteral("dlgAddTimeBonus"),
                    parent) {
  setWindowTitle(QStringLiteral("Нарахувати бонуси"));
  auto* form = new QFormLayout();
  ContentLayout()->addLayout(form);
  const auto edit = [this](const char* name) {
    auto* line = new QLineEdit(this);
    line->setObjectName(QString::fromLatin1(name));
    return line;
  };
  edt_client_name_ = edit("edtClientName");
  // The name and the tariff below can only come from a scanned card, so what is shown always
  // belongs to the client held in client_.
  edt_client_name_->setReadOnly(true);
  edt_client_name_->setPlaceholderText(QStringLiteral("проскануйте картку клієнта"));
  edt_client_acc_ = edit("edtClientAcc");
  edt_client_acc_->setReadOnly(true);
  edt_bonus_hours_ = edit("edtBonusHours");
  // The validator limits typing only: an empty field is still possible, and BonusHours reads it as
  // 0.
  edt_bonus_hours_->setValidator(new QIntValidator(0, 10000, edt_bonus_hours_));
  edt_bonus_reason_ = edit("edtBonusReason");
  edt_admin_name_ = edit("edtAdminName");
  edt_admin_pass_ = edit("edtAdminPass");
  edt_admin_pass_->setEchoMode(QLineEdit::Password);
  form->addRow(QStringLiteral("Прізвище клієнта"), edt_client_name_);
  form->addRow(QStringLiteral("Активна картка"), edt_client_acc_);
  form->addRow(QStringLiteral("Кількість доданих годин"), edt_bonus_hours_);
  form->addRow(QStringLiteral("Причина нарахування бонусу"), edt_bonus_reason_);
  form->addRow(QStringLiteral("Адміністратор"), edt_admin_name_);
  form->addRow(QStringLiteral("Пароль"), edt_admin_pass_);
  // Typing a login replaces a scanned staff card.
  connect(edt_admin_name_, &QLineEdit::textEdited, this, [this] { card_.reset(); });
}

// The hours go back to "0", which AddTimeBonus refuses, so a bonus needs a number typed on
// purpose. The password is emptied too, so the next user does not inherit it.
void TdlgAddTimeBonus::Reset() {
  client_ = TTimeClient();
  client_code_.clear();
  card_.reset();
  for (QLineEdit* field :
       {edt_client_name_, edt_client_acc_, edt_bonus_reason_, edt_admin_name_, edt_admin_pass_}) {
    field->clear();
  }
  edt_bonus_hours_->setText(QStringLiteral("0"));
}

void TdlgAddTimeBonus::SetClientCode(const QString& code) {
  // The lookup comes before any change, so an unknown card leaves the earlier client, code and
  // fields together as they were.
  const std::optional<TTimeClient> found = FindTimeClient(common::MainHost().fdbMain(), code.toStdString());
  if (!found) {
    return;
  }
  client_ = *found;
  client_code_ = code;
  edt_client_name_->setText(QString::fromStdString(client_.alias));
  edt_client_acc_->setText(QString::fromStdString(client_.tariff));
}

QString TdlgAddTimeBonus::ClientName() const {
  return edt_client_name_->text();
}

QString TdlgAddTimeBonus::ClientAcc() const {
  return edt_client_acc_->text();
}

int TdlgAddTimeBonus::BonusHours() const {
  bool ok = false;
  // Text that does not convert as a whole, such as "2.5" or an empty field, counts as 0 and ends
  // in the refusal for missing hours. " 8 " is read as 8.
  const int hours = edt_bonus_hours_->text().trimmed().toInt(&ok);
  return ok ? hours : 0;
}

QString TdlgAddTimeBonus::BonusReason() const {
  return edt_bonus_reason_->text();
}

QString TdlgAddTimeBonus::AdminName() const {
  return edt_admin_name_->text();
}

void TdlgAddTimeBonus::btnOKClick() {
  TfrmParentDlg::btnOKClick();
  fb::Attachment& db = common::MainHost().fdbMain();
  // With a staff card, its worker and rights are used directly and CheckLogin is not called, so
  // the password field plays no part. Either way the rights are judged in AddTimeBonus, not here.
  const common::THandoverLogin admin = card_ ? common::THandoverLogin{card_->worker_id, card_->rights}
                                             : common::CheckLogin(db, edt_admin_name_->text().toStdString(),
                                                                  edt_admin_pass_->text().toStdString());
  switch (AddTimeBonus(db, {client_, BonusHours(), edt_bonus_reason_->text().toStdString()}, admin)) {
    case TTimeBonusResult::kNoRights:
      Refuse("Недостатньо прав доступу.");
    case TTimeBonusResult::kNoClient:
      Refuse("Проскануйте картку клієнта, якому нараховуються бонуси.");
    case TTimeBonusResult::kNoHours:
      Refuse("Вкажіть кількість годин: ціле число більше нуля.");
    // The one case that returns normally; each of the others leaves through Refuse.
    case TTimeBonusResult::kAdded:
      gui::CurrentPrompter().Inform(QStringLiteral("Бонуси успішно дораховано."));
      return;
  }
}

void TdlgAddTimeBonus::OpenScannedDocument(int doc_type, int doc_id) {
  if (doc_type != common::CodeOf(common::DocType::kWorker)) {
    TfrmParentDlg::OpenScannedDocument(doc_type, doc_id);
    return;
  }
  if (!StaffCard()) {
    return;
  }
  // The card is what OK will use; the login is filled in only for display, and a password typed
  // earlier no longer matters and is cleared.
  card_ = StaffCard();
  edt_admin_name_->setText(LoginOfWorker(doc_id));
  edt_admin_pass_->clear();
}

void TdlgAddTimeBonus::ScanBarcode(const QString& code) {
  SetClientCode(code);
}

}  // namespace cashdesk
