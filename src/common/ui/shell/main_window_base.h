#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/program/abort.h"
#include "common/core/program/app_log.h"
#include "common/core/settings/host_settings.h"
#include "common/core/program/main_services.h"
#include "common/core/settings/settings_blocks.h"
#include "common/core/settings/settings_manager.h"
#include "common/core/shop/shop_codes.h"
#include "common/core/settings/start_options.h"
#include "common/ui/mail/send_mail.h"
#include "fb/attachment.h"
#include "fb/error.h"
#include "fb/events.h"
#include "fb/transaction.h"
#include "kelvarn/fiscal_params.h"

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;

namespace gui {
class MdiArea;
class StatusBar;
}  // namespace gui

namespace kelvarn {
class TKelvarnSettings;
class TKelvarnStatus;
}  // namespace kelvarn

namespace common {

class TReportPrinting;

// Raised when the start-up cannot go on (the user was told and the log has the reason); the program
// entry ends with exit_code.
class TStartAborted : public AbortError {
 public:
  explicit TStartAborted(int exit_code) : exit_code_(exit_code) {}
  int exit_code() const { return exit_code_; }

 private:
  int exit_code_;
};

// MDI child windows that show the messages the database leaves for the users implement this.
class TDBMessageTarget {
 public:
  virtual ~TDBMessageTarget() = default;
  virtual void ShowDBMessage(const QString& text) = 0;
};

// Windows whose datasets can be named by a database error's raiser implement this, so that the
// exception policy can cancel the edit that failed.
class TRaiserTarget {
 public:
  virtual ~TRaiserTarget() = default;
  // Cancels the edit or insert of the dataset of that name; false when there is none editing.
  virtual bool CancelDatasetEdits(const std::string& component_name) = 0;
};

class TKelvarnEventSockets;

// Base of each program's main window: the program-independent start-up (configuration, database,
// host settings, settings layers), the exception policy, the end of the program, and the services
// the other windows reach through ParentMainForm().
class TfrmParentMain : public QMainWindow {
  Q_OBJECT

 public:
  // Where the program lives (settings.ini, the defaults file), its command-line arguments without
  // the program name, and where it writes (logs); an empty data_dir picks ProgramDataDir.
  struct TStartPlace {
    std::filesystem::path program_dir;
    std::vector<std::string> arguments;
    std::filesystem::path data_dir;
  };

  explicit TfrmParentMain(TStartPlace place, QWidget* parent = nullptr);
  ~TfrmParentMain() override;

  // The common start-up; each program sets AppCodeName and AppHumanName first. Raises TStartAborted
  // when the program has to end.
  void FormCreate();
  // After every dialog exists: maximise and show; in genconfig mode store the configuration and end.
  virtual void DoStuffAfterLoad();
  // Saves the user settings (also run by closing the window).
  void FormClose();

  // Settings storage.
  virtual std::string LoadSettingsBlock(const std::string& block_name, const std::string& block_param);
  void SaveSettingsBlock(const std::string& block_name, const std::string& block_param,
                         const std::string& content);
  void LoadHostSettings();
  void SaveHostSettings();
  void LoadSettingsManager();
  void SaveUserSettings();
  void ReloadSettings();
  virtual std::unique_ptr<TAppSettings> MakeUnregisteredConfig();
  virtual void CustomizeDefaultConfig(TAppSettings& settings);
  virtual void MakeDefaultConfig();
  // The default settings of the main window's toolbars and menus and of every registered window.
  std::unique_ptr<TAppSettings> BuildDefaultSettings();
  // Windows and dialogs register themselves when they are created; the live ones in that order.
  void RegisterForm(QWidget* form);
  std::vector<QWidget*> RegisteredForms() const;
  TAppSettings* CurrentSettings() const;

