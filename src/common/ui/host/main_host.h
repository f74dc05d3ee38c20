#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/ui/host/main_database.h"
#include "common/ui/host/main_status_line.h"
#include "common/ui/host/program_end.h"
#include "common/ui/host/program_identity.h"
#include "common/ui/host/program_place.h"
#include "common/ui/host/workplace.h"

class QWidget;

namespace gui {
class BusySign;
class MdiArea;
}  // namespace gui

namespace common {

class TAppSettings;
class TMainHardware;
class TReportPrinting;
struct TSendMailArgs;

// The main window as the window bases, the common dialogs and the report printing see it: its parts
// (who works, where, the database, the workstation, the status bar) and the services they ask of it;
// the hardware service is a part it holds, reached through `Hardware()`. The main window (TfrmParentMain)
// implements it; what lies below the main window reaches it through this, so that nothing below includes the
// main window.
class TMainHost : public TProgramIdentity,
                  public TProgramPlace,
                  public TProgramEnd,
                  public TMainDatabase,
                  public TWorkplace,
                  public TMainStatusLine {
 public:
  explicit TMainHost(TStartPlace place) : TProgramPlace(std::move(place)) {}
  virtual ~TMainHost() = default;
  TMainHost(const TMainHost&) = delete;
  TMainHost& operator=(const TMainHost&) = delete;

  // The main window as the parent of what it opens.
  virtual QWidget* Widget() = 0;
  // The hardware service: its settings and status, the fiscal register's state, the last payment.
  virtual TMainHardware& Hardware() = 0;
  virtual const TMainHardware& Hardware() const = 0;
  // The settings layers now in force.
  virtual TAppSettings* CurrentSettings() const = 0;
  virtual void MakeDefaultConfig() = 0;
  // Saves the user layer of the settings.
  virtual void SaveUserSettings() = 0;
  // Takes a setting ("Behaviour.magento.apikey") out of every layer, and out of this program's stored
  // blocks that held it, where the login may write them.
  virtual void ForgetSetting(const std::string& path) = 0;
  // Windows and dialogs register themselves when they are created; the live ones in that order.
  virtual void RegisterForm(QWidget* form) = 0;
  virtual std::vector<QWidget*> RegisteredForms() const = 0;
  // The dialog stack and the window bar.
  virtual void AddDialog(QWidget* dialog) = 0;
  virtual void DelDialog() = 0;
  virtual QWidget* TopDialog() const = 0;
  virtual void AddFormButton(QWidget* form) = 0;
  virtual void DelFormButton(QWidget* form) = 0;
  virtual void ActFormButton(QWidget* form) = 0;
  virtual gui::MdiArea* MdiArea() const = 0;
  virtual void ShowDocument(int id, int doc_type, double start_date, double stop_date, int storage_id) = 0;
  virtual void SetConvertList(std::vector<int> list) = 0;
  // Prints through the templates of the document type (0: the active window's).
  virtual void PrintDocument(int doc_type) = 0;
  virtual TReportPrinting& ReportPrinting() = 0;
  virtual void SendMail(const TSendMailArgs& args) = 0;
  // Queues an SMS per number; one the queue refuses is logged and left out.
  virtual void LogSMS(int sms_type, int sms_doc_id, const std::string& sms_text,
                      const std::string& sms_number) = 0;
  // The user's token for an outside service, asked of it once and then kept.
  virtual std::string GetUserToken(int user_id, const std::string& service_name,
                                   const std::string& service_url) = 0;
  // Stock and price of the goods in the status bar's message panel.
  virtual void DrawStatusRest(const std::string& tovar_code, const std::string& tovar_name) = 0;
  // The wait cursor and status-bar message of a statement that keeps the window thread waiting.
  virtual gui::BusySign* BusySign() const = 0;
  // The login dialog installs itself here; a window that must know who acts asks for a fresh login.
  using LoginHandler = std::function<std::optional<int>(const std::string& info)>;
  virtual void SetLoginHandler(LoginHandler handler) = 0;
  virtual std::optional<int> AskLogin(const std::string& info) const = 0;
  // The exception policy of the application's event dispatch.
  virtual void HandleException(std::exception_ptr error) = 0;
};

// The property of the application that holds the main window.
inline constexpr const char* kMainFormProperty = "tornelMainForm";

// The application's main window; null when there is none.
TMainHost* CurrentMainHost();
// The same for code that cannot go on without one: raises std::logic_error when there is none.
TMainHost& MainHost();

}  // namespace common
