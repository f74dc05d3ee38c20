#include "common/ui/shell/main_window_base.h"

#include "common/ui/reports/report_printing.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QVariant>
#include <iostream>
#include <stdexcept>

#include "base/ini_file.h"
#include "common/core/program/database_facts.h"
#include "common/core/program/platform_info.h"
#include "common/core/program/self_update.h"
#include "common/core/program/start_failure.h"
#include "common/core/program/statement_log.h"
#include "common/core/text/string_utils.h"
#include "common/ui/shell/kelvarn_event_sockets.h"
#include "common/ui/windows/window_base.h"
#include "common/ui/windows/window_defaults.h"
#include "fb/blob_filter.h"
#include "fb/connection_params.h"
#include "fb/error.h"
#include "gui/app/application.h"
#include "gui/app/mdi_area.h"
#include "gui/app/prompter.h"
#include "gui/app/screens.h"
#include "gui/app/status_bar.h"
#include "gui/keys/key_hints.h"
#include "gui/keys/keypad_remap.h"
#include "gui/keys/menu_mnemonics.h"
#include "kelvarn/kelvarn_settings.h"
#include "kelvarn/kelvarn_status.h"

namespace common {
namespace {

// The application property that names its main window.
constexpr const char* kMainFormProperty = "tornelMainForm";

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

TfrmParentMain* ParentMainForm() {
  QCoreApplication* app = QCoreApplication::instance();
  QObject* form = app != nullptr ? app->property(kMainFormProperty).value<QObject*>() : nullptr;
  auto* main = qobject_cast<TfrmParentMain*>(form);
  if (main == nullptr) {
    throw std::logic_error("the application's main form is not a TfrmParentMain");
  }
  return main;
}

std::optional<int> StartMainWindow(TfrmParentMain& main, const std::function<void()>& create_dialogs) {
  try {
    main.FormCreate();
    if (create_dialogs) {
      create_dialogs();
    }
    main.DoStuffAfterLoad();
  } catch (const TStartAborted& aborted) {
    return aborted.exit_code();
  } catch (const std::exception& error) {
    main.ReportStartFailure({std::string("Start-up failed: ") + error.what()}, error.what());
    return 1;
  }
  return main.Terminating() ? std::optional<int>(main.ExitCode()) : std::nullopt;
}

int RunMainWindow(TfrmParentMain& main, const std::function<void()>& create_dialogs) {
  const std::optional<int> ended = StartMainWindow(main, create_dialogs);
  return ended ? *ended : QApplication::exec();
}

TfrmParentMain::TfrmParentMain(TStartPlace place, QWidget* parent)
    : QMainWindow(parent), place_(std::move(place)) {
  setObjectName(QStringLiteral("frmParentMain"));
  mdi_area_ = new gui::MdiArea(this);
  setCentralWidget(mdi_area_);
  status_bar_ = new gui::StatusBar(this);
  auto* bar = new QStatusBar(this);
  bar->setSizeGripEnabled(false);
  bar->addWidget(status_bar_, 1);
  setStatusBar(bar);
  kelvarn_ = std::make_unique<kelvarn::TKelvarnSettings>();
  kelvarn_status_ = std::make_unique<kelvarn::TKelvarnStatus>();
  LastPaymentParams = kelvarn::TPaymentParams::Initial(0, 0);
  connect(status_bar_, &gui::StatusBar::StatusIconClicked, this,
          [this] { gui::CurrentPrompter().Inform(QString::fromStdString(kelvarn_status_->Gist())); });
  // The service learns that someone is at the workstation again.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) {
      SendActivity();
    }
  });

  tmr_db_message_.setObjectName(QStringLiteral("tmrDBMessage"));
  tmr_db_message_.setInterval(10000);
  connect(&tmr_db_message_, &QTimer::timeout, this, &TfrmParentMain::CheckDBMessages);

  if (QCoreApplication* app = QCoreApplication::instance()) {
    const QObject* current = app->property(kMainFormProperty).value<QObject*>();
    if (current == nullptr) {
      app->setProperty(kMainFormProperty, QVariant::fromValue<QObject*>(this));
    }
    app->installEventFilter(new gui::KeypadRemap(this));
  }
  if (gui::Application* app = gui::Application::Instance()) {
    app->SetExceptionPolicy([this](std::exception_ptr error) { HandleException(error); });
    app->HandleTerminationSignals([this](int signal_number) { EndOnSignal(signal_number); });
  }
}

