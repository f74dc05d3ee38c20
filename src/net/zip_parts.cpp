/*
 * Finds the numbered parts of a split ZIP archive on disk and has the zip program join them into
 * one file.
 */
#include "net/zip_parts.h"

#include "net/archive_programs.h"

namespace net {

std::vector<std::filesystem::path> ZipParts(const std::string& archive_name) {
  std::vector<std::filesystem::path> parts;
  for (int n = 1;; ++n) {
    std::filesystem::path part = archive_name;
    // 1 gives .z01 and 10 gives .z10; the first number without a file ends the search.
    part.replace_extension((n < 10 ? ".z0" : ".z") + std::to_string(n));
    if (!std::filesystem::exists(part)) {
      return parts;
    }
    parts.push_back(part);
  }
}

std::string JoinedZipParts(const std::string& archive_name, const std::string& scratch) {
  if (ZipParts(archive_name).empty()) {
    return archive_name;
  }
  const std::string joined = (std::filesystem::path(scratch) / "joined.zip").string();
  RunArchiveProgram({"zip", "-q", "-s", "0", archive_name, "--out", joined});
  return joined;
}

}  // namespace net
