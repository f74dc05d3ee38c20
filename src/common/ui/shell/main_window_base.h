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
#include "common/core/program/main_services.h"
#include "common/core/settings/host_settings.h"
#include "common/core/settings/settings_blocks.h"
#include "common/core/settings/settings_manager.h"
#include "common/core/settings/start_options.h"
#include "common/core/shop/shop_codes.h"
#include "common/ui/host/database_messages.h"
#include "common/ui/host/main_hardware.h"
#include "common/ui/host/main_host.h"
#include "common/ui/mail/send_mail.h"
#include "common/ui/shell/dialog_stack.h"
#include "common/ui/shell/interface_settings.h"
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
class BusySign;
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

// Windows whose datasets can be named by a database error's raiser implement this, so that the
// exception policy can cancel the edit that failed.
class TRaiserTarget {
 public:
  virtual ~TRaiserTarget() = default;
  // Cancels the edit or insert of the dataset of that name; false when there is none editing.
  virtual bool CancelDatasetEdits(const std::string& component_name) = 0;
};

// Base of each program's main window: the program-independent start-up (configuration, database,
// host settings, settings layers), the exception policy, the end of the program, and the services
// the other windows reach through ParentMainForm().
//
// What it holds lives in parts that own their state. Those that carry published properties are
// bases, so that every window reaches them as before: which program and user (TProgramIdentity),
// the program's place, options and log (TProgramPlace), how it ends (TProgramEnd), the database
// connection (TMainDatabase), the workstation's host block (TWorkplace), the hardware service
// (TMainHardware) and the status bar (TMainStatusLine). The dialog stack, the database messages and
// the interface settings are members.
class TfrmParentMain : public QMainWindow, public TMainHost {
  Q_OBJECT

 public:
  explicit TfrmParentMain(TStartPlace place, QWidget* parent = nullptr);
  ~TfrmParentMain() override;

  QWidget* Widget() override { return this; }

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
  void MoveHostMailPassword();
  void ForgetSetting(const std::string& path) override;
  void LoadSettingsManager();
  void SaveUserSettings() override;
  void ReloadSettings();
  virtual std::unique_ptr<TAppSettings> MakeUnregisteredConfig();
  virtual void CustomizeDefaultConfig(TAppSettings& settings);
  void MakeDefaultConfig() override;
  // The default settings of the main window's toolbars and menus and of every registered window.
  std::unique_ptr<TAppSettings> BuildDefaultSettings();
  // Windows and dialogs register themselves when they are created; the live ones in that order.
  void RegisterForm(QWidget* form) override;
  std::vector<QWidget*> RegisteredForms() const override;
  TAppSettings* CurrentSettings() const override;
  TSettingsManager* SettingsManager() const { return settings_manager_.get(); }

  // Dialog stack and window bar.
  void AddDialog(QWidget* dialog) override;
  void DelDialog() override;
  QWidget* TopDialog() const override { return dialogs_.Top(); }
  void AddFormButton(QWidget* form) override;
  void DelFormButton(QWidget* form) override;
  void ActFormButton(QWidget* form) override;
  void ShowDocument(int id, int doc_type, double start_date, double stop_date, int storage_id) override;
  void ShowDocument(const std::string& code);
  void SetConvertList(std::vector<int> list) override { convert_list_ = std::move(list); }
  const std::vector<int>& ConvertList() const { return convert_list_; }

  // Interface settings and access checks.
  void ApplyInterfaceSettings();
  // Whether the menu item or tool button does something in this program. The others are disabled
  // with a hint that says so, so that no control looks live and does nothing.
  virtual bool ActionAvailable(const QAction& action) const;
  void DisableUnavailableActions();
  using FormFactory = TInterfaceSettings::FormFactory;
  // Creates the window after the check of `Allowed` of the button's (menu item's) node; null when
  // the check was cancelled or refused.
  QWidget* OpenFormFromButton(const FormFactory& create, const QAction* button);
  QWidget* OpenFormFromMenu(const FormFactory& create, const QAction* menu_item);
  void SetLoginHandler(LoginHandler handler) override { interface_.SetLoginHandler(std::move(handler)); }
  // How the first-start dialog is shown (tests answer it); true for OK.
  using DialogRunner = std::function<bool(QDialog&)>;
  void SetFirstStartRunner(DialogRunner runner) { first_start_runner_ = std::move(runner); }
  std::optional<int> AskLogin(const std::string& info) const override { return interface_.AskLogin(info); }

