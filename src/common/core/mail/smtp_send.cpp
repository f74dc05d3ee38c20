#include "common/core/mail/smtp_send.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>

#include "base/ascii_case.h"
#include "common/core/mail/mail_message.h"

namespace common {
namespace {

// Providers whose servers take only implicit TLS, whatever port the user typed.
constexpr std::string_view kImplicitTlsDomains[] = {"ukr.net"};
constexpr long kTimeoutSeconds = 120;

using base::AsciiLower;

bool IsLoopback(const std::string& host) {
  return host == "localhost" || host == "::1" || host.starts_with("127.");
}

struct Upload {
  const std::string& data;
  std::size_t offset = 0;
};

std::size_t ReadUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  const std::size_t n = std::min(size * count, upload->data.size() - upload->offset);
  std::memcpy(buffer, upload->data.data() + upload->offset, n);
  upload->offset += n;
  return n;
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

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
  const std::string host = AsciiLower(server.host);
  server.implicit_tls = server.port == 465 ||
                        std::any_of(std::begin(kImplicitTlsDomains), std::end(kImplicitTlsDomains),
                                    [&](std::string_view d) { return host.find(d) != std::string::npos; });
  return server;
}

bool SmtpSendMessage(const std::string& mail_from, const std::string& mail_to, const std::string& smtp_host,
                     const std::string& mail_data, const std::string& username, const std::string& password,
                     std::string* error) {
  const auto fail = [&](std::string why) {
    if (error)
      *error = std::move(why);
    return false;
  };
  const TSmtpServer server = ParseSmtpServer(smtp_host);
  if (server.host.empty()) {
    return fail("no mail server is given");
  }
  std::unique_ptr<curl_slist, SlistDeleter> recipients;
  const std::vector<std::string> pieces = SplitRecipients(mail_to);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string address = BareAddress(pieces[i]);
    if (address.empty()) {
      if (i == 0)
        return fail("no receiver is given");
      continue;
    }
    curl_slist* appended = curl_slist_append(recipients.get(), ("<" + address + ">").c_str());
    if (appended == nullptr)
      return fail("out of memory");
    recipients.release();
    recipients.reset(appended);
  }
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    return fail("the mail client cannot start");
  }
  const std::string url = std::string(server.implicit_tls ? "smtps://" : "smtp://") + server.host + ":" +
                          std::to_string(server.port);
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  // A password only travels encrypted, except to a relay on this machine.
  const bool must_encrypt = !username.empty() && !IsLoopback(server.host);
  curl_easy_setopt(c, CURLOPT_USE_SSL, must_encrypt ? CURLUSESSL_ALL : CURLUSESSL_TRY);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!username.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, username.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());
  }
  const std::string from = "<" + BareAddress(mail_from) + ">";
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
  Upload upload{mail_data};
  curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadUpload);
  curl_easy_setopt(c, CURLOPT_READDATA, &upload);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(mail_data.size()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT, kTimeoutSeconds);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  char message[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);
  const CURLcode result = curl_easy_perform(c);
  if (result != CURLE_OK) {
    return fail(message[0] != '\0' ? message : curl_easy_strerror(result));
  }
  return true;
}

}  // namespace common
