/*
 * Lists the workers in a grid and edits the current one in a side panel, with tabs below for the
 * worker's debts and service tokens. A listener on the workers' dataset fills the panel and
 * reopens the debts as the current row moves, but leaves the panel alone while editing_ is set.
 * PostChanges saves the panel through a stored procedure, and Reopen then reads the list again and
 * returns to the saved worker. The debt actions first look up the worker's contragent and stop
 * with a message when there is none. ShowWorker clears both editing_ and new_worker_, so it ends
 * any edit in progress.
 */
#include "warehouse/books/workers_book.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/core/shop/shop_codes.h"
#include "common/core/sql/own_transaction.h"
#include "common/ui/goods/goods_picker.h"
#include "common/ui/host/main_host.h"
#include "common/ui/money/payment_dialog.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/widgets/align_container.h"
#include "gui/widgets/navigator_bar.h"
#include "warehouse/books/credit_payment_dialog.h"
#include "warehouse/books/staff_card_issue.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

constexpr int kPanelWidth = 380;
constexpr int kTabsHeight = 230;
// This and kOperator are rights codes from kAccessLevels. kSeller is the highest code that may not
// change tokens, and kOperator is the level preset for a new worker.
constexpr int kSeller = 1;
constexpr int kOperator = 2;
constexpr int kGoodsCreditType = common::CodeOf(common::DocType::kGoodsCredit);
// A payment form for the payment dialog; that it equals kOperator is a coincidence of two separate
// code lists.
constexpr int kTransfer = 2;
constexpr int kNationalCurrency = 1;

struct TAccessLevel {
  const char* name;
  int rights;
};
// The order here is the order in the combo box, not that of the codes. Each code travels as item
// data, so rows may be moved freely, but a changed code would no longer match the RIGHTS already
// stored.
constexpr TAccessLevel kAccessLevels[] = {{"Продавець", 1},     {"Оператор", 2}, {"Менеджер", 6},
                                          {"Адміністратор", 3}, {"Аналітик", 5}, {"Розробник", 4}};

// PASS is read only to tell whether a worker has a password: the hash itself never leaves the query.
constexpr const char* kWorkerColumns =
    "select id, name, surname, parent, offname, post, birthday, work_from, work_to, address, phone, rights, "
    "login, "
    "iif(coalesce(pass, '') = '', 0, 1) as has_pass, name || ' ' || coalesce(surname, '') as fname from "
    "r_workers";

// Keyed by the column names of kWorkerColumns, including its computed HAS_PASS and FNAME.
// LoadSettings and AddOwnDefaults use the same table, so a column renamed in the query must be
// renamed here too.
constexpr common::TFieldLabel kWorkerLabels[] = {
    {"ID", "ІД", false, 50},
    {"NAME", "Ім'я", true, 120},
    {"SURNAME", "Прізвище", true, 140},
    {"PARENT", "По-батькові", true, 140},
    {"OFFNAME", "Імя на документах", false, 180},
    {"POST", "Посада", false, 140},
    {"BIRTHDAY", "Дата народження", true, 150},
    {"WORK_FROM", "Прийнято на роботу", false, 120},
    {"WORK_TO", "Звільнено з роботи", false, 120},
    {"ADDRESS", "Адреса", false, 200},
    {"PHONE", "Телефон", false, 130},
    {"RIGHTS", "Права доступу", false, 80},
    {"LOGIN", "Логін", false, 100},
    {"HAS_PASS", "Пароль задано", false, 60},
    {"FNAME", "Повне ім'я", false, 200},
};

// These names must match the columns selected from get_workercredits in the constructor.
constexpr common::TFieldLabel kCreditLabels[] = {
    {"CREDIT_TIME", "Час", true, 150},
    {"CREDIT_STRING", "Товар", true, 320},
    {"CREDIT_AMOUNT", "Кількість", true, 90},
    {"CREDIT_MONEY", "Ціна", true, 100},
};

constexpr common::TFieldLabel kTokenLabels[] = {
    {"ID", "ІД", false, 50},       {"USER_ID", "Користувач", true, 90}, {"SERVICE_NAME", "Сервіс", true, 140},
    {"TOKEN", "Токен", true, 200}, {"SERVICE_URL", "URL", true, 300},
};

// A token is shown masked; editing starts from an empty cell, where a new one is typed in clear.
class TTokenModel : public gui::DataSetModel {
 public:
  using gui::DataSetModel::DataSetModel;

  // For the TOKEN column the edit role gives an empty string, so the editor never opens on the
  // stored or masked text. The display role gives eight asterisks whatever the token's length, or
  // nothing when there is no token, so a missing one can be told from a hidden one. Other columns
  // and roles go to the base model.
  QVariant data(const QModelIndex& index, int role) const override {
    if (index.isValid() && index.column() == columnOf(QStringLiteral("TOKEN"))) {
      if (role == Qt::EditRole) {
        return QString();
      }
      if (role == Qt::DisplayRole) {
        const QVariant value = gui::DataSetModel::data(index, role);
        return value.toString().isEmpty() ? QVariant(QString()) : QVariant(QStringLiteral("********"));
      }
    }
    return gui::DataSetModel::data(index, role);
  }
};

