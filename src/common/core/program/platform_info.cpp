/*
 * Reports the compiled-in version and the environment of the running process.
 */
#include "common/core/program/platform_info.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

extern char** environ;

namespace common {

std::string ProgramVersion() {
  return TORNEL_FILE_VERSION;
}

std::string GetFileVersionStr(const std::string& file) {
  std::error_code error;
  // Compares file identity, not path text, so a link to the executable matches too; the error
  // argument turns a missing file into "" instead of an exception.
  if (file.empty() || !std::filesystem::equivalent(file, "/proc/self/exe", error) || error)
    return "";
  return ProgramVersion();
}

std::vector<std::string> GetEnvironmentList() {
  std::vector<std::string> lines;
  for (char** entry = environ; entry && *entry; ++entry)
    lines.emplace_back(*entry);
  return lines;
}

}  // namespace common
