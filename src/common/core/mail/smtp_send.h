#pragma once

#include <string>
#include <string_view>

namespace common {

// Where a letter goes: "host", "host:port" or "host:" (then the default port).
struct TSmtpServer {
  std::string host;
  int port = 25;
  // TLS from the first byte instead of STARTTLS: port 465, and the providers that only speak it.
  bool implicit_tls = false;
};

TSmtpServer ParseSmtpServer(std::string_view smtp_host);

// Delivers a composed letter (net::ComposeLetter) to every address of `mail_to` (comma-separated;
// an empty first address fails, empty later ones are skipped) through the server, logging in with
// the user and password when a user is given. STARTTLS is used whenever the server offers it; a
// password is never sent over a plain connection to anything but this machine. Certificates are
// verified. True when the server accepted the letter; otherwise false and `error` says why.
bool SmtpSendMessage(const std::string& mail_from, const std::string& mail_to, const std::string& smtp_host,
                     const std::string& mail_data, const std::string& username, const std::string& password,
                     std::string* error = nullptr);

}  // namespace common
