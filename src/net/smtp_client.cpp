/*
 * Sends one message by SMTP through libcurl and reports the dialogue as events. SmtpSend sets up
 * the transfer, ReadUpload feeds it the message, and OnTrace passes libcurl's trace to a Dialogue.
 * That object pairs commands with replies for the caller's sink and remembers the first reply and
 * the last refusal, from which SmtpSend words a failure. An empty result means success.
 */
#include "net/smtp_client.h"

#include <algorithm>
#include <cstring>

#include "base/text/ascii_case.h"
#include "net/curl_easy.h"

namespace net {
namespace {

// Refers to the message without copying it, so the message has to outlive the transfer. The offset
// never passes its size.
struct Upload {
  const std::string& data;
  std::size_t offset = 0;
};

// Hands over the next piece: with room for 16384 bytes, a message of 20000 goes as 16384 and 3616.
// After that it returns 0, which means the end to libcurl.
std::size_t ReadUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  const std::size_t n = std::min(size * count, upload->data.size() - upload->offset);
  std::memcpy(buffer, upload->data.data() + upload->offset, n);
  upload->offset += n;
  return n;
}

// Follows the dialogue through libcurl's trace: the commands sent, the replies read and the
// start of the message, and hands each step on with the credentials masked.
class Dialogue {
 public:
  Dialogue(const SmtpEventSink& sink, const std::string& message) : sink_(sink), message_(message) {}

  void Sent(std::string_view data) {
    for (std::string line : SplitLines(data)) {
      const std::string upper = base::AsciiUpper(line);
      // Here the credentials stand on the command's own line. A bare "AUTH PLAIN" shows nothing,
      // and its answer is caught by the challenge test below.
      if (upper.starts_with("AUTH PLAIN ")) {
        line = "AUTH PLAIN ****";
      } else if (challenged_) {
        line = "****";  // an answer to a 334 challenge: user name, password or digest
      }
      // Keeps the masked line, so the REQUEST_DONE event does not reveal what COMMAND hid.
      pending_ = line;
      Emit("COMMAND", line);
    }
  }

  void Received(std::string_view data) {
    for (const std::string& line : SplitLines(data)) {
      if (first_reply_.empty()) {
        first_reply_ = line;
      }
      // Collects a reply of several lines until its last one; "250-SIZE" and "250 HELP" become one
      // RESPONSE event.
      reply_ += (reply_.empty() ? "" : "\r\n") + line;
      // "250-..." continues a reply, "250 ..." ends it.
      if (line.size() >= 4 && line[3] == '-') {
        continue;
      }
      // SMTP replies that begin with 4 are temporary refusals, those with 5 permanent ones.
      if (line[0] == '4' || line[0] == '5') {
        refusal_ = reply_;
      }
      // Decided anew at the end of each reply, so masking stops once the server answers with
      // something other than 334.
      challenged_ = line.starts_with("334");
      Emit("RESPONSE", reply_);
      // The greeting answers no command and so gives a RESPONSE without a REQUEST_DONE.
      if (!pending_.empty()) {
        std::string done = "RequestDone Rq=\"" + pending_ + "\"";
        if (line.size() >= 1 && (line[0] == '4' || line[0] == '5')) {
          done += " Error=\"" + reply_ + "\"";
        }
        Emit("REQUEST_DONE", done);
        pending_.clear();
      }
      reply_.clear();
    }
  }

  // Called for each block of data sent, but reports the headers once. They come from the message
  // itself, up to the empty line that ends them; a folded header gives one event per line.
  void MessageStarts() {
    if (headers_sent_) {
      return;
    }
    headers_sent_ = true;
    for (const std::string& line : SplitLines(message_)) {
      if (line.empty()) {
        break;
      }
      Emit("HEADER", line);
    }
  }

  void Emit(const std::string& name, const std::string& text) const {
    if (sink_) {
      sink_({name, text});
    }
  }

  const std::string& FirstReply() const { return first_reply_; }
  // The last reply that refused something.
  const std::string& Refusal() const { return refusal_; }

