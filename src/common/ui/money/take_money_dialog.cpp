/*
 * Collects one cash-in or cash-out and accepts it only with a login. FormShow resets the entries
 * for each operation, and choosing a counterparty may fill in the direction, reason and sum. Both
 * ways to finish, the OK button and a scanned staff card, pass through Confirm, which sets the
 * operator once all its checks have succeeded. The caller then reads the result from the widgets
 * and the id fields.
 */
#include "common/ui/money/take_money_dialog.h"

#include <QDateEdit>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "base/numbers/format.h"
#include "base/numbers/format_float.h"
#include "base/numbers/format_settings.h"
#include "common/core/program/abort.h"
#include "common/core/shop/cash_handover.h"
#include "common/core/shop/cash_movement.h"
#include "common/core/shop/shop_codes.h"
#include "common/ui/counterparties/counterparty_picker.h"
#include "common/ui/host/main_host.h"
#include "common/ui/windows/values_list_dialog.h"
#include "common/ui/windows/window_classes.h"
#include "gui/app/icons.h"
#include "gui/app/prompter.h"

namespace common {
namespace {

// A TDateTime counts days from 30 December 1899 with the time as the fraction. The floor drops the
// time: 45000.75 becomes day 45000, which is 15 March 2023.
QDate ToQDate(base::TDateTime day) {
  return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(day)));
}

// Date and time come from one reading of the clock, so a call around midnight cannot pair the old
// day with the new time.
base::TDateTime Now() {
  const QDateTime now = QDateTime::currentDateTime();
  const QDate date = now.date();
  const QTime time = now.time();
  return base::EncodeDate(date.year(), date.month(), date.day()) +
         base::EncodeTime(time.hour(), time.minute(), time.second(), time.msec());
}

QString MoneyText(base::Currency value) {
  return QString::fromStdString(base::FormatCurr("0.00", value, base::UkrainianFormatSettings()));
}

}  // namespace

TdlgTakeMoney::TdlgTakeMoney(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgTakeMoney), QStringLiteral("dlgTakeMoney"), parent),
      clock_(Now) {
  setWindowTitle(QStringLiteral("Прийом і видача готівки"));
  auto* kind = new QGroupBox(QStringLiteral("Вид операції"), this);
  kind->setObjectName(QStringLiteral("rgrPayType"));
  auto* kinds = new QVBoxLayout(kind);
  rbn_in_ = new QRadioButton(QStringLiteral("Внесення готівки в касу"), kind);
  rbn_in_->setObjectName(QStringLiteral("rbnCashIn"));
  rbn_out_ = new QRadioButton(QStringLiteral("Видача готівки з каси"), kind);
  rbn_out_->setObjectName(QStringLiteral("rbnCashOut"));
  kinds->addWidget(rbn_in_);
  kinds->addWidget(rbn_out_);
  // Radio buttons with the same parent exclude each other, so PayType needs to test only the
  // cash-out one. FormShow does not touch this choice, so it carries over to the next showing.
  rbn_in_->setChecked(true);
  ContentLayout()->addWidget(kind);

  auto* form = new QFormLayout;
  ContentLayout()->addLayout(form);
  const auto edit = [this](const char* name) {
    auto* line = new QLineEdit(this);
    line->setObjectName(QString::fromLatin1(name));
    return line;
  };
  edt_summ_ = edit("edtSumm");
  dtp_pay_date_ = new QDateEdit(QDate::currentDate(), this);
  dtp_pay_date_->setObjectName(QStringLiteral("dtpPayDate"));
  dtp_pay_date_->setCalendarPopup(true);
  ede_reason_ = edit("edeReason");
  auto* reason_row = new QHBoxLayout;
  reason_row->addWidget(ede_reason_, 1);
  const auto reason_button = [&](const char* name, const char* icon, const char* hint,
                                 void (TdlgTakeMoney::*run)()) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(gui::ThemeIcon(icon));
    button->setToolTip(QString::fromUtf8(hint));
    connect(button, &QToolButton::clicked, this, run);
    reason_row->addWidget(button);
  };
  reason_button("btnChooseReason", "view-list-bullet", "Вибрати причину для видачі готівки",
                &TdlgTakeMoney::ChooseReason);
  reason_button("btnChooseCounterparty", "x-office-address-book", "Вказати людину що отримує готівку",
                &TdlgTakeMoney::ChooseCounterparty);
  edt_user_ = edit("edtUser");
  edt_password_ = edit("edtPassword");
  edt_password_->setEchoMode(QLineEdit::Password);
  form->addRow(QStringLiteral("Сума в гривнях"), edt_summ_);
  form->addRow(QStringLiteral("Дата операції"), dtp_pay_date_);
  form->addRow(QStringLiteral("Причина:"), reason_row);
  form->addRow(QStringLiteral("Ім'я користувача"), edt_user_);
  form->addRow(QStringLiteral("Пароль"), edt_password_);
  // textChanged also reports changes made by code, so the OK button follows the clearing of the
  // password as well as typing.
  connect(edt_user_, &QLineEdit::textChanged, this, &TdlgTakeMoney::UpdateOk);
  connect(edt_password_, &QLineEdit::textChanged, this, &TdlgTakeMoney::UpdateOk);
  setMinimumWidth(480);
  FormCreate();
}

