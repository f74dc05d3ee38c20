/*
 * Edits one payment of m_money and stores it posted. SetPaymentID either draws a fresh id or loads
 * the row through the same setters callers use; ids live in fields, the other values live in the
 * widgets, and BindPayment reads both back when saving. Setting a party also replaces its bank
 * account, so accounts have to be set after parties. OK runs SavePayment and, when the
 * reconciliation box is ticked, ZeroSettlements inside one transaction.
 */
#include "common/ui/money/payment_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/core/program/abort.h"
#include "common/core/program/main_services.h"
#include "common/core/shop/shop_codes.h"
#include "common/core/sql/own_transaction.h"
#include "common/ui/counterparties/account_choice_dialog.h"
#include "common/ui/counterparties/counterparty_picker.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/host/main_host.h"
#include "common/ui/windows/window_classes.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "gui/app/prompter.h"

namespace common {
namespace {

// Serves both as the buttons' first tooltip and as the BankHint answer for an account that is
// absent or not found.
constexpr const char* kNoBank = "Банк не задано";

// The order of the items matters for the payment form, type and currency: the stored code is the
// item's index plus 1, so inserting or reordering items changes what existing rows show. The owner
// widget deletes the combo. An empty list is allowed, and FillAccounts fills such combos later.
QComboBox* Combo(QWidget* owner, const char* name, std::initializer_list<const char*> items) {
  auto* combo = new QComboBox(owner);
  combo->setObjectName(QString::fromLatin1(name));
  for (const char* item : items) {
    combo->addItem(QString::fromUtf8(item));
  }
  return combo;
}

// Inside the dialog a negative id means "none"; in the database that is NULL. So -1 becomes NULL,
// while 0 and above are stored as they are.
fb::Value Optional(int id) {
  return id < 0 ? fb::Value() : fb::Value(id);
}

}  // namespace

// Every "." first becomes "," so that a trailing separator of either kind can be cut off, then the
// comma turns into the point that Parse is given. For example " 1 234,5" gives "1234.5" and then
// 1234.50, "12." gives 12.00, and an empty box counts as 0.
fb::Numeric PaymentAmount(const QString& text) {
  QString digits = text.trimmed().replace(QLatin1Char('.'), QLatin1Char(','));
  if (digits.endsWith(QLatin1Char(','))) {
    digits.chop(1);
  }
  digits.replace(QLatin1Char(','), QLatin1Char('.')).remove(QLatin1Char(' '));
  return fb::Numeric::Parse(digits.isEmpty() ? "0" : digits.toStdString()).Rescaled(-2);
}

TdlgPayment::TdlgPayment(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgPayment), QStringLiteral("dlgPayment"), parent) {
  setWindowTitle(QStringLiteral("Оплата"));
  auto* form = new QFormLayout;
  ContentLayout()->addLayout(form);
  // The edit and the bank button come in as references to the member pointers, so one lambda fills
  // the fields of both parties. The click handlers copy the sender flag, because they run long
  // after this constructor has returned. The edit is read-only so that the alias shown changes
  // only together with the id behind it.
  const auto party_row = [this, form](const char* label, QLineEdit*& edit, QPushButton*& bank, bool sender) {
    edit = new QLineEdit(this);
    edit->setReadOnly(true);
    auto* pick = new QPushButton(QStringLiteral("..."), this);
    bank = new QPushButton(QStringLiteral("Банк"), this);
    bank->setToolTip(QString::fromUtf8(kNoBank));
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(pick);
    row->addWidget(bank);
    form->addRow(QString::fromUtf8(label), row);
    connect(pick, &QPushButton::clicked, this, [this, sender] { ChooseCounterparty(sender); });
    connect(bank, &QPushButton::clicked, this, [this, sender] { ChooseBank(sender); });
  };
  party_row("Відправник", ede_sender_, btn_sender_bank_, true);
  party_row("Одержувач", ede_receiver_, btn_receiver_bank_, false);
  ede_sender_->setObjectName(QStringLiteral("edeSender"));
  ede_receiver_->setObjectName(QStringLiteral("edeReceiver"));
  edt_summ_ = new QLineEdit(this);
  edt_summ_->setObjectName(QStringLiteral("edtSumm"));
  form->addRow(QStringLiteral("Сума"), edt_summ_);
  edt_reason_ = new QLineEdit(this);
  edt_reason_->setObjectName(QStringLiteral("edtReason"));
  form->addRow(QStringLiteral("Призначення"), edt_reason_);
  cmb_pay_form_ = Combo(this, "cmbPayForm", {"Готівка", "Перерахунок"});
  form->addRow(QStringLiteral("Форма оплати"), cmb_pay_form_);
  cmb_pay_type_ =
      Combo(this, "cmbPayType", {"Платіжне доручення", "Поточні готівкові витрати", "Прихід готівки"});
  form->addRow(QStringLiteral("Тип оплати"), cmb_pay_type_);
  cmb_currency_ = Combo(this, "cmbCurrency", {"Гривня", "Долар США", "Євро"});
  form->addRow(QStringLiteral("Валюта"), cmb_currency_);
  edt_cource_ = new QLineEdit(QStringLiteral("1"), this);
  edt_cource_->setObjectName(QStringLiteral("edtCource"));
  form->addRow(QStringLiteral("Курс"), edt_cource_);
  chb_incoming_ = new QCheckBox(QStringLiteral("Прихід"), this);
  chb_outgoing_ = new QCheckBox(QStringLiteral("Розхід"), this);
  chb_incoming_->setObjectName(QStringLiteral("chbIncoming"));
  chb_outgoing_->setObjectName(QStringLiteral("chbOutgoing"));
  auto* direction = new QHBoxLayout;
  direction->addWidget(chb_incoming_);
  direction->addWidget(chb_outgoing_);
  form->addRow(QStringLiteral("Напрям"), direction);
  dtp_pay_date_ = new QDateEdit(QDate::currentDate(), this);
  dtp_pay_date_->setObjectName(QStringLiteral("dtpPayDate"));
  dtp_pay_date_->setCalendarPopup(true);
  form->addRow(QStringLiteral("Дата"), dtp_pay_date_);
  edt_number_ = new QLineEdit(this);
  edt_number_->setObjectName(QStringLiteral("edtNumber"));
  edt_number_->setReadOnly(true);
  form->addRow(QStringLiteral("Номер"), edt_number_);
  cmb_dt_ = Combo(this, "cmbDt", {});
  cmb_kt_ = Combo(this, "cmbKt", {});
  form->addRow(QStringLiteral("Дебет"), cmb_dt_);
  form->addRow(QStringLiteral("Кредит"), cmb_kt_);
  chb_zero_calcs_ = new QCheckBox(QStringLiteral("Взаєморозрахунки звірено і вирівняно до нуля"), this);
  chb_zero_calcs_->setObjectName(QStringLiteral("chbZeroCalcs"));
  ContentLayout()->addWidget(chb_zero_calcs_);
  FormCreate();

  // The two direction boxes always say opposite things.
  connect(chb_incoming_, &QCheckBox::toggled, chb_outgoing_,
          [this](bool on) { chb_outgoing_->setChecked(!on); });
  // The two handlers do not chase each other, since toggled is emitted only on a real change.
  // Ticking incoming unticks outgoing, whose handler ticks incoming again, and there it stops.
  connect(chb_outgoing_, &QCheckBox::toggled, chb_incoming_,
          [this](bool on) { chb_incoming_->setChecked(!on); });
  // Both boxes are created unticked, so this first tick makes them differ and gives a new dialog
  // the outgoing direction.
  chb_outgoing_->setChecked(true);
  // A decimal point typed into a sum or course becomes the decimal comma.
  for (QLineEdit* amount : {edt_summ_, edt_cource_}) {
    // textEdited reports only what the user types, so the setText below does not call this handler
    // again, and values set by SetSumm or SetCource bypass it.
    connect(amount, &QLineEdit::textEdited, amount, [amount](const QString& text) {
      if (text.contains(QLatin1Char('.'))) {
        // setText moves the cursor to the end. One character replaces one, so the remembered
        // position still fits and typing in the middle of the number can go on.
        const int cursor = amount->cursorPosition();
        amount->setText(QString(text).replace(QLatin1Char('.'), QLatin1Char(',')));
        amount->setCursorPosition(cursor);
      }
    });
  }
  // Has to run before SetDtID or SetKtID is used, because they look ids up among the loaded items.
  FillAccounts();
}

