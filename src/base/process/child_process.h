#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// A pipe whose ends close with it; neither end reaches programs started later.
class Pipe {
 public:
  Pipe();
  ~Pipe();
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int Read() const { return fds_[0]; }
  int Write() const { return fds_[1]; }
  void CloseRead() { Close(fds_[0]); }
  void CloseWrite() { Close(fds_[1]); }

 private:
  static void Close(int& fd);
  std::array<int, 2> fds_{-1, -1};
};

// posix_spawn's attributes, released with the object. The child takes every signal unblocked, and
// SIGTERM, SIGINT, SIGHUP, SIGPIPE and SIGXFSZ with their default action, whatever this process
// does with them for itself.
class SpawnAttributes {
 public:
  explicit SpawnAttributes(short extra_flags = 0);
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// posix_spawn's file actions, released with the object.
class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// Collects the child when it ends, so that a program nobody waits for leaves no zombie.
void ReapInBackground(pid_t pid);

// Sends the signal to every child of this process that is in its process group: the programs it
// started and waits for. Those started in a group or session of their own (detached, or a shell
// whose group is signalled as a whole) are left alone. Returns how many were signalled.
int SignalChildrenInOwnGroup(int signal);

// Splits a command line into an argument vector, as a program's start-up code would and without
// any shell: blanks separate arguments, double quotes join blanks into one argument and are
// dropped, and \" stands for a quote character.
std::vector<std::string> SplitCommandLine(std::string_view line);

// Where a started program's standard output and error go.
enum class ChildOutput { kInherit, kDiscard, kCapture };

// A program started from an argument vector (its first item looked up on PATH), with standard
// input from /dev/null (or the given text) and no descriptors of ours but the standard ones.
class ChildProcess {
 public:
  struct Options {
    ChildOutput output = ChildOutput::kInherit;
    std::string directory;     // empty: the current one
    bool new_session = false;  // detached from our terminal and process group
    // With feed_input, `input` is the program's standard input, which then ends: a secret goes
    // there rather than on the command line, which every local user can read. It must fit into a
    // pipe at once (64 KiB), so that starting never waits for the program to read.
    bool feed_input = false;
    std::string input;
  };

  // Null when the program cannot be started; `error` then holds the system's error code.
  static std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& argv, const Options& options,
                                             int& error);
  ~ChildProcess();  // a program nobody waited for is collected in the background
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // Captured output (standard output and error on one pipe, in the order written) handed to
  // `sink` as it arrives, until the program has ended. Output that a program it left running
  // keeps writing afterwards is not waited for.
  void ReadOutput(const std::function<void(std::string_view)>& sink);
  // Waits for the end: the exit status, or 128 + the signal that ended it.
  int Wait();

 private:
  ChildProcess(pid_t pid, int output) : pid_(pid), output_(output) {}
  bool Ended(bool wait);

  pid_t pid_;
  int output_;  // read end of the capture pipe, -1 without capture
  bool ended_ = false;
  int status_ = 0;
};

}  // namespace base
