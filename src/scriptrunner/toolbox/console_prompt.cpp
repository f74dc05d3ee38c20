/*
 * Asks questions on a terminal and reads the answers line by line, with echo switched off for
 * secrets. PasswordQuery and ExecuteLoginDialog first check IsTerminal, then work through Write
 * and ReadLine. Both hand results to the caller's strings only after the last answer has been
 * read, so a cancelled prompt leaves them as they were.
 */
#include "scriptrunner/toolbox/console_prompt.h"

#include <termios.h>

#include <cerrno>

#include "base/text/ascii_case.h"
#include "sql/sql_text.h"
#include "sql/utf8_text.h"

namespace qvs {
namespace {

constexpr std::size_t kMaxPasswordChars = 255;

// Switches echo off for its lifetime.
class EchoOff {
 public:
  // ECHONL keeps the Enter key's line break visible while the typed characters are not. If either
  // terminal call fails, active_ stays false and the destructor restores nothing.
  explicit EchoOff(int fd) : fd_(fd) {
    if (::tcgetattr(fd_, &saved_) != 0) {
      return;
    }
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK);
    quiet.c_lflag |= ECHONL;
    active_ = ::tcsetattr(fd_, TCSANOW, &quiet) == 0;
  }
  ~EchoOff() {
    if (active_) {
      ::tcsetattr(fd_, TCSANOW, &saved_);
    }
  }
  // A copy would restore the saved settings a second time, at the end of its own lifetime.
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

// Counts characters, not bytes, and so cuts between characters: 255 two-byte characters keep 510
// bytes.
std::string FirstChars(const std::string& text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t chars = 0; i < text.size() && chars < count; ++chars) {
    char32_t code = 0;
    i += DecodeUTF8Char(text, i, code);
  }
  return text.substr(0, i);
}

}  // namespace

bool TerminalPrompt::IsTerminal() const {
  return ::isatty(input_) == 1;
}

// A write may take only part of the text, so the loop goes on with the remainder. An error other
// than EINTR drops the rest silently.
void TerminalPrompt::Write(std::string_view text) const {
  while (!text.empty()) {
    const ssize_t written = ::write(output_, text.data(), text.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::optional<std::string> TerminalPrompt::ReadLine(std::string_view prompt, bool hidden) const {
  // Set before the prompt appears, and undone by the destructor on every return path.
  std::optional<EchoOff> echo_off;
  if (hidden) {
    echo_off.emplace(input_);
  }
  Write(prompt);
  std::string line;
  for (;;) {
    char c = 0;
    // Reading one byte at a time leaves whatever follows the line break for the next ReadLine.
    const ssize_t got = ::read(input_, &c, 1);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return std::nullopt;  // end of input cancels, even after a partial line
    }
    if (c == '\n') {
      break;
    }
    line += c;
  }
  if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  return line;
}

bool PasswordQuery(std::string_view caption, std::string_view prompt, std::string& value,
                   const TerminalPrompt& terminal) {
  if (!terminal.IsTerminal()) {
    return false;
  }
  terminal.Write(std::string(caption) + "\n");
  const std::optional<std::string> typed = terminal.ReadLine(std::string(prompt) + ": ", true);
  if (!typed) {
    return false;
  }
  value = FirstChars(*typed, kMaxPasswordChars);
  return true;
}

bool ExecuteLoginDialog(std::string_view database_name, std::string& user_name, std::string& password,
                        std::string& role, const TerminalPrompt& terminal) {
  if (!terminal.IsTerminal()) {
    return false;
  }
  terminal.Write("Plemorax/QVSScript database login\nConnecting to " + std::string(database_name) + "...\n");
  std::string fields[3] = {user_name, password, role};
  // With both user name and password filled in, the dialog starts at 0 again, so every field can
  // be changed. It starts at 1 only when the password alone is blank.
  const int first = base::Trim(user_name).empty() ? 0 : (base::Trim(password).empty() ? 1 : 0);
  for (int field = first; field < 3; ++field) {
    std::string prompt = field == 0 ? "User name" : (field == 1 ? "Password" : "Role");
    // The current value is shown as the default, except for the password, which is only said to
    // exist.
    if (!fields[field].empty()) {
      prompt += field == 1 ? " [unchanged]" : " [" + fields[field] + "]";
    }
    const std::optional<std::string> typed = terminal.ReadLine(prompt + ": ", field == 1);
    if (!typed) {
      return false;
    }
    if (!typed->empty()) {
      fields[field] = field == 1 ? FirstChars(*typed, kMaxPasswordChars) : *typed;
    }
  }
  user_name = fields[0];
  password = fields[1];
  role = fields[2];
  return true;
}

}  // namespace qvs
