#include "base/files/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>
#include <system_error>

namespace base {
namespace {

pid_t ReadHolder(int fd) {
  char text[32] = {};
  const ssize_t read = ::pread(fd, text, sizeof text - 1, 0);
  pid_t holder = 0;
  if (read > 0) {
    std::from_chars(text, text + read, holder);
  }
  return holder;
}

// Whether the name still leads to the file that was locked: a holder that let go removes it, and a
// process that opened it just before then holds a lock nobody else sees.
bool StillNamed(int fd, const std::filesystem::path& path) {
  struct stat locked {};
  struct stat named {};
  return ::fstat(fd, &locked) == 0 && ::lstat(path.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
         locked.st_ino == named.st_ino;
}

}  // namespace

bool FileLock::TryTake(const std::filesystem::path& lock_file, pid_t& holder) {
  Release();
  holder = 0;
  for (;;) {
    FileDescriptor fd(::open(lock_file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
      throw std::system_error(errno, std::generic_category(), "cannot open " + lock_file.string());
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) {
        throw std::system_error(errno, std::generic_category(), "cannot lock " + lock_file.string());
      }
      holder = ReadHolder(fd.get());
      return false;
    }
    if (!StillNamed(fd.get(), lock_file)) {
      continue;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd.get(), 0) != 0 || ::pwrite(fd.get(), pid.data(), pid.size(), 0) < 0) {
      // the lock holds without the note of its holder
    }
    fd_.reset(fd.release());
    path_ = lock_file;
    return true;
  }
}

void FileLock::Release() {
  if (fd_.get() >= 0) {
    ::unlink(path_.c_str());  // while still held, so that nobody takes the old file after us
    fd_.reset(-1);
    path_.clear();
  }
}

}  // namespace base
