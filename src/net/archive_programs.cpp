/*
 * Runs a helper program to its end for its output, and ties a temporary folder to an object's
 * lifetime. The two share no state. Failure to start or finish a program, or to create the folder,
 * is raised as a runtime_error.
 */
#include "net/archive_programs.h"

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "base/process/child_process.h"

namespace net {

std::string RunArchiveProgram(const std::vector<std::string>& argv, const std::string& directory) {
  base::ChildProcess::Options options;
  options.output = base::ChildOutput::kCapture;
  options.directory = directory;
  int error = 0;
  std::unique_ptr<base::ChildProcess> child = base::ChildProcess::Start(argv, options, error);
  if (!child) {
    if (error == ENOENT) {
      throw std::runtime_error("The program \"" + argv.front() + "\" is not installed");
    }
    throw std::runtime_error("Cannot start \"" + argv.front() +
                             "\": " + std::generic_category().message(error));
  }
  std::string output;
  // The output is drained before the wait, since a child blocked on a full pipe would not exit.
  child->ReadOutput([&](std::string_view part) { output += part; });
  const int status = child->Wait();
  if (status != 0) {
    throw std::runtime_error("\"" + argv.front() + "\" failed with exit code " + std::to_string(status) +
                             (output.empty() ? std::string() : ": " + output));
  }
  return output;
}

ScratchFolder::ScratchFolder(const std::string& near) {
  const std::filesystem::path beside = std::filesystem::absolute(near).parent_path();
  std::string pattern = (beside / ".archive-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so pattern ends up as the real path: for near
  // "/work/a.zip" it starts as /work/.archive-XXXXXX.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("Cannot create a temporary folder in \"" + beside.string() +
                             "\": " + std::generic_category().message(errno));
  }
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace net