// Gives both combos the same account list with the account id as item data, so a choice is read by
// id and not by position. Without a host they stay empty, and DtID and KtID then return -1.
void TdlgPayment::FillAccounts() {
  TMainHost* main = Host();
  if (main == nullptr) {
    return;
  }
  fb::Statement tree(main->ftrRead(), "select id, parent_id, code, name from select_account_tree");
  tree.Execute();
  while (tree.Fetch()) {
    // The width -6 pads the code on the right to six characters, so a code of "36" is followed by
    // four spaces, the separating space and the name.
    const QString text = QStringLiteral("%1 %2")
                             .arg(QString::fromStdString(tree.Get(2).AsString()), -6)
                             .arg(QString::fromStdString(tree.Get(3).AsString()));
    const int id = static_cast<int>(tree.Get(0).AsInt64());
    cmb_dt_->addItem(text, id);
    cmb_kt_->addItem(text, id);
  }
  // A combo selects its first item as soon as one is added. Clearing the selection keeps an
  // untouched dialog from posting to an account nobody chose.
  cmb_dt_->setCurrentIndex(-1);
  cmb_kt_->setCurrentIndex(-1);
}

// --- properties -----------------------------------------------------------------------------------

void TdlgPayment::SetPaymentID(int id) {
  TMainHost& main = *Host();
  if (id < 0) {
    new_payment_ = true;
    // The id is taken now: a cancelled payment still uses it up.
    fb::Statement next(main.ftrRead(), "select gen_id(gen_m_money_id, 1) from rdb$database");
    // rdb$database holds exactly one row, so the generator steps once and a single Fetch is
    // enough.
    next.Execute();
    next.Fetch();
    payment_id_ = static_cast<int>(next.Get(0).AsInt64());
    // For a new payment only the id, the date and the OK button are set here. The parties, sum and
    // other values keep what they held, so the caller sets them after this call.
    SetPayDate(QDate::currentDate());
    btnOK()->setEnabled(true);
    return;
  }
  new_payment_ = false;
  payment_id_ = id;
  fb::Statement row(
      main.ftrRead(),
      "select destination, int_contragent, ext_contragent, pay_summ, bank_id, ext_bank_id, "
      "pay_form, pay_type, currency, cource, incoming, pay_number, operator, pay_date, dt_id, kt_id "
      "from m_money where id = :ID");
  row.SetParam("ID", id);
  row.Execute();
  // When the id has no row, the widgets keep what they showed, although payment_id_ and
  // new_payment_ have already changed.
  if (!row.Fetch()) {
    return;
  }
  // Reads a nullable whole number. The fallbacks follow the field: -1 for a missing reference, 1
  // for the first entry of a combo, 0 for a flag or the operator.
  const auto integer = [&row](std::size_t column, int fallback) {
    return row.IsNull(column) ? fallback : static_cast<int>(row.Get(column).AsInt64());
  };
  SetReason(QString::fromStdString(row.Get(0).AsString()));
  SetSenderID(integer(1, -1));
  SetReceiverID(integer(2, -1));
  SetSumm(row.IsNull(3) ? fb::Numeric{} : row.Get(3).AsNumeric());
  // The stored accounts win over the counterparties' default ones.
  SetSenderBank(integer(4, -1));
  // A payment stored without an account gets -1 here and shows none, even if the counterparty has
  // a default account.
  SetReceiverBank(integer(5, -1));
  SetPayForm(integer(6, 1));
  SetPayType(integer(7, 1));
  SetCurrency(integer(8, 1));
  // A missing course counts as 1, the same value a new dialog starts with.
  SetCource(row.IsNull(9) ? fb::Numeric{1, 0} : row.Get(9).AsNumeric());
  SetIncoming(integer(10, 0) != 0);
  edt_number_->setText(QString::fromStdString(row.Get(11).AsString()));
  SetUserID(integer(12, 0));
  const fb::Timestamp moment = row.Get(13).Get<fb::Timestamp>();
  // The date box holds a day only, so the time of the stored moment is dropped.
  SetPayDate(QDate(moment.date.year, moment.date.month, moment.date.day));
  SetDtID(integer(14, -1));
  SetKtID(integer(15, -1));
}

