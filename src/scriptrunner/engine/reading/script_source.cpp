/*
 * Supplies script text in blocks, from memory or from a file. The file source examines the start
 * of the file once, in its constructor, and leaves the stream at the first byte that belongs to
 * the script, so ReadChunk knows nothing of headers or marks.
 */
#include "scriptrunner/engine/reading/script_source.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace qvs {

std::string TextScriptSource::ReadChunk(std::size_t max_size) {
  const std::size_t length = std::min(max_size, text_.size() - position_);
  std::string chunk = text_.substr(position_, length);
  position_ += length;
  return chunk;
}

FileScriptSource::FileScriptSource(const std::string& file_name) {
  stream_.open(file_name, std::ios::binary);
  if (!stream_) {
    throw std::runtime_error("Cannot open file \"" + file_name + "\". " + std::strerror(errno));
  }
  std::error_code error;
  const auto size = std::filesystem::file_size(file_name, error);
  if (error) {
    throw std::runtime_error("Cannot open file \"" + file_name + "\". " + error.message());
  }
  // The full file size, with any header or byte-order mark included.
  size_ = static_cast<std::int64_t>(size);
  ReadPreamble();
}

void FileScriptSource::ReadPreamble() {
  if (size_ > kProtectedHeaderSize) {
    std::string magic(kProtectedMagic.size(), '\0');
    stream_.read(magic.data(), static_cast<std::streamsize>(magic.size()));
    if (stream_ && magic == kProtectedMagic) {
      ProtectedScriptHeader header;
      char flag = 0;
      stream_.read(&flag, 1);
      stream_.read(reinterpret_cast<char*>(header.key.data()), ProtectedScriptHeader::kKeySize);
      header.password_used = flag != 0;
      header_ = header;
      return;  // no byte-order mark is looked for behind a protected header
    }
    // A failed or unmatched read has moved the stream; it must be cleared first, then rewound, or
    // the script would lose its first ten bytes.
    stream_.clear();
    stream_.seekg(0);
  }
  if (size_ > 2) {
    char mark[3] = {};
    stream_.read(mark, 3);
    if (stream_ && mark[0] == '\xEF' && mark[1] == '\xBB' && mark[2] == '\xBF') {
      text_start_ = 3;
    } else {
      stream_.clear();
      stream_.seekg(0);
    }
  }
}

std::string FileScriptSource::ReadChunk(std::size_t max_size) {
  std::string chunk(max_size, '\0');
  stream_.read(chunk.data(), static_cast<std::streamsize>(max_size));
  chunk.resize(static_cast<std::size_t>(stream_.gcount()));
  // A short last block sets the end and fail flags, which is normal; only bad() means a real read
  // error.
  if (stream_.bad()) {
    throw std::runtime_error("Stream read error");
  }
  return chunk;
}

}  // namespace qvs
