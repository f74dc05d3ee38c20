#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/process/signal_name.h"
#include "base/process/stack_thread.h"
#include "fb/client.h"
#include "scriptrunner/driver/options.h"
#include "scriptrunner/driver/program_main.h"
#include "scriptrunner/driver/runner.h"
#include "scriptrunner/driver/runner_database.h"
#include "scriptrunner/driver/termination_watch.h"

namespace {

// The folder of the running program, where its QVSScript.ini lives.
std::filesystem::path ProgramFolder(const char* argv0) {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error && self.has_parent_path()) {
    return self.parent_path();
  }
  const std::filesystem::path invoked(argv0 ? argv0 : "");
  return invoked.has_parent_path() ? invoked.parent_path() : std::filesystem::current_path(error);
}

// Overwrites the passwords of -P and -p in place, once copied, so that no other user of the machine
// reads them in the process list (/proc/<pid>/cmdline).
void HidePasswordArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (argument.size() > 2 && (argument[1] == 'P' || argument[1] == 'p') &&
        qvs::IsOptionArgument(argument)) {
      std::fill(argv[i] + 2, argv[i] + argument.size(), '*');
    }
  }
}

// The engine's parser recurses once for each term of a long OR chain: the 8 MB of a main thread
// end near 25,000 terms, where the engine's own request size limit lies near 130,000 (which takes
// about 130 MB). Only the pages a run touches are taken.
constexpr std::size_t kScriptStackBytes = std::size_t{512} << 20;

// While the runner lives, a signal cancels its running statement (a long statement ends at the
// signal, not when the server is done with it) and the runner says what a stop without the server
// leaves behind; after it, only the client library's end is waited for.
class SignalsOfRunner {
 public:
  SignalsOfRunner(qvs::TerminationWatch& watch, qvs::Runner& runner) : watch_(watch) {
    watch_.SetOnSignal([&runner] { runner.Engine().Database().CancelRunningStatement(); });
  }
  ~SignalsOfRunner() {
    watch_.SetOnSignal({});
    watch_.SetLastWords([](int signal) {
      const std::string text =
          "Terminated by " + base::SignalName(signal) +
          ": the client library has not let go of the server; the program ends without it.\n";
      if (::write(STDOUT_FILENO, text.data(), text.size()) < 0) {
        // nothing is left to say it to
      }
    });
  }
  SignalsOfRunner(const SignalsOfRunner&) = delete;
  SignalsOfRunner& operator=(const SignalsOfRunner&) = delete;

 private:
  qvs::TerminationWatch& watch_;
};

}  // namespace

namespace qvs {

int RunQvsscriptProgram(int argc, char** argv, std::function<void(TpFIBScript&)> setup_engine) {
  std::ios::sync_with_stdio(false);
  // A write past the file size limit or into a closed pipe fails as the error it is, which the run
  // reports, instead of ending the process without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  TerminationWatch termination;  // before the engine starts any thread
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  HidePasswordArguments(argc, argv);
  RunnerServices services = DatabaseServices();
  services.stop_signal = [&termination] { return termination.Received(); };
  services.bound_stop = [&termination](std::chrono::milliseconds timeout,
                                       std::function<void(int)> last_words) {
    termination.SetStopTimeout(timeout);
    termination.SetLastWords(std::move(last_words));
  };
  services.setup_engine = std::move(setup_engine);
  const std::filesystem::path program_folder = ProgramFolder(argc > 0 ? argv[0] : nullptr);
  const int exit_code = base::RunWithStack(kScriptStackBytes, [&] {
    Runner runner(std::cout, program_folder, std::move(services));
    const SignalsOfRunner signals(termination, runner);
    return runner.Main(arguments);
  });
  std::cout.flush();
  // Once, here, in order: the attachments are gone, and nothing of the library runs on another thread.
  fb::Client::ShutdownAll();
  return exit_code;
}

}  // namespace qvs
