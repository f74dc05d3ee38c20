/*
 * Wraps environment, path, temporary folder and clock calls of the standard library, turning
 * lookup failures into false, an empty string or a fallback.
 */
#include "scriptrunner/toolbox/system_helpers.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace qvs {

bool ExpandEnvironmentStr(std::string& text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find('%', i);
    if (open == std::string::npos) {
      out.append(text, i, std::string::npos);
      break;
    }
    const std::size_t close = text.find('%', open + 1);
    if (close == std::string::npos) {
      out.append(text, i, std::string::npos);
      break;
    }
    out.append(text, i, open - i);
    const std::string name = text.substr(open + 1, close - open - 1);
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (value != nullptr) {
      // The value goes straight to the output and is not scanned again, so a "%" inside it opens
      // no further reference.
      out += value;
      i = close + 1;
    } else {
      // Keep the first "%" and look again from the second: it may open a reference.
      out += '%';
      out += name;
      // With x unset and HOME set to /h, "5%x%HOME%" becomes "5%x/h": the "%" after x is read
      // again as an opening one.
      i = close;
    }
  }
  text = std::move(out);
  return true;
}

bool GetEnvironmentVar(std::string_view name, std::string& value, bool expand) {
  value.clear();
  const std::string key(name);
  const char* found = key.empty() ? nullptr : std::getenv(key.c_str());
  if (found == nullptr) {
    return false;
  }
  // A variable that is set but empty still returns true.
  value = found;
  if (expand) {
    ExpandEnvironmentStr(value);
  }
  return true;
}

std::string GetFullPath(std::string_view name) {
  if (name.empty()) {
    return std::string();
  }
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(name), error);
  return error ? std::string() : full.lexically_normal().string();
}

std::string GetTempDir() {
  std::error_code error;
  std::string dir = std::filesystem::temp_directory_path(error).string();
  // The fallback also keeps back() below from running on an empty string.
  if (error || dir.empty()) {
    dir = "/tmp";
  }
  if (dir.back() != '/') {
    dir += '/';
  }
  return dir;
}

// Counts on the steady clock, so only the difference between two readings has a meaning.
std::uint64_t GetTickCountMs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace qvs
