/*
 * Start loads the first chunk and each NextChar moves one character on, updating the look-ahead,
 * the counter and the line and column. An empty chunk from the source means the end, after which
 * NextChar does nothing.
 */
#include "scriptrunner/engine/reading/script_chars.h"

#include <stdexcept>

namespace qvs {

ScriptChars::ScriptChars(ScriptSource& source, std::size_t chunk_size, ChunkFilter filter)
    : source_(source), chunk_size_(chunk_size), filter_(std::move(filter)) {
  if (chunk_size_ == 0) {
    throw std::invalid_argument("chunk size must be positive");
  }
}

std::string ScriptChars::ReadChunk() {
  std::string chunk = source_.ReadChunk(chunk_size_);
  if (!chunk.empty() && filter_) {
    filter_(chunk);
  }
  return chunk;
}

bool ScriptChars::Start() {
  chunk_ = ReadChunk();
  before_first_ = true;
  at_end_ = chunk_.empty();
  return !at_end_;
}

void ScriptChars::NextChar() {
  if (at_end_) {
    return;
  }
  if (before_first_) {
    before_first_ = false;
    index_ = 0;
  } else {
    ++index_;
  }
  if (index_ >= chunk_.size()) {
    // A chunk fetched for the look-ahead is used first, even when empty, so the source is not read
    // again past its end.
    chunk_ = read_ahead_loaded_ ? std::move(read_ahead_) : ReadChunk();
    read_ahead_.clear();
    read_ahead_loaded_ = false;
    index_ = 0;
  }
  // The step that finds the end counts too: three characters leave the counter at 4.
  ++char_counter_;
  if (chunk_.empty()) {
    at_end_ = true;
    current_ = next_ = 0;
    has_next_ = false;
    return;
  }
  current_ = chunk_[index_];
  if (index_ + 1 < chunk_.size()) {
    next_ = chunk_[index_ + 1];
    has_next_ = true;
  } else {
    read_ahead_ = ReadChunk();
    read_ahead_loaded_ = true;
    has_next_ = !read_ahead_.empty();
    next_ = has_next_ ? read_ahead_[0] : 0;
  }
  // Lines end at CR, at LF and at CR LF alike; the pair counts once.
  if (current_ == '\r' || (current_ == '\n' && previous_ != '\r')) {
    ++line_;
    column_ = 0;
  } else if (current_ != '\n') {
    // The LF of a CR LF pair reaches neither branch, so the column stays 0 and the next character
    // gets column 1.
    ++column_;
  }
  previous_ = current_;
}

}  // namespace qvs