TfrmParentMain::~TfrmParentMain() {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    if (app->property(kMainFormProperty).value<QObject*>() == this) {
      app->setProperty(kMainFormProperty, QVariant());
    }
  }
  if (gui::Application* app = gui::Application::Instance()) {
    app->SetExceptionPolicy({});
    app->HandleTerminationSignals({});
  }
}

void TfrmParentMain::WriteToLog(const std::string& text, int level) {
  if (log_) {
    log_->WriteToLog(text, level);
  }
}

void TfrmParentMain::LogNotInThisProgram(std::string_view what) {
  WriteToLog(std::string(what) + " has no window in this program; nothing opens", 1);
}

void TfrmParentMain::Terminate(int exit_code) {
  terminating_ = true;
  exit_code_ = exit_code;
  QCoreApplication::exit(exit_code);
}

void TfrmParentMain::AbortStart(const std::vector<std::string>& log_lines, const std::string& shown) {
  ReportStartFailure(log_lines, shown);
  Terminate(1);
  throw TStartAborted(1);
}

void TfrmParentMain::ReportStartFailure(const std::vector<std::string>& log_lines, const std::string& shown) {
  for (const std::string& line : log_lines) {
    WriteToLog(line, 1);
  }
  if (!BatchMode()) {
    gui::CurrentPrompter().ShowError(Q(shown));
    return;
  }
  // Nobody is there to click a message box away.
  QString text = Q(shown).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed();
  std::cerr << QCoreApplication::applicationName().toStdString() << ": " << text.toStdString() << std::endl;
}

// --- start-up ---------------------------------------------------------------------------------

void TfrmParentMain::FormCreate() {
  const std::string version = GetFileVersionStr("/proc/self/exe");
  setWindowTitle(Q(AppHumanName + " в." + version));
  QApplication::setApplicationDisplayName(windowTitle());

  ReadConfiguration();
  if (place_.data_dir.empty()) {
    place_.data_dir = ProgramDataDir(place_.program_dir, AppCodeName);
  }
  log_ = std::make_unique<TAppLog>(AppCodeName, place_.data_dir);
  log_->SetAppLogLevel(options_.app_log_level);
  if (!options_.syslog_host.empty()) {
    log_->SetSyslog(options_.syslog_host, options_.syslog_port);
  }
  WriteToLog("Starting program \"" + windowTitle().toStdString() + "\" from working dir \"" +
                 IncludeTrailingSlash(place_.program_dir.string()) + "\"",
             1);

  OpenDatabase();
  // Newer program files from the database; a replaced executable starts again as itself.
  std::error_code no_path;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", no_path);
  if (!options_.gen_default_config && !executable.empty() &&
      CheckForUpdates(*ftr_read_, executable, RunningBuildNumber(),
                      [this](const std::string& text) { WriteToLog(text, 0); }) == TUpdateResult::kReplaced) {
    SelfReload();
    return;
  }

  user_id_ = -1;
  user_rights_ = -1;
  dialog_list_.clear();

  ReadDatabaseFacts();
  LoadHostSettings();
  *kelvarn_ = kelvarn::TKelvarnSettings::LoadFromNode(HostSettings()->Root());
  if (!options_.gen_default_config) {
    LoadSettingsManager();
    ApplyInterfaceSettings();
  }
  WriteToLog("Settings applied.", 1);
  PlaceOnMonitor();
  if (!options_.gen_default_config) {
    ConnectEventSocket();
  }
  RegisterEvents();
  WriteToLog("Application initialised successfully.", 1);
}

