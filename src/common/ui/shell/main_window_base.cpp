/*
 * Carries a program's main window from construction through start-up to its closing, and moves
 * settings between the database and memory. StartMainWindow runs FormCreate, the caller's dialogs
 * and DoStuffAfterLoad, and turns a failure into an exit code before the event loop begins.
 * FormCreate works in a fixed order: configuration, log, database, self-update, host block, then
 * the settings layers, because each step uses what the earlier ones set up. Settings travel as
 * serialized text through blocks_, keyed by program or host. In the mode that generates the
 * default configuration, the settings layers are not loaded and the program ends after storing
 * fresh defaults.
 */
#include "common/ui/shell/main_window_base.h"

#include "common/ui/reports/report_printing.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QVariant>
#include <array>
#include <iostream>
#include <stdexcept>

#include "base/files/trailing_slash.h"
#include "common/core/program/binary_signature.h"
#include "common/core/program/database_facts.h"
#include "common/core/program/platform_info.h"
#include "common/core/program/self_update.h"
#include "common/core/program/start_failure.h"
#include "common/core/program/workstation_login.h"
#include "common/core/shop/first_administrator.h"
#include "common/core/sql/own_transaction.h"
#include "common/core/text/string_utils.h"
#include "common/ui/hardware/kelvarn_event_sockets.h"
#include "common/ui/mail/mail_dialog.h"
#include "common/ui/windows/first_start_dialog.h"
#include "common/ui/windows/window_base.h"
#include "common/ui/windows/window_defaults.h"
#include "fb/connection_params.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "gui/app/application.h"
#include "gui/app/busy_sign.h"
#include "gui/app/mdi_area.h"
#include "gui/app/prompter.h"
#include "gui/app/screens.h"
#include "gui/app/status_bar.h"
#include "gui/app/termination_signals.h"
#include "gui/keys/key_hints.h"
#include "gui/keys/keypad_remap.h"
#include "gui/keys/menu_mnemonics.h"
#include "kelvarn/kelvarn_settings.h"
#include "kelvarn/kelvarn_status.h"

