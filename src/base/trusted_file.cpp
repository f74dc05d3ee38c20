/*
 * Reads a file's owner and mode bits and returns the first objection as text, or an empty string
 * when neither check objects.
 */
#include "base/trusted_file.h"

#include <sys/stat.h>
#include <unistd.h>

namespace base {

std::string UntrustedFileProblem(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    return {};
  }
  if (st.st_uid != ::geteuid() && st.st_uid != 0) {
    return "another user owns it";
  }
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return "others than its owner can write to it";
  }
  return {};
}

}  // namespace base