void TfrmParentMain::ReadConfiguration() {
  options_ = DefaultStartOptions(place_.program_dir / kDefaultsFileName);
  std::error_code error;
  if (std::filesystem::is_regular_file(IniFileName(), error)) {
    ApplySettingsIni(options_, base::IniFile(IniFileName(), "CP1251"));
  }
  ApplyCommandLine(options_, place_.arguments);
  TakeEnvironment(options_, BundledClientLibrary().empty()
                                ? std::nullopt
                                : std::optional<std::filesystem::path>(place_.program_dir));
}

std::string TfrmParentMain::BundledClientLibrary() const {
  // A client library beside the program wins over the system's.
  const std::filesystem::path library = place_.program_dir / "libfbclient.so.2";
  std::error_code error;
  return std::filesystem::is_regular_file(library, error) ? library.string() : std::string();
}

void TfrmParentMain::OpenDatabase() {
  const std::string& name = options_.database_name;
  try {
    fb::ConnectionParams params;
    params.SetUserName(DatabaseUserName(options_));
    params.SetPassword(DatabasePassword(options_));
    params.SetCharset("WIN1251");
    params.SetSqlDialect(3);
    const std::string client = BundledClientLibrary();
    WriteToLog("Opening database " + name, 1);
    fdb_main_ = std::make_unique<fb::Attachment>(fb::Attachment::Attach(name, params, client));
    WriteToLog("Database " + name + " is now active.", 1);
  } catch (const std::exception& error) {
    const TOpenFailure failure = DescribeOpenFailure(error, name, GetEnvironmentList());
    AbortStart(failure.log_lines, failure.shown);
  }
  // A read never waits on a lock another transaction holds.
  ftr_read_ = std::make_unique<fb::Transaction>(*fdb_main_, fb::TransactionParams::ReadCommitted());
  ftr_write_ = std::make_unique<fb::Transaction>(
      *fdb_main_, fb::TransactionParams{"write", "read_committed", "nowait", "rec_version"});
  AttachStatementLog(*ftr_write_, *log_);
  fdb_main_->RegisterBlobFilter(fb::kBzip2BlobSubType, std::make_shared<fb::Bzip2BlobFilter>());
  blocks_ = std::make_unique<TSettingsBlocks>(
      *fdb_main_, [this](const std::string& text, int level) { WriteToLog(text, level); });
  if (options_.show_db_info) {
    setWindowTitle(windowTitle() + ". " + Q(ReadDatabaseInfoText(*ftr_read_)));
  }
}

void TfrmParentMain::ReadDatabaseFacts() {
  doctypes_count_ = ReadDoctypesCount(*ftr_read_);
  client_ip_address_ = ReadClientAddress(*ftr_read_);
  database_uuid_ = ReadDatabaseIdentity(*ftr_read_).uuid;
  database_uuid8_ = common::DatabaseUUID8(database_uuid_);
  accounting_method_ = ReadAccountingMethod(*ftr_read_);
}

void TfrmParentMain::PlaceOnMonitor() {
  gui::PlaceOnScreen(this, host_.monitor_number);
}

void TfrmParentMain::DoStuffAfterLoad() {
  // Every dialog and window of the program is known by now.
  DisableUnavailableActions();
  showMaximized();
  if (options_.gen_default_config) {
    SetUser(1, 4);
    MakeDefaultConfig();
    return;
  }
  prev_message_id_ = ReadMessagesGenerator(*ftr_read_);
  LayoutStatusBar();
}

void TfrmParentMain::FormClose() {
  if (AppCodeName != "app_vesk" && user_id_ <= 0) {
    return;
  }
  if (!fdb_main_ || !settings_manager_) {
    return;
  }
  WriteToLog("Saving settings for user id " + std::to_string(user_id_), 1);
  SaveUserSettings();
  WriteToLog("Saved settings for user id " + std::to_string(user_id_), 1);
}

