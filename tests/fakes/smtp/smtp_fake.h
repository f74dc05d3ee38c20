#pragma once

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "loopback_listener.h"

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
  SmtpFake(const SmtpFake&) = delete;
  SmtpFake& operator=(const SmtpFake&) = delete;

  int port() const { return listener_.port(); }
  std::string HostPort() const { return "127.0.0.1:" + std::to_string(listener_.port()); }
  void RefuseRecipient(const std::string& address);
  void AcceptRecipient(const std::string& address);
  void RefuseLogin() { refuse_login_ = true; }
  std::vector<Letter> Letters() const;

 private:
  void Session(int client);

  std::atomic<bool> refuse_login_ = false;
  mutable std::mutex mutex_;
  std::set<std::string> refused_;
  std::vector<Letter> letters_;
  LoopbackListener listener_;  // last: its thread serves the state above
};

}  // namespace fakes
