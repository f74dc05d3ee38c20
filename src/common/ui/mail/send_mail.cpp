/*
 * Sends a letter over SMTP on a background thread and reports the outcome through the receiver's
 * event loop; it also prepares the arguments, body files and password input for an external
 * mailer. TMailSender::Start creates a TSendMailThread, whose Execute calls SendMailNow and queues
 * the callback. An empty reason means success. The thread and the queued callback share one State,
 * which lives until the last of them lets go.
 */
#include "common/ui/mail/send_mail.h"

#include <QMetaObject>
#include <QPointer>
#include <atomic>
#include <thread>

#include "base/files/replacing_file.h"
#include "base/text/codepage.h"
#include "common/core/mail/smtp_send.h"
#include "net/mime_message.h"

namespace common {
namespace {

void WriteAnsiFile(const std::filesystem::path& file, const std::string& utf8) {
  base::WriteFileWhole(file, base::FromUtf8(utf8, base::kAnsiCodePage));
}

}  // namespace

std::vector<std::string> ExternalMailerArguments(const TSendMailArgs& args,
                                                 const std::string& mailer_smtp_host,
                                                 const std::filesystem::path& work_dir) {
  std::vector<std::string> list{"-to",        args.pTo,         "-from",   args.From,       "+cc",
                                "+bc",        "-starttls",      "-port",   "587",           "-auth",
                                "-smtp",      mailer_smtp_host, "-log",    "logs/mail.log", "-sub",
                                args.Subject, "-user",          args.login};
  if (!args.TextBody.empty()) {
    WriteAnsiFile(work_dir / "file.txt", args.TextBody);
    // The name is relative, so the mailer has to run with work_dir as its current folder.
    list.insert(list.end(), {"-attach", "file.txt,text/plain,i"});
  }
  if (!args.HTMLBody.empty()) {
    WriteAnsiFile(work_dir / "file.htm", args.HTMLBody);
    list.insert(list.end(), {"-attach", "file.htm,text/html,i"});
  }
  if (!args.attach.empty()) {
    // The mailer takes the type from here; it has always been declared so.
    list.insert(list.end(), {"-attach", args.attach + ",image/png"});
  }
  return list;
}

// The password travels here and not in ExternalMailerArguments, which passes only the login.
std::string ExternalMailerInput(const TSendMailArgs& args) {
  // One line, as a mailer asking for its password reads it.
  return args.password + "\n";
}

struct TSendMailThread::State {
  TSendMailArgs args;
  QPointer<QObject> receiver;
  TPostMailResult post_mail_result;
  // Atomic because the worker thread sets it while Finished reads it from another.
  std::atomic<bool> finished = false;
};

TSendMailThread::TSendMailThread(TSendMailArgs args, QObject* receiver, TPostMailResult post_mail_result)
    : state_(std::make_shared<State>()) {
  state_->args = std::move(args);
  state_->receiver = receiver;
  state_->post_mail_result = std::move(post_mail_result);
  // Starts last, since Execute reads the state at once.
  thread_ = std::make_unique<std::thread>([this] { Execute(); });
}

TSendMailThread::~TSendMailThread() {
  if (thread_ && thread_->joinable()) {
    // Blocks until the letter is done; destroying a thread that is still joinable would terminate
    // the program.
    thread_->join();
  }
}

bool TSendMailThread::Finished() const {
  return state_->finished;
}

std::string SendMailNow(const TSendMailArgs& a) {
  std::string reason;
  try {
    net::MailLetter letter;
    letter.from = a.From;
    letter.to = a.pTo;
    letter.cc = a.CCList;  // shown in the header only: copies are not delivered
    letter.subject = a.Subject;
    letter.html = a.TextBody.empty();  // the HTML body only when there is no plain text
    letter.body = letter.html ? a.HTMLBody : a.TextBody;
    if (!a.attach.empty()) {
      letter.attachments.push_back(a.attach);
    }
    if (SmtpSendMessage(a.From, a.pTo, a.Host, net::ComposeLetter(letter), a.login, a.password, &reason)) {
      return {};
    }
  } catch (const std::exception& e) {
    // An unreadable attachment is a failed letter the user must hear of, not a silent end.
    reason = e.what();
  }
  // A refusal without a reason still needs some text, because callers take an empty string as
  // success.
  return reason.empty() ? std::string("the letter was not accepted") : reason;
}

void TSendMailThread::Execute() {
  const std::shared_ptr<State> state = state_;
  const std::string reason = SendMailNow(state->args);
  const bool accepted = reason.empty();
  if (state->receiver) {
    QMetaObject::invokeMethod(
        state->receiver.data(),
        [state, accepted, reason] {
          // The first argument is true on failure, hence the negation.
          if (state->post_mail_result)
            state->post_mail_result(!accepted, reason);
        },
        Qt::QueuedConnection);
  }
  // Set last, after the callback is queued, so that joining a finished thread in Start hardly
  // waits.
  state->finished = true;
}

TMailSender::~TMailSender() {
  // Each thread has this object as its receiver, so none may outlive it.
  threads_.clear();  // joins every letter still on its way
}

void TMailSender::Start(TSendMailArgs args, TSendMailThread::TPostMailResult on_result) {
  std::erase_if(threads_, [](const auto& thread) { return thread->Finished(); });
  threads_.push_back(std::make_unique<TSendMailThread>(std::move(args), this, std::move(on_result)));
}

}  // namespace common
