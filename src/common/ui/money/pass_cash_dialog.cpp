/*
 * Lets a worker hand over the cash of a desk: proposes amount, rest and day, takes corrections,
 * checks them at OK and writes the hand-over to the database. FormShow clears the last login and,
 * unless a setter has supplied values since the last OK, fills the fields through Propose. A login
 * comes either typed or from a scanned staff card kept in card_, and UpdateOk enables OK for
 * either. btnOKClick settles the login and passes it to Hand, which writes only after its checks
 * and questions have passed, then has the report mailed. user_rights_ carries the outcome to the
 * caller.
 */
#include "common/ui/money/pass_cash_dialog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "base/numbers/format.h"
#include "base/numbers/format_float.h"
#include "common/core/shop/shop_codes.h"
#include "common/ui/host/main_host.h"
#include "common/ui/mail/mail_dialog.h"
#include "common/ui/mail/send_mail.h"
#include "common/ui/windows/window_classes.h"
#include "gui/app/prompter.h"
#include "gui/widgets/editors.h"

namespace common {
namespace {

using base::Currency;

QString MoneyText(Currency value) {
  return QString::fromStdString(base::FormatCurr("0.00", value));
}

// Day 0 of the serial is 30 December 1899. The cast drops the time of day, so 45292.75 gives 1
// January 2024.
QDate ToQDate(base::TDateTime day) {
  return QDate(1899, 12, 30).addDays(static_cast<qint64>(day));
}

// Gives a whole number of days, that is midnight of the date.
base::TDateTime FromQDate(const QDate& date) {
  return static_cast<base::TDateTime>(QDate(1899, 12, 30).daysTo(date));
}

// Fills the first members of THandoverOptions by position, so the order here must follow that
// struct. The fiscal clock's lead is not a setting; Proposal adds it afterwards.
THandoverOptions Options(const TSettingsNode& node) {
  return {node.GetBool("previousdayinclude", false), node.GetBool("moneyinclude", false),
          node.GetBool("serviceinclude", false)};
}

}  // namespace

TdlgPassCash::TdlgPassCash(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgPassCash), QStringLiteral("dlgPassCash"), parent) {
  setWindowTitle(QStringLiteral("Здати касу"));
  lbl_notice_ = new QLabel(this);
  lbl_notice_->setObjectName(QStringLiteral("lblNotice"));
  lbl_notice_->setWordWrap(true);
  lbl_notice_->setStyleSheet(QStringLiteral("color: #c00000;"));
  lbl_notice_->hide();
  ContentLayout()->addWidget(lbl_notice_);
  auto* form = new QFormLayout();
  ContentLayout()->addLayout(form);
  const auto edit = [this](const char* name) {
    auto* line = new QLineEdit(this);
    line->setObjectName(QString::fromLatin1(name));
    return line;
  };
  edt_cash_ = edit("edtCash");
  edt_rest_ = edit("edtRest");
  gui::AcceptAmountsOnly(edt_cash_, gui::AmountSign::kNotNegative);
  gui::AcceptAmountsOnly(edt_rest_, gui::AmountSign::kNotNegative);
  edt_login_ = edit("edtLogin");
  edt_password_ = edit("edtPassword");
  edt_password_->setEchoMode(QLineEdit::Password);
  edt_note_ = edit("edtNote");
  dtp_pay_date_ = new QDateEdit(QDate::currentDate(), this);
  dtp_pay_date_->setObjectName(QStringLiteral("dtpPayDate"));
  dtp_pay_date_->setCalendarPopup(true);
  chb_set_tomorrow_ = new QCheckBox(QStringLiteral("Далі чеки рахувати завтрашнім днем"), this);
  chb_set_tomorrow_->setObjectName(QStringLiteral("chbSetTomorrow"));
  chb_print_report_ = new QCheckBox(QStringLiteral("Видрукувати звіт про здачу каси"), this);
  chb_print_report_->setObjectName(QStringLiteral("chbPrintReport"));
  form->addRow(QStringLiteral("Здано за день"), edt_cash_);
  form->addRow(QStringLiteral("Залишено в касі"), edt_rest_);
  form->addRow(QStringLiteral("Працівник"), edt_login_);
  form->addRow(QStringLiteral("Пароль"), edt_password_);
  form->addRow(QStringLiteral("Примітка"), edt_note_);
  form->addRow(QStringLiteral("Дата"), dtp_pay_date_);
  form->addRow(chb_set_tomorrow_);
  form->addRow(chb_print_report_);
  connect(edt_login_, &QLineEdit::textChanged, this, &TdlgPassCash::UpdateOk);
  connect(edt_password_, &QLineEdit::textChanged, this, &TdlgPassCash::UpdateOk);
  // editingFinished comes from the user leaving the field or pressing Enter, not from setText, so
  // Propose and the setters can fill the amount without starting CashLeft.
  connect(edt_cash_, &QLineEdit::editingFinished, this, &TdlgPassCash::CashLeft);
  // Counting further checks as tomorrow's can be ticked only for today: a changed date clears the
  // box and enables it again only when the new date is today.
  connect(dtp_pay_date_, &QDateEdit::dateChanged, this, [this](const QDate& date) {
    chb_set_tomorrow_->setChecked(false);
    chb_set_tomorrow_->setEnabled(date == QDate::currentDate());
  });
  FormCreate();
}

