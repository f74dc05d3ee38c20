#include "fb/embedded_engine.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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
      const fs::path dir = base / folder;
      fs::create_directories(dir);
      setenv(variable, dir.c_str(), 0);
    }
  }
}

}  // namespace fb
