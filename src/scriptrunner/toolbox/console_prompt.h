#pragma once

#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>

namespace qvs {

// Line prompts on a terminal. Input that is not a terminal is never read: the prompts report
// "cancelled" instead, so a script run from a pipe or a service cannot hang on a question.
class TerminalPrompt {
 public:
  explicit TerminalPrompt(int input = STDIN_FILENO, int output = STDERR_FILENO)
      : input_(input), output_(output) {}

  bool IsTerminal() const;
  void Write(std::string_view text) const;
  // Shows the prompt and reads one line; hidden input is not echoed. Empty at the end of input.
  std::optional<std::string> ReadLine(std::string_view prompt, bool hidden) const;

 private:
  int input_;
  int output_;
};

// Asks for a secret without echo; at most 255 characters are kept. False when cancelled.
bool PasswordQuery(std::string_view caption, std::string_view prompt, std::string& value,
                   const TerminalPrompt& terminal = TerminalPrompt());

// Asks for the user name, password and role of a database. Starts at the user name when it is blank,
// else at the password when that is blank; Enter keeps a field's value. False (nothing changed) when
// cancelled.
bool ExecuteLoginDialog(std::string_view database_name, std::string& user_name, std::string& password,
                        std::string& role, const TerminalPrompt& terminal = TerminalPrompt());

}  // namespace qvs
