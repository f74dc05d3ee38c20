#include "lpd_fake.h"

#include <sys/socket.h>

namespace fakes {
namespace {

constexpr char kAccept = '\0';
constexpr char kRefuse = '\1';

// Reads until `buffer` holds `count` bytes; false when the client went away or was silent for 10 s.
bool ReadAtLeast(int client, std::string& buffer, std::size_t count) {
  while (buffer.size() < count) {
    if (!ReadMore(client, buffer)) {
      return false;
    }
  }
  return true;
}

// One command line ended by LF, without it.
bool ReadCommand(int client, std::string& buffer, std::string& command) {
  for (;;) {
    if (const auto end = buffer.find('\n'); end != std::string::npos) {
      command = buffer.substr(0, end);
      buffer.erase(0, end + 1);
      return true;
    }
    if (!ReadAtLeast(client, buffer, buffer.size() + 1)) {
      return false;
    }
  }
}

bool Reply(int client, char answer) {
  return ::send(client, &answer, 1, MSG_NOSIGNAL) == 1;
}

}  // namespace

LpdFake::LpdFake() : listener_("LPD", [this](int client) { Session(client); }) {}

void LpdFake::RefuseQueue(const std::string& queue) {
  std::lock_guard lock(mutex_);
  refused_.insert(queue);
}

std::vector<LpdFake::Job> LpdFake::Jobs() const {
  std::lock_guard lock(mutex_);
  return jobs_;
}

void LpdFake::Session(int client) {
  std::string buffer;
  std::string command;
  if (!ReadCommand(client, buffer, command) || command.empty() || command[0] != '\x02') {
    return;
  }
  Job job;
  job.queue = command.substr(1);
  {
    std::lock_guard lock(mutex_);
    if (refused_.count(job.queue) > 0) {
      Reply(client, kRefuse);
      return;
    }
  }
  Reply(client, kAccept);
  // Subcommands: "\2count name" a control file, "\3count name" a data file, each sent as its bytes
  // and a zero byte; the job is complete with both, and is kept before the last one is acknowledged.
  bool control = false;
  bool data = false;
  while (ReadCommand(client, buffer, command)) {
    if (command.empty() || (command[0] != '\x02' && command[0] != '\x03')) {
      Reply(client, kRefuse);
      return;
    }
    const std::size_t count = std::stoul(command.substr(1, command.find(' ') - 1));
    Reply(client, kAccept);
    if (!ReadAtLeast(client, buffer, count + 1) || buffer[count] != '\0') {
      return;
    }
    (command[0] == '\x02' ? job.control : job.data) = buffer.substr(0, count);
    (command[0] == '\x02' ? control : data) = true;
    buffer.erase(0, count + 1);
    if (control && data) {
      std::lock_guard lock(mutex_);
      jobs_.push_back(job);
      control = data = false;
    }
    Reply(client, kAccept);
  }
}

}  // namespace fakes
