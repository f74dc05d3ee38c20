/*
 * Replaces a file in one step: the bytes go to a temporary file, Commit renames it over the
 * target, and the destructor removes it if that did not happen.
 */
#include "base/replacing_file.h"

#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace base {

ReplacingFile::ReplacingFile(std::filesystem::path target) : target_(std::move(target)) {
  // The process id keeps two programs writing the same target apart.
  temporary_ = target_;
  temporary_ += ".tmp" + std::to_string(::getpid());
}

ReplacingFile::~ReplacingFile() {
  if (!committed_) {
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
  }
}

void ReplacingFile::Commit() {
  std::filesystem::rename(temporary_, target_);
  // Set after the rename, so that a failed one still has its temporary file removed.
  committed_ = true;
}

void WriteFileWhole(const std::filesystem::path& target, std::string_view bytes) {
  ReplacingFile file(target);
  {
    std::ofstream out(file.TemporaryPath(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk shows in the stream's state before Commit.
    out.close();
    if (!out) {
      throw std::runtime_error("cannot write file '" + target.string() + "'");
    }
  }
  file.Commit();
}

}  // namespace base