// Null becomes an empty string, which lets ShowWorker fill the edits without checking each field.
QString Text(const data::DataSet& dataset, const char* field) {
  const data::Field& f = dataset.FieldByName(field);
  return f.IsNull() ? QString() : QString::fromStdString(f.AsString());
}

// Returns an invalid QDate for null and also for a value that is not stored as a plain fb::Date;
// SetDate shows either as an empty date.
QDate DateOf(const data::DataSet& dataset, const char* field) {
  const data::Field& f = dataset.FieldByName(field);
  if (f.IsNull()) {
    return {};
  }
  const fb::Value& value = f.Value();
  if (const auto* date = std::get_if<fb::Date>(&value.storage())) {
    return QDate(date->year, date->month, date->day);
  }
  return {};
}

// An empty date edit stands for no date.
QDateEdit* NewDateEdit(QWidget* parent, const char* name) {
  auto* edit = new QDateEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setCalendarPopup(true);
  edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  // QDateEdit has no empty state, so its minimum date plays that part: Qt shows the special text
  // in place of the minimum. The text is a space because an empty one would switch the feature
  // off.
  edit->setMinimumDate(QDate(1900, 1, 1));
  edit->setSpecialValueText(QStringLiteral(" "));
  edit->setDate(edit->minimumDate());
  return edit;
}

fb::Value DateValue(const QDateEdit* edit) {
  // The reverse of SetDate. An edit left on 01.01.1900 gives null, while 05.03.1990 gives the date
  // 1990-3-5; the first of January 1900 itself therefore cannot be entered as a real date.
  const QDate date = edit->date();
  return date == edit->minimumDate() ? fb::Value()
                                     : fb::Value(fb::Date{date.year(), date.month(), date.day()});
}

void SetDate(QDateEdit* edit, const QDate& date) {
  edit->setDate(date.isValid() ? date : edit->minimumDate());
}

fb::Value TextValue(const QLineEdit* edit) {
  // Text made only of spaces counts as empty and is stored as null.
  const QString text = edit->text().trimmed();
  return text.isEmpty() ? fb::Value() : fb::Value(text.toStdString());
}

void Refuse(const QString& text) {
  gui::Question refusal;
  refusal.kind = gui::MessageKind::kWarning;
  refusal.text = text;
  gui::CurrentPrompter().Ask(refusal);
}

}  // namespace

