#include "base/files/private_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace base {

void EnsurePrivateDir(const std::filesystem::path& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    throw PrivateDirError("cannot create " + dir.string() + ": " + std::strerror(errno));
  }
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) {
    throw PrivateDirError("cannot inspect " + dir.string() + ": " + std::strerror(errno));
  }
  // Whoever owns or can write to the folder could plant links or files in it.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    throw PrivateDirError(dir.string() + " is not a private folder of this user");
  }
}

}  // namespace base
