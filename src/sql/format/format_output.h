#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qvs {

// The formatter's output buffer: the text written so far and where its current line stands.
class FormatOutput {
 public:
  bool AtLineStart() const { return !out_.empty() && out_.back() == '\n'; }
  char LastChar() const { return out_.empty() ? '\0' : out_.back(); }
  void Emit(std::string_view text, int indent = 0);
  void Spaces(int count) { Emit("", count); }
  bool OnEmptyLine() const;
  void LineBreak();
  void InsertAt(std::string_view text, std::size_t position);

 protected:
  std::string out_;
  int column_ = 0;
  std::size_t line_start_ = 0;  // just after the last LF; 0 while the output has none
  int lines_ = 0;
  int last_token_ = -1;            // the last token written
  std::size_t protected_end_ = 0;  // where its text ends in the buffer; trimming stops there
  bool line_open_ = false;         // a line comment or open quoted name still owns the current line
};

}  // namespace qvs