TfrmRWorkers::TfrmRWorkers(TDialogs dialogs, TModalRunner run_modal, QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmRWorkers), QStringLiteral("frmRWorkers"),
                              parent),
      dialogs_(dialogs),
      run_modal_(std::move(run_modal)) {
  setWindowTitle(QStringLiteral("Довідник працівників"));
  // Current workers, or with SHOW_ALL the dismissed ones too.
  fds_workers_.SetSelectSql(
      std::string(kWorkerColumns) +
      " where :SHOW_ALL = 1 or work_to >= current_date or work_to is null order by surname, name");
  // Starts with current workers only; ToggleDismissed switches the value between 0 and 1 and
  // reopens the set.
  fds_workers_.SetParam("SHOW_ALL", 0);
  fds_workers_.set_key_fields({"ID"});
  RegisterDataSet(fds_workers_);

  // :MAS_ID follows the current worker; the period is the window's.
  fds_credits_.SetSelectSql(
      "select credit_time, credit_string, credit_amount, credit_money from "
      "get_workercredits(:MAS_ID, :START_DATE, :STOP_DATE) order by credit_time, credit_string");
  // Stands for no worker until ReopenCredits puts in the current one.
  fds_credits_.SetParam("MAS_ID", -1);
  RegisterDataSet(fds_credits_);

  // The database decides which tokens the logged-in user sees and may change, and never shows one.
  fds_tokens_.SetSelectSql("select id, user_id, service_name, token, service_url from worker_tokens(:ID)");
  fds_tokens_.SetRefreshSql(
      "select id, user_id, service_name, token, service_url from worker_tokens(:USER_ID) where id = :ID");
  fds_tokens_.SetInsertSql(
      "execute procedure token_save(:ID, :USER_ID, :SERVICE_NAME, :TOKEN, :SERVICE_URL)");
  // The masked cell comes back empty when untouched, and an empty token keeps the stored one.
  fds_tokens_.SetUpdateSql(
      "execute procedure token_save(:OLD_ID, :USER_ID, :SERVICE_NAME, :TOKEN, :SERVICE_URL)");
  fds_tokens_.SetDeleteSql("execute procedure token_delete(:OLD_ID)");
  fds_tokens_.set_key_fields({"ID"});
  // The id is drawn from the generator at posting, so a new row that is cancelled uses none.
  fds_tokens_.SetGenerator("ID", "GEN_S_TOKENS_ID", data::GeneratorApply::kOnPost);
  fds_tokens_.set_auto_commit(true);
  // A new token belongs to the worker who is current when the row is added; token_save needs this
  // USER_ID.
  fds_tokens_.on_new_record = [this](data::DataSet&) {
    fds_tokens_.FieldByName("USER_ID").SetAsInteger(fds_workers_.FieldByName("ID").AsInteger());
  };
  // The tokens are the detail of the workers: the select's :ID is the master's key column.
  fds_tokens_.SetMaster(&fds_workers_);
  RegisterDataSet(fds_tokens_);
  // Replaces the grid's plain model so that the token column is masked.
  tokens_.model = std::make_unique<TTokenModel>(fds_tokens_);

  // This is attached before the panel is built, which is why ShowWorker checks that its edits
  // exist. Any event refreshes the panel unless something is being typed. The debts are reopened
  // only when the current row changes, and only once InitChild has opened them for the first time.
  listener_ = fds_workers_.AddListener([this](const data::DataEvent& event) {
    if (!editing_) {
      ShowWorker();
    }
    if (event.kind == data::DataEvent::Kind::kCurrentChanged && fds_credits_.Active()) {
      ReopenCredits();
    }
  });
  // Greys a worker whose dismissal date has come. The default list still includes that day: with
  // WORK_TO of 15 May the worker is listed but grey on 15 May, and from 16 May is seen only with
  // SHOW_ALL. A null date leaves the row in its normal colour, and the row number is checked
  // before the dataset is read.
  workers_.grid->SetCellStyler([this](int row, int) {
    gui::CellStyle style;
    const data::Field* dismissed = fds_workers_.FindField("WORK_TO");
    if (dismissed != nullptr && row >= 0 && row < fds_workers_.RecordCount()) {
      const fb::Value& value = fds_workers_.ValueAt(row, dismissed->index());
      if (const auto* date = std::get_if<fb::Date>(&value.storage())) {
        if (QDate(date->year, date->month, date->day) <= QDate::currentDate()) {
          style.foreground = QColor(0x80, 0x80, 0x80);
        }
      }
    }
    return style;
  });
  auto* panel = new QGroupBox(QStringLiteral("Інформація про працівника"));
  BuildPanel(panel);
  QWidget* buttons =
      NewButtonRow({{"btnNewWorker", QStringLiteral("Додати працівника"), [this] { NewWorker(); }},
                    {"btnShowDel", QStringLiteral("Показати звільнених"), [this] { ToggleDismissed(); }},
                    {"btnNewCard", QStringLiteral("Нова картка"), [this] { NewStaffCard(); }}});
  btn_show_del_ = buttons->findChild<QPushButton*>(QStringLiteral("btnShowDel"));
  btn_new_card_ = buttons->findChild<QPushButton*>(QStringLiteral("btnNewCard"));
  btn_new_card_->setToolTip(QStringLiteral("Видати працівнику нову картку; попередня перестане діяти"));
  // A small set filled by NewStaffCard with the one card to be printed; its fields are defined
  // here because no query supplies them.
  for (const char* field : {"FNAME", "POST", "CARD_CODE"}) {
    fds_new_card_.AddFieldDef({field, data::FieldKind::kString, 160});
  }
  btn_show_del_->setToolTip(QStringLiteral("Показати звільнених працівників"));
  auto* left = new QWidget;
  auto* left_layout = new QVBoxLayout(left);
  left_layout->setContentsMargins(0, 0, 0, 0);
  left_layout->addWidget(buttons);
  left_layout->addWidget(workers_.grid.get(), 1);
  QTabWidget* tabs = BuildTabs();
  tabs->setMinimumHeight(kTabsHeight);
  left_layout->addWidget(tabs);
  MainPanel()->AddChild(panel, gui::Align::kRight, kPanelWidth);
  MainPanel()->AddSplitter(gui::Align::kRight);
  MainPanel()->AddChild(left, gui::Align::kClient);
  FormCreate();
}

TfrmRWorkers::~TfrmRWorkers() {
  // The listener captures this window and writes to its edits, so it is detached before any member
  // is destroyed.
  fds_workers_.RemoveListener(listener_);
}

