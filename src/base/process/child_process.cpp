/*
 * Starts programs through posix_spawn, feeds and captures their standard streams over pipes, and
 * collects their exit status. Start prepares the arguments and file actions, spawns, writes the
 * input and returns an object that owns the pid and, with capture, the read end of the output
 * pipe. ReadOutput and Wait both learn of the end through Ended, which records the status once and
 * then leaves the pid alone. With capture, call ReadOutput before Wait: a program that fills the
 * pipe blocks until someone reads it.
 */
#include "base/process/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

extern char** environ;

namespace base {

SpawnAttributes::SpawnAttributes(short extra_flags) {
  posix_spawnattr_init(&attributes_);
  // A blocked signal stays blocked across exec, so the child gets an empty mask instead of the
  // calling thread's.
  sigset_t none;
  sigemptyset(&none);
  // Ignored here, a broken pipe or a full file would not end the child as it expects.
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGXFSZ}) {
    sigaddset(&defaults, signal);
  }
  posix_spawnattr_setsigmask(&attributes_, &none);
  posix_spawnattr_setsigdefault(&attributes_, &defaults);
  // The mask and the default set take effect only with their flags.
  posix_spawnattr_setflags(&attributes_,
                           static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | extra_flags));
}

Pipe::Pipe() {
  // O_CLOEXEC closes both ends at exec, while the copies that dup2 puts on the standard
  // descriptors lack the flag and survive.
  if (::pipe2(fds_.data(), O_CLOEXEC) != 0) {
    throw std::system_error(errno, std::generic_category(), "pipe");
  }
}

Pipe::~Pipe() {
  CloseRead();
  CloseWrite();
}

void Pipe::Close(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    // Marks the end as closed, so the destructor cannot close the same number again after the
    // system has given it to another file.
    fd = -1;
  }
}

