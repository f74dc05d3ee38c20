#pragma once

#include <functional>
#include <string>
#include <vector>

namespace net {

enum class SmtpAuth { kAuto, kNone, kPlain, kLogin, kCramMd5 };

struct SmtpSettings {
  std::string host;
  std::string port = "25";
  std::string user_name;
  std::string password;
  bool full_ssl = false;  // TLS from the first byte (SMTPS)
  bool auto_tls = true;   // STARTTLS when the server offers it
  SmtpAuth auth = SmtpAuth::kAuto;
  bool verify_peer = true;
  long timeout_seconds = 60;
};

// One step of the dialogue: "CONNECT", "COMMAND", "RESPONSE", "HEADER" or "REQUEST_DONE", with its
// text; credentials never appear in it.
struct SmtpEvent {
  std::string name;
  std::string text;
};
using SmtpEventSink = std::function<void(const SmtpEvent&)>;

// Delivers a composed message to every recipient. A password goes only over TLS, except to a
// server on this machine; certificates are checked unless the settings say otherwise. Empty when
// the server took the message for every recipient; otherwise the reasons, the server's own answer
// among them when it refused.
std::vector<std::string> SmtpSend(const SmtpSettings& settings, const std::string& from_address,
                                  const std::vector<std::string>& recipients, const std::string& message,
                                  const SmtpEventSink& on_event = {});

}  // namespace net
