/*
 * Pins down how SQL text is cut into tokens, in plain mode and in formatting mode, and how the
 * formatter hands out the resulting list. Most tests turn the token list into one line of text
 * through a shared helper and compare that. The numbers in the expectations are the values of
 * SqlTokenKind, so renumbering that enum changes them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format_fixture.h"

namespace qvs {
namespace {

// Writes each token as its kind number and its text in brackets, so "a<>b" gives "2[a] 23[<>]
// 2[b]". Blanks are left out in plain mode but shown in formatting mode, where an expectation
// without them means that none were made.
std::string Kinds(std::string_view text, const TokenizeMode& mode = {}) {
  std::string out;
  for (const SqlToken& token : TokenizeSql(text, mode)) {
    if (token.kind == SqlTokenKind::kBlank && !mode.formatting) {
      continue;
    }
    out += (out.empty() ? "" : " ") + std::to_string(static_cast<int>(token.kind)) + "[" + token.text + "]";
  }
  return out;
}

TEST(SqlTokenizer, CutsEveryTokenClass) {
  // A sign belongs to a number only after its exponent: 2-1 gives three tokens, 1e+5+1 keeps the
  // first plus and splits at the second. An open block comment comes back with its end added, an
  // open string as it stands.
  struct Case {
    const char* text;
    const char* tokens;
  } const cases[] = {
      {"a<>b", "2[a] 23[<>] 2[b]"},
      {"a!=b a^=b a~=b", "2[a] 23[!=] 2[b] 2[a] 23[^=] 2[b] 2[a] 23[~=] 2[b]"},
      {"a ~ b", "2[a] 17[~] 2[b]"},
      {"!> ^< ~> ! ^ | ||", "28[!>] 29[^<] 28[~>] 17[!] 17[^] 17[|] 34[||]"},
      {"< <= > >= = * / - + ( ) , : ; .",
       "26[<] 27[<=] 24[>] 25[>=] 15[=] 35[*] 16[/] 6[-] 17[+] 8[(] 9[)] 10[,] 11[:] 12[;] 13[.]"},
      {"x'0A' xy X'ff'", "5[x'0A'] 2[xy] 5[X'ff']"},
      {"0x1F 0XFF 1.5e-3 1.2.3 2-1 1e+5+1",
       "2[0x1F] 2[0XFF] 2[1.5e-3] 2[1.2] 13[.] 2[3] 2[2] 6[-] 2[1] 2[1e+5] 17[+] 2[1]"},
      {"'it''s' \"a\"\"b\"", "4['it''s'] 3[\"a\"\"b\"]"},
      {"$x #y _z RDB$DB", "2[$x] 2[#y] 2[_z] 2[RDB$DB]"},
      {"a\xc3\xa9", "2[a] 17[\xc3] 17[\xa9]"},
      {"{x}", "17[{] 2[x] 17[}]"},
      {"/* c */x -- tail", "14[/* c */] 2[x] 19[-- tail]"},
      {"/* open", "14[/* open*/]"},
      {"'open", "4['open]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Kinds(c.text), c.tokens) << c.text;
  }
}

TEST(SqlTokenizer, PlainModeLosesNothing) {
  const std::string text =
      "select 'a''b', \"Q\"\"x\" /* c\r\n */ from t -- end\r\n  where x<>1.5e-3 and y=x'0A' || '\r\nz'\t;";
  // Blanks and line breaks must be tokens too, or the joined text would come out shorter.
  std::string joined;
  for (const SqlToken& token : TokenizeSql(text)) {
    joined += token.text;
  }
  EXPECT_EQ(joined, text);
}

TEST(SqlTokenizer, OpenQuotedNameStopsAtItsLineAndNulEndsTheText) {
  EXPECT_EQ(Kinds("\"abc\r\ndef"), "3[\"abc] 2[def]");
  // The explicit length carries the NUL and the b into the string; a bare literal would end at the
  // NUL by itself.
  EXPECT_EQ(Kinds(std::string("a\0b", 3)), "2[a]");
}

TEST(SqlTokenizer, FormattingModeKeepsLineBreaksOnlyWhereTheyMatter) {
  TokenizeMode mode{true, false, 1};
  // Six line breaks: one marker of two pairs; no marker at all with EmptyLinesNumber 0.
  EXPECT_EQ(Kinds("a;\r\n\r\n\r\n\r\n\r\n\r\nb;", mode), "2[a] 12[;] 33[\r\n\r\n] 2[b] 12[;]");
  mode.empty_lines_number = 0;
  EXPECT_EQ(Kinds("a;\r\n\r\n\r\nb;", mode), "2[a] 12[;] 2[b] 12[;]");
  // Keeping empty lines outweighs the number 0 set above; three bare LF come out as three CR LF
  // pairs.
  mode.keep_empty_lines = true;
  EXPECT_EQ(Kinds("a\n\n\nb", mode), "2[a] 33[\r\n\r\n\r\n] 2[b]");
  // A comment that starts a line keeps its break; a block comment followed by one break gets it.
  mode = {true, false, 1};
  EXPECT_EQ(Kinds("a\r\n  -- c\r\nb /* d */\r\ne", mode), "2[a] 18[\r\n] 19[-- c] 2[b] 14[/* d */\r\n] 2[e]");
  EXPECT_EQ(Kinds("/* d */e", mode), "14[/* d */] 2[e]");
}

TEST(SqlTokenizer, FormatterReadsTheListByIndex) {
  // Four words and three blanks make seven tokens, 0 to 6. ConcatTokens includes both ends, so 2
  // to 4 takes "a", the blank and "from".
  TQVSCodeFormatter formatter;
  formatter.Text = "select a from t";
  formatter.Tokenize();
  ASSERT_EQ(formatter.TokenCount(), 7);
  EXPECT_EQ(formatter.GetToken(2), "a");
  EXPECT_EQ(formatter.GetTokenKind(6), SqlTokenKind::kWord);
  EXPECT_EQ(formatter.ConcatTokens(2, 4), "a from");
  EXPECT_EQ(formatter.ConcatTokens(4, 2), "");
  for (const int outside : {-1, 7}) {
    // Filled beforehand, so that the last check proves the call empties it.
    std::string text = "x";
    EXPECT_EQ(formatter.GetToken(outside), "");
    EXPECT_EQ(formatter.GetTokenKind(outside), SqlTokenKind::kEnd);
    EXPECT_EQ(formatter.GetTokenAndKind(outside, text), SqlTokenKind::kOther);
    EXPECT_EQ(text, "");
  }
}

}  // namespace
}  // namespace qvs
