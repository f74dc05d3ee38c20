#include "fb/embedded_engine.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/files/private_dir.h"
#include "fb/error.h"

namespace fb {

void PrepareEmbeddedEngine() {
  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path() / ("tornel-fb-" + std::to_string(getuid()));
  const struct {
    const char* variable;
    const char* folder;
  } kFolders[] = {{"FIREBIRD_LOCK", "lock"}, {"FIREBIRD_TMP", "tmp"}};
  for (const auto& [variable, folder] : kFolders) {
    if (std::getenv(variable) == nullptr) {
      // The name is predictable, so anyone could create the folder first and then read or replace
      // the engine's lock files.
      try {
        base::EnsurePrivateDir(base);
      } catch (const base::PrivateDirError& error) {
        throw Error(std::string("embedded engine folder: ") + error.what());
      }
      const fs::path dir = base / folder;
      fs::create_directories(dir);
      setenv(variable, dir.c_str(), 0);
    }
  }
}

void RequireEmbeddedFileSizeLimit() {
  // Each shared file takes 1 MB as the engine is configured here; room is left for a larger lock table.
  constexpr rlim_t kNeeded = rlim_t{8} << 20;
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur >= kNeeded) {
    return;
  }
  throw Error("The file size limit of this process (" + std::to_string(limit.rlim_cur / 1024) +
              " KiB, see ulimit -f) is below the " + std::to_string(kNeeded >> 20) +
              " MB that the embedded engine needs for its shared files, which would end the process: raise "
              "the limit, or open the database through a server");
}

}  // namespace fb