  // Stock and price of goods in the status bar's message panel; database messages, SMS log, tokens.
  void DrawStatusRest(const std::string& tovar_code, const std::string& tovar_name) override;
  // One tick of the message timer (every 10 s once the program enables it).
  void CheckDBMessages();
  QTimer& tmrDBMessage() { return messages_.Timer(); }
  std::int64_t PrevMessageID() const { return messages_.PrevMessageID(); }
  void LogSMS(int sms_type, int sms_doc_id, const std::string& sms_text,
              const std::string& sms_number) override;
  std::string GetUserToken(int user_id, const std::string& service_name,
                           const std::string& service_url) override;
  // A code the hardware service scanned goes to the topmost dialog, else to the active MDI child
  // window; no code of this database's own (a staff card among them) to a dialog that logs in by
  // card.
  void DeliverScannedCode(const QString& code);
  // The code begins with this database's barcode prefix.
  bool IsInternalCode(const std::string& code) const;

  // The exception policy of the application's event dispatch.
  void HandleException(std::exception_ptr error) override;
  // A lost connection: roll back, tell the user, end the program.
  void HandleLostConnection();

  // Reports of the active child window and the functions templates call.
  TReportPrinting& ReportPrinting() override;
  void PrintDocument(int doc_type) override;
  // Sends a letter through the host's external mailer or, by default, over SMTP on a worker thread
  // whose outcome reaches MailResult; returns at once.
  void SendMail(const TSendMailArgs& args) override;
  virtual void MailResult(bool failed, const std::string& reason);
  // The external mailer named by the host settings, a path under the program folder.
  std::filesystem::path MailerProgram(const std::string& binary) const;

  // Database events. RegisterEvents listens to the common events and OwnEventNames (once per run,
  // at the end of the start-up); each event arrives on the main thread in feaMainEventAlert.
  void RegisterEvents();
  virtual std::vector<std::string> OwnEventNames() const { return {}; }
  void feaMainEventAlert(const std::string& event_name, int event_count);
  // Starts the program again with its original arguments and ends this process (nothing saved).
  void SelfReload();
  // Cancels the open dialogs, saves the user layer, lets pending work run for up to 3 s and ends
  // the process with 0, whatever fails on the way.
  void SelfShutdown();
  // SIGTERM or SIGINT: rolls back, closes the database, writes the log and ends the process with
  // 128 + the signal number, whatever dialog is open.
  void EndOnSignal(int signal_number);
  // A start-up failure: logged, then shown, or in batch mode written to stderr.
  void ReportStartFailure(const std::vector<std::string>& log_lines, const std::string& shown);
  gui::MdiArea* MdiArea() const override { return mdi_area_; }
  gui::BusySign* BusySign() const override { return busy_sign_.get(); }
  TMainHardware& Hardware() override { return hardware_; }
  const TMainHardware& Hardware() const override { return hardware_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OpenDatabase();
  void ReadDatabaseFacts();
  [[noreturn]] void AbortStart(const std::vector<std::string>& log_lines, const std::string& shown);
  std::string ReadHostBlock();
  void LoadSettingsLayers(const std::string& user_block);
  // On a database where nobody can log in yet: the first administrator, before the program's login.
  void OfferFirstStart();

  // First, so that it goes last: the socket's hooks reach the parts below.
  TMainHardware hardware_;
  std::unique_ptr<TSettingsBlocks> blocks_;
  std::unique_ptr<TSettingsManager> settings_manager_;
  TTokenCache token_cache_;
  TDialogStack dialogs_;
  TDatabaseMessages messages_;
  TInterfaceSettings interface_;
  std::vector<QPointer<QWidget>> forms_;
  // The window the status line last spoke for.
  QPointer<QWidget> active_form_;
  std::vector<int> convert_list_;
  std::unique_ptr<TReportPrinting> report_printing_;
  std::unique_ptr<TMailSender> mail_sender_;
  gui::MdiArea* mdi_area_ = nullptr;
  DialogRunner first_start_runner_;
  std::shared_ptr<gui::BusySign> busy_sign_;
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