// The first tab holds the debts with their four actions, the second the tokens with their
// navigator. The navigator gets its dataset and grid later, in InitChild.
QTabWidget* TfrmRWorkers::BuildTabs() {
  auto* tabs = new QTabWidget;
  tabs->setObjectName(QStringLiteral("pgcWorker"));
  auto* credits = new QWidget;
  auto* credits_layout = new QVBoxLayout(credits);
  credits_layout->setContentsMargins(0, 0, 0, 0);
  credits_layout->addWidget(NewButtonRow(
      {{"btnClearAll", QStringLiteral("Розрахувати"), [this] { SettleCredit(); }},
       {"btnAvans", QStringLiteral("Аванс"), [this] { PayAdvance(); }},
       {"btnSelectTovar", QStringLiteral("Вибрати товар зі списку"), [this] { GiveGoodsOnCredit(); }},
       {"btnGotoCredits", QStringLiteral("Дивитись товарний кредит"), [this] { ShowGoodsCredit(); }}},
      credits));
  credits_layout->addWidget(credits_.grid.get(), 1);
  tabs->addTab(credits, QStringLiteral("Боргові зобов'язання працівника"));
  auto* tokens = new QWidget;
  auto* tokens_layout = new QVBoxLayout(tokens);
  tokens_layout->setContentsMargins(0, 0, 0, 0);
  nav_tokens_ = new gui::NavigatorBar(tokens);
  nav_tokens_->setObjectName(QStringLiteral("navTokens"));
  using Button = gui::NavigatorBar::Button;
  nav_tokens_->SetVisibleButtons(
      {Button::kFirst, Button::kLast, Button::kInsert, Button::kDelete, Button::kPost, Button::kCancel});
  tokens_layout->addWidget(nav_tokens_);
  tokens_layout->addWidget(tokens_.grid.get(), 1);
  tabs->addTab(tokens, QStringLiteral("Токени"));
  return tabs;
}

// Every edit is created with the panel as its direct parent. NewWorker relies on that to pick out
// the fields it clears.
void TfrmRWorkers::BuildPanel(QWidget* panel) {
  const auto line = [panel](const char* name) {
    auto* edit = new QLineEdit(panel);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
  };
  edt_surname_ = line("edtSurname");
  edt_name_ = line("edtName");
  edt_parent_ = line("edtParent");
  for (QLineEdit* capitalised : {edt_surname_, edt_name_, edt_parent_}) {
    CapitalizeKeyPress(capitalised);
  }
  edt_offname_ = line("edtOffname");
  edt_post_ = line("edtPost");
  edt_birthday_ = NewDateEdit(panel, "edtBirthday");
  edt_work_from_ = NewDateEdit(panel, "edtWorkFrom");
  edt_work_to_ = NewDateEdit(panel, "edtWorkTo");
  edt_address_ = line("edtAddress");
  edt_phone_ = line("edtPhone");
  ede_access_ = new QComboBox(panel);
  ede_access_->setObjectName(QStringLiteral("edeAccess"));
  for (const TAccessLevel& level : kAccessLevels) {
    ede_access_->addItem(QString::fromUtf8(level.name), level.rights);
  }
  ede_login_ = line("edeLogin");
  ede_password_ = line("edePassword");
  ede_password_->setEchoMode(QLineEdit::Password);
  // The hint holds for a worker who already has a password; PostChanges refuses an empty box for
  // anyone else.
  ede_password_->setPlaceholderText(QStringLiteral("не змінюється"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Прізвище"), edt_surname_);
  form->addRow(QStringLiteral("Ім'я"), edt_name_);
  form->addRow(QStringLiteral("По батькові"), edt_parent_);
  form->addRow(QStringLiteral("Ім'я на документах"), edt_offname_);
  form->addRow(QStringLiteral("Посада"), edt_post_);
  form->addRow(QStringLiteral("Дата народження"), edt_birthday_);
  form->addRow(QStringLiteral("Початок роботи"), edt_work_from_);
  form->addRow(QStringLiteral("Звільнено"), edt_work_to_);
  form->addRow(QStringLiteral("Адреса"), edt_address_);
  form->addRow(QStringLiteral("Телефон"), edt_phone_);
  form->addRow(QStringLiteral("Права доступу"), ede_access_);
  form->addRow(QStringLiteral("Логін"), ede_login_);
  form->addRow(QStringLiteral("Пароль"), ede_password_);
  auto* column = new QVBoxLayout(panel);
  column->addLayout(form);
  column->addWidget(
      NewButtonRow({{"btnPostChanges", QStringLiteral("Записати зміни"), [this] { PostChanges(); }},
                    {"btnCancelChanges", QStringLiteral("Відхилити зміни"), [this] { CancelChanges(); }}},
                   panel));
  column->addStretch(1);
  // The search is recursive, so it also reaches the line edits inside the date fields. Qt emits
  // textEdited for typing but not for setText, so filling the panel from ShowWorker does not count
  // as an edit.
  for (QLineEdit* edit : panel->findChildren<QLineEdit*>()) {
    connect(edit, &QLineEdit::textEdited, this, [this] { editing_ = true; });
  }
}

// The period is set before the debts are opened, since their query takes both dates. Settings are
// loaded once the sets are open, because LoadSettings skips debts and tokens that are not active.
void TfrmRWorkers::InitChild() {
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  HeaderDS = &fds_workers_;
  PrintingDS = &fds_credits_;
  // The period of the obligations: from the first day of this month to today.
  const QDate today = QDate::currentDate();
  // On 17 May the period runs from 1 May to 17 May; on the first of a month it is that single day.
  SetStartDate(QDate(today.year(), today.month(), 1));
  SetStopDate(today);
  const common::TMainHost* main = Host();
  // Without a host the rights are -1, which is below every level, so tokens become read-only and
  // their navigator is disabled.
  const int rights = main != nullptr ? main->UserRights() : -1;
  fds_workers_.Open();
  // The listener passes over debts that are not yet open, so the first opening has to be made
  // here.
  ReopenCredits();
  tokens_.grid->SetReadOnly(rights <= kSeller);
  nav_tokens_->SetDataSet(&fds_tokens_, [this] { fds_tokens_.FullRefresh(); });
  nav_tokens_->SetGrid(tokens_.grid.get());
  nav_tokens_->setEnabled(rights > kSeller);
  LoadSettings();
  ShowWorker();
}

void TfrmRWorkers::LoadSettings() {
  TfrmParentChild::LoadSettings();
  ApplyMoneyColumns(workers_, fds_workers_, kWorkerLabels, FormSettings());
  // Columns can be set up only on an open set. This method also runs whenever a set has been
  // reopened, so each one is checked.
  if (fds_credits_.Active()) {
    ApplyMoneyColumns(credits_, fds_credits_, kCreditLabels, FormSettings());
  }
  if (fds_tokens_.Active()) {
    ApplyMoneyColumns(tokens_, fds_tokens_, kTokenLabels, FormSettings());
  }
}

void TfrmRWorkers::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "egrWorkers", kWorkerLabels);
  common::AddFieldLabelDefaults(form_node, "egrCredits", kCreditLabels);
  common::AddFieldLabelDefaults(form_node, "egrTokens", kTokenLabels);
}

