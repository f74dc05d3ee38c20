/*
 * Turns a typed server string and a composed letter into one SMTP delivery. SmtpSendMessage first
 * has ParseSmtpServer split the host text and decide on TLS, then reduces the recipient list to
 * bare addresses, fills the settings and hands everything to net::SmtpSend. Each failure found
 * here goes through one helper that fills the caller's error text and gives false.
 */
#include "common/core/mail/smtp_send.h"

#include <algorithm>
#include <charconv>

#include "base/text/ascii_case.h"
#include "net/mime_message.h"
#include "net/smtp_client.h"

namespace common {
namespace {

// Providers whose servers take only implicit TLS, whatever port the user typed.
constexpr std::string_view kImplicitTlsDomains[] = {"ukr.net"};
constexpr long kTimeoutSeconds = 120;

}  // namespace

// Cuts at the first colon; the default port 25 stays unless the text after it is wholly a number
// from 1 to 65535. So "mail:587" gives 587, while "mail:", "mail:25x" and "mail:70000" all give
// 25.
TSmtpServer ParseSmtpServer(std::string_view smtp_host) {
  TSmtpServer server;
  const auto colon = smtp_host.find(':');
  server.host = std::string(base::TrimView(smtp_host.substr(0, colon)));
  if (colon != std::string_view::npos) {
    const std::string_view port = base::TrimView(smtp_host.substr(colon + 1));
    int value = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (ec == std::errc() && end == port.data() + port.size() && value > 0 && value < 65536) {
      server.port = value;
    }
  }
  // The lower-case copy serves only the comparison; server.host keeps the spelling the user typed.
  const std::string host = base::AsciiLower(server.host);
  server.implicit_tls = server.port == 465 ||
                        std::any_of(std::begin(kImplicitTlsDomains), std::end(kImplicitTlsDomains),
                                    [&](std::string_view d) { return host.find(d) != std::string::npos; });
  return server;
}

bool SmtpSendMessage(const std::string& mail_from, const std::string& mail_to, const std::string& smtp_host,
                     const std::string& mail_data, const std::string& username, const std::string& password,
                     std::string* error) {
  // The caller may pass no error pointer, so the text is stored only when there is one.
  const auto fail = [&](std::string why) {
    if (error)
      *error = std::move(why);
    return false;
  };
  const TSmtpServer server = ParseSmtpServer(smtp_host);
  if (server.host.empty()) {
    return fail("no mail server is given");
  }
  std::vector<std::string> recipients;
  const std::vector<std::string> pieces = net::SplitAddressList(mail_to);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string address = net::BareAddress(pieces[i]);
    // Only an empty first piece is fatal: "a,,b" goes to a and b, but ",b" is refused.
    if (address.empty()) {
      if (i == 0)
        return fail("no receiver is given");
      continue;
    }
    recipients.push_back(address);
  }
  net::SmtpSettings settings;
  settings.host = server.host;
  settings.port = std::to_string(server.port);
  settings.full_ssl = server.implicit_tls;
  settings.auth = username.empty() ? net::SmtpAuth::kNone : net::SmtpAuth::kAuto;
  settings.user_name = username;
  settings.password = password;
  settings.timeout_seconds = kTimeoutSeconds;
  const std::vector<std::string> errors =
      net::SmtpSend(settings, net::BareAddress(mail_from), recipients, mail_data);
  // An empty list means success; otherwise its lines are joined with line feeds into one message.
  if (!errors.empty()) {
    std::string why;
    for (const std::string& line : errors) {
      why += (why.empty() ? "" : "\n") + line;
    }
    return fail(why);
  }
  return true;
}

}  // namespace common
