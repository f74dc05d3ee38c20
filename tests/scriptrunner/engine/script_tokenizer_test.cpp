/*
 * Feeds short scripts to the tokenizer and compares the tokens, the rebuilt statement text, the
 * parameter flag, the BEGIN depth and the token positions with expected values. Tokenize wires a
 * text source, a chunked character reader and the tokenizer together and copies the results out
 * before those objects go away. The order of calls matters: terminator and keep flags first, then
 * Start, one NextChar to load the first character, then NextToken until the end kind comes back.
 * The table tests repeat each input with several chunk sizes, because results must not depend on
 * where a chunk ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scriptrunner/engine/reading/script_tokenizer.h"

namespace qvs {
namespace {

struct Token {
  ScriptTokenKind kind;
  std::string text;
  bool operator==(const Token&) const = default;
};

// gtest uses this to print a token when a comparison fails. The kind appears as its number, and
// the brackets make blanks at either end of the text visible.
std::ostream& operator<<(std::ostream& out, const Token& token) {
  return out << static_cast<int>(token.kind) << ":[" << token.text << "]";
}

struct Tokenized {
  std::vector<Token> tokens;  // without the final end token
  std::string statement_text;
  bool has_parameters = false;
  int begin_depth = 0;
};

Tokenized Tokenize(const std::string& text, const std::string& terminator, std::size_t chunk_size) {
  TextScriptSource source(text);
  ScriptChars chars(source, chunk_size);
  ScriptTokenizer tokenizer(chars);
  tokenizer.SetTerminator(terminator);
  tokenizer.keep_comments = true;
  tokenizer.keep_terminators = true;
  Tokenized result;
  // If Start returns false the loop is skipped, so the result has an empty token list.
  if (chars.Start()) {
    chars.NextChar();
    while (tokenizer.NextToken() != ScriptTokenKind::kEnd) {
      result.tokens.push_back({tokenizer.Kind(), tokenizer.Text()});
    }
  }
  // Read once after the loop, the statement text spans the whole input: a terminator on the way
  // does not cut it, so "x ; y^z" with "^" comes back complete.
  result.statement_text = tokenizer.StatementText();
  result.has_parameters = tokenizer.has_parameters;
  result.begin_depth = tokenizer.begin_depth;
  return result;
}

constexpr auto S = ScriptTokenKind::kString;
constexpr auto Q = ScriptTokenKind::kQuotedIdent;
constexpr auto T = ScriptTokenKind::kTerminator;
constexpr auto W = ScriptTokenKind::kWord;
constexpr auto D = ScriptTokenKind::kDirective;
constexpr auto B = ScriptTokenKind::kBracket;

struct TokenCase {
  std::string name;
  std::string text;
  std::string terminator;
  std::vector<Token> expected;
};

// Every case runs with chunk sizes from one character up, so that each token, two-character
// terminator, comment opener and doubled quote straddles a chunk border in some run.
const std::vector<TokenCase> kTokenCases = {
    {"doubled quote",
     "SELECT 'It''s' FROM T;",
     ";",
     {{W, "SELECT"}, {S, "'It''s'"}, {W, "FROM"}, {W, "T"}, {T, ";"}}},
    {"q-string with brace delimiter",
     "x q'{it's}' Q'!a'b!' y",
     ";",
     {{W, "x"}, {S, "q'{it's}'"}, {S, "Q'!a'b!'"}, {W, "y"}}},
    {"quoted identifier",
     R"(a."My ""X"" col"=1)",
     ";",
     {{W, "a"}, {W, "."}, {Q, R"("My ""X"" col")"}, {W, "="}, {W, "1"}}},
    {"comments are hidden", "a -- note\r\nb/* x * y */c -- end", ";", {{W, "a"}, {W, "b"}, {W, "c"}}},
    {"single hyphen and slash", "a-b / c", ";", {{W, "a"}, {W, "-"}, {W, "b"}, {B, "/"}, {W, "c"}}},
    {"punctuation runs",
     "a=(b) , c.d",
     ";",
     {{W, "a"}, {W, "=("}, {W, "b"}, {B, ")"}, {W, ","}, {W, "c"}, {W, "."}, {W, "d"}}},
    {"parameter", "v=:p", ";", {{W, "v"}, {W, "="}, {W, ":"}, {W, "p"}}},
    {"directive with quoted brace",
     "{$IF X='}'} y {z}",
     ";",
     {{D, "{$IF X='}'}"}, {W, "y"}, {B, "{"}, {W, "z"}, {W, "}"}}},
    {"caret terminator", "x ; y^z", "^", {{W, "x"}, {W, ";"}, {W, "y"}, {T, "^"}, {W, "z"}}},
    {"two-character terminator",
     "a ! b !!c!!",
     "!!",
     {{W, "a"}, {W, "!"}, {W, "b"}, {T, "!!"}, {W, "c"}, {T, "!!"}}},
    {"terminator right after punctuation", "SELECT *^", "^", {{W, "SELECT"}, {W, "*"}, {T, "^"}}},
    {"NUL byte inside the input", std::string("a\0b", 3), ";", {{W, "a"}, {W, "b"}}},
    {"bytes above 127 continue a run", "\xC3\xA4=1", ";", {{W, "\xC3\xA4="}, {W, "1"}}},
    {"words", "$v @x _a1 9z", ";", {{W, "$v"}, {W, "@x"}, {W, "_a1"}, {W, "9z"}}},
};

