#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace common {

// Where a program lives (settings.ini, the defaults file), its command-line arguments without the
// program name, and where it writes (logs); an empty data_dir picks ProgramDataDir.
struct TStartPlace {
  std::filesystem::path program_dir;
  std::vector<std::string> arguments;
  std::filesystem::path data_dir;
};

}  // namespace common
