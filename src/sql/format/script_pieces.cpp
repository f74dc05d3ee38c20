/*
 * Cuts an SQL script into pieces that can be formatted and pieces that must stay as written. The
 * text is scanned into token spans once; Run then walks them statement by statement, and Statement
 * sends each one to the code buffer, to a terminated piece or to a directive piece. Consecutive
 * statements ended by ";" collect in the buffer and become a single piece, so the buffer is
 * flushed before any other piece is added, which keeps script order. The current terminator
 * carries over from one statement to the next and changes at SET TERM.
 */
#include "sql/format/script_pieces.h"

#include <algorithm>
#include <cstddef>

#include "base/text/ascii_case.h"
#include "sql/format/sql_tokens.h"

namespace qvs {
namespace {

// Strings, quoted names, hex strings, comments and blanks are passed over when looking for the end
// of a statement, so a terminator inside one of them does not count.
bool CanEndStatement(SqlTokenKind kind) {
  return !IsInsignificant(kind) && kind != SqlTokenKind::kString && kind != SqlTokenKind::kQuotedIdent &&
         kind != SqlTokenKind::kHexString;
}

class Cutter {
 public:
  explicit Cutter(std::string_view text) : text_(text), tokens_(ScanSql(text)) {
    // The one token plain mode changes: an open block comment gets its "*/".
    open_comment_ = !tokens_.empty() && tokens_.back().kind == SqlTokenKind::kBlockComment &&
                    text_.find("*/", tokens_.back().offset + 2) == std::string_view::npos;
  }

  std::vector<ScriptPiece> Run() {
    for (std::size_t at = 0; at < tokens_.size();) {
      at = Statement(at);
    }
    FlushCode();
    // The result is never empty: a blank script yields one empty kCode piece.
    if (pieces_.empty()) {
      pieces_.push_back({});
    }
    return std::move(pieces_);
  }

 private:
  // Reads the statement that starts at `begin` (leading blanks and comments included); returns
  // where the next one starts.
  std::size_t Statement(std::size_t begin) {
    std::size_t first = begin;
    while (first < tokens_.size() && IsInsignificant(tokens_[first].kind)) {
      ++first;
    }
    std::size_t end_length = 0;
    std::size_t end = first;
    for (; end < tokens_.size(); ++end) {
      if (CanEndStatement(tokens_[end].kind) && (end_length = TerminatorAt(end)) > 0) {
        break;
      }
    }
    // When no terminator was found, end_length is 0 and the statement runs to the end of the
    // script.
    const std::size_t next = std::min(end + end_length, tokens_.size());
    if (first >= tokens_.size() || end == tokens_.size() || !IsDirective(first)) {
      // An unfinished last statement goes to the code buffer whatever the terminator is, since
      // there is no terminator to write after it.
      if (terminator_ == ";" || end == tokens_.size()) {
        AppendCode(begin, next);
      } else {
        AddTerminated(begin, end);
      }
      return next;
    }
    // Comments in front of a directive become code of their own, so the directive piece starts at
    // its first word.
    AppendCode(begin, first);
    FlushCode();
    ScriptPiece directive{ScriptPiece::Kind::kDirective, Join(first, next)};
    directive.blank_line_before = BlankLineBefore(first);
    pieces_.push_back(std::move(directive));
    // Done last, because SET TERM itself still ends with the old terminator. In "SET TERM ^ ;" the
    // text between TERM and the closing ";" is " ^ ", trimmed to "^"; "SET TERM ; ^" later
    // switches back.
    if (Word(first) == "SET" && Word(NextWord(first)) == "TERM") {
      terminator_ = base::Trim(Join(NextWord(first) + 1, end));
    }
    return next;
  }

  // The number of tokens that spell the terminator from token i on; 0 when they do not.
  std::size_t TerminatorAt(std::size_t i) const {
    // A terminator may span several tokens: "!!" is scanned as two "!" tokens, so the second pass
    // completes the match and 2 is returned. Whole tokens are added, so a word terminator does not
    // match the start of a longer word.
    std::string spelled;
    for (std::size_t k = i; k < tokens_.size() && spelled.size() < terminator_.size(); ++k) {
      if (tokens_[k].kind == SqlTokenKind::kBlank) {
        return 0;
      }
      spelled += Text(k);
      if (base::AsciiSameText(spelled, terminator_)) {
        return k - i + 1;
      }
    }
    return 0;
  }

