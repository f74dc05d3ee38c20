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

}  // namespace base