void TfrmParentMain::closeEvent(QCloseEvent* event) {
  // The windows close first: one whose unsaved changes the user keeps stops the end.
  if (mdi_area_ != nullptr) {
    mdi_area_->closeAllSubWindows();
    for (const QMdiSubWindow* sub : mdi_area_->subWindowList()) {
      if (!sub->isHidden()) {
        event->ignore();
        return;
      }
    }
  }
  FormClose();
  QMainWindow::closeEvent(event);
}

void TfrmParentMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  LayoutStatusBar();
}

// --- settings storage -------------------------------------------------------------------------

std::string TfrmParentMain::LoadSettingsBlock(const std::string& block_name, const std::string& block_param) {
  return blocks_->Load(AppCodeName, block_name, block_param);
}

void TfrmParentMain::SaveSettingsBlock(const std::string& block_name, const std::string& block_param,
                                       const std::string& content) {
  blocks_->Save(AppCodeName, block_name, block_param, content);
}

std::string TfrmParentMain::ReadHostBlock() {
  WriteToLog("Loading host settings", 2);
  client_ip_address_ = EffectiveClientAddress(options_.subst_ip, ReadClientAddress(*ftr_read_));
  WriteToLog("Client address = '" + client_ip_address_ + "'", 2);
  return blocks_->Load("host", client_ip_address_, "");
}

void TfrmParentMain::LoadHostSettings() {
  const std::string block = ReadHostBlock();
  if (block.empty()) {
    AbortStart({"Host " + client_ip_address_ + " is not registered"},
               UnregisteredHostMessage(client_ip_address_));
  }
  host_settings_ = TAppSettings::CreateFromString(block);
  host_ = ReadHostLocation(*host_settings_, static_cast<int>(QGuiApplication::screens().size()));
  if (options_.syslog_host.empty() && host_.syslog_enabled) {
    options_.syslog_host = host_.syslog_host;
    options_.syslog_port = host_.syslog_port;
    if (!options_.syslog_host.empty()) {
      log_->SetSyslog(options_.syslog_host, options_.syslog_port);
    }
  }
  WriteToLog("Settings for host '" + client_ip_address_ + "' loaded successfully.", 1);
}

void TfrmParentMain::SaveHostSettings() {
  // The row normally exists; one deleted meanwhile is written again rather than lost.
  blocks_->Save("host", client_ip_address_, "", host_settings_->ToSerializedString());
}

void TfrmParentMain::LoadSettingsManager() {
  settings_manager_ = std::make_unique<TSettingsManager>();
  settings_manager_->SetOnLog([this](const std::string& text, int level) { WriteToLog(text, level); });
  const std::string defaults = LoadSettingsBlock("default", "");
  settings_manager_->LoadDefault(defaults);
  settings_manager_->LoadUser(
      LoadSettingsBlock("user", AppCodeName == "app_vesk" ? client_ip_address_ : "unregistered"));
  settings_manager_->LoadCompany(LoadSettingsBlock("company", ""));
  settings_manager_->InitCurrentFromDefault(defaults);
  settings_manager_->AssembleCurrentSettings();
}

void TfrmParentMain::SaveUserSettings() {
  if (!settings_manager_) {
    return;
  }
  const std::string diff = settings_manager_->BuildUserSettingsDiff();
  if (AppCodeName == "app_vesk") {
    SaveSettingsBlock("user", client_ip_address_, diff);
  } else if (user_id_ > 0) {
    SaveSettingsBlock("user", std::to_string(user_id_), diff);
  }
}

