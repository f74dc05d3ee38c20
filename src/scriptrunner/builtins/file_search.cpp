/*
 * Finds files or folders by mask. FindFiles joins path and mask, cuts the result at the last "/"
 * into a folder prefix and a name mask, and SearchFolder then scans folder by folder into one
 * shared list that is sorted at the end. A folder string is either empty or ends with "/", so
 * names are appended to it directly. A folder that cannot be opened adds no names and raises no
 * error.
 */
#include "scriptrunner/builtins/file_search.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/text/ascii_case.h"

namespace qvs {
namespace {

namespace fs = std::filesystem;

// Greedy match that returns to the latest "*" on a mismatch and lets it take one more character.
// "aab" against "*ab": the first "a" fits, the second misses "b", so matching resumes at position
// 1 and succeeds.
bool MatchFrom(std::string_view name, std::string_view mask) {
  std::size_t n = 0;
  std::size_t m = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (n < name.size()) {
    if (m < mask.size() &&
        (mask[m] == '?' || base::AsciiUpperChar(mask[m]) == base::AsciiUpperChar(name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      star = m++;
      resume = n;
    } else if (star != std::string_view::npos) {
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  // Stars left over match the empty rest of the name.
  while (m < mask.size() && mask[m] == '*') {
    ++m;
  }
  return m == mask.size();
}

struct Search {
  int flags;
  std::vector<std::string> found;
};

void SearchFolder(const std::string& folder, std::string_view mask, Search& search) {
  const bool directories = (search.flags & kGfDirectories) != 0;
  const bool recursive = (search.flags & kGfRecursiveSearch) != 0;
  std::vector<std::string> descend;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.empty() ? "." : folder, error)) {
    const std::string name = entry.path().filename().string();
    const bool is_folder = entry.is_directory(error);
    if (is_folder && (directories || recursive)) {
      // With kGfDirectories a folder that misses the mask is neither listed nor descended into.
      if (directories && !MatchesMask(name, mask)) {
        continue;
      }
      if (recursive && !entry.is_symlink(error)) {  // a linked folder could lead back up: a loop
        descend.push_back(folder + name + "/");
      }
      if (directories) {
        search.found.push_back((search.flags & kGfFullName) != 0 ? folder + name : name);
      }
    } else if (!is_folder && !directories && MatchesMask(name, mask)) {
      search.found.push_back((search.flags & kGfFullName) != 0 ? folder + name : name);
    }
  }
  // Subfolders wait until the scan is over, so only one folder is open at a time, however deep the
  // tree.
  for (const std::string& sub : descend) {
    SearchFolder(sub, mask, search);
  }
}

}  // namespace

bool MatchesMask(std::string_view name, std::string_view mask) {
  if (mask == "*.*") {
    return true;
  }
  return MatchFrom(name, mask);
}

std::vector<std::string> FindFiles(std::string_view path, std::string_view mask, int flags) {
  const std::string pattern = std::string(path) + std::string(mask);
  const std::size_t slash = pattern.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
  const std::string name_mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  Search search{flags, {}};
  SearchFolder(folder, name_mask, search);
  std::sort(search.found.begin(), search.found.end(), [](const std::string& a, const std::string& b) {
    return base::AsciiUpper(a) < base::AsciiUpper(b);
  });
  return search.found;
}

}  // namespace qvs
