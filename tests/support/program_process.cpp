/*
 * Runs a built program as a child process and lets a test watch it from outside. The constructors
 * settle the executable, the folder and the environment; Start then spawns the child once, with
 * its output sent to files in that folder. Waiting is done by polling: the log files are read
 * again and again, and the child's end is looked for without blocking. The process id and the
 * remembered exit code are the state that the waiting methods and the destructor share.
 */
#include "program_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "base/text/codepage.h"

extern char** environ;

namespace testsupport {
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so output may be asked for before the
// program has started.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A hard link when the build and the temporary folder share a file system, else a copy.
void LinkOrCopy(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::create_hard_link(from, to, error);
  if (error) {
    fs::copy_file(from, to);
  }
}

}  // namespace

// own_folder_ is declared before folder_ and is therefore built first; swapping the two members
// would make folder_ read a folder that does not exist yet.
ProgramProcess::ProgramProcess(std::string program)
    : own_folder_(std::in_place), folder_(own_folder_->path()) {
  const fs::path bin(TORNEL_PROGRAM_DIR);
  executable_ = folder_ / program;
  LinkOrCopy(bin / program, executable_);
  if (fs::exists(bin / "tornel-defaults.ini")) {
    fs::copy_file(bin / "tornel-defaults.ini", folder_ / "tornel-defaults.ini");
  }
  env_["QT_QPA_PLATFORM"] = "offscreen";
}

// own_folder_ stays empty here, so the folder is left to the caller when this object goes.
ProgramProcess::ProgramProcess(fs::path executable, fs::path folder)
    : executable_(std::move(executable)), folder_(std::move(folder)) {
  env_["QT_QPA_PLATFORM"] = "offscreen";
}

ProgramProcess::~ProgramProcess() {
  // A known exit code means the child was already reaped, and its number may by then belong to
  // another process. Otherwise the wait after the kill keeps a zombie from staying behind.
  if (pid_ > 0 && !exit_code_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void ProgramProcess::Start(const std::vector<std::string>& arguments) {
  if (pid_ > 0) {
    throw std::logic_error("ProgramProcess: started already");
  }
  // Merging through a map leaves one entry for each name: an inherited QT_QPA_PLATFORM is
  // replaced, not listed twice.
  std::map<std::string, std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string line(*entry);
    // Only the first equals sign separates, so A=b=c gives the name A and the value b=c.
    const auto eq = line.find('=');
    env[line.substr(0, eq)] = eq == std::string::npos ? "" : line.substr(eq + 1);
  }
  for (const auto& [name, value] : env_) {
    env[name] = value;
  }
  std::vector<std::string> env_lines;
  for (const auto& [name, value] : env) {
    env_lines.push_back(name + "=" + value);
  }
  std::vector<std::string> args{executable_.string()};
  args.insert(args.end(), arguments.begin(), arguments.end());

  // The result points into the strings passed in, so these must stay unchanged until posix_spawn
  // has returned.
  const auto pointers = [](std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) {
      result.push_back(s.data());
    }
    result.push_back(nullptr);
    return result;
  };
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(env_lines);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Reading standard input gives end of file at once instead of taking the test runner's input.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const std::string out = (folder() / "stdout.txt").string();
  const std::string err = (folder() / "stderr.txt").string();
  // Truncating means that a later run in the same folder starts with empty output files.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The test runner's signal mask and ignored signals are not the program's.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Without these flags posix_spawn would disregard the mask and the default signals set above.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const int error = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    // The value is unspecified after a failed spawn; -1 keeps the destructor from signalling a
    // foreign process.
    pid_ = -1;
    throw std::runtime_error("cannot start " + args[0]);
  }
}

void ProgramProcess::Signal(int signal_number) const {
  if (pid_ > 0) {
    ::kill(pid_, signal_number);
  }
}

bool ProgramProcess::WaitForLog(std::string_view text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (LogText().find(text) != std::string::npos) {
      return true;
    }
    if (WaitForExit(std::chrono::milliseconds(0))) {
      // The last lines may have been written between the read above and the child's end, so the
      // log is read once more.
      return LogText().find(text) != std::string::npos;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::optional<int> ProgramProcess::WaitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The child is looked at before the deadline is, so a timeout of 0 still makes one check. A
  // child can be reaped only once, which is why later calls return the stored code.
  while (pid_ > 0 && !exit_code_) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 128 + 9 = 137.
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return exit_code_;
}

std::string ProgramProcess::LogText() const {
  std::string text;
  std::error_code error;
  // With the error code, a log folder that does not exist yet yields no entries instead of an
  // exception. The order of the files is unspecified.
  for (const auto& entry : fs::directory_iterator(folder() / "logs", error)) {
    text += base::ToUtf8(ReadFile(entry.path()), "CP1251");
  }
  return text;
}

std::string ProgramProcess::Stdout() const {
  return ReadFile(folder() / "stdout.txt");
}

std::string ProgramProcess::Stderr() const {
  return ReadFile(folder() / "stderr.txt");
}

}  // namespace testsupport