namespace common {
namespace {

// Before the window makes its first widget: Qt starts threads for widgets (the accessibility
// bridge's D-Bus connection) that inherit this thread's mask. A thread that let a termination signal
// in would take it from the main loop, and the Firebird client's own handler there shuts every
// connection down under the open windows.
QWidget* BlockTerminationSignalsFirst(QWidget* parent) {
  // The signal handler is registered later under this same condition, so a process without a
  // gui::Application keeps its mask unchanged.
  if (gui::Application::Instance() != nullptr) {
    gui::TerminationSignals::BlockInThisThread();
  }
  return parent;
}

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// The icons of the service's status, in the order of TKelvarnEventSockets::StatusImage.
QPixmap StatusPixmap(int image) {
  // The index is the numeric value of the status image: 0 to 3 pick a colour, while -1 or 4 leaves
  // the pixmap transparent.
  static const std::array<QColor, 4> kColours{QColor(40, 170, 60), QColor(150, 150, 150), QColor(210, 40, 40),
                                              QColor(235, 170, 20)};
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  if (image < 0 || image >= static_cast<int>(kColours.size())) {
    return pixmap;  // an image the list lacks shows empty
  }
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(kColours[static_cast<std::size_t>(image)].darker(140));
  painter.setBrush(kColours[static_cast<std::size_t>(image)]);
  // The circle spans 1.5 to 14.5; with half of the one-pixel outline outside it, the drawing ends
  // at 1 and 15 and is not clipped by the 16-pixel pixmap.
  painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  return pixmap;
}

// What the hardware service's event socket asks of the main window.
TKelvarnEventSockets::Hooks SocketHooks(TfrmParentMain& main) {
  // The hooks keep a reference to a window that is still being constructed, so they are only
  // stored here. They must not run after the window is gone, which is why the destructor stops the
  // sockets first.
  TKelvarnEventSockets::Hooks hooks;
  hooks.get_token = [&main](const std::string& url) { return main.GetUserToken(-1, "kelvarn", url); };
  hooks.log = [&main](const std::string& text, int level) { main.WriteToLog(text, level); };
  hooks.deliver_scan = [&main](const QString& code) { main.DeliverScannedCode(code); };
  hooks.show_status = [&main](TKelvarnEventSockets::StatusImage image) {
    main.StatusBar()->SetStatusIcon(StatusPixmap(image));
    // The number is kept as a property because the drawn pixmap does not tell which status it
    // stands for.
    main.StatusBar()->status_icon()->setProperty("kelvarnImage", static_cast<int>(image));
  };
  return hooks;
}

}  // namespace

// Reads the pointer that the constructor stored as an application property. No application, an
// empty property and an object of another class all end in the same exception, so callers need no
// null check.
TfrmParentMain* ParentMainForm() {
  QCoreApplication* app = QCoreApplication::instance();
  QObject* form = app != nullptr ? app->property(kMainFormProperty).value<QObject*>() : nullptr;
  auto* main = qobject_cast<TfrmParentMain*>(form);
  if (main == nullptr) {
    throw std::logic_error("the application's main form is not a TfrmParentMain");
  }
  return main;
}

// Dialogs are created between the two start-up steps because FormCreate prepares the database and
// settings, and DoStuffAfterLoad then disables actions and can collect defaults from the
// registered windows.
std::optional<int> StartMainWindow(TfrmParentMain& main, const std::function<void()>& create_dialogs) {
  try {
    main.FormCreate();
    if (create_dialogs) {
      create_dialogs();
    }
    main.DoStuffAfterLoad();
  } catch (const TStartAborted& aborted) {
    // AbortStart has already logged and shown the reason, so only the code is passed on; reporting
    // here would tell the user twice.
    return aborted.exit_code();
  } catch (const std::exception& error) {
    main.ReportStartFailure({std::string("Start-up failed: ") + error.what()}, error.what());
    return 1;
  }
  // Start-up can also end without an exception: MakeDefaultConfig calls Terminate(0), and the
  // caller must then get 0 rather than an empty value, or the event loop would start.
  return main.Terminating() ? std::optional<int>(main.ExitCode()) : std::nullopt;
}

int RunMainWindow(TfrmParentMain& main, const std::function<void()>& create_dialogs) {
  const std::optional<int> ended = StartMainWindow(main, create_dialogs);
  // The test is for presence, not for the number: an exit code of 0 also ends the program without
  // entering the loop.
  return ended ? *ended : QApplication::exec();
}

// The callbacks given to hardware_ and interface_ capture this window and are meant for use after
// construction. ActionAvailable is virtual, so a derived program's answer is reached only once its
// own constructor has begun.
TfrmParentMain::TfrmParentMain(TStartPlace place, QWidget* parent)
    : QMainWindow(BlockTerminationSignalsFirst(parent)),
      TMainHost(std::move(place)),
      hardware_(SocketHooks(*this)),
      interface_(
          *this, [this](const QAction& action) { return ActionAvailable(action); },
          [this](const std::string& text, int level) { WriteToLog(text, level); }) {
  setObjectName(QStringLiteral("frmParentMain"));
  mdi_area_ = new gui::MdiArea(this);
  setCentralWidget(mdi_area_);
  InstallStatusBar(*this);
  // The status bar must be installed before this line, since the sign is built on it. Ownership is
  // shared because the database connection also receives the sign as its call watch.
  busy_sign_ = std::make_shared<gui::BusySign>(StatusBar());
  // The work is named by the dialog or the child window it runs for.
  busy_sign_->SetWindowWork([this]() -> QString {
    // A modal dialog wins over the child window behind it; with neither, the name is empty.
    if (const QWidget* modal = QApplication::activeModalWidget()) {
      return modal->windowTitle();
    }
    const QWidget* form = mdi_area_->ActiveForm();
    return form != nullptr ? form->windowTitle() : QString();
  });
  connect(StatusBar(), &gui::StatusBar::StatusIconClicked, this, [this] {
    gui::CurrentPrompter().Inform(QString::fromStdString(hardware_.KelvarnStatus().Gist()));
  });
  // The service learns that someone is at the workstation again.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) {
      hardware_.SendActivity();
    }
  });

  // Connecting does not start the timer; ticks arrive only once it is started elsewhere.
  connect(&messages_.Timer(), &QTimer::timeout, this, &TfrmParentMain::CheckDBMessages);

  if (QCoreApplication* app = QCoreApplication::instance()) {
    const QObject* current = app->property(kMainFormProperty).value<QObject*>();
    // The first main window keeps the role: a second one leaves the property alone, and the
    // destructor clears it only for the window that holds it.
    if (current == nullptr) {
      app->setProperty(kMainFormProperty, QVariant::fromValue<QObject*>(this));
    }
    // The filter is a child of this window, so Qt deletes it with the window and thereby removes
    // it from the application.
    app->installEventFilter(new gui::KeypadRemap(this));
  }
  if (gui::Application* app = gui::Application::Instance()) {
    // Both callbacks capture this, so the destructor has to replace them with empty ones before
    // the window disappears.
    app->SetExceptionPolicy([this](std::exception_ptr error) { HandleException(error); });
    app->HandleTerminationSignals([this](int signal_number) { EndOnSignal(signal_number); });
  }
}

