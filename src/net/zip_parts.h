#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace net {

// The parts before the last of a ZIP archive split by `zip -s`: NAME.z01, NAME.z02 ... beside
// NAME.zip; empty for an archive in one file.
std::vector<std::filesystem::path> ZipParts(const std::string& archive_name);

// An archive split into parts joined into one file in `scratch` (libarchive reads no parts), or
// the archive itself when it is one file.
std::string JoinedZipParts(const std::string& archive_name, const std::string& scratch);

}  // namespace net