void TfrmRWorkers::PeriodChanged() {
  TfrmParentChild::PeriodChanged();
  // Before the workers are open there is nothing to show for a period, and InitChild opens the
  // debts itself. Later the settings are saved before the debts are closed and applied again to
  // the reopened set.
  if (fds_workers_.Active()) {
    SaveSettings();
    ReopenCredits();
    LoadSettings();
  }
}

// The set is closed, given its three parameters and opened again. With no current worker the id is
// -1, so the query still runs and the tab keeps its columns.
void TfrmRWorkers::ReopenCredits() {
  fds_credits_.Close();
  const bool any = fds_workers_.Active() && !fds_workers_.IsEmpty();
  fds_credits_.SetParam("MAS_ID",
                        any ? fb::Value(fds_workers_.FieldByName("ID").AsInteger()) : fb::Value(-1));
  fds_credits_.SetParam("START_DATE", DateParam(StartDate()));
  fds_credits_.SetParam("STOP_DATE", DateParam(StopDate()));
  fds_credits_.Open();
}

// Asks the database for the contragent that stands for the current worker. Both an empty list and
// a null answer give -1, which HasCagent turns into a message.
int TfrmRWorkers::WorkerCagent() const {
  if (!fds_workers_.Active() || fds_workers_.IsEmpty()) {
    return -1;
  }
  fb::Statement lookup(Host()->ftrRead(), "execute procedure worker_contragent(:WORKER_ID)");
  lookup.SetParam("WORKER_ID", fds_workers_.FieldByName("ID").AsInteger());
  lookup.Execute();
  return lookup.IsNull(0) ? -1 : static_cast<int>(lookup.Get(0).AsInt64());
}

// Gate for the debt actions: true lets the caller go on, false means the user has already been
// told and the caller should just return. Zero counts as a valid id.
bool TfrmRWorkers::HasCagent(int cagent) const {
  if (cagent >= 0) {
    return true;
  }
  Refuse(QStringLiteral("Немає контрагента з ім'ям працівника ") + Text(fds_workers_, "FNAME").trimmed() +
         QStringLiteral("."));
  return false;
}

void TfrmRWorkers::PayAdvance() {
  const int cagent = WorkerCagent();
  if (!HasCagent(cagent)) {
    return;
  }
  // The dialog is one object reused for each payment, so every property is set anew; otherwise
  // values from an earlier payment could remain. The sum starts at zero for the user to fill in,
  // and the rate of 1 goes with the national currency.
  common::TdlgPayment& payment = *dialogs_.payment;
  payment.SetPaymentID(-1);
  payment.SetSenderID(IntCagent());
  payment.SetReceiverID(cagent);
  payment.SetIncoming(false);
  payment.SetPayForm(kTransfer);
  payment.SetSumm(fb::Numeric{0, 0});
  payment.SetReason(QStringLiteral("Аванс"));
  payment.SetCource(fb::Numeric{1, 0});
  payment.SetCurrency(kNationalCurrency);
  payment.SetUserID(Host()->UserID());
  if (run_modal_(payment)) {
    ReopenCredits();
  }
}

