#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvs {

// Search flags of qvsc_GetFiles.
inline constexpr int kGfRecursiveSearch = 1;
inline constexpr int kGfFullName = 2;
inline constexpr int kGfAppend = 4;
inline constexpr int kGfDirectories = 16;
inline constexpr int kGfUtf8 = 32;

// A file-name mask with "*" and "?", letters compared without regard to ASCII case; "*.*" also
// matches names without a dot.
bool MatchesMask(std::string_view name, std::string_view mask);

// The names found for `path` + `mask` (the path is a prefix: it ends with "/" to search inside a
// folder), sorted without regard to case: files, or with kGfDirectories folders, bare or with
// kGfFullName with their folder, with kGfRecursiveSearch from the subfolders too.
std::vector<std::string> FindFiles(std::string_view path, std::string_view mask, int flags);

}  // namespace qvs
