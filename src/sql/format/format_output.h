#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "sql/format/format_token_view.h"

namespace qvs {

// The formatter's output buffer: the text written so far and where its current line stands.
class FormatOutput {
 public:
  // A place in a comma list where a line that grows past the right margin may break.
  struct WrapPoint {
    bool set = false;
    std::size_t position = 0;
    int line = 0;
  };

  bool Empty() const { return out_.empty(); }
  int Column() const { return column_; }
  bool AtLineStart() const { return !out_.empty() && out_.back() == '\n'; }
  char LastChar() const { return out_.empty() ? '\0' : out_.back(); }
  void Reserve(std::size_t size) { out_.reserve(size); }
  void Emit(std::string_view text, int indent = 0);
  void Spaces(int count) { Emit("", count); }
  // Token i of `tokens`, kept apart from what it must not run into.
  void EmitToken(const FormatTokenView& tokens, int i, bool line_comments_at_first_column);
  bool OnEmptyLine() const;
  void LineBreak();
  void InsertAt(std::string_view text, std::size_t position);

  void TakeWrapPoint(WrapPoint& point) const;
  // Breaks at the point, the new line at `indent`, when the current line has grown past `margin`.
  void WrapCheck(WrapPoint& point, int indent, int margin);

  // The text written, without trailing spaces; with a final line break when asked and the last
  // token leaves room for one.
  std::string Finish(const FormatTokenView& tokens, bool end_with_break);

 private:
  std::string out_;
  int column_ = 0;
  std::size_t line_start_ = 0;  // just after the last LF; 0 while the output has none
  int lines_ = 0;
  int last_token_ = -1;            // the last token written
  std::size_t protected_end_ = 0;  // where its text ends in the buffer; trimming stops there
  bool line_open_ = false;         // a line comment or open quoted name still owns the current line
};

}  // namespace qvs