// Undoes the constructor's registrations while the members are still alive. Sockets go first
// because their hooks write to the log and status bar; the call watch is detached before the
// status bar it draws on is destroyed.
TfrmParentMain::~TfrmParentMain() {
  hardware_.StopEventSockets();
  if (DatabaseOpen()) {
    fdbMain().SetCallWatch(nullptr);
  }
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

// Does not return: the exception unwinds FormCreate, so code after a call may rely on the checked
// condition. Terminate(1) and the exception carry the same exit code.
void TfrmParentMain::AbortStart(const std::vector<std::string>& log_lines, const std::string& shown) {
  ReportStartFailure(log_lines, shown);
  Terminate(1);
  throw TStartAborted(1);
}

// The log gets every line in both modes, while the shorter shown text goes to a dialog or to
// stderr. It is also called directly by StartMainWindow for exceptions nobody described.
void TfrmParentMain::ReportStartFailure(const std::vector<std::string>& log_lines, const std::string& shown) {
  for (const std::string& line : log_lines) {
    WriteToLog(line, LogLevel::kNormal);
  }
  if (!BatchMode()) {
    gui::CurrentPrompter().ShowError(Q(shown));
    return;
  }
  // Nobody is there to click a message box away.
  QString text = Q(shown).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed();
  // Line ends are unified and outer blanks cut, so "A\r\nB\r\n" is printed as "name: A", a line
  // break and "B".
  std::cerr << QCoreApplication::applicationName().toStdString() << ": " << text.toStdString() << std::endl;
}

// --- start-up ---------------------------------------------------------------------------------

void TfrmParentMain::FormCreate() {
  // The link names the running executable itself, so the version does not depend on the working
  // directory or on how the program was started.
  const std::string version = GetFileVersionStr("/proc/self/exe");
  setWindowTitle(Q(AppHumanName() + " в." + version));
  QApplication::setApplicationDisplayName(windowTitle());

  // Options come first: OpenDatabase takes the database name and login from them.
  ReadConfiguration();
  OpenLog(AppCodeName());
  WriteToLog("Starting program \"" + windowTitle().toStdString() + "\" from working dir \"" +
                 base::IncludeTrailingSlash(ProgramDir().string()) + "\"",
             LogLevel::kNormal);

  OpenDatabase();
  // Newer program files from the database; a replaced executable starts again as itself.
  std::error_code no_path;
  // With an error code the call does not throw; on failure the path is empty and the update check
  // below is skipped.
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", no_path);
  // The conditions are tested left to right, so generating the default configuration never
  // replaces the program's files.
  if (!GenDefaultConfig() && !executable.empty() &&
      CheckForUpdates(ftrRead(), executable, RunningBuildNumber(), BuiltInUpdateKey(),
                      [this](const std::string& text) { WriteToLog(text, LogLevel::kError); }) ==
          TUpdateResult::kReplaced) {
    SelfReload();
    return;
  }

  SetUser(-1, -1);
  dialogs_.Clear();

  // The host block is found by client address, and the hardware settings are read from that block,
  // so these three steps cannot change places.
  ReadDatabaseFacts();
  LoadHostSettings();
  hardware_.SetKelvarn(kelvarn::TKelvarnSettings::LoadFromNode(HostSettings()->Root()));
  // When defaults are being generated settings_manager_ stays null. Methods that use it outside
  // this start-up path therefore check it first.
  if (!GenDefaultConfig()) {
    LoadSettingsManager();
    ApplyInterfaceSettings();
  }
  WriteToLog("Settings applied.", LogLevel::kNormal);
  gui::PlaceOnScreen(this, MonitorNumber());
  if (!GenDefaultConfig()) {
    hardware_.ConnectEventSocket();
  }
  RegisterEvents();
  WriteToLog("Application initialised successfully.", LogLevel::kNormal);
}

void TfrmParentMain::OpenDatabase() {
  const std::string& name = options().database_name;
  try {
    // Building the parameters is inside the try as well, so a failure there is described to the
    // user in the same way as a refused connection.
    const fb::ConnectionParams params =
        WorkstationConnectionParams(DatabaseUserName(options()), DatabasePassword(options()), AppCodeName());
    WriteToLog("Opening database " + name, LogLevel::kNormal);
    AttachDatabase(name, params, BundledClientLibrary(), *AppGlobalLog());
    fdbMain().SetCallWatch(busy_sign_);
    WriteToLog("Database " + name + " is now active.", LogLevel::kNormal);
  } catch (const std::exception& error) {
    const TOpenFailure failure = DescribeOpenFailure(error, name, GetEnvironmentList());
    // This throws out of the handler, so the lines below run only with an open database.
    AbortStart(failure.log_lines, failure.shown);
  }
  // Made after attaching because it works on the open connection. Loading or saving a settings
  // block before this point would go through a null pointer.
  blocks_ = std::make_unique<TSettingsBlocks>(
      fdbMain(), [this](const std::string& text, int level) { WriteToLog(text, level); });
  if (ShowDBInfo()) {
    setWindowTitle(windowTitle() + ". " + Q(ReadDatabaseInfoText(ftrRead())));
  }
}

void TfrmParentMain::ReadDatabaseFacts() {
  // The qualified name is needed: this method hides the base one, and a plain call would recurse.
  // The address set next is provisional, as ReadHostBlock applies the substitute address
  // afterwards.
  TMainDatabase::ReadDatabaseFacts();
  SetClientAddress(ReadClientAddress(ftrRead()));
}

void TfrmParentMain::DoStuffAfterLoad() {
  // Every dialog and window of the program is known by now.
  DisableUnavailableActions();
  showMaximized();
  // This mode stores the defaults and returns, so the message, status bar and first-start steps
  // are left out.
  if (GenDefaultConfig()) {
    SetUser(1, 4);
    MakeDefaultConfig();
    return;
  }
  messages_.SkipExisting(ftrRead());
  LayoutStatusBar();
  OfferFirstStart();
}

void TfrmParentMain::OfferFirstStart() {
  // One worker able to log in is enough to skip the offer, so on a database already in use this
  // method has no visible effect.
  if (AnyWorkerLogsIn(ftrRead())) {
    return;
  }
  // The first administrator comes from the back office: a front desk's login may not make one.
  if (AppCodeName() != "app_tarvo") {
    WriteToLog("Nobody can log in to the database yet: the first administrator is made in Tarvo",
               LogLevel::kNormal);
    gui::CurrentPrompter().Inform(QStringLiteral(
        "У базі даних ще немає працівників. Першого адміністратора заводять у програмі Tarvo."));
    return;
  }
  WriteToLog("Nobody can log in to the database yet: the first administrator is asked for",
             LogLevel::kNormal);
  TdlgFirstStart dialog(this);
  // A runner, when set, replaces the modal loop; its true counts like an accepted dialog.
  const bool created = first_start_runner_ ? first_start_runner_(dialog) : dialog.exec() == QDialog::Accepted;
  if (created) {
    DrawStatusMessage(QStringLiteral("Адміністратора створено. Увійдіть під його логіном."));
  }
}

// Saves nothing before a login, for example with user id -1. The app_vesk program is exempt
// because its user block is keyed by the client address rather than by a user.
void TfrmParentMain::FormClose() {
  if (AppCodeName() != "app_vesk" && UserID() <= 0) {
    return;
  }
  if (!DatabaseOpen() || !settings_manager_) {
    return;
  }
  WriteToLog("Saving settings for user id " + std::to_string(UserID()), LogLevel::kNormal);
  SaveUserSettings();
  WriteToLog("Saved settings for user id " + std::to_string(UserID()), LogLevel::kNormal);
}

void TfrmParentMain::closeEvent(QCloseEvent* event) {
  // The windows close first: one whose unsaved changes the user keeps stops the end.
  if (mdi_area_ != nullptr) {
    mdi_area_->closeAllSubWindows();
    for (const QMdiSubWindow* sub : mdi_area_->subWindowList()) {
      // A closed window may still be in the list but is hidden; one that is still visible refused
      // to close, so the whole close is cancelled.
      if (!sub->isHidden()) {
        event->ignore();
        return;
      }
    }
  }
  // Settings are saved only after no child window can cancel the close any more.
  FormClose();
  QMainWindow::closeEvent(event);
}

void TfrmParentMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  LayoutStatusBar();
}

