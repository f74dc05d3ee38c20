// TfrmParentMain: report printing and mail.
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "base/process/child_process.h"

#include "common/core/settings/app_settings.h"
#include "common/ui/reports/report_printing.h"
#include "common/ui/shell/main_window_base.h"
#include "gui/app/prompter.h"

namespace common {

// Built at the first call and kept for the later ones, so a window that prints nothing never
// creates it.
TReportPrinting& TfrmParentMain::ReportPrinting() {
  if (!report_printing_) {
    report_printing_ = std::make_unique<TReportPrinting>(*this);
  }
  return *report_printing_;
}

void TfrmParentMain::PrintDocument(int doc_type) {
  ReportPrinting().PrintDocument(doc_type);
}

// Chooses between two routes: the external program when the "extmailer" node exists and has
// "enabled" set, otherwise the built-in sender. Without host settings the node is nil, which also
// leads to the built-in sender. The external route reports only to the log, while the built-in one
// ends in MailResult, which shows a failure to the user as well.
void TfrmParentMain::SendMail(const TSendMailArgs& args) {
  const TSettingsNode mailer =
      HostSettings() != nullptr ? HostSettings()->Root().Node("extmailer") : TSettingsNode();
  if (!mailer.IsNil() && mailer.GetBool("enabled")) {
    // A program name MailerProgram refuses and a failed start both end in the handler below as a
    // log line; the caller learns of neither.
    try {
      // The mailer's SMTP host is a setting; its arguments go as a list, never through a shell, and
      // the password on its standard input.
      const std::filesystem::path program = MailerProgram(mailer.GetStr("binary"));
      std::vector<std::string> argv{program.string()};
      const std::vector<std::string> arguments =
          ExternalMailerArguments(args, mailer.GetStr("smtp", "smtp.gmail.com"), DataDir());
      argv.insert(argv.end(), arguments.begin(), arguments.end());
      base::ChildProcess::Options options;
      options.output = base::ChildOutput::kDiscard;
      options.directory = DataDir().string();
      options.new_session = true;
      options.feed_input = true;
      options.input = ExternalMailerInput(args);
      int error = 0;
      if (!base::ChildProcess::Start(argv, options, error)) {
        throw std::runtime_error("the mailer " + program.string() +
                                 " did not start: " + std::strerror(error));
      }
      WriteToLog("Mail sent successfully", LogLevel::kNormal);
    } catch (const std::exception& error) {
      WriteToLog(error.what(), LogLevel::kNormal);
    }
    // The setting has picked the route: after a failed external start the built-in sender is not
    // tried.
    return;
  }
  if (!mail_sender_) {
    mail_sender_ = std::make_unique<TMailSender>(this);
  }
  mail_sender_->Start(args, [this](bool failed, const std::string& reason) { MailResult(failed, reason); });
}

std::filesystem::path TfrmParentMain::MailerProgram(const std::string& binary) const {
  // A database setting names it: it stays a program of the program folder.
  const std::filesystem::path relative = std::filesystem::path(binary).lexically_normal();
  // Normalising first folds the inner steps: "tools/../mailer" becomes "mailer" and passes, while
  // "tools/../../mailer" becomes "../mailer" and is refused. relative.empty() has to be tested
  // before begin() is read, since an empty path has no first element.
  if (binary.empty() || relative.is_absolute() || relative.empty() || *relative.begin() == "..") {
    throw std::runtime_error("the mailer \"" + binary + "\" is not a program of the program folder");
  }
  return ProgramDir() / relative;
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
