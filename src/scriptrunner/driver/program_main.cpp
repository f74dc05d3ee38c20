#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace

namespace qvs {

int RunQvsscriptProgram(int argc, char** argv, std::function<void(TpFIBScript&)> setup_engine) {
  std::ios::sync_with_stdio(false);
  TerminationWatch termination;  // before the engine starts any thread
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  HidePasswordArguments(argc, argv);
  RunnerServices services = DatabaseServices();
  services.stop_signal = [&termination] { return termination.Received(); };
  services.setup_engine = std::move(setup_engine);
  int exit_code = 0;
  {
    Runner runner(std::cout, ProgramFolder(argc > 0 ? argv[0] : nullptr), std::move(services));
    // A long statement ends at the signal, not when the server is done with it.
    termination.SetOnSignal([&runner] { runner.Engine().Database().CancelRunningStatement(); });
    exit_code = runner.Main(arguments);
    termination.SetOnSignal({});
  }
  std::cout.flush();
  // Once, here, in order: the attachments are gone, and nothing of the library runs on another thread.
  fb::Client::ShutdownAll();
  return exit_code;
}

}  // namespace qvs
