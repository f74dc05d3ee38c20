/*
 * Opens a file for appending by walking down from a root folder one name at a time, each name
 * looked up relative to the descriptor of the folder before it. Links are refused by the kernel at
 * each step, not by a check beforehand that could be out of date. The opened file is then examined
 * through its own descriptor before the caller gets it.
 */
#include "base/files/file_beneath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/files/file_descriptor.h"

namespace base {
namespace {

[[noreturn]] void Fail(const std::filesystem::path& path, const std::string& reason) {
  throw std::runtime_error("Cannot open " + path.string() + ": " + reason);
}

}  // namespace

int OpenForAppendBeneath(const std::filesystem::path& root, const std::filesystem::path& relative,
                         mode_t mode) {
  const std::filesystem::path shown = root / relative;
  std::vector<std::string> names;
  // Normalising folds inner dots: "a/../b" becomes "b", while "../b" keeps its front ".." and is
  // refused below. A trailing slash, as in "logs/", leaves an empty last part, refused too.
  for (const std::filesystem::path& part : relative.lexically_normal()) {
    if (part != ".") {
      names.push_back(part.string());
    }
  }
  if (relative.is_absolute() || names.empty() || names.front() == ".." || names.back().empty()) {
    Fail(shown, "not a file name inside " + root.string());
  }
  FileDescriptor folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) {
    Fail(shown, std::strerror(errno));
  }
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    const int next =
        ::openat(folder.get(), names[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      Fail(shown, errno == ELOOP || errno == ENOTDIR ? "a symbolic link or no folder on the way"
                                                     : std::strerror(errno));
    }
    // The parent is closed only now, since openat needed it.
    folder.reset(next);
  }
  // Non-blocking only while opening: a FIFO planted there must not hang the program.
  FileDescriptor file(::openat(folder.get(), names.back().c_str(),
                               O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode));
  if (file.get() < 0) {
    Fail(shown, errno == ELOOP ? "it is a symbolic link" : std::strerror(errno));
  }
  struct stat status {};
  // A link count other than 1 means the file has another name, perhaps outside the root.
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1) {
    Fail(shown, "not a plain file of its own");
  }
  ::fcntl(file.get(), F_SETFL, O_APPEND);
  return file.release();
}

}  // namespace base
