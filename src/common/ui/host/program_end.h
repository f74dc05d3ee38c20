#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace common {

// How the program ends and starts again: the exit code it ends with, whether it is ending, and the
// two ways out that tests replace (ending the process, starting a new one).
class TProgramEnd {
 public:
  using ExitHook = std::function<void(int exit_code)>;
  using ProcessStarter =
      std::function<bool(const QString& program, const QStringList& arguments, const QString& working_dir)>;

  // How the process ends and how a new one starts; tests replace them.
  void SetExitHook(ExitHook hook) { exit_hook_ = std::move(hook); }
  void SetProcessStarter(ProcessStarter starter) { process_starter_ = std::move(starter); }
  // The program asked to end (genconfig, lost connection); the entry does not run the event loop then.
  bool Terminating() const { return terminating_; }
  int ExitCode() const { return exit_code_; }

 protected:
  TProgramEnd() = default;
  ~TProgramEnd() = default;

  // Asks the program to end with the code: the event loop stops, or is not entered.
  void Terminate(int exit_code);
  const ExitHook& Hook() const { return exit_hook_; }
  // Starts this program again with the arguments, detached; false when it did not start.
  bool StartAgain(const QStringList& arguments) const;
  // Ends the process at once with the code; a hook, when one is set, takes the end instead.
  static void Exit(const ExitHook& hook, int exit_code);

 private:
  ExitHook exit_hook_;
  ProcessStarter process_starter_;
  bool terminating_ = false;
  int exit_code_ = 0;
};

}  // namespace common
