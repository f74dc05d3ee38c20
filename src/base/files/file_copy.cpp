#include "base/files/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>
#include <vector>

#include "base/files/file_descriptor.h"
#include "base/files/replacing_file.h"

namespace base {
namespace {

// Small enough that a step ends well within a second on a slow disk.
constexpr std::size_t kStep = std::size_t{16} << 20;

// One step: the bytes moved, 0 at the end of the source, -1 on failure. The kernel moves them
// where it can; a file system pair it cannot serve goes through a buffer.
ssize_t CopyStep(int in, int out, std::vector<char>& buffer) {
  if (buffer.empty()) {
    const ssize_t moved = ::copy_file_range(in, nullptr, out, nullptr, kStep, 0);
    if (moved >= 0 || (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)) {
      return moved;
    }
    buffer.resize(std::size_t{1} << 20);
  }
  const ssize_t got = ::read(in, buffer.data(), buffer.size());
  for (ssize_t written = 0; written < got;) {
    const ssize_t step = ::write(out, buffer.data() + written, static_cast<std::size_t>(got - written));
    if (step < 0 && errno == EINTR) {
      continue;
    }
    if (step < 0) {
      errno = EIO;  // not to be taken for an interrupted read, which the caller repeats
      return -1;
    }
    written += step;
  }
  return got;
}

}  // namespace

FileCopyResult CopyFileInSteps(const std::string& source, const std::string& target, bool keep_existing,
                               const std::function<bool()>& stop) {
  // Opened without waiting: a FIFO's open would wait for a writer for good.
  const FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat from {};
  if (in.get() < 0 || ::fstat(in.get(), &from) != 0 || !S_ISREG(from.st_mode) ||
      ::fcntl(in.get(), F_SETFL, 0) != 0) {
    return FileCopyResult::kFailed;
  }
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0 &&
      (keep_existing || (existing.st_dev == from.st_dev && existing.st_ino == from.st_ino))) {
    return FileCopyResult::kFailed;  // kept, or the source itself
  }
  ReplacingFile file(target);
  ::unlink(file.TemporaryPath().c_str());  // a stale one would keep its own mode
  FileDescriptor out(::open(file.TemporaryPath().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (out.get() < 0 || ::fchmod(out.get(), from.st_mode & 07777) != 0) {
    return FileCopyResult::kFailed;
  }
  std::vector<char> buffer;
  for (;;) {
    if (stop && stop()) {
      return FileCopyResult::kStopped;
    }
    const ssize_t moved = CopyStep(in.get(), out.get(), buffer);
    if (moved < 0 && errno == EINTR) {
      continue;
    }
    if (moved < 0) {
      return FileCopyResult::kFailed;
    }
    if (moved == 0) {
      break;
    }
  }
  if (!out.Close()) {
    return FileCopyResult::kFailed;
  }
  if (keep_existing) {
    // A link fails where a target appeared meanwhile; the temporary name goes with `file`.
    return ::link(file.TemporaryPath().c_str(), target.c_str()) == 0 ? FileCopyResult::kCopied
                                                                     : FileCopyResult::kFailed;
  }
  try {
    file.Commit();
  } catch (const std::filesystem::filesystem_error&) {
    return FileCopyResult::kFailed;
  }
  return FileCopyResult::kCopied;
}

}  // namespace base
