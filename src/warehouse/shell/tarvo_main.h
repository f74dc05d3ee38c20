#pragma once

#include <QDate>
#include <QDialog>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "common/ui/shell/main_window_base.h"
#include "gui/app/prompter.h"
#include "warehouse/money/course_update.h"
#include "warehouse/shell/main_menu.h"
#include "warehouse/widgets/warehouse_window.h"

class QAction;
class QToolBar;

namespace common {
class TdlgSendMail;
}  // namespace common

namespace warehouse {

class TFormButtonBar;
class TdlgComposite;
class TdlgExportReports;

// A document file name with the extension ".json" in place of any other.
std::string JsonDocumentFileName(const std::string& file_name);

// The date of a date serial (days since 1899-12-30).
QDate DateOfSerial(double serial);

// What the login dialog returned after OK.
struct TLoginResult {
  int user_id = -1;
  int rights = -1;
};

// The warehouse program's main window: its menu and toolbar, the login, the document dispatch,
// the window bar and the report template export and import.
class TfrmTarvoMain : public common::TfrmParentMain {
  Q_OBJECT
 public:
  using WindowFactory = std::function<QWidget*()>;
  // Shows the login dialog; nothing when it was not confirmed.
  using LoginDialog = std::function<std::optional<TLoginResult>()>;
  // Runs a dialog modally; true on OK.
  using ModalRunner = std::function<bool(QDialog&)>;
  // Asks for files to open (several allowed); empty when cancelled.
  using OpenFiles = std::function<QStringList(const gui::FileQuestion&)>;

  explicit TfrmTarvoMain(TStartPlace place, QWidget* parent = nullptr);
  ~TfrmTarvoMain() override;

  std::unique_ptr<common::TAppSettings> MakeUnregisteredConfig() override;
  void CustomizeDefaultConfig(common::TAppSettings& settings) override;
  void ShowDocument(int id, int doc_type, double start_date, double stop_date, int storage_id) override;
  using TfrmParentMain::ShowDocument;
  void AddFormButton(QWidget* form) override;
  void DelFormButton(QWidget* form) override;
  void ActFormButton(QWidget* form) override;
  void DoStuffAfterLoad() override;
  bool ActionAvailable(const QAction& action) const override;

  // The window classes that exist; the menu, toolbar and dispatch open only these.
  void RegisterWindow(const std::string& class_name, WindowFactory factory);
  // Shows a modal dialog; true on OK. Tests answer through a modal runner.
  bool RunModal(QDialog& dialog);
  // The conversion choice over the active document window.
  void ConvertActiveDocument();
  // Opens a new window of the class; null (and a line in the log) when the class is not available.
  QWidget* CreateWindow(const std::string& class_name);
  // The open window created as that class, or null.
  QWidget* FindWindow(std::string_view class_name) const;
  // Brings the open window of that class forward; false when none is open.
  bool RaiseWindow(std::string_view class_name);

  void SetLoginDialog(LoginDialog dialog) { login_dialog_ = std::move(dialog); }
  void SetModalRunner(ModalRunner runner) { modal_runner_ = std::move(runner); }
  void SetOpenFiles(OpenFiles open_files) { open_files_ = std::move(open_files); }
  void SetExportReportsDialog(TdlgExportReports* dialog) { dlg_export_reports_ = dialog; }
  void SetCompositeDialog(TdlgComposite* dialog) { dlg_composite_ = dialog; }
  void SetAboutDialogs(QDialog* about, QDialog* whats_new) {
    dlg_about_ = about;
    dlg_whats_new_ = whats_new;
  }
  void SetMailDialog(common::TdlgSendMail* dialog);

  // The login button: the dialog, then ApplyLogin.
  void Login();
  // A login confirmed in the dialog: closes every child window, takes the user and applies the
  // interface the rights give.
  void ApplyLogin(const TLoginResult& login);
  // Logs in the worker of the access token from the environment; false when there is none.
  bool LoginByToken();
  // Fetches the configured currency courses in the background (after a login through the dialog).
  void UpdateCurrencyCourses();
  TCourseUpdater* CourseUpdater() const { return course_updater_.get(); }

  void ExportTemplates();
  void ImportTemplates();
  // The chosen reports of several windows in one preview.
  void CompositeReport();
  // A letter to the developers with what they need to know of this workstation.
  void LetterToDevelopers();

  TFormButtonBar* WindowBar() const { return window_bar_; }
  QAction* MenuItem(const QString& name) const;
  QAction* ToolButton(const QString& name) const;
  QToolBar* MainToolBar() const { return toolbar_; }
  QWidget* ActiveChild() const;

 private:
  void BuildMenu();
  void BuildToolbar();
  QAction* AddMenuEntry(QMenu* menu, const TMenuEntry& entry);
  void RunCommand(TCommand command, QAction* action, std::string_view window_class, bool from_menu);
  bool CommandAvailable(TCommand command, std::string_view window_class) const;
  void CloseAllChildren();
  void ApplyUnregisteredInterface();
  void MakeWritesReadOnly();
  void LoadUserInterface(int user_id);
  void FillWindowList();
  void SaveDocumentFile();
  void OpenDocumentFile();

  std::map<std::string, WindowFactory, std::less<>> windows_;
  LoginDialog login_dialog_;
  ModalRunner modal_runner_;
  OpenFiles open_files_;
  TdlgExportReports* dlg_export_reports_ = nullptr;
  TdlgComposite* dlg_composite_ = nullptr;
  QDialog* dlg_about_ = nullptr;
  QDialog* dlg_whats_new_ = nullptr;
  common::TdlgSendMail* dlg_send_mail_ = nullptr;
  TFormButtonBar* window_bar_ = nullptr;
  QToolBar* toolbar_ = nullptr;
  QMenu* windows_menu_ = nullptr;
  std::unique_ptr<TCourseUpdater> course_updater_;
};

}  // namespace warehouse