Currency TdlgPassCash::PassSumm() const {
  return ParseHandoverAmount(edt_cash_->text().toStdString());
}
void TdlgPassCash::SetPassSumm(Currency value) {
  edt_cash_->setText(MoneyText(value));
  // Makes the next FormShow skip Propose. One setter call is enough to skip the whole proposal, so
  // the fields the caller did not set keep what they held.
  auto_values_ = false;
}
Currency TdlgPassCash::RestSumm() const {
  return ParseHandoverAmount(edt_rest_->text().toStdString());
}
void TdlgPassCash::SetRestSumm(Currency value) {
  edt_rest_->setText(QString::fromStdString(base::CurrToStr(value)));
  auto_values_ = false;
}
QDate TdlgPassCash::ReportDate() const {
  return dtp_pay_date_->date();
}
void TdlgPassCash::SetReportDate(const QDate& date) {
  dtp_pay_date_->setDate(date);
  auto_values_ = false;
}
bool TdlgPassCash::PrintReport() const {
  return chb_print_report_->isChecked();
}

// A scanned card replaces both login and password. Typed ones are only tested for being filled
// here; whether they are right is found out at OK.
void TdlgPassCash::UpdateOk() {
  btnOK()->setEnabled(card_.has_value() ||
                      (!edt_login_->text().isEmpty() && !edt_password_->text().isEmpty()));
}

void TdlgPassCash::FormShow() {
  TfrmParentDlg::FormShow();
  // Back to "nothing handed over", so that a cancelled dialog does not report the rights of an
  // earlier use.
  user_rights_ = -1;
  card_.reset();
  const TAppSettings* settings = MainHost().CurrentSettings();
  const TSettingsNode node =
      settings != nullptr ? settings->BehaviourNode().Node("passcash") : TSettingsNode();
  // Read-only stops typing alone; Propose and SetPassSumm still fill the field.
  edt_cash_->setReadOnly(node.GetBool("readonly", false));
  edt_password_->clear();
  // Called outright because dropping the card sends no signal, nor does clearing a password field
  // that is already empty.
  UpdateOk();
  const QString notice = notice_ ? notice_() : QString();
  lbl_notice_->setText(notice);
  lbl_notice_->setVisible(!notice.isEmpty());
  if (auto_values_) {
    Propose();
  }
}

// Only computes and leaves the controls alone, so it can be called without showing the dialog.
// Propose puts the result into the fields.
THandoverProposal TdlgPassCash::Proposal() const {
  TMainHost* main = &MainHost();
  const TAppSettings* settings = main->CurrentSettings();
  THandoverOptions options =
      Options(settings != nullptr ? settings->BehaviourNode().Node("passcash") : TSettingsNode());
  options.fiscal_minutes_ahead = fiscal_ahead_ ? fiscal_ahead_() : 0;
  THandoverProposal proposal =
      ProposeHandover(main->fdbMain(), main->StorageID(), main->CachedeskID(), options, clock_());
  // Raises the total but not the day: 1200 from the database and 300 of other takings propose
  // 1500.
  if (other_takings_) {
    proposal.total += other_takings_();
  }
  return proposal;
}