// The pointers are kept but not owned, so both dialogs have to outlive this one. While a pointer
// is null its button does nothing. An empty runner means the dialogs are run with their own exec.
void TdlgTakeMoney::SetChoiceDialogs(TdlgValuesList* reasons, TdlgSelCAgent* counterparties,
                                     ModalRunner run_modal) {
  reasons_ = reasons;
  counterparties_ = counterparties;
  run_modal_ = std::move(run_modal);
}

base::Currency TdlgTakeMoney::PaySumm() const {
  return ParseHandoverAmount(edt_summ_->text().trimmed().toStdString());
}

QDate TdlgTakeMoney::PayDate() const {
  return dtp_pay_date_->date();
}

QString TdlgTakeMoney::PayReason() const {
  return ede_reason_->text();
}

int TdlgTakeMoney::PayType() const {
  return rbn_out_->isChecked() ? kCashOut : kCashIn;
}

void TdlgTakeMoney::FormShow() {
  TfrmParentDlg::FormShow();
  btnOK()->setEnabled(false);
  TMainHost* main = &MainHost();
  dtp_pay_date_->setDate(ToQDate(CashMovementDay(main->fdbMain(), clock_())));
  // -1 stands for no counterparty; as a type it also makes FillForCounterparty look the type up.
  contragent_id_ = -1;
  contragent_type_ = -1;
  operator_id_ = 0;
  // Forgetting the card makes each operation ask for its own login.
  card_.reset();
  edt_summ_->setText(MoneyText(base::Currency()));
  // The prompt stands in the reason box as ordinary text, which is why Confirm compares with it
  // and treats it as no reason.
  ede_reason_->setText(QString::fromUtf8(kCashReasonPrompt));
  // The user name stays for the next operation; the password never does.
  edt_password_->clear();
  // Called directly because neither dropping the card nor clearing an already empty password emits
  // a signal.
  UpdateOk();
}

// Tests only that a login is present: a card, or both a name and a password. Whether it is valid
// is decided in Confirm.
void TdlgTakeMoney::UpdateOk() {
  btnOK()->setEnabled(card_.has_value() ||
                      (!edt_user_->text().isEmpty() && !edt_password_->text().isEmpty()));
}

void TdlgTakeMoney::ChooseReason() {
  if (reasons_ == nullptr) {
    return;
  }
  reasons_->SetValueType(QStringLiteral("TAKEMONEY_REASONS"));
  // An accepted dialog with an empty value leaves the present reason in place.
  if ((run_modal_ ? run_modal_(*reasons_) : reasons_->exec() == QDialog::Accepted) &&
      !reasons_->CurrentValue().isEmpty()) {
    ede_reason_->setText(reasons_->CurrentValue());
  }
}

void TdlgTakeMoney::ChooseCounterparty() {
  if (counterparties_ == nullptr) {
    return;
  }
  // Without settings the type list passed to the picker is empty.
  const TAppSettings* settings = MainHost().CurrentSettings();
  const std::string types =
      settings != nullptr ? settings->BehaviourNode().GetStrByPath("takemoney.ctype") : "";
  counterparties_->SetCType(QString::fromStdString(types));
  if (!(run_modal_ ? run_modal_(*counterparties_) : counterparties_->exec() == QDialog::Accepted) ||
      counterparties_->CID() <= 0) {
    return;
  }
  contragent_id_ = counterparties_->CID();
  contragent_type_ = counterparties_->CType().toInt();
  FillForCounterparty(contragent_id_, contragent_type_, counterparties_->CAlias());
}

