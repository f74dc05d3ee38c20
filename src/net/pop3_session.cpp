/*
 * Holds the dialogue with a POP3 server over a LineSocket, from greeting and login to listing,
 * fetching and deleting. The commands run through Command, which leaves the answer in
 * response_lines_, and its first line decides success. Socket errors become a "-ERR" line there,
 * so callers read them like a refusal by the server. The atomic state_ lets another thread follow
 * the progress; the line lists have no such protection.
 */
#include "net/pop3_session.h"

#include <stdexcept>

#include "base/text/ascii_case.h"
#include "net/curl_easy.h"

namespace net {

namespace {

// Sets the state back in its destructor, so early returns and exceptions are covered too. It holds
// a reference, so the state has to outlive it.
class ReadyAtEnd {
 public:
  explicit ReadyAtEnd(std::atomic<Pop3State>& state) : state_(state) {}
  ~ReadyAtEnd() { state_ = Pop3State::kReady; }
  ReadyAtEnd(const ReadyAtEnd&) = delete;
  ReadyAtEnd& operator=(const ReadyAtEnd&) = delete;

 private:
  std::atomic<Pop3State>& state_;
};

}  // namespace

bool Pop3Session::ResponseOk() const {
  return !response_lines_.empty() && base::TrimView(response_lines_.front()).starts_with("+OK");
}

bool Pop3Session::Connect() {
  if (Connected()) {
    // Raised outside the try block, so it reaches the caller as an exception and leaves the open
    // connection and its last answer alone.
    throw std::runtime_error("POP3 component already connected");
  }
  response_lines_.clear();
  // Every way out leaves the client ready for the next command.
  const ReadyAtEnd ready(state_);
  try {
    state_ = Pop3State::kDnsLookup;
    socket_.Connect(settings_.host, settings_.port, kTimeoutSeconds,
                    [this] { state_ = Pop3State::kConnecting; });
    state_ = Pop3State::kConnected;
    if (settings_.full_ssl) {
      socket_.StartTls(settings_.host, settings_.verify_peer);
    }
    state_ = Pop3State::kWaitingBanner;
    response_lines_.push_back(socket_.ReadLine());
    if (ResponseOk() && settings_.auto_tls && !settings_.full_ssl) {
      // STLS itself goes in plain text. If it is refused, the connection closes rather than going
      // on without TLS, and the refusal stays in response_lines_. After the handshake no second
      // greeting is read.
      if (!Command("STLS", nullptr)) {
        socket_.Close();
        return false;
      }
      socket_.StartTls(settings_.host, settings_.verify_peer);
    }
  } catch (const std::exception& e) {
    socket_.Close();
    response_lines_ = {"-ERR " + std::string(e.what())};
  }
  return ResponseOk();
}

bool Pop3Session::Command(const std::string& command, std::vector<std::string>* lines) {
  response_lines_.clear();
  if (!Connected()) {
    return false;
  }
  // A line break in a user name or password would otherwise start a second command on the server.
  if (command.find_first_of("\r\n") != std::string::npos) {
    response_lines_ = {"-ERR A command cannot hold a line break"};
    return false;
  }
  const ReadyAtEnd ready(state_);
  try {
    state_ = Pop3State::kWaitingResponse;
    socket_.WriteLine(command);
    response_lines_.push_back(socket_.ReadLine());
    // Lines follow just a "+OK". After a refusal none come, and reading on would wait until the
    // time-out.
    if (lines != nullptr && ResponseOk()) {
      for (std::string line = socket_.ReadLine(); line != "."; line = socket_.ReadLine()) {
        // A line that begins with "." has a second one in front.
        lines->push_back(line.starts_with("..") ? line.substr(1) : line);
      }
    }
  } catch (const std::exception& e) {
    // Lines read before the break stay in `lines`, so the result has to be checked before they are
    // used.
    response_lines_ = {"-ERR " + std::string(e.what())};
  }
  return ResponseOk();
}

bool Pop3Session::User() {
  return Command("USER " + settings_.user_name, nullptr);
}

bool Pop3Session::Pass() {
  if (Connected() && !socket_.IsTls() && !IsLoopbackHost(settings_.host)) {
    response_lines_ = {"-ERR The password is not sent to " + settings_.host + " without TLS"};
    return false;
  }
  return Command("PASS " + settings_.password, nullptr);
}

bool Pop3Session::ConnectAndAuth() {
  const auto step = [this](bool done) {
    if (done) {
      state_ = Pop3State::kInternalReady;
    }
    return done;
  };
  // The first failed step ends the chain, and response_lines_ keeps its answer. Each call before
  // the last leaves kReady behind, which `step` replaces on success.
  const bool done = step(Connect()) && step(User()) && Pass();
  state_ = Pop3State::kReady;
  return done;
}

bool Pop3Session::List() {
  // Emptied first, so a failed LIST does not leave the lines of an earlier one; Uidl and Retr do
  // the same.
  list_lines_.clear();
  return Command("LIST", &list_lines_);
}

bool Pop3Session::Uidl() {
  uidl_lines_.clear();
  return Command("UIDL", &uidl_lines_);
}

bool Pop3Session::Retr(std::int32_t number) {
  message_lines_.clear();
  return Command("RETR " + std::to_string(number), &message_lines_);
}

bool Pop3Session::Dele(std::int32_t number) {
  return Command("DELE " + std::to_string(number), nullptr);
}

bool Pop3Session::Quit() {
  // The server removes the messages marked by DELE when it handles QUIT. The socket closes
  // whatever the answer is.
  const bool done = Command("QUIT", nullptr);
  socket_.Close();
  return done;
}

}  // namespace net
