/*
 * Hashes the first bytes of a file step by step. SetFile picks the file, and UpTo reads on from
 * the last hashed offset to the one asked for. The running hash and its byte count belong
 * together, so a new file or an earlier position resets both.
 */
#include "scriptrunner/engine/state/script_prefix_digest.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace qvs {

std::string AbsoluteScriptPath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return (error ? std::filesystem::path(path) : absolute).lexically_normal().string();
}

void ScriptPrefixDigest::SetFile(const std::string& path) {
  const std::string absolute = path.empty() ? std::string() : AbsoluteScriptPath(path);
  if (absolute != path_) {
    path_ = absolute;
    digest_.reset();
    digested_ = 0;
  }
}

std::string ScriptPrefixDigest::UpTo(std::int64_t position) {
  // Position 11 covers 10 bytes; positions 0 and 1 both give the digest of no bytes.
  const std::int64_t bytes = std::max<std::int64_t>(0, position - 1);
  if (!digest_ || bytes < digested_) {
    digest_.emplace();
    digested_ = 0;
  }
  if (bytes > digested_) {
    std::ifstream file(path_, std::ios::binary);
    file.seekg(digested_);
    std::vector<char> block(1 << 16);
    while (digested_ < bytes && file) {
      const auto wanted = static_cast<std::streamsize>(
          std::min<std::int64_t>(bytes - digested_, static_cast<std::int64_t>(block.size())));
      file.read(block.data(), wanted);
      const std::streamsize got = file.gcount();
      digest_->Add(std::string_view(block.data(), static_cast<std::size_t>(got)));
      digested_ += got;
    }
    if (digested_ < bytes) {
      // Without a hash the next call starts again at byte 0 instead of going on from a
      // half-finished read.
      digest_.reset();
      throw std::runtime_error("Cannot read the script " + path_ + " up to offset " +
                               std::to_string(position));
    }
  }
  return digest_->Hex();
}

}  // namespace qvs