// --- settings storage -------------------------------------------------------------------------

std::string TfrmParentMain::LoadSettingsBlock(const std::string& block_name, const std::string& block_param) {
  return blocks_->Load(AppCodeName(), block_name, block_param);
}

void TfrmParentMain::SaveSettingsBlock(const std::string& block_name, const std::string& block_param,
                                       const std::string& content) {
  // The key is program code, block name and parameter, so two programs can hold different
  // "default" blocks. Host blocks bypass this method and use "host" in place of the program code.
  blocks_->Save(AppCodeName(), block_name, block_param, content);
}

std::string TfrmParentMain::ReadHostBlock() {
  WriteToLog("Loading host settings", LogLevel::kDetail);
  // The address must be settled before the load below, since it is the key of the host block.
  SetClientAddress(EffectiveClientAddress(SubstIP(), ReadClientAddress(ftrRead())));
  WriteToLog("Client address = '" + ClientIPAddress() + "'", LogLevel::kDetail);
  return blocks_->Load("host", ClientIPAddress(), "");
}

void TfrmParentMain::LoadHostSettings() {
  const std::string block = ReadHostBlock();
  // An empty block is taken as an unregistered workstation. AbortStart throws, so parsing below
  // always has text.
  if (block.empty()) {
    AbortStart({"Host " + ClientIPAddress() + " is not registered"},
               UnregisteredHostMessage(ClientIPAddress()));
  }
  TakeHostBlock(block, static_cast<int>(QGuiApplication::screens().size()));
  if (HostLocation().syslog_enabled) {
    TakeHostSyslog(HostLocation().syslog_host, HostLocation().syslog_port);
  }
  MoveHostMailPassword();
  WriteToLog("Settings for host '" + ClientIPAddress() + "' loaded successfully.", LogLevel::kNormal);
}

