#include "base/files/trusted_file.h"

#include <sys/stat.h>
#include <unistd.h>

namespace base {

namespace {

// What speaks against the file or folder itself; empty when nothing does or it cannot be examined.
std::string OwnershipProblem(const std::filesystem::path& path, const char* it) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    return {};
  }
  if (st.st_uid != ::geteuid() && st.st_uid != 0) {
    return std::string("another user owns ") + it;
  }
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return std::string("others than its owner can write to ") + it;
  }
  return {};
}

}  // namespace

std::string UntrustedFileProblem(const std::filesystem::path& file) {
  if (std::string problem = OwnershipProblem(file, "it"); !problem.empty()) {
    return problem;
  }
  // Whoever may write the folder may put another file in its place.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(file, error);
  return error ? std::string() : OwnershipProblem(absolute.parent_path(), "its folder");
}

}  // namespace base
