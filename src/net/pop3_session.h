#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "net/line_socket.h"

namespace net {

struct Pop3Settings {
  std::string host;
  std::string port = "110";
  std::string user_name;
  std::string password;
  bool full_ssl = false;  // TLS from the first byte (POP3S, port 995)
  bool auto_tls = false;  // STLS after the greeting
  bool verify_peer = true;
};

// Where the client stands, in the codes block code reads.
enum class Pop3State : std::int32_t {
  kReady = 0,
  kDnsLookup = 1,
  kConnecting = 2,
  kConnected = 3,
  kInternalReady = 4,  // between the steps of ConnectAndAuth
  kWaitingBanner = 5,
  kWaitingResponse = 6,
  kAbort = 7,
};

// A POP3 mailbox, one command at a time. Every command keeps the server's answer lines; LIST,
// UIDL and RETR keep their lines too. A password goes only over TLS, except to this machine.
class Pop3Session {
 public:
  static constexpr int kTimeoutSeconds = 60;

  explicit Pop3Session(Pop3Settings settings) : settings_(std::move(settings)) {}

  Pop3Settings& Settings() { return settings_; }
  bool Connected() const { return socket_.IsOpen(); }
  // Readable from another thread while a command runs.
  Pop3State State() const { return state_; }

  // Connects and reads the greeting; raises "POP3 component already connected" when connected.
  bool Connect();
  bool User();
  bool Pass();
  // Connect, then USER and PASS while each succeeds; the outcome of the last step.
  bool ConnectAndAuth();
  bool List();
  bool Uidl();
  bool Retr(std::int32_t number);
  bool Dele(std::int32_t number);
  // QUIT, then the connection closes.
  bool Quit();

  const std::vector<std::string>& ResponseLines() const { return response_lines_; }
  const std::vector<std::string>& ListLines() const { return list_lines_; }
  const std::vector<std::string>& UidlLines() const { return uidl_lines_; }
  const std::vector<std::string>& MessageLines() const { return message_lines_; }

 private:
  // One command and its answer; the lines of a multi-line answer go to `lines`.
  bool Command(const std::string& command, std::vector<std::string>* lines);
  bool ResponseOk() const;

  Pop3Settings settings_;
  LineSocket socket_;
  std::atomic<Pop3State> state_ = Pop3State::kReady;
  std::vector<std::string> response_lines_;
  std::vector<std::string> list_lines_;
  std::vector<std::string> uidl_lines_;
  std::vector<std::string> message_lines_;
};

}  // namespace net