// Stores the password first and removes it from the block only afterwards. If storing fails, the
// block stays as it was and the next LoadHostSettings tries again; the opposite order could lose
// the password.
void TfrmParentMain::MoveHostMailPassword() {
  // Every login reads the host blocks: the password of an older block goes to the database's secrets.
  const TSettingsNode mail = HostSettings()->Root().Node("mail");
  if (!mail.IsMapping() || !mail.Contains("password")) {
    return;
  }
  try {
    InOwnTransaction(fdbMain(), [&](fb::Transaction& transaction) {
      fb::Statement save(transaction, "execute procedure host_mail_save(:HOST, :PASSWORD)");
      save.SetParam("HOST", ClientIPAddress());
      save.SetParam("PASSWORD", DecodeMailPassword(mail.GetStr("password")));
      save.Execute();
    });
  } catch (const std::exception& error) {
    WriteToLog(std::string("The mail password of the host settings stays there: ") + error.what(),
               LogLevel::kNormal);
    return;
  }
  // The node refers into the host settings tree, so removing the key here changes what
  // SaveHostSettings writes next.
  mail.Remove("password");
  SaveHostSettings();
  WriteToLog("The mail password of the host settings is kept with the database's secrets now",
             LogLevel::kNormal);
}

void TfrmParentMain::SaveHostSettings() {
  // The row normally exists; one deleted meanwhile is written again rather than lost.
  blocks_->Save("host", ClientIPAddress(), "", HostSettings()->ToSerializedString());
}