// The thread blocks in waitpid and holds only a copy of the pid, so the ChildProcess may be gone
// long before the program ends.
void ReapInBackground(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

int SignalChildrenInOwnGroup(int signal) {
  const pid_t self = ::getpid();
  const pid_t group = ::getpgrp();
  int signalled = 0;
  std::error_code error;
  // With the error code a /proc that cannot be opened gives an empty walk and a result of 0.
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    std::ifstream file(entry.path() / "stat");
    std::string stat;
    std::getline(file, stat);
    // "pid (comm) state ppid pgrp ...": the command name may hold blanks and parentheses.
    const std::size_t close = stat.rfind(')');
    // A process that ended since the directory was listed leaves an empty line, which has no ")".
    if (close == std::string::npos) {
      continue;
    }
    // For "17 (a) b) S 10 10" the last parenthesis leaves " S 10 10": state S, parent 10, group
    // 10.
    std::istringstream fields(stat.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    pid_t process_group = 0;
    if (fields >> state >> parent >> process_group && parent == self && process_group == group &&
        ::kill(static_cast<pid_t>(std::stol(name)), signal) == 0) {
      ++signalled;
    }
  }
  return signalled;
}

// `in_argument` tells an empty argument from no argument: a "b c"d "" gives three items, the
// second "b cd" and the third empty. A backslash not followed by a quote is an ordinary character,
// and an unclosed quote runs to the end of the line.
std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> argv;
  std::string current;
  bool in_argument = false;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\\' && i + 1 < line.size() && line[i + 1] == '"') {
      current += '"';
      in_argument = true;
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
      in_argument = true;  // "" is an empty argument
    } else if (!quoted && static_cast<unsigned char>(c) <= ' ') {
      if (in_argument) {
        argv.push_back(std::move(current));
        current.clear();
        in_argument = false;
      }
    } else {
      current += c;
      in_argument = true;
    }
  }
  if (in_argument) {
    argv.push_back(std::move(current));
  }
  return argv;
}

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::vector<std::string>& argv,
                                                  const Options& options, int& error) {
  error = 0;
  if (argv.empty() || argv.front().empty()) {
    error = ENOENT;
    return nullptr;
  }
  std::vector<char*> args;
  for (const std::string& arg : argv) {
    // The pointers borrow the strings of `argv`, which outlive the spawn call.
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);

  // The child carries out the actions in the order they are added, so the pipe ends must be copied
  // to the standard descriptors before everything above them is closed.
  SpawnActions actions;
  std::unique_ptr<Pipe> input;
  if (options.feed_input) {
    input = std::make_unique<Pipe>();
    const int capacity = ::fcntl(input->Write(), F_GETPIPE_SZ);
    // Checked before the spawn, so input that is too long is refused with no child to clean up.
    if (capacity < 0 || options.input.size() > static_cast<std::size_t>(capacity)) {
      error = EMSGSIZE;
      return nullptr;
    }
    posix_spawn_file_actions_adddup2(actions.get(), input->Read(), STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  std::unique_ptr<Pipe> capture;
  if (options.output == ChildOutput::kCapture) {
    capture = std::make_unique<Pipe>();
    posix_spawn_file_actions_adddup2(actions.get(), capture->Write(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(actions.get(), capture->Write(), STDERR_FILENO);
  } else if (options.output == ChildOutput::kDiscard) {
    posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(actions.get(), STDOUT_FILENO, STDERR_FILENO);
  }
  // The program gets the standard streams only, not our database and output files.
  posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);
  if (!options.directory.empty()) {
    posix_spawn_file_actions_addchdir_np(actions.get(), options.directory.c_str());
  }
  SpawnAttributes attributes(options.new_session ? POSIX_SPAWN_SETSID : 0);
  pid_t pid = 0;
  // The error code is the return value here, not errno.
  error = posix_spawnp(&pid, args.front(), actions.get(), attributes.get(), args.data(), environ);
  if (error != 0) {
    return nullptr;
  }
  if (input != nullptr) {
    // Our read end is still open, so the write cannot fail for want of a reader (and raise
    // SIGPIPE); the pipe holds it all, so it does not wait.
    std::size_t written = 0;
    // One write may take only part of the text. Returning from Start destroys `input`, and closing
    // its write end gives the program its end of file.
    while (written < options.input.size()) {
      const ssize_t n =
          ::write(input->Write(), options.input.data() + written, options.input.size() - written);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        break;
      }
      written += static_cast<std::size_t>(n);
    }
  }
  int output = -1;
  if (capture != nullptr) {
    // While this process held a write end, reading would never reach the end of the output.
    capture->CloseWrite();
    output = ::dup(capture->Read());  // the pipe object goes; the read end stays ours
  }
  return std::unique_ptr<ChildProcess>(new ChildProcess(pid, output));
}

ChildProcess::~ChildProcess() {
  if (output_ >= 0) {
    ::close(output_);
  }
  if (!ended_) {
    ReapInBackground(pid_);
  }
}

// Without `wait`, a result of 0 means the child still runs and the loop stops; an interrupted call
// is repeated. Any other error also counts as the end, since no later call could collect the
// child.
bool ChildProcess::Ended(bool wait) {
  while (!ended_) {
    const pid_t done = ::waitpid(pid_, &status_, wait ? 0 : WNOHANG);
    if (done == pid_ || (done < 0 && errno != EINTR)) {
      ended_ = true;
    } else if (done == 0) {
      break;
    }
  }
  return ended_;
}

void ChildProcess::ReadOutput(const std::function<void(std::string_view)>& sink) {
  if (output_ < 0) {
    return;
  }
  std::string buffer(4096, '\0');
  pollfd fd{output_, POLLIN, 0};
  bool open = true;
  // After the end only what is already in the pipe is read: a program the child left running may
  // keep the pipe open for long.
  for (bool last_round = false; open && !last_round;) {
    // Asked before the pipe is drained: what the child wrote before it ended is then already there
    // for the last round. Asked afterwards, output written between the two steps would be lost.
    last_round = Ended(false);
    for (;;) {
      // The timeout brings control back to Ended at least every 100 ms of silence; the last round
      // takes what is there and does not wait.
      const int ready = ::poll(&fd, 1, last_round ? 0 : 100);
      if (ready <= 0) {
        break;
      }
      const ssize_t read = ::read(output_, buffer.data(), buffer.size());
      if (read > 0) {
        sink(std::string_view(buffer.data(), static_cast<std::size_t>(read)));
      } else if (read == 0 || errno != EINTR) {
        // A read of 0 bytes means that every write end is closed.
        open = false;
        break;
      }
    }
  }
}

// An exit status of 3 gives 3; an end by SIGTERM (15) gives 143.
int ChildProcess::Wait() {
  Ended(true);
  if (WIFSIGNALED(status_)) {
    return 128 + WTERMSIG(status_);
  }
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : 0;
}

}  // namespace base
