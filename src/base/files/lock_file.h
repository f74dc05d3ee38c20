#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "base/files/file_descriptor.h"

namespace base {

// An exclusive lock held through a file of its own (a name beside the file it guards), for as long
// as the object lives. The kernel lets go of it when the process ends in any way, so a lock left by
// a process that was killed is simply taken by the next one. The file holds the holder's process id
// for whoever finds the lock taken.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock() { Release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Takes the lock of `lock_file`, made when missing (never through a symbolic link). False when
  // another process holds it, with that process's id in `holder` (0 when it cannot be read).
  // Raises std::system_error when the file cannot be made or locked at all.
  bool TryTake(const std::filesystem::path& lock_file, pid_t& holder);
  // Removes the file and lets go of the lock.
  void Release();
  bool Held() const { return fd_.get() >= 0; }

 private:
  FileDescriptor fd_;
  std::filesystem::path path_;
};

}  // namespace base