  // Dialog stack and window bar.
  virtual void AddDialog(QWidget* dialog);
  virtual void DelDialog();
  QWidget* TopDialog() const;
  virtual void AddFormButton(QWidget* form);
  virtual void DelFormButton(QWidget* form);
  virtual void ActFormButton(QWidget* form);
  virtual void ShowDocument(int id, int doc_type, double start_date, double stop_date, int storage_id);
  void ShowDocument(const std::string& code);
  void SetConvertList(std::vector<int> list) { convert_list_ = std::move(list); }
  const std::vector<int>& ConvertList() const { return convert_list_; }

  // Interface settings and access checks.
  void ApplyInterfaceSettings();
  // Whether the menu item or tool button does something in this program. The others are disabled
  // with a hint that says so, so that no control looks live and does nothing.
  virtual bool ActionAvailable(const QAction& action) const;
  void DisableUnavailableActions();
  using FormFactory = std::function<QWidget*()>;
  // Creates the window after the check of `Allowed` of the button's (menu item's) node; null when
  // the check was cancelled or refused.
  QWidget* OpenFormFromButton(const FormFactory& create, const QAction* button);
  QWidget* OpenFormFromMenu(const FormFactory& create, const QAction* menu_item);
  // The login asked for by a restricted window: the id of the user who logged in, or nothing when
  // cancelled. The login dialog installs itself here.
  using LoginHandler = std::function<std::optional<int>(const std::string& info)>;
  void SetLoginHandler(LoginHandler handler) { login_handler_ = std::move(handler); }
  // A fresh login through that handler, for a window that must know who acts before it does.
  std::optional<int> AskLogin(const std::string& info) const {
    return login_handler_ ? login_handler_(info) : std::nullopt;
  }

  // Status bar, database messages, SMS log, tokens.
  void DrawStatusMessage(const QString& message);
  void DrawStatusScaner(const QString& status);
  void DrawStatusPercent(int percent);
  void DrawStatusRest(const std::string& tovar_code, const std::string& tovar_name);
  void LayoutStatusBar();
  // One tick of the message timer (every 10 s once the program enables it).
  void CheckDBMessages();
  QTimer& tmrDBMessage() { return tmr_db_message_; }
  // Queues an SMS per number; one the queue refuses is logged and left out.
  void LogSMS(int sms_type, int sms_doc_id, const std::string& sms_text, const std::string& sms_number);
  std::string GetUserToken(int user_id, const std::string& service_name, const std::string& service_url);

  // The exception policy of the application's event dispatch.
  void HandleException(std::exception_ptr error);
  // A lost connection: roll back, tell the user, end the program.
  void HandleLostConnection();

  void WriteToLog(const std::string& text, int level);
  void WriteToLog(const std::string& text, LogLevel level) { WriteToLog(text, CodeOf(level)); }
  // A menu entry or button whose window or dialog this program does not have: logged, nothing opens.
  void LogNotInThisProgram(std::string_view what);

  // The hardware service: its settings from the host block, the status its event socket reports,
  // and the activity notice sent when the user comes back to the program.
  const kelvarn::TKelvarnSettings& Kelvarn() const { return *kelvarn_; }
  kelvarn::TKelvarnStatus& KelvarnStatus() const { return *kelvarn_status_; }
  void ConnectEventSocket();
  void SendActivity();
  TKelvarnEventSockets* KelvarnEventSockets() const { return kelvarn_events_.get(); }
  // A scanned code goes to the topmost dialog, else to the active MDI child window.
  void DeliverScannedCode(const QString& code);
  // The fiscal register's state, the current fiscal receipt and the last payment, for the reports.
  kelvarn::TPRROStatus PRROStatus;
  kelvarn::TFiscalReceiptParams FiscalReceiptParams;
  kelvarn::TPaymentParams LastPaymentParams;

  // Reports of the active child window and the functions templates call.
  TReportPrinting& ReportPrinting();
  // Sends a letter through the host's external mailer or, by default, over SMTP on a worker thread
  // whose outcome reaches MailResult; returns at once.
  void SendMail(const TSendMailArgs& args);
  virtual void MailResult(bool failed, const std::string& reason);