// Queues the worker's open goods credits for payment by setting moveout to 1, runs the payment
// dialog, and takes the queuing back if the dialog is declined.
void TfrmRWorkers::SettleCredit() {
  const int cagent = WorkerCagent();
  if (!HasCagent(cagent)) {
    return;
  }
  // Rows already queued stay queued whatever the answer: only the rows queued here go back.
  fb::Attachment& attachment = Host()->fdbMain();
  // The ids are remembered before the update, because afterwards the rows queued here look like
  // those queued earlier. With rows 11 and 12 at 0 and row 13 already at 1, the list is 11 and 12;
  // on refusal these two return to 0 and row 13 stays at 1.
  std::vector<long long> queued;
  common::InOwnTransaction(attachment, [&](fb::Transaction& transaction) {
    fb::Statement rows(transaction, "select id from s_tovarcredyt where cagent_id = :CAGENT and moveout = 0");
    rows.SetParam("CAGENT", cagent);
    rows.Execute();
    while (rows.Fetch()) {
      queued.push_back(rows.Get(0).AsInt64());
    }
    fb::Statement mark(transaction,
                       "update s_tovarcredyt set moveout = 1 where cagent_id = :CAGENT and moveout = 0");
    mark.SetParam("CAGENT", cagent);
    mark.Execute();
  });
  // By now the marking has been done in its own transaction, so no transaction of this window
  // stays open while the user decides.
  dialogs_.pay_credyt->SetExtContragent(cagent);
  if (run_modal_(*dialogs_.pay_credyt)) {
    ReopenCredits();
    return;
  }
  common::InOwnTransaction(attachment, [&](fb::Transaction& transaction) {
    fb::Statement unmark(transaction, "update s_tovarcredyt set moveout = 0 where id = :ID");
    // One prepared statement serves all the ids; with nothing queued the loop simply does nothing.
    for (const long long id : queued) {
      unmark.SetParam("ID", id);
      unmark.Execute();
    }
  });
}

void TfrmRWorkers::GiveGoodsOnCredit() {
  const int cagent = WorkerCagent();
  if (!HasCagent(cagent)) {
    return;
  }
  dialogs_.goods->SetAllowEdits(true);
  // Both a declined dialog and one accepted with no goods chosen end here, before anything is
  // written.
  if (!run_modal_(*dialogs_.goods) || dialogs_.goods->TovarID() <= 0) {
    return;
  }
  // Records one unit of the chosen goods against the worker's contragent, with the logged-in user
  // as operator. Giving several units takes several calls.
  common::InOwnTransaction(Host()->fdbMain(), [&](fb::Transaction& transaction) {
    fb::Statement give(transaction,
                       "insert into s_tovarcredyt (cagent_id, tovar_id, tovar_code, tovar_amount, operator) "
                       "values (:CAGENT, :TOVAR_ID, :TOVAR_CODE, 1, :OPERATOR)");
    give.SetParam("CAGENT", cagent);
    give.SetParam("TOVAR_ID", dialogs_.goods->TovarID());
    give.SetParam("TOVAR_CODE", dialogs_.goods->TovarCode().toStdString());
    give.SetParam("OPERATOR", Host()->UserID());
    give.Execute();
  });
  ReopenCredits();
}

void TfrmRWorkers::ShowGoodsCredit() {
  const int cagent = WorkerCagent();
  if (HasCagent(cagent)) {
    Host()->ShowDocument(cagent, kGoodsCreditType, 0, 0, 0);
  }
}

// Fills the panel from the current row, or empties it when there is none, and drops whatever was
// typed. CancelChanges needs nothing more than this call.
void TfrmRWorkers::ShowWorker() {
  if (edt_surname_ == nullptr) {
    return;
  }
  // Both flags are reset before ApplyRightsRules runs at the end, because that method reads
  // new_worker_.
  new_worker_ = false;
  editing_ = false;
  const bool any = fds_workers_.Active() && !fds_workers_.IsEmpty();
  edt_surname_->setText(any ? Text(fds_workers_, "SURNAME") : QString());
  edt_name_->setText(any ? Text(fds_workers_, "NAME") : QString());
  edt_parent_->setText(any ? Text(fds_workers_, "PARENT") : QString());
  edt_offname_->setText(any ? Text(fds_workers_, "OFFNAME") : QString());
  edt_post_->setText(any ? Text(fds_workers_, "POST") : QString());
  edt_address_->setText(any ? Text(fds_workers_, "ADDRESS") : QString());
  edt_phone_->setText(any ? Text(fds_workers_, "PHONE") : QString());
  SetDate(edt_birthday_, any ? DateOf(fds_workers_, "BIRTHDAY") : QDate());
  SetDate(edt_work_from_, any ? DateOf(fds_workers_, "WORK_FROM") : QDate());
  SetDate(edt_work_to_, any ? DateOf(fds_workers_, "WORK_TO") : QDate());
  // A rights code missing from kAccessLevels gives index -1, an empty choice, and PostChanges then
  // asks for one instead of saving a wrong level.
  ede_access_->setCurrentIndex(
      any ? ede_access_->findData(static_cast<int>(fds_workers_.FieldByName("RIGHTS").AsInteger())) : -1);
  ede_login_->setText(any ? Text(fds_workers_, "LOGIN") : QString());
  // The query brings no password, only HAS_PASS, so the box is emptied and anything typed for the
  // previous worker is not carried over.
  ede_password_->clear();
  ApplyRightsRules();
}

