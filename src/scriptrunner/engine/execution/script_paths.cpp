/*
 * Turns file names written in a script into paths usable here and words the problem when one is
 * not a regular file. The functions share no state; variable expansion and path resolution are
 * separate steps, and neither calls the other. Only the file check looks at the named file.
 */
#include "scriptrunner/engine/execution/script_paths.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include "base/text/sql_chars.h"

extern char** environ;

namespace qvs {
namespace {

std::string EnvironmentValue(const std::string& name) {
  if (const char* value = std::getenv(name.c_str())) {
    return value;
  }
  // An exact-case match wins; otherwise the first entry equal but for case is taken. Comparing
  // lengths first keeps PATH from matching PATHEXT.
  for (char** entry = environ; entry && *entry; ++entry) {
    const char* eq = std::strchr(*entry, '=');
    if (eq && static_cast<std::size_t>(eq - *entry) == name.size() &&
        strncasecmp(*entry, name.c_str(), name.size()) == 0) {
      return eq + 1;
    }
  }
  return {};
}

}  // namespace

std::string ExpandEnvironmentVars(std::string_view text) {
  std::string result;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('%', at);
    if (open == std::string_view::npos) {
      break;
    }
    std::size_t close = open + 1;
    while (close < text.size() && base::IsSqlNameChar(text[close])) {
      ++close;
    }
    if (close < text.size() && text[close] == '%' && close > open + 1) {
      result.append(text.substr(at, open - at));
      result += EnvironmentValue(std::string(text.substr(open + 1, close - open - 1)));
      at = close + 1;
    } else {
      // The character at close stays unread, since it may open a name: in "%%HOME%" the first % is
      // copied and HOME is still expanded.
      result.append(text.substr(at, close - at));
      at = close;
    }
  }
  result.append(text.substr(std::min(at, text.size())));
  return result;
}

std::string ResolveScriptPath(std::string_view name, const std::string& script_folder) {
  std::string path(name);
  for (char& c : path) {
    if (c == '\\') {
      c = '/';
    }
  }
  namespace fs = std::filesystem;
  if (!fs::path(path).is_absolute()) {
    std::error_code error;
    const fs::path base = script_folder.empty() ? fs::current_path(error) : fs::path(script_folder);
    path = (base / path).string();
  }
  // The search resumes at the same position after erasing, so "a///b" shrinks to "a/b".
  for (std::size_t at = path.find("//"); at != std::string::npos; at = path.find("//", at)) {
    path.erase(at, 1);
  }
  return path;
}

std::string UnreadableFileProblem(const std::string& path, const std::string& missing) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (std::filesystem::is_regular_file(status)) {
    return {};
  }
  // A status that cannot be determined also yields the missing text.
  return std::filesystem::exists(status) ? "\"" + path + "\" is not a regular file" : missing;
}

}  // namespace qvs
