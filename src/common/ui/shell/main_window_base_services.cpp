// The services the main window offers the other windows: dialog stack, window bar hooks, interface
// settings and access checks, status bar, database messages, SMS log and tokens.
#include <QAction>

#include "common/core/program/database_facts.h"
#include "common/ui/shell/main_window_base.h"
#include "gui/app/mdi_area.h"
#include "gui/app/status_bar.h"

namespace common {

void TfrmParentMain::AddDialog(QWidget* dialog) {
  dialogs_.Push(dialog);
  hardware_.SendActivity();
}

void TfrmParentMain::DelDialog() {
  dialogs_.Pop();
}

void TfrmParentMain::AddFormButton(QWidget*) {}
void TfrmParentMain::DelFormButton(QWidget*) {}
void TfrmParentMain::ActFormButton(QWidget* form) {
  // What one window said ("На залишку -452 шт …") is not about the next one.
  if (form != active_form_) {
    active_form_ = form;
    DrawStatusMessage(QString());
  }
}
void TfrmParentMain::ShowDocument(int, int, double, double, int) {}

void TfrmParentMain::ShowDocument(const std::string& code) {
  const auto [doc_type, id] = ParseShortDocumentCode(code);
  ShowDocument(id, doc_type, 0, 0, 0);
}

void TfrmParentMain::ApplyInterfaceSettings() {
  const TAppSettings* settings = CurrentSettings();
  if (GenDefaultConfig() || settings == nullptr) {
    return;
  }
  interface_.Apply(*settings);
}

bool TfrmParentMain::ActionAvailable(const QAction&) const {
  return true;
}

void TfrmParentMain::DisableUnavailableActions() {
  // The stored default configuration takes the buttons' own hints.
  if (!GenDefaultConfig()) {
    interface_.DisableUnavailable();
  }
}

QWidget* TfrmParentMain::OpenFormFromButton(const FormFactory& create, const QAction* button) {
  return interface_.OpenFromButton(create, *button, CurrentSettings());
}

QWidget* TfrmParentMain::OpenFormFromMenu(const FormFactory& create, const QAction* menu_item) {
  return interface_.OpenFromMenu(create, *menu_item, CurrentSettings());
}

void TfrmParentMain::DrawStatusRest(const std::string& tovar_code, const std::string& tovar_name) {
  DrawStatusMessage(QString::fromStdString(StatusRestText(ftrRead(), tovar_code, tovar_name)));
}

void TfrmParentMain::CheckDBMessages() {
  messages_.Check(ftrRead(), dynamic_cast<TDBMessageTarget*>(mdi_area_->ActiveForm()));
}

void TfrmParentMain::LogSMS(int sms_type, int sms_doc_id, const std::string& sms_text,
                            const std::string& sms_number) {
  // The queue belongs to the sending outside the programs: a message it cannot take must not stop the
  // work that sent it.
  try {
    common::LogSMS(fdbMain(), sms_type, sms_doc_id, sms_text, sms_number);
  } catch (const std::exception& error) {
    WriteToLog(std::string("SMS not queued: ") + error.what(), LogLevel::kNormal);
  }
}

std::string TfrmParentMain::GetUserToken(int user_id, const std::string& service_name,
                                         const std::string& service_url) {
  return token_cache_.GetUserToken(ftrRead(), user_id, service_name, service_url);
}

}  // namespace common