void TdlgPassCash::Propose() {
  const TAppSettings* settings = MainHost().CurrentSettings();
  const TSettingsNode node =
      settings != nullptr ? settings->BehaviourNode().Node("passcash") : TSettingsNode();
  const THandoverProposal proposal = Proposal();
  const QString total = QString::fromStdString(base::CurrToStr(proposal.total));
  // The whole total goes into one field and zero into the other. With 1500 and passallcash set,
  // edt_rest_ gets 1500 and edt_cash_ zero; without it, the other way round.
  if (node.GetBool("passallcash", false)) {
    edt_rest_->setText(total);
    edt_cash_->setText(MoneyText(Currency()));
  } else {
    edt_cash_->setText(total);
    edt_rest_->setText(MoneyText(Currency()));
  }
  dtp_pay_date_->setDate(ToQDate(proposal.day));
  // Must follow setDate, whose handler disables the box when the proposed day is not today.
  chb_set_tomorrow_->setEnabled(true);
  // Kept as the base from which CashLeft works out the rest.
  today_summ_ = proposal.total;
}

// Recomputes the rest as the proposed total less the amount typed, if autocalcrest is set and the
// date is today. With 1500 proposed, 1200 leaves 300; 1600 gives -100, which AmountsRefused turns
// down at OK. Text that is no number shows an error and leaves the rest as it was.
void TdlgPassCash::CashLeft() {
  const TAppSettings* settings = MainHost().CurrentSettings();
  if (settings == nullptr || !settings->BehaviourNode().Node("passcash").GetBool("autocalcrest", false) ||
      ReportDate() != QDate::currentDate()) {
    return;
  }
  const auto amount = base::TryStrToCurr(edt_cash_->text().toStdString());
  if (!amount) {
    gui::CurrentPrompter().ShowError(QLatin1Char('\'') + edt_cash_->text() +
                                     QStringLiteral("' не є правильною цифрою."));
    return;
  }
  edt_rest_->setText(MoneyText(today_summ_ - *amount));
}

void TdlgPassCash::btnOKClick() {
  TfrmParentDlg::btnOKClick();
  // Values given by the setters last until one OK, even a refused one; the next FormShow proposes
  // anew. Amounts in a dialog that stays open are untouched, as Propose runs only from FormShow.
  auto_values_ = true;
  TMainHost* main = &MainHost();
  // A card wins over typed text, and CheckLogin runs only without one. A failed login is not
  // reported here: Hand judges it by the rights.
  const THandoverLogin login = card_ ? THandoverLogin{card_->worker_id, card_->rights}
                                     : CheckLogin(main->fdbMain(), edt_login_->text().toStdString(),
                                                  edt_password_->text().toStdString());
  if (!Hand(login)) {
    StayOpen();
  }
}

// Stops at the first bad field, so one OK shows one message. Zero is accepted in both fields.
bool TdlgPassCash::AmountsRefused() {
  // An amount that is no number would be written as 0, one below 0 as money the drawer lacks.
  for (const auto& [edit, label] :
       {std::pair{edt_cash_, "Здано за день"}, std::pair{edt_rest_, "Залишено в касі"}}) {
    const std::optional<Currency> amount = TryParseHandoverAmount(edit->text().toStdString());
    if (!amount) {
      gui::CurrentPrompter().ShowError(QLatin1Char('\'') + edit->text() +
                                       QStringLiteral("' не є правильною цифрою."));
      return true;
    }
    if (*amount < Currency()) {
      gui::CurrentPrompter().ShowError(QString::fromUtf8(label) +
                                       QStringLiteral(" не може бути менше нуля: ") + MoneyText(*amount) +
                                       QStringLiteral("."));
      edit->setFocus();
      return true;
    }
  }
  return false;
}