// An id without a row gives empty text, which leaves the party box blank.
QString TdlgPayment::Alias(int cagent) const {
  fb::Statement alias(Host()->ftrRead(), "select alias from r_contragents where id = :P1");
  alias.SetParam("P1", cagent);
  alias.Execute();
  return alias.Fetch() ? QString::fromStdString(alias.Get(0).AsString()) : QString();
}

// The descending order puts an account flagged as default first, and the id decides between
// equals. With account 7 unflagged and 9 flagged the answer is 9; with neither flagged it is 7. No
// account gives -1, which is saved as NULL.
int TdlgPayment::DefaultBank(int cagent) const {
  fb::Statement bank(Host()->ftrRead(),
                     "select first 1 id from r_banks where cagent = :P1 order by is_default desc, id");
  bank.SetParam("P1", cagent);
  bank.Execute();
  return bank.Fetch() ? static_cast<int>(bank.Get(0).AsInt64()) : -1;
}

QString TdlgPayment::BankHint(int id) const {
  if (id < 0) {
    return QString::fromUtf8(kNoBank);
  }
  fb::Statement bank(Host()->ftrRead(),
                     "select name || ' (МФО ' || mfo || '), рах.' || account from r_banks where id = :P1");
  bank.SetParam("P1", id);
  bank.Execute();
  return bank.Fetch() ? QString::fromStdString(bank.Get(0).AsString()) : QString::fromUtf8(kNoBank);
}

