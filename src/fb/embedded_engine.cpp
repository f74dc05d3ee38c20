#include "fb/embedded_engine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "fb/error.h"

namespace fb {
namespace {

// The folder's name is predictable in a shared temporary folder, so anyone could create it first
// and then read or replace the engine's lock files: only a real folder of this user that nobody
// else can write to is used.
void EnsurePrivateFolder(const std::filesystem::path& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    throw std::system_error(errno, std::generic_category(), "cannot create " + dir.string());
  }
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot inspect " + dir.string());
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    throw Error("the engine folder " + dir.string() + " is not a private folder of this user");
  }
}

}  // namespace

void PrepareEmbeddedEngine() {
  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path() / ("tornel-fb-" + std::to_string(getuid()));
  const struct {
    const char* variable;
    const char* folder;
  } kFolders[] = {{"FIREBIRD_LOCK", "lock"}, {"FIREBIRD_TMP", "tmp"}};
  for (const auto& [variable, folder] : kFolders) {
    if (std::getenv(variable) == nullptr) {
      EnsurePrivateFolder(base);
      const fs::path dir = base / folder;
      fs::create_directories(dir);
      setenv(variable, dir.c_str(), 0);
    }
  }
}

}  // namespace fb