TEST(ScriptTokenizer, TokensAreTheSameForEveryChunkSize) {
  for (const auto& test_case : kTokenCases) {
    // Size 1 puts a border between every two characters, while 256000 is larger than any input in
    // the table, so that run sees the text in one piece.
    for (std::size_t chunk_size : {1u, 2u, 3u, 7u, 256000u}) {
      SCOPED_TRACE(test_case.name + ", chunk size " + std::to_string(chunk_size));
      const Tokenized result = Tokenize(test_case.text, test_case.terminator, chunk_size);
      EXPECT_EQ(result.tokens, test_case.expected);
      // With comments and terminators kept, the statement text gives the input back unchanged.
      EXPECT_EQ(result.statement_text, test_case.text);
    }
  }
}

// A string, quoted identifier, q-string or directive cut off by the end of input still comes out
// as a token of its kind, with no closing character added. An open comment yields no token, but
// the statement text gains the closing mark.
TEST(ScriptTokenizer, UnterminatedTokensEndAtTheEndOfInput) {
  const struct {
    std::string text;
    std::vector<Token> tokens;
    std::string statement_text;
  } cases[] = {
      {"x 'abc", {{W, "x"}, {S, "'abc"}}, "x 'abc"}, {"\"ab", {{Q, "\"ab"}}, "\"ab"},
      {"q'(abc)", {{S, "q'(abc)"}}, "q'(abc)"},      {"{$IF x", {{D, "{$IF x"}}, "{$IF x"},
      {"x /* open", {{W, "x"}}, "x /* open*/"},  // a block comment always ends with */
  };
  for (const auto& test_case : cases) {
    for (std::size_t chunk_size : {1u, 4u, 256000u}) {
      SCOPED_TRACE(test_case.text);
      const Tokenized result = Tokenize(test_case.text, ";", chunk_size);
      EXPECT_EQ(result.tokens, test_case.tokens);
      EXPECT_EQ(result.statement_text, test_case.statement_text);
    }
  }
}

TEST(ScriptTokenizer, TracksParametersAndBeginDepth) {
  const Tokenized plain = Tokenize("select a from t", ";", 3);
  EXPECT_FALSE(plain.has_parameters);
  // Two BEGINs and one END leave a depth of 1, and the colon before y sets the parameter flag.
  // Chunks of three characters split the keyword begin, which must still be counted.
  const Tokenized block = Tokenize("as begin begin x=:y; end", ";", 3);
  EXPECT_TRUE(block.has_parameters);
  EXPECT_EQ(block.begin_depth, 1);
}

TEST(ScriptTokenizer, CountsLinesAtAnyLineEnd) {
  // CR LF, LF and a lone CR each end one line.
  TextScriptSource source("a\r\nb\nc\rd\r\n\r\n  e");
  // With chunks of two characters the first CR LF is split, CR ending one chunk and LF starting
  // the next. The pair must still count as one line end.
  ScriptChars chars(source, 2);
  ScriptTokenizer tokenizer(chars);
  ASSERT_TRUE(chars.Start());
  chars.NextChar();
  std::vector<std::pair<int, int>> positions;
  while (tokenizer.NextToken() != ScriptTokenKind::kEnd) {
    positions.emplace_back(tokenizer.TokenStartLine(), tokenizer.TokenStartColumn());
  }
  const std::vector<std::pair<int, int>> expected = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {6, 3}};
  EXPECT_EQ(positions, expected);
}

}  // namespace
}  // namespace qvs