// Overwrites the sender's account with the default one of the new party. A caller that wants
// another account calls SetSenderBank afterwards, as SetPaymentID does.
void TdlgPayment::SetSenderID(int id) {
  sender_id_ = id;
  ede_sender_->setText(Alias(id));
  SetSenderBank(DefaultBank(id));
}

void TdlgPayment::SetReceiverID(int id) {
  receiver_id_ = id;
  ede_receiver_->setText(Alias(id));
  SetReceiverBank(DefaultBank(id));
}

// The chosen account is visible to the user only as the button's tooltip, so the id and the hint
// have to change together.
void TdlgPayment::SetSenderBank(int id) {
  sender_bank_ = id;
  btn_sender_bank_->setToolTip(BankHint(id));
}

void TdlgPayment::SetReceiverBank(int id) {
  receiver_bank_ = id;
  btn_receiver_bank_->setToolTip(BankHint(id));
}

// The text is parsed at each call, so a sum that is no number raises its error when the payment is
// saved, not while it is typed.
fb::Numeric TdlgPayment::Summ() const {
  return PaymentAmount(edt_summ_->text());
}

// Writes the form PaymentAmount reads back: 1234.5 is shown as "1234,50".
void TdlgPayment::SetSumm(const fb::Numeric& summ) {
  edt_summ_->setText(
      QString::fromStdString(summ.Rescaled(-2).ToString()).replace(QLatin1Char('.'), QLatin1Char(',')));
}

fb::Numeric TdlgPayment::Cource() const {
  return PaymentAmount(edt_cource_->text());
}

// Unlike the sum, the course is not rescaled, so a course of 1 shows as "1" and not "1,00".
void TdlgPayment::SetCource(const fb::Numeric& cource) {
  edt_cource_->setText(QString::fromStdString(cource.ToString()).replace(QLatin1Char('.'), QLatin1Char(',')));
}

QString TdlgPayment::Reason() const {
  return edt_reason_->text();
}

void TdlgPayment::SetReason(const QString& reason) {
  edt_reason_->setText(reason);
}

// Codes start at 1 and indexes at 0: the first item gives 1, the second 2, and no selection gives
// 0. PayType and Currency count the same way.
int TdlgPayment::PayForm() const {
  return cmb_pay_form_->currentIndex() + 1;
}

// A code outside the list clears the selection, after which PayForm returns 0.
void TdlgPayment::SetPayForm(int form) {
  cmb_pay_form_->setCurrentIndex(form - 1);
}

int TdlgPayment::PayType() const {
  return cmb_pay_type_->currentIndex() + 1;
}

void TdlgPayment::SetPayType(int type) {
  cmb_pay_type_->setCurrentIndex(type - 1);
}

int TdlgPayment::Currency() const {
  return cmb_currency_->currentIndex() + 1;
}

void TdlgPayment::SetCurrency(int currency) {
  cmb_currency_->setCurrentIndex(currency - 1);
}

bool TdlgPayment::Incoming() const {
  return chb_incoming_->isChecked();
}

void TdlgPayment::SetIncoming(bool incoming) {
  chb_incoming_->setChecked(incoming);
  chb_outgoing_->setChecked(!incoming);
}

QDate TdlgPayment::PayDate() const {
  return dtp_pay_date_->date();
}

void TdlgPayment::SetPayDate(const QDate& date) {
  dtp_pay_date_->setDate(date);
}

QString TdlgPayment::PayNumber() const {
  return edt_number_->text();
}