void TfrmParentMain::ForgetSetting(const std::string& path) {
  if (!settings_manager_) {
    return;
  }
  // The last dot splits the path: "A.B.C" gives parent "A.B" and key "C", while "A" gives an empty
  // parent and key "A".
  const std::string::size_type dot = path.rfind('.');
  const std::string parent = dot == std::string::npos ? std::string() : path.substr(0, dot);
  const std::string key = dot == std::string::npos ? path : path.substr(dot + 1);
  // The second value names the block to rewrite, and null means memory only. The assembled current
  // settings are included so that the value vanishes now and not after the next load.
  const std::pair<TAppSettings*, const char*> layers[] = {{settings_manager_->DefaultSettings(), "default"},
                                                          {settings_manager_->CompanySettings(), "company"},
                                                          {settings_manager_->UserSettings(), nullptr},
                                                          {settings_manager_->CurrentSettings(), nullptr}};
  for (const auto& [layer, block] : layers) {
    const TSettingsNode node = layer != nullptr ? layer->Root().NodeByPath(parent) : TSettingsNode();
    // A layer that is absent or lacks the key is skipped, so no block is rewritten without a
    // change.
    if (!node.IsMapping() || !node.Contains(key)) {
      continue;
    }
    node.Remove(key);
    // The user layer is stored as its difference when the program ends.
    if (block != nullptr) {
      SaveSettingsBlock(block, "", layer->ToSerializedString());
    }
  }
}

// The default text is read once and used twice: as the default layer and as the starting point of
// the current settings. Assembling comes last because it needs the layers loaded.
void TfrmParentMain::LoadSettingsLayers(const std::string& user_block) {
  const std::string defaults = LoadSettingsBlock("default", "");
  settings_manager_->LoadDefault(defaults);
  settings_manager_->LoadUser(LoadSettingsBlock("user", user_block));
  settings_manager_->LoadCompany(LoadSettingsBlock("company", ""));
  settings_manager_->InitCurrentFromDefault(defaults);
  settings_manager_->AssembleCurrentSettings();
}

void TfrmParentMain::LoadSettingsManager() {
  settings_manager_ = std::make_unique<TSettingsManager>();
  settings_manager_->SetOnLog([this](const std::string& text, int level) { WriteToLog(text, level); });
  // No user is known yet at start-up, so a shared block stands in; ReloadSettings later loads the
  // one of the user id. For app_vesk the client address must already be set, which
  // LoadHostSettings does.
  LoadSettingsLayers(AppCodeName() == "app_vesk" ? ClientIPAddress() : "unregistered");
}

// Stores only the difference built by the manager. Outside app_vesk a user id of 0 or less writes
// nothing, so the shared "unregistered" block is not overwritten by somebody's session.
void TfrmParentMain::SaveUserSettings() {
  if (!settings_manager_) {
    return;
  }
  const std::string diff = settings_manager_->BuildUserSettingsDiff();
  if (AppCodeName() == "app_vesk") {
    SaveSettingsBlock("user", ClientIPAddress(), diff);
  } else if (UserID() > 0) {
    SaveSettingsBlock("user", std::to_string(UserID()), diff);
  }
}