  // Database events. RegisterEvents listens to the common events and OwnEventNames (once per run,
  // at the end of the start-up); each event arrives on the main thread in feaMainEventAlert.
  void RegisterEvents();
  virtual std::vector<std::string> OwnEventNames() const { return {}; }
  bool EventsRegistered() const { return fea_main_ != nullptr; }
  void feaMainEventAlert(const std::string& event_name, int event_count);
  // Starts the program again with its original arguments and ends this process (nothing saved).
  void SelfReload();
  // Cancels the open dialogs, saves the user layer, lets pending work run for up to 3 s and ends
  // the process with 0, whatever fails on the way.
  void SelfShutdown();
  // SIGTERM or SIGINT: rolls back, closes the database, writes the log and ends the process with
  // 128 + the signal number, whatever dialog is open.
  void EndOnSignal(int signal_number);
  // How the process ends and how a new one starts; tests replace them.
  using ExitHook = std::function<void(int exit_code)>;
  using ProcessStarter =
      std::function<bool(const QString& program, const QStringList& arguments, const QString& working_dir)>;
  void SetExitHook(ExitHook hook) { exit_hook_ = std::move(hook); }
  void SetProcessStarter(ProcessStarter starter) { process_starter_ = std::move(starter); }

  // Properties.
  std::string AppCodeName;
  std::string AppHumanName;
  // The programs that take scanners set it: each scanned code beeps.
  bool BeepOnScan = false;
  int UserID() const { return user_id_; }
  int UserRights() const { return user_rights_; }
  void SetUser(int user_id, int rights) {
    user_id_ = user_id;
    user_rights_ = rights;
  }
  const TStartOptions& options() const { return options_; }
  const std::string& AuthToken() const { return options_.auth_token; }
  const std::string& SubstIP() const { return options_.subst_ip; }
  bool ShowDBInfo() const { return options_.show_db_info; }
  bool GenDefaultConfig() const { return options_.gen_default_config; }
  // A run nobody watches (genconfig): failures go to stderr and the log, never to a message box.
  bool BatchMode() const { return options_.gen_default_config; }
  // A start-up failure: logged, then shown, or in batch mode written to stderr.
  void ReportStartFailure(const std::vector<std::string>& log_lines, const std::string& shown);
  const std::string& ClientIPAddress() const { return client_ip_address_; }
  const std::string& DatabaseUUID() const { return database_uuid_; }
  const std::string& DatabaseUUID8() const { return database_uuid8_; }
  int AccountingMethod() const { return accounting_method_; }
  int DoctypesCount() const { return doctypes_count_; }
  const THostLocation& HostLocation() const { return host_; }
  int StorageID() const { return host_.storage_id; }
  int CachedeskID() const { return host_.cashdesk_id; }
  int ContractorID() const { return host_.contractor_id; }
  int RROID() const { return host_.rro_id; }
  int MonitorNumber() const { return host_.monitor_number; }
  int FontSize() const { return host_.font_size; }
  TAppSettings* HostSettings() const { return host_settings_.get(); }
  TSettingsManager* SettingsManager() const { return settings_manager_.get(); }
  std::int64_t PrevMessageID() const { return prev_message_id_; }
  std::filesystem::path IniFileName() const { return place_.program_dir / kSettingsFileName; }
  const std::filesystem::path& ProgramDir() const { return place_.program_dir; }
  const std::filesystem::path& DataDir() const { return place_.data_dir; }
  // The program asked to end (genconfig, lost connection); the entry does not run the event loop then.
  bool Terminating() const { return terminating_; }
  int ExitCode() const { return exit_code_; }

