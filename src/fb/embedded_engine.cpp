#include "fb/embedded_engine.h"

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

}  // namespace fb
