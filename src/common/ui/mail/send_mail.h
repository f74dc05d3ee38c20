#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace common {

// The arguments of TfrmParentMain::SendMail, in its order.
struct TSendMailArgs {
  std::string Host;  // "host" or "host:port"
  std::string Subject;
  std::string pTo;
  std::string CCList;
  std::string From;
  std::string TextBody;
  std::string HTMLBody;
  std::string login;
  std::string password;
  std::string attach;
};

// The command line of the external mailer: its arguments, one per element (never through a shell),
// and the body files it attaches, written into `work_dir` in the ANSI code page. The password is
// not among them: the mailer reads it from its standard input (ExternalMailerInput).
std::vector<std::string> ExternalMailerArguments(const TSendMailArgs& args,
                                                 const std::string& mailer_smtp_host,
                                                 const std::filesystem::path& work_dir);
std::string ExternalMailerInput(const TSendMailArgs& args);

// Sends one letter on the calling thread: empty when the server accepted it, else why not.
std::string SendMailNow(const TSendMailArgs& args);

// One letter on its own worker thread. The result reaches the handler on the thread that owns the
// sender (the main thread): failed = true when the letter was not accepted, whatever the reason.
class TSendMailThread {
 public:
  using TPostMailResult = std::function<void(bool failed, const std::string& reason)>;
  TSendMailThread(TSendMailArgs args, QObject* receiver, TPostMailResult post_mail_result);
  ~TSendMailThread();  // waits for the exchange to end
  bool Finished() const;

 private:
  void Execute();
  struct State;
  std::shared_ptr<State> state_;
  std::unique_ptr<std::thread> thread_;
};

// Runs the letters of the program: each in its own thread, several at once; finished threads are
// collected when the next letter starts, the rest when the program ends.
class TMailSender : public QObject {
 public:
  explicit TMailSender(QObject* parent = nullptr) : QObject(parent) {}
  ~TMailSender() override;
  void Start(TSendMailArgs args, TSendMailThread::TPostMailResult on_result);

 private:
  std::vector<std::unique_ptr<TSendMailThread>> threads_;
};

}  // namespace common
