#include "sql/format/sql_tokens.h"

#include <algorithm>

#include "base/text/ascii_case.h"
#include "base/text/sql_chars.h"

namespace qvs {
namespace {

using base::IsAsciiDigit;

// At() answers NUL past the end, which must stop a run of blanks.
bool IsBlank(char c) {
  return c != '\0' && base::IsBlank(c);
}

using base::IsSqlHexDigit;

// Bytes 128 and above are no word characters: they come out one by one as kOther.
bool IsWordChar(char c) {
  return base::IsSqlNameChar(c) || c == '#';
}

class Cutter {
 public:
  // With `spans` the tokens are only placed there, in plain mode, and their texts are not copied.
  Cutter(std::string_view text, const TokenizeMode& mode, std::vector<SqlTokenSpan>* spans = nullptr)
      : text_(text.substr(0, std::min(text.find('\0'), text.size()))), mode_(mode), spans_(spans) {}

  SqlTokens Run() {
    // About one token in five characters in SQL as written: most scripts grow the list no more.
    if (spans_ != nullptr) {
      spans_->reserve(text_.size() / 5 + 16);
    } else {
      tokens_.reserve(text_.size() / 5 + 16);
    }
    while (ReadNext()) {
    }
    return std::move(tokens_);
  }

 private:
  char At(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }

  // One token at the position; false at the end of the text.
  bool ReadNext() {
    const char c = At(pos_);
    const char n = At(pos_ + 1);
    if (c == '\0') {
      return false;
    }
    if (IsBlank(c)) {
      std::size_t end = pos_;
      while (IsBlank(At(end))) {
        ++end;
      }
      Take(end - pos_, SqlTokenKind::kBlank);
      return true;
    }
    switch (c) {
      case '(':
        return Take(1, SqlTokenKind::kOpenBracket);
      case ')':
        return Take(1, SqlTokenKind::kCloseBracket);
      case ',':
        return Take(1, SqlTokenKind::kComma);
      case '.':
        return Take(1, SqlTokenKind::kDot);
      case ':':
        return Take(1, SqlTokenKind::kColon);
      case ';':
        return Take(1, SqlTokenKind::kSemicolon);
      case '=':
        return Take(1, SqlTokenKind::kEquals);
      case '*':
        return Take(1, SqlTokenKind::kAsterisk);
      case '-':
        if (n == '-') {
          const std::size_t end = text_.find_first_of("\r\n", pos_);
          return Take((end == std::string_view::npos ? text_.size() : end) - pos_,
                      SqlTokenKind::kLineComment);
        }
        return Take(1, SqlTokenKind::kMinus);
      case '/':
        return n == '*' ? ReadBlockComment() : Take(1, SqlTokenKind::kSlash);
      case '<':
      case '>':
      case '!':
      case '^':
      case '~':
      case '|':
        return ReadOperator(c, n);
      case '"':
        return Take(QuotedLength(pos_, '"'), SqlTokenKind::kQuotedIdent);
      case '\'':
        return Take(QuotedLength(pos_, '\''), SqlTokenKind::kString);
      default:
        break;
    }
    if (IsAsciiDigit(c)) {
      return Take(NumberLength(), SqlTokenKind::kWord);
    }
    if ((c == 'X' || c == 'x') && n == '\'') {
      return Take(1 + QuotedLength(pos_ + 1, '\''), SqlTokenKind::kHexString);
    }
    if (IsWordChar(c)) {
      std::size_t end = pos_;
      while (IsWordChar(At(end))) {
        ++end;
      }
      return Take(end - pos_, SqlTokenKind::kWord);
    }
    return Take(1, SqlTokenKind::kOther);
  }

  // Comparison signs and "||"; a lone sign of their first characters is kOther.
  bool ReadOperator(char c, char n) {
    switch (c) {
      case '<':
        return n == '>'   ? Take(2, SqlTokenKind::kNotEqual)
               : n == '=' ? Take(2, SqlTokenKind::kLessEqual)
                          : Take(1, SqlTokenKind::kLess);
      case '>':
        return n == '=' ? Take(2, SqlTokenKind::kGreaterEqual) : Take(1, SqlTokenKind::kGreater);
      case '|':
        return n == '|' ? Take(2, SqlTokenKind::kConcat) : Take(1, SqlTokenKind::kOther);
      default:  // ! ^ ~
        return n == '='   ? Take(2, SqlTokenKind::kNotEqual)
               : n == '>' ? Take(2, SqlTokenKind::kNotGreater)
               : n == '<' ? Take(2, SqlTokenKind::kNotLess)
                          : Take(1, SqlTokenKind::kOther);
    }
  }

  // Digits with at most one "." and one exponent, whose sign directly follows it: 1.5e-3 is one
  // token, 2-1 three. 0x starts a hexadecimal number.
  std::size_t NumberLength() const {
    std::size_t end = pos_ + 1;
    if (text_[pos_] == '0' && (At(end) == 'x' || At(end) == 'X')) {
      ++end;
      while (IsSqlHexDigit(At(end))) {
        ++end;
      }
      return end - pos_;
    }
    bool dot = false;
    bool exponent = false;
    bool sign = false;
    for (;; ++end) {
      const char c = At(end);
      if (IsAsciiDigit(c)) {
        continue;
      }
      if (c == '.' && !dot && !exponent) {
        dot = true;
      } else if ((c == 'E' || c == 'e') && !exponent) {
        exponent = true;
      } else if ((c == '+' || c == '-') && exponent && !sign) {
        sign = true;
      } else {
        return end - pos_;
      }
    }
  }

