#pragma once

#include <filesystem>
#include <string_view>

namespace base {

// A file written under a temporary name beside its target and renamed over it by Commit, so that
// nobody ever sees half a file and a failure leaves an older file intact. Without Commit the
// temporary file is removed.
class ReplacingFile {
 public:
  explicit ReplacingFile(std::filesystem::path target);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Where the writer puts the bytes; nothing exists there yet.
  const std::filesystem::path& TemporaryPath() const { return temporary_; }
  // Raises std::filesystem::filesystem_error when the rename fails.
  void Commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  bool committed_ = false;
};

// Writes `bytes` as the whole file through a ReplacingFile. Raises std::runtime_error on failure.
void WriteFileWhole(const std::filesystem::path& target, std::string_view bytes);

// As WriteFileWhole, for a file that records what has been done: readable by its owner only, and
// synced before the rename and its folder after it, so that a power loss leaves the old file or the
// new one, never an empty one. A failed step raises std::system_error with its errno.
void WriteFileDurably(const std::filesystem::path& target, std::string_view bytes);

}  // namespace base