void TfrmParentMain::ReloadSettings() {
  if (ShowDBInfo()) {
    const QString title = windowTitle();
    // Cuts the old database text before adding the new one, so "X. База даних: old" becomes "X"
    // first. If the marker is not found, the whole title is kept and the text is appended.
    const qsizetype info = title.indexOf(QStringLiteral(". База даних: "));
    setWindowTitle((info >= 0 ? title.left(info) : title) + ". " + Q(ReadDatabaseInfoText(ftrRead())));
  }
  ReadDatabaseFacts();
  // This can raise TStartAborted long after start-up too, if the workstation's block has been
  // removed meanwhile.
  LoadHostSettings();
  if (!settings_manager_) {
    settings_manager_ = std::make_unique<TSettingsManager>();
  }
  LoadSettingsLayers(std::to_string(UserID()));
  ApplyInterfaceSettings();
}

// The manager keeps ownership. The result is null until the settings layers are loaded, so callers
// have to allow for that.
TAppSettings* TfrmParentMain::CurrentSettings() const {
  return settings_manager_ ? settings_manager_->CurrentSettings() : nullptr;
}

std::unique_ptr<TAppSettings> TfrmParentMain::MakeUnregisteredConfig() {
  return std::make_unique<TAppSettings>();
}

// An empty hook: a program overrides it to adjust the generated tree, which MakeDefaultConfig
// saves right after the call.
void TfrmParentMain::CustomizeDefaultConfig(TAppSettings&) {}

// Walks the live toolbars, menus and registered windows, so the result depends on what exists at
// the time; a window not yet created gets no defaults.
std::unique_ptr<TAppSettings> TfrmParentMain::BuildDefaultSettings() {
  auto settings = std::make_unique<TAppSettings>();
  // The object name becomes the key, which is why unnamed actions are skipped below. The node is
  // returned so that submenu entries can be placed under their menu.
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
  // Only a menu bar directly under the main window counts; one inside a child window is not
  // searched for.
  if (const QMenuBar* bar = findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)) {
    for (const QAction* item : bar->actions()) {
      if (item->isSeparator() || item->objectName().isEmpty()) {
        continue;
      }
      const TSettingsNode item_node = add_entry(menu, item, gui::WithoutMnemonic(item->text()));
      if (const QMenu* sub = item->menu()) {
        // Goes one level down: entries of a submenu inside this submenu are not collected.
        for (const QAction* sub_item : sub->actions()) {
          if (!sub_item->isSeparator() && !sub_item->objectName().isEmpty()) {
            add_entry(item_node, sub_item, gui::WithoutMnemonic(sub_item->text()));
          }
        }
      }
    }
  }
  for (QWidget* form : RegisteredForms()) {
    // Registered widgets of other classes are passed over without an entry.
    if (const auto* window = qobject_cast<const TfrmParentBase*>(form)) {
      WriteToLog("Providing defaults for " + window->objectName().toStdString(), LogLevel::kNormal);
      AddWindowDefaults(*settings, *window, FontSize());
    }
  }
  return settings;
}

// Drops destroyed windows and an earlier entry of the same window before appending, so there are
// no duplicates and a repeated registration moves to the end: A, B followed by A gives B, A.
void TfrmParentMain::RegisterForm(QWidget* form) {
  std::erase_if(forms_, [form](const QPointer<QWidget>& f) { return f.isNull() || f == form; });
  forms_.emplace_back(form);
}

std::vector<QWidget*> TfrmParentMain::RegisteredForms() const {
  std::vector<QWidget*> forms;
  for (const QPointer<QWidget>& form : forms_) {
    // A QPointer turns null when its widget is deleted, so callers receive only windows that still
    // exist.
    if (!form.isNull()) {
      forms.push_back(form.data());
    }
  }
  return forms;
}

// Replaces the stored "default" and "unregistered" blocks, the ones LoadSettingsManager reads for
// programs other than app_vesk. It then asks for an end with code 0.
void TfrmParentMain::MakeDefaultConfig() {
  std::unique_ptr<TAppSettings> tree = BuildDefaultSettings();
  CustomizeDefaultConfig(*tree);
  SaveSettingsBlock("default", "", tree->ToSerializedString());
  SaveSettingsBlock("user", "unregistered", MakeUnregisteredConfig()->ToSerializedString());
  Terminate(0);
}

}  // namespace common