  fb::Attachment& fdbMain() { return *fdb_main_; }
  // Work on the main attachment from another thread holds this for as long as it runs: the database
  // is closed only once no such work is running, since detaching under a running statement brings
  // the client library down.
  std::shared_lock<std::shared_mutex> ShareDatabase() const { return std::shared_lock(database_sharers_); }
  fb::Transaction& ftrRead() { return *ftr_read_; }
  fb::Transaction& ftrWrite() { return *ftr_write_; }
  TAppLog* AppGlobalLog() const { return log_.get(); }
  gui::MdiArea* MdiArea() const { return mdi_area_; }
  gui::StatusBar* StatusBar() const { return status_bar_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Asks the program to end with the code: the event loop stops, or is not entered.
  void Terminate(int exit_code);

 private:
  void ReadConfiguration();
  std::string BundledClientLibrary() const;
  void OpenDatabase();
  void ReadDatabaseFacts();
  void PlaceOnMonitor();
  [[noreturn]] void AbortStart(const std::vector<std::string>& log_lines, const std::string& shown);
  QWidget* OpenFormChecked(const FormFactory& create, const std::string& allowed);
  void LogDatabaseError(const fb::Error& error);
  // Stops the event listener, rolls back and detaches; nothing of it throws.
  void CloseDatabase() noexcept;
  std::string ReadHostBlock();
  void ShowKelvarnStatus(int image);
  void ApplyMenuSettings(QMenuBar& bar, const TSettingsNode& menu);

  TStartPlace place_;
  TStartOptions options_;
  std::unique_ptr<TAppLog> log_;
  std::unique_ptr<fb::Attachment> fdb_main_;
  mutable std::shared_mutex database_sharers_;
  std::unique_ptr<fb::Transaction> ftr_read_;
  std::unique_ptr<fb::Transaction> ftr_write_;
  // Declared after the attachment: the listener goes first, then its queue.
  std::unique_ptr<fb::EventQueue> event_queue_;
  std::unique_ptr<fb::EventListener> fea_main_;
  ExitHook exit_hook_;
  ProcessStarter process_starter_;
  std::unique_ptr<TSettingsBlocks> blocks_;
  std::unique_ptr<TAppSettings> host_settings_;
  std::unique_ptr<TSettingsManager> settings_manager_;
  THostLocation host_;
  TTokenCache token_cache_;
  std::unique_ptr<kelvarn::TKelvarnSettings> kelvarn_;
  std::unique_ptr<kelvarn::TKelvarnStatus> kelvarn_status_;
  // After the status: its threads end before the status goes.
  std::unique_ptr<TKelvarnEventSockets> kelvarn_events_;
  std::vector<QPointer<QWidget>> dialog_list_;
  std::vector<QPointer<QWidget>> forms_;
  std::vector<int> convert_list_;
  LoginHandler login_handler_;
  std::unique_ptr<TReportPrinting> report_printing_;
  std::unique_ptr<TMailSender> mail_sender_;
  QTimer tmr_db_message_;
  gui::MdiArea* mdi_area_ = nullptr;
  gui::StatusBar* status_bar_ = nullptr;

  int user_id_ = -1;
  int user_rights_ = -1;
  std::string client_ip_address_;
  std::string database_uuid_;
  std::string database_uuid8_;
  int accounting_method_ = 0;
  int doctypes_count_ = 0;
  std::int64_t prev_message_id_ = 0;
  bool terminating_ = false;
  int exit_code_ = 0;
};

// The program's start: the start-up, then `create_dialogs` (every dialog once), then DoStuffAfterLoad.
// Gives the exit code when the program ends here (aborted, failed or done), nothing when it goes on.
std::optional<int> StartMainWindow(TfrmParentMain& main, const std::function<void()>& create_dialogs);

// The program entry's road: StartMainWindow, then the event loop until the main window closes.
// Returns the exit code.
int RunMainWindow(TfrmParentMain& main, const std::function<void()>& create_dialogs);

// The application's main window, for every other window. Raises std::logic_error when there is none.
TfrmParentMain* ParentMainForm();

}  // namespace common