// Enables the fields by the logged-in user's rights. Codes 3 and 4 of kAccessLevels, administrator
// and developer, manage everyone; any other user can change only their own login and password, not
// their level.
void TfrmRWorkers::ApplyRightsRules() {
  const common::TMainHost* main = Host();
  const int rights = main != nullptr ? main->UserRights() : -1;
  const bool manages = rights == 3 || rights == 4;
  // A worker being added is nobody's own record, although the dataset still stands on the row that
  // was current before.
  const bool own = !new_worker_ && fds_workers_.Active() && !fds_workers_.IsEmpty() && main != nullptr &&
                   fds_workers_.FieldByName("ID").AsInteger() == main->UserID();
  ede_login_->setEnabled(manages || own);
  ede_password_->setEnabled(manages || own);
  ede_access_->setEnabled(manages);
  // The button is created after the panel, so it may not exist yet when ShowWorker calls this. A
  // card needs a stored worker, hence not during the entry of a new one.
  if (btn_new_card_ != nullptr) {
    btn_new_card_->setEnabled(manages && !new_worker_ && fds_workers_.Active() && !fds_workers_.IsEmpty());
  }
}

// Issues a card for the current worker after a confirmation, then puts its code in fds_new_card_
// and offers to print it. The confirmation comes first because issuing ends the previous card.
void TfrmRWorkers::NewStaffCard() {
  if (new_worker_ || !fds_workers_.Active() || fds_workers_.IsEmpty()) {
    return;
  }
  const QString name = Text(fds_workers_, "FNAME").trimmed();
  if (!gui::CurrentPrompter().ConfirmYesNo(
          QStringLiteral("Видати працівнику ") + name +
          QStringLiteral(" нову картку? Його попередня картка перестане діяти."))) {
    return;
  }
  std::string code;
  try {
    code = IssueStaffCard(Host()->fdbMain(), Host()->DatabaseUUID8(),
                          static_cast<int>(fds_workers_.FieldByName("ID").AsInteger()));
  } catch (const fb::Error& refused) {
    Refuse(QString::fromStdString(refused.what()));
    return;
  }
  if (!fds_new_card_.Active()) {
    fds_new_card_.Open();
  }
  // The set is emptied first so that it holds only the latest card, never one issued before.
  fds_new_card_.EmptyTable();
  fds_new_card_.Append();
  fds_new_card_.FieldByName("FNAME").SetAsString(name.toStdString());
  fds_new_card_.FieldByName("POST").SetAsString(Text(fds_workers_, "POST").toStdString());
  fds_new_card_.FieldByName("CARD_CODE").SetAsString(code);
  fds_new_card_.Post();
  FilteredDS = &fds_new_card_;
  // The code is nowhere else: the database keeps only its hash.
  if (gui::CurrentPrompter().ConfirmYesNo(QStringLiteral("Нову картку працівника ") + name +
                                          QStringLiteral(" видано. Надрукувати її зараз?"))) {
    Host()->PrintDocument(kDocumentType);
  }
}

// Turns the panel into a blank form without touching the dataset. The record is created only by
// PostChanges, and moving to another row does not overwrite the form because editing_ is set.
void TfrmRWorkers::NewWorker() {
  new_worker_ = true;
  editing_ = true;
  for (QLineEdit* edit : findChildren<QLineEdit*>()) {
    // Only direct children of the panel are cleared. The date fields' inner edits have the date
    // field as parent and are left to SetDate, which keeps date and text in step.
    if (edit->parentWidget() == ede_login_->parentWidget()) {
      edit->clear();
    }
  }
  for (QDateEdit* edit : {edt_birthday_, edt_work_from_, edt_work_to_}) {
    SetDate(edit, QDate());
  }
  // Overrides the blank start date set by the loop: a new worker is taken to start today.
  SetDate(edt_work_from_, QDate::currentDate());
  ede_access_->setCurrentIndex(ede_access_->findData(kOperator));
  ApplyRightsRules();
  edt_surname_->setFocus();
}

namespace {

// The engine names its constraint in English; a taken login is the one the administrator can mend.
QString RefusalText(const fb::Error& refused, const QString& login) {
  const std::string text = refused.what();
  // Both the error code and the constraint's name must match. A taken login gets its own sentence,
  // while another unique key, or any other error, is shown in the engine's words.
  if (refused.HasGdsCode(fb::kGdsUniqueKeyViolation) && text.find("R_WORKERS_LOGIN") != std::string::npos) {
    return QStringLiteral("Логін «") + login +
           QStringLiteral("» уже має інший працівник. Вкажіть інший логін.");
  }
  return QString::fromStdString(text);
}

}  // namespace