// With nothing selected the item data would convert to 0, so the index is tested first to tell
// "none" apart from an id.
int TdlgPayment::DtID() const {
  return cmb_dt_->currentIndex() < 0 ? -1 : cmb_dt_->currentData().toInt();
}

// findData returns -1 for an id that is not in the list, and that clears the combo.
void TdlgPayment::SetDtID(int id) {
  cmb_dt_->setCurrentIndex(cmb_dt_->findData(id));
}

int TdlgPayment::KtID() const {
  return cmb_kt_->currentIndex() < 0 ? -1 : cmb_kt_->currentData().toInt();
}

void TdlgPayment::SetKtID(int id) {
  cmb_kt_->setCurrentIndex(cmb_kt_->findData(id));
}

bool TdlgPayment::ZeroCalcs() const {
  return chb_zero_calcs_->isChecked();
}

void TdlgPayment::SetZeroCalcs(bool zero) {
  chb_zero_calcs_->setChecked(zero);
}

// --- choices --------------------------------------------------------------------------------------

void TdlgPayment::ChooseBank(bool sender) {
  auto& accounts = SharedDialog<TdlgSelAccount>(this);
  // The party is set before every exec, because both sides use the same kind of shared dialog and
  // each needs its own accounts.
  accounts.SetCAgentID(sender ? sender_id_ : receiver_id_);
  if (accounts.exec() != QDialog::Accepted) {
    return;
  }
  if (sender) {
    SetSenderBank(accounts.AccountID());
  } else {
    SetReceiverBank(accounts.AccountID());
  }
}

void TdlgPayment::ChooseCounterparty(bool sender) {
  auto& picker = SharedDialog<TdlgSelCAgent>(this);
  // The sender is picked with counterparty type 1, the receiver with types 2 to 7.
  picker.SetCType(sender ? QStringLiteral("1") : QStringLiteral("2,3,4,5,6,7"));
  if (picker.exec() != QDialog::Accepted) {
    return;
  }
  if (sender) {
    SetSenderID(picker.CID());
  } else {
    SetReceiverID(picker.CID());
  }
}

// --- storing --------------------------------------------------------------------------------------

void TdlgPayment::BindPayment(fb::Statement& statement) const {
  const TMainHost& main = *Host();
  // Binds the insert and the update of SavePayment alike. Each parameter set unconditionally here
  // has to appear in both statements; one that only the insert has belongs behind FindParam.
  statement.SetParam("ID", payment_id_);
  statement.SetParam("SENDER", Optional(sender_id_));
  statement.SetParam("RECEIVER", Optional(receiver_id_));
  statement.SetParam("SUMM", Summ());
  statement.SetParam("FORM", PayForm());
  statement.SetParam("TYPE", PayType());
  const QDate date = PayDate();
  // The dialog knows no time of day, so the time part is left at its default.
  statement.SetParam("PAY_DATE", fb::Timestamp{{date.year(), date.month(), date.day()}, {}});
  statement.SetParam("REASON", Reason().toStdString());
  statement.SetParam("INCOMING", Incoming() ? 1 : 0);
  // The operator is whatever SetUserID or the loaded row supplied, and 0 when neither did. It is
  // not taken from the host.
  statement.SetParam("OPERATOR", user_id_);
  statement.SetParam("CURRENCY", Currency());
  statement.SetParam("COURCE", Cource());
  statement.SetParam("BANK", Optional(sender_bank_));
  statement.SetParam("EXT_BANK", Optional(receiver_bank_));
  // Only the insert names the cash desk and the storage, so changing a payment leaves those it was
  // first stored with. Host ids that are not above 0 are stored as NULL.
  if (statement.FindParam("CACHEDESK")) {
    statement.SetParam("CACHEDESK", main.CachedeskID() > 0 ? fb::Value(main.CachedeskID()) : fb::Value());
    statement.SetParam("STORAGE", main.StorageID() > 0 ? fb::Value(main.StorageID()) : fb::Value());
  }
}

