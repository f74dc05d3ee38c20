/*
 * Holds the dialogs that act on one goods item: move it, write it off, order it, or view and
 * change its prices. The caller passes the goods through the setters, the dialog fills its lists
 * or history, and btnOKClick writes the result in a transaction of its own. The move and order
 * dialogs refuse bad input by throwing, which skips the write, while the write-off and price
 * dialogs need a login with enough rights and write nothing without it. Instances can be shown
 * repeatedly, so some clear their fields in FormShow.
 */
#include "warehouse/documents/stock_item_dialogs.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

#include "common/core/program/abort.h"
#include "common/core/shop/cash_handover.h"
#include "common/core/shop/field_labels.h"
#include "common/core/shop/shop_codes.h"
#include "common/core/sql/own_transaction.h"
#include "common/ui/host/main_host.h"
#include "common/ui/mdi/mdi_child_base.h"
#include "fb/statement.h"
#include "gui/app/mdi_area.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

common::TMainHost& Main() {
  return common::MainHost();
}

QComboBox* Choice(QWidget* parent, const char* name) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QString::fromLatin1(name));
  return combo;
}

QLineEdit* Edit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

// Prices are kept to two decimals, so 12.346 becomes 12.35, and values below 0 are raised to 0. A
// caller that needs another range or precision sets it afterwards.
QDoubleSpinBox* Number(QWidget* parent, const char* name) {
  auto* edit = new QDoubleSpinBox(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setDecimals(2);
  edit->setRange(0, 1e9);
  return edit;
}

// Gives -1 when nothing is chosen, which btnOKClick tests for with a comparison below 0.
int ChosenId(const QComboBox* combo) {
  return combo->currentIndex() < 0 ? -1 : combo->currentData().toInt();
}

void Choose(QComboBox* combo, int id) {
  // findData gives -1 for an id that is not in the list, and the present choice then stays.
  const int index = combo->findData(id);
  if (index >= 0) {
    combo->setCurrentIndex(index);
  }
}

// The select must give the id first and the caption second. Rows are appended to what the box
// holds, and the first one added to an empty box becomes its choice. A null caption is shown as
// empty text.
void Fill(QComboBox* combo, const std::string& sql) {
  fb::Statement rows(Main().ftrRead(), sql);
  rows.Execute();
  while (rows.Fetch()) {
    combo->addItem(QString::fromStdString(rows.IsNull(1) ? std::string() : rows.Get(1).AsString()),
                   static_cast<int>(rows.Get(0).AsInt64()));
  }
}

// The refusal of an OK: the message, and the dialog stays open.
[[noreturn]] void Refuse(const QString& message) {
  gui::CurrentPrompter().ShowError(message);
  // The exception leaves btnOKClick before its write, so callers need no return after Refuse.
  throw common::AbortError();
}

void ExecuteOwn(const std::string& sql, const std::vector<std::pair<std::string, fb::Value>>& params) {
  // The statement runs alone in its transaction, and an exception from it travels on to the
  // caller. Parameter names are given without the colon.
  common::InOwnTransaction(Main().fdbMain(), [&](fb::Transaction& transaction) {
    fb::Statement statement(transaction, sql);
    for (const auto& [name, value] : params) {
      statement.SetParam(name, value);
    }
    statement.Execute();
  });
}

// The rights and id a login gives, rights 0 for a wrong one.
std::pair<int, int> LoginRights(const QString& name, const QString& password) {
  const common::THandoverLogin login =
      common::CheckLogin(Main().fdbMain(), name.toStdString(), password.toStdString());
  // The id is first and the rights second, and callers unpack the pair in that order. Negative
  // values from a failed login are raised to 0, so comparing the rights is enough to detect it.
  return {std::max(login.user_id, 0), std::max(login.rights, 0)};
}

constexpr common::TFieldLabel kDeliveryLabels[] = {
    {"DELIVERY_ID", "ІД накладної", true},
    {"DELIVERY_DATE", "Дата накладної", true, 120},
    {"EXT_CAGENT", "ІД постачальника", true},
    {"EXT_CNAME", "Постачальник", true, 200},
    {"TOVAR_PRICE", "Ціна", true},
};

constexpr common::TFieldLabel kHistoryLabels[] = {
    {"CHANGE_DATE", "Момент зміни", true, 130}, {"INC_PRICE", "Прихідна ціна", true},
    {"OUT_PRICE", "Продажна ціна", true},       {"OPERATOR", "Менеджер", true, 150},
    {"REASON", "Причина зміни", true, 200},
};

// The login a price change needs: rights above this.
constexpr int kPriceRights = 1;
// Share of the monitor the price history takes.
constexpr double kScreenShare = 0.8;

}  // namespace

