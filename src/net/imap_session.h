#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/line_socket.h"

namespace net {

struct ImapSettings {
  std::string host;
  std::string port = "143";
  std::string user_name;
  std::string password;
  bool uid = true;       // message numbers are unique ids
  bool auto_tls = true;  // STARTTLS when the server offers it
  bool full_ssl = true;  // TLS from the first byte (IMAPS)
  bool verify_peer = true;
};

// An IMAP mailbox, one command at a time; every operation succeeds when the server answers OK.
// Folder names are UTF-8 here and modified UTF-7 on the wire. LOGIN goes only over TLS, except to
// this machine; line breaks cannot slip a command into an argument.
class ImapSession {
 public:
  static constexpr int kTimeoutSeconds = 60;

  explicit ImapSession(ImapSettings settings) : settings_(std::move(settings)) {}

  ImapSettings& Settings() { return settings_; }

  bool Connect();
  std::optional<std::vector<std::string>> List(std::string_view from_folder);
  std::optional<std::vector<std::int64_t>> Search(std::string_view criteria);
  bool Select(std::string_view folder);
  // The number the server gives for `item` (MESSAGES, UNSEEN, ...); -1 on failure.
  std::int64_t Status(std::string_view folder, std::string_view item);
  bool Expunge();
  std::optional<std::string> Fetch(std::int64_t id);
  std::optional<std::string> FetchHeader(std::int64_t id);
  bool Append(std::string_view folder, std::string_view message);
  bool Copy(std::int64_t id, std::string_view folder);
  std::int64_t Size(std::int64_t id);
  std::string Flags(std::int64_t id);
  // STORE with "FLAGS.SILENT", "+FLAGS.SILENT" or "-FLAGS.SILENT".
  bool Store(std::int64_t id, std::string_view how, std::string_view flags);

  // The last line the server sent.
  const std::string& LastResponse() const { return last_response_; }

 private:
  // One untagged answer: its text with every literal replaced by "{}", and the literals.
  struct Untagged {
    std::string text;
    std::vector<std::string> literals;
  };
  // Sends the command (literals go after the server's go-ahead) and collects the untagged answers.
  // True when the tagged answer is OK.
  bool Exchange(const std::vector<std::string>& parts, std::vector<Untagged>* untagged = nullptr);
  Untagged ReadAnswer(std::string first_line);
  std::string MessageCommand(std::string_view command, std::int64_t id) const;
  std::optional<std::string> FetchLiteral(std::int64_t id, std::string_view item);
  std::optional<std::string> FetchItem(std::int64_t id, std::string_view item);
  bool Login();

  ImapSettings settings_;
  LineSocket socket_;
  int tag_ = 0;
  std::string last_response_;
};

// A text as an IMAP string: quoted, or a literal (given as a part of its own) when it holds line
// breaks or bytes outside ASCII. Literal parts begin with "\x01".
std::vector<std::string> ImapString(std::string_view text);

}  // namespace net