void TdlgPayment::SavePayment(fb::Transaction& transaction) {
  // The accounts are written as a pair. With only one of them chosen neither is written, and a
  // stored payment keeps its earlier pair.
  const bool with_accounts = DtID() >= 0 && KtID() >= 0;
  const std::string accounts = with_accounts ? ", dt_id = :DT, kt_id = :KT" : "";
  if (new_payment_) {
    fb::Statement insert(
        transaction,
        "insert into m_money (id, int_contragent, ext_contragent, pay_summ, pay_form, pay_type, "
        "pay_date, destination, incoming, operator, currency, cource, bank_id, ext_bank_id, "
        "cachedesk, storage) values (:ID, :SENDER, :RECEIVER, :SUMM, :FORM, :TYPE, :PAY_DATE, "
        ":REASON, :INCOMING, :OPERATOR, :CURRENCY, :COURCE, :BANK, :EXT_BANK, :CACHEDESK, :STORAGE)");
    // The insert leaves commited out; the common statement at the end posts the new row too.
    BindPayment(insert);
    insert.Execute();
  } else {
    // Un-posting reverses the stored payment's effect before it changes.
    fb::Statement unpost(transaction, "update m_money set commited = 0 where id = :ID");
    unpost.SetParam("ID", payment_id_);
    unpost.Execute();
    fb::Statement update(
        transaction,
        "update m_money set int_contragent = :SENDER, ext_contragent = :RECEIVER, "
        "pay_summ = :SUMM, pay_form = :FORM, pay_type = :TYPE, pay_date = :PAY_DATE, "
        "destination = :REASON, incoming = :INCOMING, operator = :OPERATOR, currency = :CURRENCY, "
        "cource = :COURCE, bank_id = :BANK, ext_bank_id = :EXT_BANK where id = :ID");
    BindPayment(update);
    update.Execute();
  }
  // Posting comes last, when the row already holds its final values. The optional part adds fixed
  // text only, and the ids themselves are still bound as parameters.
  fb::Statement post(transaction, "update m_money set commited = 1" + accounts + " where id = :ID");
  post.SetParam("ID", payment_id_);
  // The two parameters exist only when their text was added above, so the same condition guards
  // both places.
  if (with_accounts) {
    post.SetParam("DT", DtID());
    post.SetParam("KT", KtID());
  }
  post.Execute();
}

// Works on the receiver's settlements within the transaction that stored the payment, so a failure
// here undoes the payment as well.
void TdlgPayment::ZeroSettlements(fb::Transaction& transaction) {
  const TMainHost& main = *Host();
  fb::Statement convert(transaction,
                        "select doc_newid from convert_tovcredyt(:CAGENT, :USER_ID, null, null, :STORAGE, "
                        ":CACHEDESK, 1)");
  convert.SetParam("CAGENT", receiver_id_);
  convert.SetParam("USER_ID", main.UserID());
  convert.SetParam("STORAGE", main.StorageID() > 0 ? fb::Value(main.StorageID()) : fb::Value());
  convert.SetParam("CACHEDESK", main.CachedeskID() > 0 ? fb::Value(main.CachedeskID()) : fb::Value());
  convert.Execute();
  // Firebird runs a selectable procedure as its rows are fetched. The ids are not needed, but
  // reading to the end lets the procedure finish its work.
  while (convert.Fetch()) {
  }
  fb::Statement calcs(transaction, "execute procedure setcalcs_cagent(:CAGENT, :USER_ID)");
  calcs.SetParam("CAGENT", receiver_id_);
  calcs.SetParam("USER_ID", main.UserID());
  calcs.Execute();
}

void TdlgPayment::btnOKClick() {
  TfrmParentDlg::btnOKClick();
  // The payment is stored and posted together with the reconciliation it asks for, or, for a stored
  // one, stays as it was.
  try {
    // The payment is saved first, so both settlement procedures already see it posted.
    InOwnTransaction(Host()->fdbMain(), [this](fb::Transaction& transaction) {
      SavePayment(transaction);
      if (ZeroCalcs()) {
        ZeroSettlements(transaction);
      }
    });
  } catch (const fb::Error& e) {
    // A failed new payment passes the original error on to the caller; only a change to a stored
    // one gets the message below.
    if (new_payment_) {
      throw;
    }
    WriteToLog(std::string("Error executing payment update: ") + e.what(), LogLevel::kNormal);
    // What the database refuses on its own grounds says why.
    std::string text = "Не вдалось змінити платіж.";
    // The detail is added only when the error carries a named database exception. Other failures
    // go to the log in full, and the user sees just the general sentence.
    if (!DatabaseExceptionName(e.what()).empty()) {
      text += "\n\n" + DatabaseErrorText(e.what());
    }
    ShowErrorAndAbort(
        [](const std::string& shown) { gui::CurrentPrompter().ShowError(QString::fromStdString(shown)); },
        text);
  }
}

}  // namespace common
