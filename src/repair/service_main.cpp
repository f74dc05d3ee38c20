/*
 * Runs the repair desk's main window: its tool bar, the login and the repair windows inside it. A
 * tool's name goes to RunTool, which acts on the active window or starts a task of the main
 * window. After loading, a login is asked for; a good one sets the user, loads that user's
 * settings and opens a repair window. The dialogs come from outside, so CreateServiceDialogs has
 * to wire them before loading ends.
 */
#include "repair/service_main.h"

#include <QToolBar>
#include <algorithm>

#include "common/core/settings/settings_manager.h"
#include "common/ui/reports/report_printing.h"
#include "gui/app/mdi_area.h"
#include "gui/app/tool_bar.h"
#include "repair/service_defaults.h"

namespace repair {
namespace {

// The first name in each row is the key RunTool compares. A tool added here without a branch there
// ends in LogNotInThisProgram.
constexpr gui::ToolSpec kTools[] = {
    {"tbtLogin", "ButtonLogin", "Зареєструватись", "system-users"},
    {"tbtShowOptions", "ButtonShowOptions", "Параметри", "preferences-system"},
    {"tbtReloadForm", "ButtonReload", "Обновити дані", "view-refresh", true},
    {"btnNew", "ButtonNew", "Прийняти новий виріб на ремонт", "document-new"},
    {"btnEdit", "ButtonEdit", "Редагувати дані про ремонт", "document-properties"},
    {"btnApply", "ButtonReturn", "Повернути виріб клієнтові", "emblem-default"},
    {"btnCancel", "ButtonCancel", "Відмінити прийом на ремонт", "edit-undo"},
    {"btnSendSMS", "ButtonSendSMS", "Повторно відправити СМС", "mail-send", true},
    {"tbtMoney", "ButtonMoney", "Прийом і видача готівки", "accessories-calculator"},
    {"tbtSeek", "ButtonSearch", "Пошук серед виданих", "edit-find"},
    {"tbtReport", "ButtonReport", "Денний звіт", "x-office-spreadsheet", true},
    {"tbtPreview", "ButtonPreview", "Перегляд шаблону", "document-print-preview"},
    {"tbtPrint", "ButtonPrint", "Друк шаблону", "document-print"},
    {"tbtDesign", "ButtonDesign", "Редагування шаблону", "applications-graphics"},
};

}  // namespace

TfrmServiceMain::TfrmServiceMain(TStartPlace place, QWidget* parent)
    : TfrmParentMain(std::move(place), parent) {
  setObjectName(QStringLiteral("frmServiceMain"));
  SetAppHumanName("Торнель: сервіс");
  SetAppCodeName("app_service");
  SetBeepOnScan(true);
  BuildToolbar();
}

TfrmServiceMain::~TfrmServiceMain() = default;

void TfrmServiceMain::BuildToolbar() {
  toolbar_ = gui::AddToolBar(*this, QStringLiteral("ttbMain"), kTools,
                             [this](const std::string& name) { RunTool(name); });
}

QAction* TfrmServiceMain::ToolButton(const QString& name) const {
  return gui::FindToolAction(*toolbar_, name);
}

std::vector<std::string> TfrmServiceMain::OwnEventNames() const {
  return {"int_repair_created", "int_repair_deleted",         "int_repair_updated",
          "sms_system_error",   "srv_disconnect_app_service", "srv_reconnect_app_service"};
}

void TfrmServiceMain::DoStuffAfterLoad() {
  TfrmParentMain::DoStuffAfterLoad();
  // The program may already be ending once the base class has loaded; then neither the bookmarks
  // nor the login dialog should come up.
  if (Terminating()) {
    return;
  }
  if (desk_dialogs_.accept != nullptr) {
    desk_dialogs_.accept->BookmarksRestore();
  }
  Login();
}

void TfrmServiceMain::MakeDefaultConfig() {
  // The repair window's layout belongs to the default configuration.
  CreateRepairWindow();
  TfrmParentMain::MakeDefaultConfig();
}

void TfrmServiceMain::CustomizeDefaultConfig(common::TAppSettings& settings) {
  // The base class goes first, because CustomizeServiceDefaults then replaces part of what it set.
  TfrmParentMain::CustomizeDefaultConfig(settings);
  CustomizeServiceDefaults(settings);
}

// A runner set from outside replaces exec() and answers for the dialog. Without one, true means
// Accepted alone: the search dialog's kClone, 12, gives false, so its caller has to look at the
// result code itself.
bool TfrmServiceMain::RunModal(QDialog& dialog) {
  return modal_runner_ ? modal_runner_(dialog) : dialog.exec() == QDialog::Accepted;
}

TfrmRepair* TfrmServiceMain::ActiveRepair() const {
  return qobject_cast<TfrmRepair*>(MdiArea()->ActiveForm());
}

TfrmRepair* TfrmServiceMain::Repair() const {
  if (TfrmRepair* active = ActiveRepair()) {
    return active;
  }
  // Newest first, passing over windows already deleted: of A, B and C opened in turn, with C
  // deleted and another form active, B is taken.
  for (auto it = repair_windows_.rbegin(); it != repair_windows_.rend(); ++it) {
    if (!it->isNull()) {
      return it->data();
    }
  }
  return nullptr;
}

TfrmRepair* TfrmServiceMain::CreateRepairWindow() {
  auto* window = new TfrmRepair(services_);
  MdiArea()->AddChild(window);
  window->showMaximized();
  repair_windows_.emplace_back(window);
  return window;
}

// --- login -----------------------------------------------------------------------------------

void TfrmServiceMain::Login() {
  // No value means the dialog was cancelled or none has been set; the present user stays.
  const std::optional<TRepairConfirm> login = login_ ? login_() : std::nullopt;
  if (!login) {
    return;
  }
  // A failed login leaves the user of the open windows as it was.
  if (login->rights < 0) {
    DrawStatusMessage(QStringLiteral("Невірне ім'я користувача"));
    return;
  }
  // The database answers a user nobody has as it answers a wrong password.
  if (login->rights == 0) {
    DrawStatusMessage(QStringLiteral("Невірне ім'я користувача або пароль"));
    return;
  }
  SetUser(login->user_id, login->rights);
  DrawStatusMessage(QString());
  if (!GenDefaultConfig()) {
    LoadUserSettings(login->user_id);
  }
  OpenFormFromButton([this] { return CreateRepairWindow(); }, ToolButton(QStringLiteral("tbtLogin")));
}

void TfrmServiceMain::LoadUserSettings(int user_id) {
  common::TSettingsManager* manager = SettingsManager();
  if (manager == nullptr) {
    return;
  }
  // The user's block is loaded and the current settings are started from the defaults before
  // AssembleCurrentSettings runs; ApplyInterfaceSettings comes last, to work on the result.
  const std::string defaults = LoadSettingsBlock("default", "");
  manager->LoadUser(LoadSettingsBlock("user", std::to_string(user_id)));
  manager->InitCurrentFromDefault(defaults);
  manager->AssembleCurrentSettings();
  ApplyInterfaceSettings();
}

void TfrmServiceMain::ReturnToClient() {
  TfrmRepair* repair = ActiveRepair();
  // Checked before the login, so nobody is asked to log in when there is no repair window to act
  // on.
  if (repair == nullptr) {
    return;
  }
  const std::optional<TRepairConfirm> login = login_ ? login_() : std::nullopt;
  // Cancelled and failed logins both end here without a status message, unlike in Login. A good
  // one does not go through SetUser; it is handed to the repair window instead.
  if (!login || login->rights <= 0) {
    return;
  }
  // The worker just logged in, as if his staff card had been scanned.
  repair->PresentStaffCard({login->user_id, login->rights});
}

// --- tool bar --------------------------------------------------------------------------------

void TfrmServiceMain::RunTool(const std::string& name) {
  auto* child = qobject_cast<common::TfrmParentChild*>(MdiArea()->ActiveForm());
  // Looked up once for the branches below; null leaves tools such as btnNew and btnEdit without
  // effect.
  TfrmRepair* active = ActiveRepair();
  if (name == "tbtLogin") {
    Login();
  } else if (name == "tbtShowOptions") {
    if (child != nullptr) {
      child->ShowOptions();
    }
  } else if (name == "tbtReloadForm") {
    if (child != nullptr) {
      child->ReloadForm();
    }
  } else if (name == "btnNew") {
    if (active != nullptr) {
      active->NewRepair();
    }
  } else if (name == "btnEdit") {
    if (active != nullptr) {
      active->EditRepair();
    }
  } else if (name == "btnApply") {
    ReturnToClient();
  } else if (name == "btnCancel") {
    if (active != nullptr) {
      active->DelRepair();
    }
  } else if (name == "btnSendSMS") {
    // Resending works from another form too: Repair() falls back to the latest repair window,
    // while the tools above need an active one.
    if (TfrmRepair* repair = Repair()) {
      repair->ResendSMS();
    }
  } else if (name == "tbtMoney") {
    TakeMoney();
  } else if (name == "tbtSeek") {
    SearchRepairs();
  } else if (name == "tbtReport") {
    ShowDayReport();
  } else if (name == "tbtPreview" || name == "tbtPrint" || name == "tbtDesign") {
    // The three template tools work on the active form's document type, so without a form there is
    // nothing to preview, print or design.
    if (child == nullptr) {
      return;
    }
    if (name == "tbtPreview") {
      ReportPrinting().PreviewDocument(child->DocumentType);
    } else if (name == "tbtPrint") {
      ReportPrinting().PrintDocument(child->DocumentType);
    } else {
      ReportPrinting().DesignDocument(child->DocumentType);
    }
  } else {
    LogNotInThisProgram(name);
  }
}

}  // namespace repair
