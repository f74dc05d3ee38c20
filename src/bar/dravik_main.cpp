/*
 * Runs the bar's main window from the start to the order actions: after loading it asks for a
 * login, sets the user, opens the cash day and then shows a touch or a classic order window, as
 * the settings say. A tool-bar click arrives in RunTool as a name and goes on to the order window
 * found by Bar() or to an action of the main window itself. Dialogs and login are handed in
 * through setters, and one that was not set acts like a cancelled one. Order windows are watched
 * through QPointer, so lookups skip those already deleted.
 */
#include "bar/dravik_main.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QToolBar>
#include <algorithm>
#include <iterator>
#include <string_view>

#include "bar/bar_defaults.h"
#include "bar/deposit_dialog.h"
#include "bar/inventory_window.h"
#include "common/core/shop/shop_codes.h"
#include "common/core/sql/bound_sql.h"
#include "common/core/sql/own_transaction.h"
#include "common/ui/counterparties/counterparty_picker.h"
#include "common/ui/goods/goods_picker.h"
#include "common/ui/reports/report_printing.h"
#include "common/ui/windows/option_choice_dialog.h"
#include "gui/app/mdi_area.h"
#include "gui/app/prompter.h"
#include "gui/app/tool_bar.h"

namespace bar {
namespace {

// The first string of a row is the name RunTool compares and ToolButton looks up; ActionAvailable
// knows some of them as well. Renaming a tool means changing it in those places too.
constexpr gui::ToolSpec kTools[] = {
    {"tbtLogin", "ButtonLogin", "Зареєструватись", "system-users", true},
    {"tbtNewOrder", "ButtonNewOrder", "Нове замовлення", "document-new"},
    {"tbtApplyOrder", "ButtonApplyOrder", "Змінити стан замовлення", "emblem-default"},
    {"tbtCancelOrder", "ButtonCancelOrder", "Відхилити замовлення", "edit-delete"},
    {"tbtPreview", "ButtonPreview", "Переглянути чек", "document-print-preview"},
    {"tbtPrint", "ButtonPrint", "Роздрукувати чек", "document-print", true},
    {"tbtSelectClient", "ButtonSelectClient", "Вибрати клієнта", "x-office-address-book"},
    {"tbtConvert", "ButtonConvert", "Перетворити у товарний кредит", "view-refresh"},
    {"tbtCash", "ButtonCash", "Прийом і видача готівки", "accessories-calculator"},
    {"tbtDeposit", "ButtonDeposit", "Завдатки", "appointment-new"},
    {"tbtTakeContainer", "ButtonTakeContainer", "Прийняти контейнер", "go-down", true},
    {"tbtShowReport", "ButtonShowReport", "Денний звіт", "x-office-spreadsheet"},
    {"tbtPassCash", "ButtonPassCash", "Здати касу", "go-next"},
    {"tbtInventory", "ButtonInventory", "Інвентаризація", "edit-find"},
};

// The order states as the state dialog offers them.
const QStringList kStateNames = {"Замовлення відсутнє",    "Прийнято до опрацювання", "Відправлено на кухню",
                                 "Підготовлено до видачі", "Подано клієнтові",        "Оплачено клієнтом"};

// An index into kStateNames. States 0 to 2, up to the order sent to the kitchen, still take a
// deposit; 3, ready to be handed out, is the first that does not.
constexpr int kLastUnservedState = 2;

}  // namespace

TfrmDravikMain::TfrmDravikMain(TStartPlace place, QWidget* parent)
    : TfrmParentMain(std::move(place), parent) {
  setObjectName(QStringLiteral("frmDravikMain"));
  SetAppCodeName("app_dravik");
  SetAppHumanName("Торнель: дравік");
  SetBeepOnScan(true);
  BuildToolbar();
}

// Defined here because the header only forward-declares TdlgSelOptions, and the unique_ptr to it
// needs the complete type to delete it.
TfrmDravikMain::~TfrmDravikMain() = default;

void TfrmDravikMain::BuildToolbar() {
  toolbar_ = gui::AddToolBar(*this, QStringLiteral("tlbMain"), kTools,
                             [this](const std::string& name) { RunTool(name); });
}

QAction* TfrmDravikMain::ToolButton(const QString& name) const {
  return gui::FindToolAction(*toolbar_, name);
}

std::vector<std::string> TfrmDravikMain::OwnEventNames() const {
  return {"cbr_order_changed", "cbr_order_statuschanged", "srv_disconnect_app_dravik",
          "srv_reconnect_app_dravik"};
}

void TfrmDravikMain::DoStuffAfterLoad() {
  TfrmParentMain::DoStuffAfterLoad();
  // Loading may have ended with the program shutting down; asking for a login then would hold it
  // up.
  if (Terminating()) {
    return;
  }
  Login();
}

void TfrmDravikMain::MakeDefaultConfig() {
  // The order windows' and the stock count's layouts belong to the default configuration.
  OpenOrderWindow();
  OpenTouchWindow();
  OpenInventory();
  // Comes last, as the windows whose layouts belong to the configuration have to exist by then.
  TfrmParentMain::MakeDefaultConfig();
}

TfrmBar* TfrmDravikMain::OpenOrderWindow() {
  TfrmBar* bar = nullptr;
  try {
    // Logged and thrown on when it fails, so the result is never null and Login can use it without
    // a check.
    bar = new TfrmBar(Services());
  } catch (...) {
    WriteToLog("Error creating form frmBar", common::LogLevel::kError);
    throw;
  }
  MdiArea()->AddChild(bar);
  bar->showMaximized();
  // Only watched, not owned: the QPointer turns null when the window is deleted, and the entry
  // stays in the list.
  order_windows_.emplace_back(bar);
  WriteToLog("Created form frmBar", common::LogLevel::kDetail);
  return bar;
}

void TfrmDravikMain::CustomizeDefaultConfig(common::TAppSettings& settings) {
  TfrmParentMain::CustomizeDefaultConfig(settings);
  // After the base class, so that the bar's values win where both set the same one.
  CustomizeBarDefaults(settings);
}

bool TfrmDravikMain::RunModal(QDialog& dialog) {
  // A runner stands in for exec() altogether, so its true has to mean what Accepted means: the
  // callers go on to read the dialog's result.
  return modal_runner_ ? modal_runner_(dialog) : dialog.exec() == QDialog::Accepted;
}

std::optional<TBarLogin> TfrmDravikMain::AskLogin() {
  // Without a login dialog the answer is the same as for a cancelled login, so callers have one
  // case to handle.
  return login_ ? login_() : std::nullopt;
}

TBarServices TfrmDravikMain::Services() {
  TBarServices services;
  // These lambdas read login_ and dialogs_ through this at the time of the call, so dialogs set
  // after the window was opened are found too. The main window must therefore outlive the order
  // windows.
  services.login = [this] { return AskLogin(); };
  services.pick_goods = [this]() -> std::optional<QString> {
    common::TdlgSelTovar* picker = dialogs_.goods_picker;
    if (picker == nullptr) {
      return std::nullopt;
    }
    picker->SetAllowEdits(false);
    if (!RunModal(*picker) || picker->TovarCode().isEmpty()) {
      return std::nullopt;
    }
    return picker->TovarCode();
  };
  return services;
}

TfrmBar* TfrmDravikMain::Bar() const {
  // The active order window comes first. When another kind of window is active, such as the stock
  // count, the newest order window still alive is taken.
  if (auto* active = qobject_cast<TfrmBar*>(MdiArea()->ActiveForm())) {
    return active;
  }
  for (auto it = order_windows_.rbegin(); it != order_windows_.rend(); ++it) {
    if (!it->isNull()) {
      return it->data();
    }
  }
  return nullptr;
}

// --- login -----------------------------------------------------------------------------------

void TfrmDravikMain::Login() {
  std::optional<TBarLogin> login = AskLogin();
  // A refused login is said and asked again: at the start nothing else would show that it failed.
  while (login && login->rights <= 0) {
    // A known user without rights and an unknown one get different messages: id 7 with rights 0 is
    // told that the rights do not suffice, id 0 that the name or password is wrong.
    gui::CurrentPrompter().ShowError(
        login->user_id > 0 ? QStringLiteral("Недостатньо прав доступу.")
                           : QStringLiteral("Неправильно введені ім'я користувача або пароль доступу."));
    login = AskLogin();
  }
  // Cancelling changes nothing: a user set by an earlier login stays, and no window is opened.
  if (!login) {
    return;
  }
  // Has to come before OpenCashDay, which is given UserID().
  SetUser(login->user_id, login->rights);
  TBarOrders day(fdbMain(), {CachedeskID(), StorageID(), ContractorID()});
  // The hour comes from the server unless a source was set, so the clock of this computer does not
  // decide about the cash day.
  const int hour = hours_ ? hours_() : day.ServerHour();
  if (day.OpenCashDay(UserID(), hour)) {
    WriteToLog("Cash day opened", common::LogLevel::kNormal);
  }
  ApplyInterfaceSettings();
  if (UsingTouchInterface()) {
    OpenTouchWindow();
    return;
  }
  OpenOrderWindow()->ReloadUserSettings();
}

bool TfrmDravikMain::UsingTouchInterface() const {
  const common::TAppSettings* settings = CurrentSettings();
  // No settings, or settings without this entry, mean the classic order window.
  return settings != nullptr && settings->BehaviourNode().GetBool("using_touch_interface", false);
}

bool TfrmDravikMain::ActionAvailable(const QAction& action) const {
  // The order buttons work on the classic order window; the touch screen has buttons of its own.
  static const QStringList kClassicOrderTools = {
      QStringLiteral("tbtNewOrder"), QStringLiteral("tbtApplyOrder"), QStringLiteral("tbtCancelOrder"),
      QStringLiteral("tbtPrint"),    QStringLiteral("tbtConvert"),    QStringLiteral("tbtDeposit")};
  if (!kClassicOrderTools.contains(action.objectName()) || !UsingTouchInterface()) {
    return true;
  }
  // With the touch interface on, the order tools work only while a classic order window is still
  // alive; null entries of deleted windows do not count.
  return std::any_of(order_windows_.begin(), order_windows_.end(),
                     [](const QPointer<TfrmBar>& bar) { return !bar.isNull(); });
}

// --- tool bar --------------------------------------------------------------------------------

void TfrmDravikMain::RunTool(const std::string& name) {
  // Null while no order window exists, for instance on a pure touch desk, so the branches that use
  // it check first. The actions called by name look it up for themselves.
  TfrmBar* bar = Bar();
  if (name == "tbtLogin") {
    Login();
  } else if (name == "tbtNewOrder") {
    if (bar != nullptr) {
      bar->NewOrder();
    }
  } else if (name == "tbtApplyOrder") {
    ChooseOrderState();
  } else if (name == "tbtCancelOrder") {
    if (bar != nullptr) {
      bar->DelOrder();
    }
  } else if (name == "tbtPreview") {
    // Holding Ctrl during the click opens the report's design in place of the preview.
    Preview(QApplication::keyboardModifiers() & Qt::ControlModifier);
  } else if (name == "tbtPrint") {
    if (bar != nullptr) {
      bar->SaveDocToHistory();
    }
  } else if (name == "tbtSelectClient") {
    SelectClient();
  } else if (name == "tbtConvert") {
    ConvertToCredit();
  } else if (name == "tbtDeposit") {
    Deposit();
  } else if (name == "tbtCash") {
    TakeMoney();
  } else if (name == "tbtTakeContainer") {
    TakeContainer();
  } else if (name == "tbtShowReport") {
    ShowDayReport();
  } else if (name == "tbtPassCash") {
    PassCash();
  } else if (name == "tbtInventory") {
    OpenFormFromButton([this]() -> QWidget* { return OpenInventory(); },
                       ToolButton(QStringLiteral("tbtInventory")));
  } else {
    LogNotInThisProgram(name);
  }
}

void TfrmDravikMain::ChooseOrderState() {
  TfrmBar* bar = Bar();
  if (bar == nullptr) {
    return;
  }
  // Created the first time, then reused.
  if (!dlg_order_state_) {
    dlg_order_state_ = std::make_unique<common::TdlgSelOptions>(this);
    QStringList quoted;
    for (const QString& state : kStateNames) {
      quoted << QLatin1Char('"') + state + QLatin1Char('"');
    }
    dlg_order_state_->SetOptionsTitle(QStringLiteral("Стан замовлення"));
    dlg_order_state_->SetOptionsItems(quoted.join(QLatin1Char(',')));
  }
  // Set at each opening, since the reused dialog would otherwise still hold the choice made for an
  // earlier order.
  dlg_order_state_->SetSelectedOption(bar->OrderState());
  if (RunModal(*dlg_order_state_) && dlg_order_state_->SelectedOption() >= 0) {
    // The index chosen is itself the state number, so the order of kStateNames must not change
    // without the states.
    bar->ChangeOrderState(dlg_order_state_->SelectedOption());
  }
}

void TfrmDravikMain::SelectClient() {
  common::TdlgSelCAgent* picker = dialogs_.counterparty_picker;
  auto* child = qobject_cast<common::TfrmParentBase*>(MdiArea()->ActiveForm());
  if (picker == nullptr || child == nullptr) {
    return;
  }
  picker->SetCType(QStringLiteral("0,4"));
  if (RunModal(*picker)) {
    // The client reaches the active form as scan input with a "0" in front: the code 12345678
    // arrives as 012345678. That way any form with scan handling can take a client, not only the
    // order window.
    child->ScanInput(QStringLiteral("0") + picker->CEAN8());
  }
}

void TfrmDravikMain::ConvertToCredit() {
  TfrmBar* bar = Bar();
  // An order id of 0 stands for no order in the window.
  if (bar == nullptr || bar->OrderID() == 0) {
    return;
  }
  gui::Prompter& prompter = gui::CurrentPrompter();
  if (!prompter.ConfirmYesNo(QStringLiteral("Занести замовлення в товарний кредит?"))) {
    return;
  }
  const fb::Value waiter = bar->fdsHeaders().FieldByName("WAITER_ID").Value();
  try {
    // An exception from the procedure leaves through the catch below, so the message of success
    // appears only after the transaction has gone through.
    common::InOwnTransaction(fdbMain(), [&](fb::Transaction& t) {
      common::ExecuteBound(t, "execute procedure CONVERT_DOCUMENT(:ID, 39, 19, :WAITER)",
                           {{"ID", bar->OrderID()}, {"WAITER", waiter}});
    });
  } catch (const std::exception& error) {
    WriteToLog(std::string("Converting an order failed: ") + error.what(), common::LogLevel::kNormal);
    prompter.ShowError(QStringLiteral("Не вдалось перетворити чек у товарний кредит."));
    return;
  }
  prompter.Inform(QStringLiteral("Перетворення завершено успішно"));
}

void TfrmDravikMain::Deposit() {
  TfrmBar* bar = Bar();
  if (bar == nullptr || bar->OrderID() == 0) {
    return;
  }
  // Checked before the dialog opens, so nobody fills in a deposit that would then be refused.
  if (bar->OrderState() > kLastUnservedState) {
    gui::CurrentPrompter().Inform(QStringLiteral("Завдаток можна вносити лише для необслужених замовлень."));
    return;
  }
  // Kept from before the dialog runs: the deposit goes to the order named in its heading, even if
  // the window has moved to another one meanwhile.
  const int order = bar->OrderID();
  TdlgDeposit dialog(this);
  const data::SqlDataSet& heads = bar->fdsHeaders();
  dialog.Preset(QStringLiteral("Замовлення %1. Столик %2")
                    .arg(QString::fromStdString(heads.FieldByName("ORDER_NUMBER").AsString()),
                         QString::fromStdString(heads.FieldByName("TABLE_NAME").AsString())));
  if (!RunModal(dialog)) {
    return;
  }
  // The dialog supplies the deposit itself; the order and the operator are filled in here, the
  // operator being the user logged in to the main window.
  TDeposit deposit = dialog.Result();
  deposit.order_id = order;
  deposit.operator_id = UserID();
  try {
    bar->Orders().SaveDeposit(deposit);
  } catch (const std::exception& error) {
    WriteToLog(std::string("Error processing the deposit: ") + error.what(), common::LogLevel::kNormal);
    gui::CurrentPrompter().ShowError(QStringLiteral("Не вдалось занести завдаток."));
    return;
  }
  bar->ReloadForm();
}

void TfrmDravikMain::Preview(bool design) {
  // The active form's DocumentType picks the report, so this serves other document windows as well
  // as orders; a form of another kind is passed over.
  auto* child = qobject_cast<common::TfrmParentChild*>(MdiArea()->ActiveForm());
  if (child == nullptr) {
    return;
  }
  if (design) {
    ReportPrinting().DesignDocument(child->DocumentType);
  } else {
    ReportPrinting().PreviewDocument(child->DocumentType);
  }
}

}  // namespace bar