  // Length of the quoted piece that opens at `start`; an open one runs to the end of the text, or
  // for a double-quoted name to the end of its line (such names never span lines).
  std::size_t QuotedLength(std::size_t start, char quote) const {
    std::size_t i = start + 1;
    for (;;) {
      const char c = At(i);
      if (c == quote) {
        if (At(i + 1) == quote) {
          i += 2;
          continue;
        }
        return i + 1 - start;
      }
      if (c == '\0' || (quote == '"' && (c == '\r' || c == '\n'))) {
        return i - start;
      }
      ++i;
    }
  }

  bool ReadBlockComment() {
    const std::size_t close = text_.find("*/", pos_ + 2);
    if (close == std::string_view::npos && spans_ != nullptr) {
      return Take(text_.size() - pos_, SqlTokenKind::kBlockComment);
    }
    if (close == std::string_view::npos) {
      // An open comment is closed, so the token still reads as one comment.
      Add(std::string(text_.substr(pos_)) + "*/", SqlTokenKind::kBlockComment);
      pos_ = text_.size();
      return true;
    }
    return Take(close + 2 - pos_, SqlTokenKind::kBlockComment);
  }

  bool Take(std::size_t length, SqlTokenKind kind) {
    if (spans_ != nullptr) {
      spans_->push_back({pos_, length, kind});
      pos_ += length;
      return true;
    }
    const std::string_view text = text_.substr(pos_, length);
    pos_ += length;
    if (mode_.formatting && kind == SqlTokenKind::kBlank) {
      AddFormattingBlank(text);
    } else {
      Add(std::string(text), kind);
    }
    return true;
  }

  void Add(std::string text, SqlTokenKind kind) {
    // A comment that began a new line keeps its line break.
    if (mode_.formatting && IsComment(kind) && after_line_break_ &&
        (tokens_.empty() || tokens_.back().kind != SqlTokenKind::kBlankLines)) {
      tokens_.push_back({"\r\n", SqlTokenKind::kBlank});
    }
    tokens_.push_back(SqlToken{std::move(text), kind});
    after_line_break_ = false;
  }

  void AddFormattingBlank(std::string_view blank) {
    const auto crs = std::count(blank.begin(), blank.end(), '\r');
    const auto lfs = std::count(blank.begin(), blank.end(), '\n');
    const int breaks = static_cast<int>(std::max(crs, lfs));
    bool marker = false;
    if (breaks >= 2 && (mode_.keep_empty_lines || mode_.empty_lines_number > 0)) {
      const int pairs = mode_.keep_empty_lines ? breaks : std::min(breaks, mode_.empty_lines_number + 1);
      std::string text;
      for (int i = 0; i < pairs; ++i) {
        text += "\r\n";
      }
      tokens_.push_back({std::move(text), SqlTokenKind::kBlankLines});
      marker = true;
    }
    after_line_break_ = breaks > 0;
    if (after_line_break_ && !marker && !tokens_.empty() &&
        tokens_.back().kind == SqlTokenKind::kBlockComment) {
      tokens_.back().text += "\r\n";
    }
  }

  std::string_view text_;
  const TokenizeMode& mode_;
  std::vector<SqlTokenSpan>* spans_;
  std::size_t pos_ = 0;
  bool after_line_break_ = false;
  SqlTokens tokens_;
};

}  // namespace

SqlTokens TokenizeSql(std::string_view text, const TokenizeMode& mode) {
  return Cutter(text, mode).Run();
}

std::vector<SqlTokenSpan> ScanSql(std::string_view text) {
  std::vector<SqlTokenSpan> spans;
  const TokenizeMode plain;
  Cutter(text, plain, &spans).Run();
  return spans;
}

// A quoted token that its text left open reads on to the end of its line (or of the text).
bool IsOpenQuoted(const SqlToken& token) {
  if (token.kind != SqlTokenKind::kQuotedIdent && token.kind != SqlTokenKind::kString &&
      token.kind != SqlTokenKind::kHexString) {
    return false;
  }
  const char quote = token.kind == SqlTokenKind::kQuotedIdent ? '"' : '\'';
  const std::size_t start = token.text.find(quote);
  if (start == std::string::npos || token.text.size() < start + 2 || token.text.back() != quote) {
    return true;
  }
  // Inside, quotes come in pairs; an odd run at the end means the last quote is escaped.
  std::size_t run = 0;
  for (std::size_t i = token.text.size() - 1; i > start && token.text[i] == quote; --i) {
    ++run;
  }
  return run % 2 == 0;
}

bool IsComment(SqlTokenKind kind) {
  return kind == SqlTokenKind::kBlockComment || kind == SqlTokenKind::kLineComment;
}

bool IsInsignificant(SqlTokenKind kind) {
  return IsComment(kind) || kind == SqlTokenKind::kBlank || kind == SqlTokenKind::kBlankLines;
}

}  // namespace qvs
