#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

namespace qvs {

// Where the script engine takes its text from, block by block.
class ScriptSource {
 public:
  virtual ~ScriptSource() = default;
  // The next block of at most max_size characters; empty at the end of the input.
  virtual std::string ReadChunk(std::size_t max_size) = 0;
  // Total size in characters (bytes for files), for progress figures.
  virtual std::int64_t Size() const = 0;
  // Bytes of the file before the text (a byte-order mark), so that positions can be told as offsets.
  virtual std::int64_t TextStart() const { return 0; }
};

// Script text held in memory (the engine's ScriptLines).
class TextScriptSource : public ScriptSource {
 public:
  explicit TextScriptSource(std::string text) : text_(std::move(text)) {}
  std::string ReadChunk(std::size_t max_size) override;
  std::int64_t Size() const override { return static_cast<std::int64_t>(text_.size()); }

 private:
  std::string text_;
  std::size_t position_ = 0;
};

// Header of a protected script file: its password flag and the stored key material.
struct ProtectedScriptHeader {
  static constexpr std::size_t kKeySize = 1024;
  bool password_used = false;
  std::array<unsigned char, kKeySize> key{};
};

// A script file read byte by byte. At offset 0 it recognises a protected-script header
// and otherwise skips a UTF-8 byte-order mark.
class FileScriptSource : public ScriptSource {
 public:
  static constexpr std::string_view kProtectedMagic = "QVSESF_AVX";
  // Size of the magic, the flag byte and the key material.
  static constexpr std::int64_t kProtectedHeaderSize = 1035;

  // Opens the file; raises std::runtime_error with the system's message when it cannot.
  explicit FileScriptSource(const std::string& file_name);

  std::string ReadChunk(std::size_t max_size) override;
  std::int64_t Size() const override { return size_; }
  // A protected script's positions are those of its restored text.
  std::int64_t TextStart() const override { return text_start_; }
  const std::optional<ProtectedScriptHeader>& ProtectedHeader() const { return header_; }

 private:
  void ReadPreamble();

  std::ifstream stream_;
  std::int64_t size_ = 0;
  std::int64_t text_start_ = 0;
  std::optional<ProtectedScriptHeader> header_;
};

}  // namespace qvs
