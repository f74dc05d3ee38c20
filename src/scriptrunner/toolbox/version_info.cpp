/*
 * Tells the version of a program file by checking whether it is the running executable, found
 * through /proc/self/exe, and only then giving the compiled-in number.
 */
#include "scriptrunner/toolbox/version_info.h"

#include <filesystem>
#include <system_error>

namespace qvs {
namespace {

namespace fs = std::filesystem;

std::string CompiledVersion() {
  return std::to_string(TORNEL_VERSION_MAJOR) + "." + std::to_string(TORNEL_VERSION_MINOR) + "." +
         std::to_string(TORNEL_VERSION_PATCH) + "." + std::to_string(TORNEL_VERSION_TWEAK);
}

bool IsRunningProgram(const fs::path& file) {
  std::error_code error;
  const fs::path self = fs::canonical("/proc/self/exe", error);
  if (error) {
    return false;
  }
  // Compares file identity, not spelling, so a link or a relative path to the program also
  // matches.
  return fs::equivalent(file, self, error) && !error;
}

}  // namespace

std::string FileVersionToStr(std::string_view file_name) {
  const fs::path file(file_name);
  std::error_code error;
  // A lookup that fails counts as a missing file too.
  if (file_name.empty() || !fs::exists(file, error) || error) {
    return "-1";
  }
  return IsRunningProgram(file) ? CompiledVersion() : std::string();
}

std::string GetExeVersionStr() {
  std::error_code error;
  const fs::path self = fs::canonical("/proc/self/exe", error);
  return error ? std::string() : FileVersionToStr(self.string());
}

const TDecnumberIntf& DecnumberIntf() {
  // Built on the first call and kept until the program ends.
  static const TDecnumberIntf instance("QVSUtils.dll");
  return instance;
}

}  // namespace qvs
