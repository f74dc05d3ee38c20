// TfrmParentMain: report printing and mail.
#include <QProcess>

#include "common/core/settings/app_settings.h"
#include "common/ui/reports/report_printing.h"
#include "common/ui/shell/main_window_base.h"
#include "gui/app/prompter.h"

namespace common {

TReportPrinting& TfrmParentMain::ReportPrinting() {
  if (!report_printing_) {
    report_printing_ = std::make_unique<TReportPrinting>(*this);
  }
  return *report_printing_;
}

void TfrmParentMain::PrintDocument(int doc_type) {
  ReportPrinting().PrintDocument(doc_type);
}

void TfrmParentMain::SendMail(const TSendMailArgs& args) {
  const TSettingsNode mailer =
      HostSettings() != nullptr ? HostSettings()->Root().Node("extmailer") : TSettingsNode();
  if (!mailer.IsNil() && mailer.GetBool("enabled")) {
    try {
      // The mailer's SMTP host is a setting; its arguments go as a list, never through a shell.
      const QStringList arguments =
          ExternalMailerArguments(args, mailer.GetStr("smtp", "smtp.gmail.com"), DataDir());
      const QString program = QString::fromStdString((ProgramDir() / mailer.GetStr("binary")).string());
      if (!QProcess::startDetached(program, arguments, QString::fromStdString(DataDir().string()))) {
        throw std::runtime_error("the mailer " + program.toStdString() + " did not start");
      }
      WriteToLog("Mail sent successfully", LogLevel::kNormal);
    } catch (const std::exception& error) {
      WriteToLog(error.what(), LogLevel::kNormal);
    }
    return;
  }
  if (!mail_sender_) {
    mail_sender_ = std::make_unique<TMailSender>(this);
  }
  mail_sender_->Start(args, [this](bool failed, const std::string& reason) { MailResult(failed, reason); });
}

void TfrmParentMain::MailResult(bool failed, const std::string& reason) {
  if (!failed) {
    WriteToLog("Mail sent successfuly.", LogLevel::kNormal);
    return;
  }
  WriteToLog("Error while sending email." + (reason.empty() ? std::string() : " " + reason),
             LogLevel::kNormal);
  gui::CurrentPrompter().ShowError(QStringLiteral(
      "Не вдалось відправити пошту. Перевірте службові налаштування відправника та адресу одержувача."));
}

}  // namespace common
