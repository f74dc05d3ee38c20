#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "scriptrunner/engine/reading/script_source.h"

namespace qvs {

// Steps through a script one character at a time, reading the source in chunks. The character
// after the current one is always known, also across a chunk border, so the tokenizer can look
// ahead without re-reading. Only the current chunk and at most one read-ahead chunk are held.
class ScriptChars {
 public:
  // Called with every chunk as it is read, before use (protected scripts restore it here).
  using ChunkFilter = std::function<void(std::string& chunk)>;

  ScriptChars(ScriptSource& source, std::size_t chunk_size, ChunkFilter filter = {});

  // Reads the first chunk; false when the input is empty. The cursor then stands before the first
  // character: the first NextChar makes it current.
  bool Start();
  void NextChar();

  char Current() const { return current_; }
  char Next() const { return next_; }
  bool AtEnd() const { return at_end_; }
  // The character after the current one exists (Next() may itself be a NUL byte of the input).
  bool HasNext() const { return has_next_; }

  std::int64_t CharCounter() const { return char_counter_; }
  int Line() const { return line_; }
  int Column() const { return column_; }

 private:
  std::string ReadChunk();

  ScriptSource& source_;
  std::size_t chunk_size_;
  ChunkFilter filter_;
  std::string chunk_;
  std::string read_ahead_;
  bool read_ahead_loaded_ = false;
  std::size_t index_ = 0;
  bool before_first_ = true;
  char current_ = 0;
  char next_ = 0;
  bool has_next_ = false;
  bool at_end_ = false;
  char previous_ = 0;
  std::int64_t char_counter_ = 0;
  int line_ = 1;
  int column_ = 0;
};

}  // namespace qvs