// Each part of the proposal is optional, and a part left out keeps what the user entered. The
// counterparty's id and type are stored by ChooseCounterparty and not here.
void TdlgTakeMoney::FillForCounterparty(int id, int type, const QString& alias) {
  fb::Attachment& db = MainHost().fdbMain();
  std::string name = alias.toStdString();
  if (type == -1) {
    // The lookup replaces the alias passed in along with the type.
    std::tie(type, name) = CounterpartyTypeAndAlias(db, id);
  }
  const TCashProposal proposal =
      ProposeForCounterparty(db, id, type, name, PaySumm(), ede_reason_->text().toStdString());
  if (proposal.incoming) {
    (*proposal.incoming ? rbn_in_ : rbn_out_)->setChecked(true);
  }
  if (proposal.reason) {
    ede_reason_->setText(QString::fromStdString(*proposal.reason));
  }
  if (proposal.sum) {
    edt_summ_->setText(MoneyText(*proposal.sum));
  }
  edt_summ_->setFocus();
}

// The entries are checked before the login, so the database is asked for a login only when reason
// and sum are acceptable. operator_id_ changes only after every check has passed.
bool TdlgTakeMoney::Confirm(const std::optional<TStaffCard>& card) {
  const QString reason = ede_reason_->text();
  if (reason.isEmpty() || reason == QString::fromUtf8(kCashReasonPrompt)) {
    gui::CurrentPrompter().ShowError(QStringLiteral("Не вказано причину проведення операції."));
    return false;
  }
  // A negative sum would turn a cash-out into a cash-in, and nothing moves with none.
  if (PaySumm() <= base::Currency()) {
    gui::CurrentPrompter().ShowError(QStringLiteral("Вкажіть правильну суму."));
    edt_summ_->setFocus();
    return false;
  }
  // The drawer is read at the moment of confirming. Taking out exactly what it holds is allowed:
  // with 500 in it, 500 passes and 500.01 is refused.
  if (drawer_ && PayType() == kCashOut) {
    if (const base::Currency drawer = drawer_(); PaySumm() > drawer) {
      gui::CurrentPrompter().ShowError(QString::fromStdString(
          base::Format("Ви намагаєтесь вилучити %m в той час як у касі є %m", PaySumm(), drawer)));
      edt_summ_->setFocus();
      return false;
    }
  }
  fb::Attachment& db = MainHost().fdbMain();
  // A card already carries the worker's id and rights, so the typed name and password are ignored
  // when there is one.
  const THandoverLogin login =
      card ? THandoverLogin{card->worker_id, card->rights}
           : CheckLogin(db, edt_user_->text().toStdString(), edt_password_->text().toStdString());
  // Rights below 1 mean refusal, whether they come from the card or from CheckLogin.
  if (login.rights < 1) {
    gui::CurrentPrompter().ShowError(
        QStringLiteral("Неправильно введені ім'я користувача або пароль доступу."));
    return false;
  }
  operator_id_ = login.user_id;
  SaveScreenshot();
  return true;
}

void TdlgTakeMoney::btnOKClick() {
  TfrmParentDlg::btnOKClick();
  if (!Confirm(card_)) {
    // Keeps the dialog open with what was entered.
    throw AbortError();
  }
}

void TdlgTakeMoney::OpenScannedDocument(int doc_type, int doc_id) {
  TfrmParentDlg::OpenScannedDocument(doc_type, doc_id);
  if (doc_type != CodeOf(DocType::kWorker)) {
    return;
  }
  // The card the database took logs its worker in.
  if (!StaffCard()) {
    return;
  }
  // The card stays until the next FormShow, so after a refusal the user can correct the entries
  // and press OK without a password.
  card_ = StaffCard();
  UpdateOk();
  // The zero sum and the prompt set by FormShow are text too, so a card scanned before anything is
  // entered still reaches Confirm, which then reports the missing reason.
  if (!edt_summ_->text().isEmpty() && !ede_reason_->text().isEmpty() && Confirm(card_)) {
    // Calls the base handler, not this class's own, which would run Confirm a second time.
    TfrmParentDlg::btnOKClick();
    accept();
  }
}

}  // namespace common