  bool IsDirective(std::size_t first) const {
    const std::string word = Word(first);
    if (word == "SET" || word == "CONNECT") {
      return true;
    }
    const std::string second = Word(NextWord(first));
    return word == "CREATE" && (second == "DATABASE" || second == "SCHEMA");
  }

  std::size_t NextWord(std::size_t i) const {
    for (++i; i < tokens_.size() && IsInsignificant(tokens_[i].kind); ++i) {
    }
    return i;
  }

  // Gives an empty string past the end and for anything but a plain word, so callers can pass the
  // result of NextWord unchecked.
  std::string Word(std::size_t i) const {
    return i < tokens_.size() && tokens_[i].kind == SqlTokenKind::kWord ? base::AsciiUpper(Text(i))
                                                                        : std::string();
  }

  std::string_view Text(std::size_t i) const { return text_.substr(tokens_[i].offset, tokens_[i].length); }

  // The texts of tokens from .. to - 1, which stand one after another in the script.
  std::string Join(std::size_t from, std::size_t to) const {
    to = std::min(to, tokens_.size());
    if (from >= to) {
      return {};
    }
    std::string text(text_.substr(tokens_[from].offset,
                                  tokens_[to - 1].offset + tokens_[to - 1].length - tokens_[from].offset));
    // Only the piece that reaches the last token gets the closing mark, as only that token can be
    // an open comment.
    if (open_comment_ && to == tokens_.size()) {
      text += "*/";
    }
    return text;
  }

  // Two line breaks in the blanks just before token i.
  bool BlankLineBefore(std::size_t i) const {
    int breaks = 0;
    // The index is lowered inside the condition because it is unsigned and must not go below zero.
    for (std::size_t k = i; k-- > 0 && tokens_[k].kind == SqlTokenKind::kBlank;) {
      const std::string_view blank = Text(k);
      breaks += static_cast<int>(std::count(blank.begin(), blank.end(), '\n'));
    }
    return breaks >= 2;
  }

  void AppendCode(std::size_t from, std::size_t to) {
    // The flag describes the start of the buffer, so it is set only by the first statement put in,
    // not by later ones.
    if (code_.empty()) {
      code_blank_line_ = BlankLineBefore(NextNonBlank(from));
    }
    code_ += Join(from, to);
  }

  void FlushCode() {
    // A buffer with nothing but blanks makes no piece; the blank line is not lost, because the
    // next piece looks for it in the tokens.
    if (base::Trim(code_).empty()) {
      code_.clear();
      return;
    }
    ScriptPiece code{ScriptPiece::Kind::kCode, std::move(code_)};
    code.blank_line_before = code_blank_line_;
    pieces_.push_back(std::move(code));
    code_.clear();
  }

  void AddTerminated(std::size_t begin, std::size_t end) {
    FlushCode();
    ScriptPiece statement{ScriptPiece::Kind::kTerminated, Join(begin, end), terminator_};
    // Trailing blanks are skipped to find the last real token. After a line comment, a terminator
    // written on the same line would become part of the comment.
    std::size_t last = end;
    while (last > begin && tokens_[last - 1].kind == SqlTokenKind::kBlank) {
      --last;
    }
    statement.ends_in_line_comment = last > begin && tokens_[last - 1].kind == SqlTokenKind::kLineComment;
    statement.blank_line_before = BlankLineBefore(NextNonBlank(begin));
    pieces_.push_back(std::move(statement));
  }

  std::size_t NextNonBlank(std::size_t i) const {
    while (i < tokens_.size() && tokens_[i].kind == SqlTokenKind::kBlank) {
      ++i;
    }
    return i;
  }

  // A view of the caller's text, which must outlive the Cutter; the finished pieces hold their own
  // copies.
  std::string_view text_;
  std::vector<SqlTokenSpan> tokens_;
  bool open_comment_ = false;
  std::string terminator_ = ";";
  std::string code_;
  bool code_blank_line_ = false;
  std::vector<ScriptPiece> pieces_;
};

}  // namespace

std::vector<ScriptPiece> CutScript(std::string_view text) {
  return Cutter(text).Run();
}

}  // namespace qvs
