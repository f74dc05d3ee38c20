#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qvs {

// Token kinds of the SQL cutter. The numbers are fixed: callers and stored analyses compare them.
enum class SqlTokenKind : std::uint8_t {
  kEnd = 1,   // never stored; the answer outside the list
  kWord = 2,  // identifier, unquoted keyword, number
  kQuotedIdent = 3,
  kString = 4,
  kHexString = 5,  // x'..'
  kMinus = 6,
  kOpenBracket = 8,
  kCloseBracket = 9,
  kComma = 10,
  kColon = 11,
  kSemicolon = 12,
  kDot = 13,
  kBlockComment = 14,
  kEquals = 15,
  kSlash = 16,
  kOther = 17,  // any other single character
  kBlank = 18,
  kLineComment = 19,
  kNotEqual = 23,
  kGreater = 24,
  kGreaterEqual = 25,
  kLess = 26,
  kLessEqual = 27,
  kNotGreater = 28,
  kNotLess = 29,
  kKeyword = 32,     // set by the formatter from its keyword list, never by the cutter
  kBlankLines = 33,  // formatting mode only: one or more CR LF pairs
  kConcat = 34,
  kAsterisk = 35,
};

struct SqlToken {
  std::string text;
  SqlTokenKind kind;
};

using SqlTokens = std::vector<SqlToken>;

// Upper-cased keywords, looked up for every word of a text.
using KeywordSet = std::unordered_set<std::string>;

// How blanks are kept. Plain mode keeps every character, so joining the token texts gives the text
// back (up to a NUL, and with "*/" added to an open block comment). Formatting mode drops blanks,
// turns runs of empty lines into kBlankLines markers and keeps the line break in front of a comment
// that starts a line.
struct TokenizeMode {
  bool formatting = false;
  bool keep_empty_lines = false;
  int empty_lines_number = 1;
};

SqlTokens TokenizeSql(std::string_view text, const TokenizeMode& mode = {});

// A token of plain mode as the place of its text: what reading a text through needs without copying
// it. The spans cover the text (up to a NUL) one after another; an open block comment runs to the end.
struct SqlTokenSpan {
  std::size_t offset;
  std::size_t length;
  SqlTokenKind kind;
};

std::vector<SqlTokenSpan> ScanSql(std::string_view text);

// Comments, blanks and blank-line markers: what the layout rules pass over.
bool IsInsignificant(SqlTokenKind kind);
bool IsComment(SqlTokenKind kind);
// A quoted name or string whose closing quote is missing: it reads on to the end of its line (a
// name) or of the text (a string).
bool IsOpenQuoted(const SqlToken& token);

}  // namespace qvs
