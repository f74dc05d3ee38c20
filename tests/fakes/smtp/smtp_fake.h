#pragma once

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fakes {

// A mail server on 127.0.0.1 that speaks enough SMTP for a client: EHLO with AUTH PLAIN and LOGIN
// (no STARTTLS), MAIL, RCPT, DATA, RSET, NOOP and QUIT. It keeps every accepted letter and refuses
// the logins and recipients it is told to.
class SmtpFake {
 public:
  struct Letter {
    std::string auth;  // the decoded AUTH PLAIN or LOGIN credentials as "user:password"
    std::string mail_from;
    std::vector<std::string> rcpt_to;
    std::string data;  // without the final "." line, dot-stuffing undone
  };

  SmtpFake();
  ~SmtpFake();
  SmtpFake(const SmtpFake&) = delete;
  SmtpFake& operator=(const SmtpFake&) = delete;

  int port() const { return port_; }
  std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }
  void RefuseRecipient(const std::string& address);
  void AcceptRecipient(const std::string& address);
  void RefuseLogin() { refuse_login_ = true; }
  std::vector<Letter> Letters() const;

 private:
  void Serve();
  void Session(int client);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_ = false;
  std::atomic<bool> refuse_login_ = false;
  mutable std::mutex mutex_;
  std::set<std::string> refused_;
  std::vector<Letter> letters_;
  std::thread thread_;
};

}  // namespace fakes