// Checks the panel, saves it in one transaction and reopens the list on the stored worker. Access
// level, login and password are checked in that order, and the first one missing stops the save
// with a message and the typed text intact.
void TfrmRWorkers::PostChanges() {
  if (!new_worker_ && (!fds_workers_.Active() || fds_workers_.IsEmpty())) {
    return;
  }
  if (ede_access_->currentIndex() < 0) {
    Refuse(QStringLiteral("Задайте права доступу для працівника"));
    return;
  }
  if (ede_login_->text().trimmed().isEmpty()) {
    Refuse(QStringLiteral("Вкажіть імя користувача для працівника"));
    return;
  }
  // An empty box is accepted only when HAS_PASS is 1. A new worker, or an old one without a
  // password, must be given one.
  const bool has_password = !new_worker_ && fds_workers_.FieldByName("HAS_PASS").AsInteger() == 1;
  if (ede_password_->text().isEmpty() && !has_password) {
    Refuse(QStringLiteral("Вкажіть пароль для працівника"));
    return;
  }
  const int id = new_worker_ ? -1 : static_cast<int>(fds_workers_.FieldByName("ID").AsInteger());
  int stored = id;
  try {
    stored = common::InOwnTransaction(Host()->fdbMain(), [&](fb::Transaction& transaction) {
      fb::Statement save(
          transaction,
          "select worker_id from worker_save(:ID, :NAME, :SURNAME, :PARENT, :OFFNAME, :POST, :BIRTHDAY, "
          ":WORK_FROM, :WORK_TO, :ADDRESS, :PHONE, :RIGHTS, :LOGIN, :PASS)");
      // A null id marks a new worker, and the procedure answers with the id of the stored record.
      save.SetParam("ID", id > 0 ? fb::Value(id) : fb::Value());
      save.SetParam("NAME", edt_name_->text().trimmed().toStdString());
      save.SetParam("SURNAME", edt_surname_->text().trimmed().toStdString());
      save.SetParam("PARENT", TextValue(edt_parent_));
      save.SetParam("OFFNAME", TextValue(edt_offname_));
      save.SetParam("POST", TextValue(edt_post_));
      save.SetParam("BIRTHDAY", DateValue(edt_birthday_));
      save.SetParam("WORK_FROM", DateValue(edt_work_from_));
      save.SetParam("WORK_TO", DateValue(edt_work_to_));
      save.SetParam("ADDRESS", TextValue(edt_address_));
      save.SetParam("PHONE", TextValue(edt_phone_));
      save.SetParam("RIGHTS", ede_access_->currentData().toInt());
      save.SetParam("LOGIN", ede_login_->text().trimmed().toStdString());
      // An empty box is sent as null, not as an empty string; the check above lets that happen
      // only for a worker who already has a password. The password is not trimmed, unlike the
      // login, so spaces in it count.
      save.SetParam("PASS", ede_password_->text().isEmpty() ? fb::Value()
                                                            : fb::Value(ede_password_->text().toStdString()));
      save.Execute();
      // Falls back on the id sent if the procedure returns no row; for a new worker that is -1,
      // and Reopen then does not look for a record.
      return save.Fetch() ? static_cast<int>(save.Get(0).AsInt64()) : id;
    });
  } catch (const fb::Error& refused) {
    // What the database refused is said; the panel keeps what was typed.
    Refuse(RefusalText(refused, ede_login_->text().trimmed()));
    return;
  }
  Reopen(stored);
}

void TfrmRWorkers::CancelChanges() {
  ShowWorker();
}

// Reads the workers again and returns to the given one; -1 means no particular row. The settings
// are saved before the close, as LoadSettings sets up the grids afresh after the opening.
void TfrmRWorkers::Reopen(int locate_id) {
  SaveSettings();
  fds_workers_.Close();
  fds_workers_.Open();
  if (locate_id > 0) {
    fds_workers_.Locate("ID", locate_id);
  }
  LoadSettings();
  // Needed although the listener watches the set: after a save editing_ is still on and the
  // listener leaves the panel alone. This call ends the edit and shows what was stored.
  ShowWorker();
}

void TfrmRWorkers::ToggleDismissed() {
  show_dismissed_ = !show_dismissed_;
  fds_workers_.SetParam("SHOW_ALL", show_dismissed_ ? 1 : 0);
  btn_show_del_->setToolTip(show_dismissed_ ? QStringLiteral("Не показувати звільнених працівників")
                                            : QStringLiteral("Показати звільнених працівників"));
  // The id is read before the reopening, while the old rows are still there. When dismissed
  // workers are hidden again, the current one may no longer be in the list, and then there is no
  // row to return to.
  Reopen(fds_workers_.IsEmpty() ? -1 : static_cast<int>(fds_workers_.FieldByName("ID").AsInteger()));
}

}  // namespace warehouse