// --- move -------------------------------------------------------------------------------------------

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
  // Called after the widgets and their layout exist, as in the other dialogs here.
  FormCreate();
}

void TdlgMoveTovar::FillLists() {
  // The lists are read once per dialog; later shows keep them and the user's choices.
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
  Choose(cmb_snd_cagent_, snd_cagent);
  Choose(cmb_snd_storage_, snd_storage);
}

void TdlgMoveTovar::FormShow() {
  common::TfrmParentDlg::FormShow();
  // The lists wait until the dialog is shown, so creating it costs no queries.
  FillLists();
}

int TdlgMoveTovar::SndCAgent() const {
  return ChosenId(cmb_snd_cagent_);
}
void TdlgMoveTovar::SetSndCAgent(int id) {
  // Keeps the id for FillLists in case the list is still empty, and chooses it at once in case it
  // is not.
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
double TdlgMoveTovar::Amount() const {
  bool ok = false;
  // Reads the text by the default locale, the same one SetAmount writes with; with a decimal comma
  // "2,5" gives 2.5. Text that is not a number gives 0, which btnOKClick refuses.
  const double amount = QLocale().toDouble(edt_amount_->text(), &ok);
  return ok ? amount : 0;
}
void TdlgMoveTovar::SetAmount(double amount) {
  edt_amount_->setText(QLocale().toString(amount));
}

void TdlgMoveTovar::btnOKClick() {
  common::TfrmParentDlg::btnOKClick();
  // Each Refuse throws, so the procedure below runs only with four chosen ids and a positive
  // amount.
  if (SndCAgent() < 0 || SndStorage() < 0 || RcvCAgent() < 0 || RcvStorage() < 0) {
    Refuse(QStringLiteral("Оберіть відправника, одержувача і обидва склади."));
  }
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

// --- write-off --------------------------------------------------------------------------------------

TdlgOffTovar::TdlgOffTovar(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgOffTovar), QStringLiteral("dlgOffTovar"),
                            parent),
      edt_amount_(Edit(this, "edtAmount")),
      edt_reason_(Edit(this, "edtReason")),
      cmb_tovar_code_(Choice(this, "cmbTovarCode")),
      edt_user_name_(Edit(this, "edtUserName")),
      edt_password_(Edit(this, "edtPassword")) {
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

void TdlgOffTovar::SetTovarID(int id) {
  // The codes of the goods shown before are dropped first, since the dialog may be used for
  // several goods.
  cmb_tovar_code_->clear();
  fb::Statement codes(
      Main().ftrRead(),
      "select distinct int_ean13 from inc_deliverybody where tovar_id = :ID and int_ean13 is not null");
  codes.SetParam("ID", id);
  codes.Execute();
  while (codes.Fetch()) {
    cmb_tovar_code_->addItem(QString::fromStdString(codes.Get(0).AsString()));
  }
  // Goods without an own barcode in the deliveries leave the box empty and disabled.
  cmb_tovar_code_->setEnabled(cmb_tovar_code_->count() > 0);
  if (cmb_tovar_code_->count() > 0) {
    cmb_tovar_code_->setCurrentIndex(0);
  }
}

double TdlgOffTovar::Amount() const {
  QString text = edt_amount_->text();
  // Lets a user with a decimal comma type either sign: "1.5" becomes "1,5" and is read as 1.5.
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
  // Any rights above 0 are enough for a write-off. The id from this login, not the program's
  // current user, is recorded with it.
  const auto [user, rights] = LoginRights(edt_user_name_->text(), edt_password_->text());
  if (rights <= 0) {
    return;  // a wrong login writes nothing
  }
  // The workplace's own values are the fallback for when the active window is not one of the
  // program's child windows; the cast gives null then.
  int int_cagent = Main().ContractorID();
  int storage = Main().StorageID();
  if (auto* child = dynamic_cast<common::TfrmParentChild*>(Main().MdiArea()->ActiveForm())) {
    int_cagent = child->IntCagent();
    // The window's storage counts only when it is positive: with workplace storage 3, a window
    // reporting 0 leaves 3 and one reporting 5 gives 5.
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

// --- order ------------------------------------------------------------------------------------------

TdlgOrderTovar::TdlgOrderTovar(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgOrderTovar), QStringLiteral("dlgOrderTovar"),
                            parent),
      model_(std::make_unique<gui::DataSetModel>(fds_deliveries_)),
      grid_(std::make_unique<gui::DataGrid>(this)),
      lbl_tovar_name_(new QLabel(this)),
      edt_amount_(Edit(this, "edtAmount")) {
  setWindowTitle(QStringLiteral("Замовлення товару"));
  grid_->setObjectName(QStringLiteral("grdDeliveries"));
  lbl_tovar_name_->setObjectName(QStringLiteral("lblTovarName"));
  // Only digits are typed into the amount.
  edt_amount_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
  // The validator also accepts an empty field, so btnOKClick still has to check the amount.
  ContentLayout()->addWidget(lbl_tovar_name_);
  ContentLayout()->addWidget(grid_.get(), 1);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Вкажіть кількість"), edt_amount_);
  ContentLayout()->addLayout(form);
  // The parameter has no value yet; SetTovarID sets it and opens the data set.
  fds_deliveries_.SetSelectSql(
      "select delivery_id, delivery_date, ext_cagent, ext_cname, tovar_price from "
      "select_tovar4order(:TOVAR_ID)");
  RegisterDataSet(fds_deliveries_);
  FormCreate();
  grid_->SetReadOnly(true);
}

// Defined here because destroying the unique_ptr members needs the complete model and grid types.
// The members go before the QWidget base, so the grid has left the dialog's list of children by
// the time that base deletes the rest.
TdlgOrderTovar::~TdlgOrderTovar() = default;

void TdlgOrderTovar::SetTovarID(int id) {
  tovar_id_ = id;
  // A data set already open for other goods is closed first, so that the new parameter is used
  // when it opens again.
  if (fds_deliveries_.Active()) {
    fds_deliveries_.Close();
  }
  fds_deliveries_.SetParam("TOVAR_ID", id);
  fds_deliveries_.Open();
  // Labels are applied after Open, when the fields are there.
  common::ApplyFieldLabels(fds_deliveries_, kDeliveryLabels);
  // The model is attached on the first call only; afterwards the grid follows the same data set.
  if (grid_->source_model() == nullptr) {
    grid_->SetModel(model_.get());
  }
  LoadSettings();
  // The row under the cursor decides the supplier in btnOKClick, so the last delivery listed is
  // proposed and the user may pick another.
  fds_deliveries_.Last();
  fb::Statement name(Main().ftrRead(), "select name from r_tovar where id = :ID");
  name.SetParam("ID", id);
  name.Execute();
  // An id without a goods row clears the label instead of leaving the previous name.
  lbl_tovar_name_->setText(name.Fetch() ? QString::fromStdString(name.Get(0).AsString()) : QString());
}

void TdlgOrderTovar::FormShow() {
  common::TfrmParentDlg::FormShow();
  // An amount typed for the previous goods must not carry over to the next order.
  edt_amount_->clear();
}

void TdlgOrderTovar::btnOKClick() {
  common::TfrmParentDlg::btnOKClick();
  // The supplier is taken from a delivery row, so without one there is nobody to order from.
  if (!fds_deliveries_.Active() || fds_deliveries_.IsEmpty()) {
    Refuse(QStringLiteral("Цей товар ще не надходив від жодного постачальника."));
  }
  // toInt gives 0 for an empty field and for a number too large for an int, such as 99999999999,
  // so both are refused below.
  const int amount = edt_amount_->text().toInt();
  if (amount <= 0) {
    Refuse(QStringLiteral("Вкажіть кількість товару."));
  }
  const fb::Value supplier = fds_deliveries_.FieldByName("EXT_CAGENT").Value();
  // Finding or creating the order and adding the line share one transaction, so a new order and
  // its first line are written together.
  common::InOwnTransaction(Main().fdbMain(), [&](fb::Transaction& transaction) {
    fb::Statement open(
        transaction,
        "select max(id) from out_order where ext_contragent = :CA and commited = 0 and deleted = 0");
    open.SetParam("CA", supplier);
    open.Execute();
    // max gives one row even when nothing matches, and its value is then null, so the null test
    // below decides. With open orders 12 and 15 the line goes to 15; with none a new order is
    // created.
    fb::Value order = open.Fetch() ? open.Get(0) : fb::Value();
    if (order.IsNull()) {
      fb::Statement insert(transaction, "insert into out_order (ext_contragent) values (:CA) returning id");
      insert.SetParam("CA", supplier);
      insert.Execute();
      // The id from the returning clause is read right after Execute, without a Fetch.
      order = insert.Get(0);
    }
    // The line is added without looking for the same goods in the order, so ordering twice gives
    // two lines.
    fb::Statement line(
        transaction,
        "insert into out_orderbody (order_id, tovar_id, amount) values (:ORDER_ID, :TOVAR_ID, :AMOUNT)");
    line.SetParam("ORDER_ID", order);
    line.SetParam("TOVAR_ID", tovar_id_);
    line.SetParam("AMOUNT", amount);
    line.Execute();
  });
}

// --- price history ----------------------------------------------------------------------------------

TdlgPriceHistory::TdlgPriceHistory(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgPriceHistory), QStringLiteral("dlgPriceHistory"),
                            parent),
      model_(std::make_unique<gui::DataSetModel>(fds_history_)),
      grid_(std::make_unique<gui::DataGrid>(this)),
      lbl_title_(new QLabel(this)),
      edt_inc_price_(Number(this, "edtIncPrice")),
      edt_out_price_(Number(this, "edtOutPrice")),
      edt_manager_(Edit(this, "edtManager")),
      edt_password_(Edit(this, "edtPassword")),
      edt_reason_(Edit(this, "edtReason")),
      edt_revalued_(Number(this, "edtRevalued")) {
  setWindowTitle(QStringLiteral("Історія зміни цін товару"));
  grid_->setObjectName(QStringLiteral("grdHistory"));
  lbl_title_->setObjectName(QStringLiteral("lblTitle"));
  edt_password_->setEchoMode(QLineEdit::Password);
  // Shows the stock that a new price would revalue, as worked out by SetTovarCode. That can be
  // negative and have three decimals, and the range set by Number would raise -2 to 0.
  edt_revalued_->setReadOnly(true);
  edt_revalued_->setDecimals(3);
  edt_revalued_->setRange(-1e9, 1e9);
  ContentLayout()->addWidget(lbl_title_);
  ContentLayout()->addWidget(grid_.get(), 1);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Прихідна ціна"), edt_inc_price_);
  form->addRow(QStringLiteral("Продажна ціна"), edt_out_price_);
  form->addRow(QStringLiteral("Дооцінюється"), edt_revalued_);
  form->addRow(QStringLiteral("Причина зміни ціни"), edt_reason_);
  form->addRow(QStringLiteral("Ім'я менеджера"), edt_manager_);
  form->addRow(QStringLiteral("Пароль доступу"), edt_password_);
  ContentLayout()->addLayout(form);
  fds_history_.SetSelectSql(
      "select change_date, inc_price, out_price, operator, reason from get_pricehistory(:TOVAR_ID, "
      ":TOVAR_CODE) "
      "order by change_date");
  RegisterDataSet(fds_history_);
  // OK depends on both the reason and the selling price, so a change of either one checks them
  // again.
  connect(edt_reason_, &QLineEdit::textChanged, this, [this] { FollowReason(); });
  connect(edt_out_price_, &QDoubleSpinBox::valueChanged, this, [this] { FollowReason(); });
  FormCreate();
  grid_->SetReadOnly(true);
  // Without a main widget or a screen the dialog keeps its normal size. An available area of 1920
  // by 1040 gives 1536 by 832.
  if (QWidget* owner = common::MainHost().Widget(); owner != nullptr && owner->screen() != nullptr) {
    const QSize screen = owner->screen()->availableSize();
    resize(static_cast<int>(screen.width() * kScreenShare), static_cast<int>(screen.height() * kScreenShare));
  }
}

TdlgPriceHistory::~TdlgPriceHistory() = default;

void TdlgPriceHistory::FollowReason() {
  const QString reason = edt_reason_->text().trimmed();
  // A reason must be words: an empty one or a plain number such as "123" keeps OK disabled, while
  // "123 a" is accepted. A selling price of 0 disables it as well.
  bool whole_number = false;
  reason.toLongLong(&whole_number);
  btnOK()->setEnabled(!reason.isEmpty() && !whole_number && edt_out_price_->value() != 0);
}

void TdlgPriceHistory::FormShow() {
  common::TfrmParentDlg::FormShow();
  edt_inc_price_->setValue(0);
  edt_out_price_->setValue(0);
  edt_reason_->clear();
  // Set directly, because the resets above send no change signal when the fields already hold
  // these values, and FollowReason would not run then.
  btnOK()->setEnabled(false);
}

void TdlgPriceHistory::ReopenHistory() {
  if (fds_history_.Active()) {
    fds_history_.Close();
  }
  fds_history_.SetParam("TOVAR_ID", tovar_id_);
  // With no code set, null is passed instead of an empty string, so the procedure can tell the two
  // apart.
  fds_history_.SetParam("TOVAR_CODE",
                        tovar_code_.isEmpty() ? fb::Value() : fb::Value(tovar_code_.toStdString()));
  fds_history_.Open();
  common::ApplyFieldLabels(fds_history_, kHistoryLabels);
  if (grid_->source_model() == nullptr) {
    grid_->SetModel(model_.get());
  }
  // The rows are sorted by change date, so this puts the cursor on the newest prices.
  fds_history_.Last();
  LoadSettings();
}

void TdlgPriceHistory::SetTovarID(int id) {
  tovar_id_ = id;
  ReopenHistory();
}

// Finds the goods by their own or the supplier's barcode, works out the stock and opens the
// history. The id is set directly and not through SetTovarID, so the history is opened once, with
// both values in place.
void TdlgPriceHistory::SetTovarCode(const QString& code) {
  tovar_code_ = code;
  fb::Statement goods(Main().ftrRead(),
                      "select first 1 tovar_id from inc_deliverybody where deleted = 0 and "
                      "(int_ean13 = :CODE or ext_ean13 = :CODE)");
  goods.SetParam("CODE", code.toStdString());
  goods.Execute();
  tovar_id_ = goods.Fetch() && !goods.IsNull(0) ? static_cast<int>(goods.Get(0).AsInt64()) : 0;
  // A movement counts as minus for a sending storage and plus for a receiving one, so a transfer
  // with both cancels out. Receiving 10, selling 3 and moving 4 between storages gives 10 - 3 + 0
  // = 7.
  fb::Statement stock(Main().ftrRead(),
                      "select coalesce(sum(iif(snd_storage is not null, -amount, 0) + "
                      "iif(rcv_storage is not null, amount, 0)), 0) from m_tovar where tovar_id = :ID");
  stock.SetParam("ID", tovar_id_);
  stock.Execute();
  stock.Fetch();
  edt_revalued_->setValue(stock.Get(0).AsDouble());
  ReopenHistory();
}

void TdlgPriceHistory::SetTovarName(const QString& name) {
  tovar_name_ = name;
  // The label shows rich text, so the name is escaped: "A<B" becomes "A&lt;B" and is not taken for
  // a tag. The plain name is kept for the status message.
  lbl_title_->setText(QStringLiteral("<b>") + name.toHtmlEscaped() + QStringLiteral("</b>"));
}

void TdlgPriceHistory::StorePrices(const std::optional<common::TStaffCard>& card) {
  if (fds_history_.Active()) {
    // A purchase price left at 0 means "as before": if the newest history row has 45.50, that is
    // what gets stored. This has to happen before the data set is closed.
    fds_history_.Last();
    const data::Field& last_inc = fds_history_.FieldByName("INC_PRICE");
    if (edt_inc_price_->value() == 0 && !fds_history_.IsEmpty() && !last_inc.Value().IsNull()) {
      edt_inc_price_->setValue(last_inc.AsFloat());
    }
    fds_history_.Close();
  }
  int user = 0;
  int rights = 0;
  // A staff card stands in for the typed login. With neither, the rights stay 0 and the test below
  // ends the method.
  if (card) {
    user = card->worker_id;
    rights = card->rights;
  } else if (!edt_manager_->text().isEmpty() && !edt_password_->text().isEmpty()) {
    std::tie(user, rights) = LoginRights(edt_manager_->text(), edt_password_->text());
  }
  // Rights of 1 are still too low; a price change needs at least 2.
  if (rights <= kPriceRights) {
    return;  // a wrong or missing login writes nothing, silently
  }
  QString name = tovar_name_;
  name.replace(QLatin1Char('\''), QStringLiteral("''"));
  const QString subject = QStringLiteral("Ціну для товару '") + name + QLatin1Char('\'');
  try {
    // One price row is added for each distinct own barcode among the goods' deliveries, so goods
    // with three barcodes get three rows. Earlier rows are not touched, which is what keeps the
    // history.
    ExecuteOwn(
        "insert into r_prices (tovar_id, tovar_code, tovar_price, sell_price, operator, reason, "
        "current_storage) "
        "select distinct tovar_id, int_ean13, :INC, :OUT, :USER_ID, :REASON, :STORAGE from inc_deliverybody "
        "where tovar_id = :TOVAR_ID and deleted = 0 and int_ean13 is not null",
        {{"INC", fb::Value(edt_inc_price_->value())},
         {"OUT", fb::Value(edt_out_price_->value())},
         {"USER_ID", fb::Value(user)},
         {"REASON", fb::Value(edt_reason_->text().toStdString())},
         {"STORAGE", fb::Value(Main().StorageID())},
         {"TOVAR_ID", fb::Value(tovar_id_)}});
  } catch (const std::exception&) {
    // A database error ends here and is reported in the status line, not thrown on to the caller.
    Main().DrawStatusMessage(subject + QStringLiteral(" змінити не вдалось."));
    return;
  }
  Main().DrawStatusMessage(subject + QStringLiteral(" змінено успішно."));
}

void TdlgPriceHistory::btnOKClick() {
  common::TfrmParentDlg::btnOKClick();
  // No card is passed, so the typed name and password decide.
  StorePrices(std::nullopt);
}

void TdlgPriceHistory::reject() {
  // StorePrices closes the history on the OK path; this does it when the dialog is cancelled.
  if (fds_history_.Active()) {
    fds_history_.Close();
  }
  common::TfrmParentDlg::reject();
}

void TdlgPriceHistory::OpenScannedDocument(int doc_type, int doc_id) {
  if (doc_type != common::CodeOf(common::DocType::kWorker)) {
    return;
  }
  // The card the database took stands for the login.
  if (!StaffCard() || StaffCard()->worker_id != doc_id) {
    return;
  }
  // The base handler is called by name, since this class's btnOKClick would store the prices by
  // the typed login. accept below closes the dialog, as no button was pressed.
  common::TfrmParentDlg::btnOKClick();
  StorePrices(StaffCard());
  accept();
}

void TdlgPriceHistory::ScanBarcode(const QString& code) {
  common::TfrmParentDlg::ScanBarcode(code);
  // Only the own barcode is searched here, not the supplier's. A code that matches nothing leaves
  // the goods shown as they are.
  fb::Statement goods(
      Main().ftrRead(),
      "select first 1 b.tovar_id, t.name from inc_deliverybody b join r_tovar t on t.id = b.tovar_id "
      "where b.int_ean13 = :CODE");
  goods.SetParam("CODE", code.toStdString());
  goods.Execute();
  if (!goods.Fetch()) {
    return;
  }
  // The id comes first and reopens the history; the name then replaces the title, so both describe
  // the scanned goods.
  SetTovarID(static_cast<int>(goods.Get(0).AsInt64()));
  SetTovarName(QString::fromStdString(goods.Get(1).AsString()));
}

}  // namespace warehouse