 private:
  // Both are references to arguments of SmtpSend, which outlive the Dialogue there.
  const SmtpEventSink& sink_;
  const std::string& message_;
  std::string reply_;
  std::string pending_;
  std::string first_reply_;
  std::string refusal_;
  bool challenged_ = false;
  bool headers_sent_ = false;
};

int OnTrace(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
  auto* dialogue = static_cast<Dialogue*>(user);
  // The trace data has no terminating zero, so its length has to be carried along.
  const std::string_view text(data, size);
  if (type == CURLINFO_HEADER_OUT) {
    dialogue->Sent(text);
  } else if (type == CURLINFO_HEADER_IN) {
    dialogue->Received(text);
  } else if (type == CURLINFO_DATA_OUT) {
    dialogue->MessageStarts();
  }
  return 0;
}

// The null result for kAuto leaves the choice of method to libcurl.
const char* LoginOptions(SmtpAuth auth) {
  switch (auth) {
    case SmtpAuth::kPlain:
      return "AUTH=PLAIN";
    case SmtpAuth::kLogin:
      return "AUTH=LOGIN";
    case SmtpAuth::kCramMd5:
      return "AUTH=CRAM-MD5";
    case SmtpAuth::kAuto:
    case SmtpAuth::kNone:
      break;
  }
  return nullptr;
}

// A time-out can also strike in the middle of the dialogue, so the caller also checks that no
// reply has come.
bool IsConnectFailure(CURLcode code) {
  return code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
         code == CURLE_OPERATION_TIMEDOUT;
}

}  // namespace

std::vector<std::string> SmtpSend(const SmtpSettings& settings, const std::string& from_address,
                                  const std::vector<std::string>& recipients, const std::string& message,
                                  const SmtpEventSink& on_event) {
  const bool with_password = settings.auth != SmtpAuth::kNone && !settings.password.empty();
  // With full_ssl the connection is encrypted from its start, so there is nothing to demand of
  // STARTTLS.
  const bool needs_tls = with_password && !IsLoopbackHost(settings.host) && !settings.full_ssl;
  if (needs_tls && !settings.auto_tls) {
    // Refused before anything is opened, so the sink gets no event at all.
    return {"The password is not sent to " + settings.host + " without TLS"};
  }
  CurlList rcpt;
  for (const std::string& address : recipients) {
    rcpt.Append("<" + address + ">");
  }
  CurlEasy curl;
  CURL* c = curl.get();
  const std::string url =
      std::string(settings.full_ssl ? "smtps://" : "smtp://") + settings.host + ":" + settings.port;
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  // ALL makes the transfer fail when the server offers no STARTTLS, before the password would go
  // out. TRY goes on in plain text in that case.
  curl_easy_setopt(c, CURLOPT_USE_SSL,
                   needs_tls           ? CURLUSESSL_ALL
                   : settings.auto_tls ? CURLUSESSL_TRY
                                       : CURLUSESSL_NONE);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, settings.verify_peer ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, settings.verify_peer ? 2L : 0L);
  if (settings.auth != SmtpAuth::kNone && (!settings.user_name.empty() || !settings.password.empty())) {
    curl_easy_setopt(c, CURLOPT_USERNAME, settings.user_name.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, settings.password.c_str());
    if (const char* options = LoginOptions(settings.auth)) {
      curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, options);
    }
  }
  const std::string from = "<" + from_address + ">";
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
  // libcurl keeps this pointer and does not copy the list. `rcpt` is declared before `curl` and so
  // outlives it.
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
  Upload upload{message};
  curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadUpload);
  curl_easy_setopt(c, CURLOPT_READDATA, &upload);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, settings.timeout_seconds);
  curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, settings.timeout_seconds);
  // Keeps libcurl from using signals for its time-outs, which would disturb a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  Dialogue dialogue(on_event, message);
  // The debug function is called just while VERBOSE is on.
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, OnTrace);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, &dialogue);
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  dialogue.Emit("CONNECT", "Connecting to " + settings.host + ":" + settings.port + "...");
  const CURLcode code = curl_easy_perform(c);
  // `dialogue` is declared after `curl` and destroyed before it. With tracing left on, a goodbye
  // sent when the handle closes would reach a dead object.
  curl_easy_setopt(c, CURLOPT_VERBOSE, 0L);  // the goodbye goes unreported
  if (code == CURLE_OK) {
    return {};
  }
  // The most telling reason comes first: no contact at all, then a greeting other than 220, then
  // the server's last refusal, and libcurl's own text when none of these applies.
  if (IsConnectFailure(code) && dialogue.FirstReply().empty()) {
    long os_error = 0;
    curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &os_error);
    return {"Cannot connect to " + settings.host + " on port " + settings.port + ". Error " +
            std::to_string(os_error)};
  }
  if (!dialogue.FirstReply().empty() && !dialogue.FirstReply().starts_with("220")) {
    return {dialogue.FirstReply()};
  }
  if (!dialogue.Refusal().empty()) {
    // A refusal of several lines is returned with one element for each line.
    return SplitLines(dialogue.Refusal());
  }
  return {CurlFailureText(code, error)};
}

}  // namespace net