void TfrmParentMain::ReloadSettings() {
  if (options_.show_db_info) {
    const QString title = windowTitle();
    const qsizetype info = title.indexOf(QStringLiteral(". База даних: "));
    setWindowTitle((info >= 0 ? title.left(info) : title) + ". " + Q(ReadDatabaseInfoText(*ftr_read_)));
  }
  ReadDatabaseFacts();
  LoadHostSettings();
  if (!settings_manager_) {
    settings_manager_ = std::make_unique<TSettingsManager>();
  }
  const std::string defaults = LoadSettingsBlock("default", "");
  settings_manager_->LoadDefault(defaults);
  settings_manager_->LoadUser(LoadSettingsBlock("user", std::to_string(user_id_)));
  settings_manager_->LoadCompany(LoadSettingsBlock("company", ""));
  settings_manager_->InitCurrentFromDefault(defaults);
  settings_manager_->AssembleCurrentSettings();
  ApplyInterfaceSettings();
}

TAppSettings* TfrmParentMain::CurrentSettings() const {
  return settings_manager_ ? settings_manager_->CurrentSettings() : nullptr;
}

std::unique_ptr<TAppSettings> TfrmParentMain::MakeUnregisteredConfig() {
  return std::make_unique<TAppSettings>();
}

void TfrmParentMain::CustomizeDefaultConfig(TAppSettings&) {}

std::unique_ptr<TAppSettings> TfrmParentMain::BuildDefaultSettings() {
  auto settings = std::make_unique<TAppSettings>();
  const auto add_entry = [](const TSettingsNode& parent, const QAction* action, const QString& title) {
    const TSettingsNode node = parent.AddOrSetMapping(action->objectName().toStdString());
    node.SetValue("Title", title.toStdString());
    node.SetValue("Allowed", "all");
    node.SetValue("Visible", true);
    return node;
  };
  const TSettingsNode panel = settings->Root().AddOrSetMapping("Panel");
  for (const QToolBar* toolbar : findChildren<QToolBar*>()) {
    for (const QAction* button : toolbar->actions()) {
      if (!button->isSeparator() && !button->objectName().isEmpty()) {
        add_entry(panel, button, gui::HintWithoutKey(button->toolTip(), button->shortcut()[0]));
      }
    }
  }
  const TSettingsNode menu = settings->Root().AddOrSetMapping("Menu");
  if (const QMenuBar* bar = findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)) {
    for (const QAction* item : bar->actions()) {
      if (item->isSeparator() || item->objectName().isEmpty()) {
        continue;
      }
      const TSettingsNode item_node = add_entry(menu, item, gui::WithoutMnemonic(item->text()));
      if (const QMenu* sub = item->menu()) {
        for (const QAction* sub_item : sub->actions()) {
          if (!sub_item->isSeparator() && !sub_item->objectName().isEmpty()) {
            add_entry(item_node, sub_item, gui::WithoutMnemonic(sub_item->text()));
          }
        }
      }
    }
  }
  for (QWidget* form : RegisteredForms()) {
    if (const auto* window = qobject_cast<const TfrmParentBase*>(form)) {
      WriteToLog("Providing defaults for " + window->objectName().toStdString(), 1);
      AddWindowDefaults(*settings, *window);
    }
  }
  return settings;
}

void TfrmParentMain::RegisterForm(QWidget* form) {
  std::erase_if(forms_, [form](const QPointer<QWidget>& f) { return f.isNull() || f == form; });
  forms_.emplace_back(form);
}

std::vector<QWidget*> TfrmParentMain::RegisteredForms() const {
  std::vector<QWidget*> forms;
  for (const QPointer<QWidget>& form : forms_) {
    if (!form.isNull()) {
      forms.push_back(form.data());
    }
  }
  return forms;
}

void TfrmParentMain::MakeDefaultConfig() {
  std::unique_ptr<TAppSettings> tree = BuildDefaultSettings();
  CustomizeDefaultConfig(*tree);
  SaveSettingsBlock("default", "", tree->ToSerializedString());
  SaveSettingsBlock("user", "unregistered", MakeUnregisteredConfig()->ToSerializedString());
  Terminate(0);
}

}  // namespace common