// Returns false from any failed check or declined question before something is written, and
// btnOKClick then keeps the dialog open. New checks belong above the line that sets user_rights_.
bool TdlgPassCash::Hand(const THandoverLogin& login) {
  TMainHost* main = &MainHost();
  if (AmountsRefused()) {
    return false;
  }
  const base::TDateTime day = FromQDate(ReportDate());
  if (OpenChecksOfDay(main->fdbMain(), day, main->StorageID(), main->CachedeskID()) > 0) {
    gui::CurrentPrompter().ShowError(QStringLiteral("Не можна здавати касу поки у вас є незакриті чеки"));
    return false;
  }
  // The warning shown above the amounts (checks still waiting for their fiscal number) is asked at OK
  // too: seen or not, nothing is handed over past it unasked.
  if (const QString notice = notice_ ? notice_() : QString(); !notice.isEmpty()) {
    gui::Question question;
    question.kind = gui::MessageKind::kWarning;
    question.buttons = gui::Buttons::kYesNo;
    question.text = notice + QStringLiteral("\r\nЗдати касу все одно?");
    question.default_answer = gui::Answer::kNo;
    if (gui::CurrentPrompter().Ask(question) != gui::Answer::kYes) {
      return false;
    }
  }
  // The hour is looked up only when handing over today; for another date the question is skipped.
  // No and Cancel both stop the hand-over.
  if (ReportDate() == QDate::currentDate() && HandoverHourDeviation(main->fdbMain()) != 0) {
    gui::Question question;
    question.kind = gui::MessageKind::kWarning;
    question.buttons = gui::Buttons::kYesNoCancel;
    question.text = QStringLiteral(
        "   УВАГА!!! Ви намагаєтесь здати касу у незвичний час.\r\n"
        "Ви справді хочете здати касу і всі наступні чеки рахувати завтрашнім числом?");
    if (gui::CurrentPrompter().Ask(question) != gui::Answer::kYes) {
      return false;
    }
  }
  if (login.rights < 1) {
    gui::CurrentPrompter().ShowError(
        QStringLiteral("Неправильно введені ім'я користувача або пароль доступу."));
    return false;
  }
  user_rights_ = login.rights;
  SaveScreenshot();
  WriteHandover(main->fdbMain(),
                THandover{day, PassSumm(), RestSumm(), edt_note_->text().toStdString(), login.user_id,
                          chb_set_tomorrow_->isChecked()},
                main->StorageID(), main->CachedeskID());
  // Comes after the write, so a report that cannot be made is logged and shown but does not undo
  // the hand-over.
  MailCashReport();
  return true;
}

void TdlgPassCash::MailCashReport() {
  TMainHost* main = &MainHost();
  const TAppSettings* settings = main->CurrentSettings();
  const TSettingsNode mail_info =
      settings != nullptr ? settings->BehaviourNode().Node("mailinfo") : TSettingsNode();
  if (mail_info.IsNil() || !mail_info.GetBool("enabled", false)) {
    return;
  }
  // The report is sent from the workstation's mail account of the host settings.
  const TSettingsNode account =
      main->HostSettings() != nullptr ? main->HostSettings()->Root().Node("mail") : TSettingsNode();
  const std::string sender = account.IsNil() ? std::string() : account.GetStr("sender");
  std::optional<std::string> body;
  try {
    body = CashReportMailBody(main->fdbMain(), FromQDate(QDate::currentDate()));
  } catch (const std::exception& error) {
    main->WriteToLog(std::string("Cash report mail not made: ") + error.what(), LogLevel::kNormal);
    gui::CurrentPrompter().ShowError(QStringLiteral("Не вдалося сформувати касовий звіт для пошти: ") +
                                     QString::fromStdString(error.what()));
    return;
  }
  // No body means that no statement is set up for the report, which is logged without troubling
  // the user.
  if (!body) {
    main->WriteToLog("Cash report mail: no active CASHREPORT_MAIL statement.", LogLevel::kNormal);
    return;
  }
  std::string smtp = account.IsNil() ? std::string() : account.GetStr("smtp");
  // An empty server is derived from the sender; a given one without a port gets 587, so "mailhost"
  // becomes "mailhost:587" while "mailhost:25" stays. With neither server nor sender the host
  // remains empty.
  if (smtp.empty() && !sender.empty()) {
    smtp = common::SmtpServerForSender(sender);
  } else if (!smtp.empty() && smtp.find(':') == std::string::npos) {
    smtp += ":587";
  }
  common::TSendMailArgs args;
  args.Host = smtp;
  args.Subject = "Денний касовий звіт";
  args.pTo = mail_info.GetStr("receiver");
  args.From = sender;
  args.login = common::MailSenderLoginOf(sender);
  args.password = sender.empty() ? std::string() : common::HostMailPassword(*main);
  args.HTMLBody = *body;
  main->SendMail(args);
}

// Handles worker codes itself and leaves other documents to the base. A worker code without a
// staff card behind it is ignored.
void TdlgPassCash::OpenScannedDocument(int doc_type, int doc_id) {
  if (doc_type != CodeOf(DocType::kWorker)) {
    TfrmParentDlg::OpenScannedDocument(doc_type, doc_id);
    return;
  }
  if (!StaffCard()) {
    return;
  }
  // Set before the fields are cleared: clearing them runs UpdateOk, which would otherwise find no
  // login and disable OK.
  card_ = StaffCard();
  edt_login_->clear();
  edt_password_->clear();
  UpdateOk();
  // Any text counts as filled, even "0.00"; whether it is a valid amount is checked in Hand.
  if (!edt_cash_->text().isEmpty()) {
    AcceptWithOk();
  }
}

}  // namespace common
