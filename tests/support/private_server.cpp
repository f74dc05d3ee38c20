/*
 * Runs a Firebird server for one object's lifetime by calling a script with "start" and "stop" on
 * a subfolder of its own temporary folder. The constructor reads the server's details from that
 * subfolder once the start call has returned, and the other methods work from those details or
 * from the files there.
 */
#include "private_server.h"

#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {
namespace {

void RunFbserver(const std::string& action, const std::filesystem::path& dir) {
  std::string script = std::string(TORNEL_SOURCE_DIR) + "/scripts/fbserver";
  // posix_spawn takes pointers to writable characters, hence the local copies.
  std::string action_arg = action;
  std::string dir_arg = dir.string();
  char* argv[] = {script.data(), action_arg.data(), dir_arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, script.c_str(), nullptr, nullptr, argv, environ) != 0) {
    throw std::runtime_error("cannot run " + script);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("scripts/fbserver " + action + " failed");
  }
}

}  // namespace

PrivateServer::PrivateServer() {
  RunFbserver("start", folder_.path() / "fbserver");
  const std::optional<ServerInfo> info = ReadServerInfo(folder_.path() / "fbserver");
  if (!info) {
    // A constructor that throws gets no destructor call, so the server has to be stopped here.
    RunFbserver("stop", folder_.path() / "fbserver");
    throw std::runtime_error("the private server wrote no address");
  }
  info_ = *info;
}

pid_t PrivateServer::pid() const {
  // Read anew on each call; -1 is returned when the file cannot be opened.
  std::ifstream file(folder_.path() / "fbserver" / "pid");
  pid_t pid = -1;
  file >> pid;
  return pid;
}

std::string PrivateServer::AddDatabase(const std::filesystem::path& file, const std::string& name) const {
  const std::filesystem::path target = std::filesystem::path(info_.database).parent_path() / name;
  std::filesystem::copy_file(file, target, std::filesystem::copy_options::overwrite_existing);
  return target.string();
}

PrivateServer::~PrivateServer() {
  // An exception leaving a destructor would end the process. The folder is a member and so
  // outlasts this body, which the stop call relies on.
  try {
    RunFbserver("stop", folder_.path() / "fbserver");
  } catch (const std::exception&) {
    // the folder goes anyway
  }
}

}  // namespace testsupport
