#include <gtest/gtest.h>

#include <string>

#include "base/text/ascii_case.h"
#include "base/text/sql_scan.h"
#include "base/text/utf8.h"

namespace {

// What each SQL reader steps over as one piece, and where it stops.
TEST(SqlScan, SkipsCommentsLiteralsAndQuotedNames) {
  const struct {
    std::string sql;
    std::size_t at;
    std::size_t end;
  } cases[] = {
      {"a -- :x\nb", 2, 7},              // a line comment ends before its line end
      {"a -- :x", 2, 7},                 // ... or at the end of the text
      {"/* ? */b", 0, 7},                //
      {"/* never closed", 0, 15},        //
      {"'it''s :x' b", 0, 10},           // a doubled quote stays inside
      {"\"My \"\"Col\"\" \" b", 0, 13},  // quoted names the same
      {"'open", 0, 5},                   //
      {"q'{ :x }' b", 0, 9},             // bracket pairs of q'...'
      {"q'! :x !' b", 0, 9},             // any other character closes itself
      {"xq'a' b", 1, 1},                 // inside a name, q starts no literal
      {"- 1", 0, 0},                     // a lone "-" is no comment
      {"a", 1, 1},                       // past the end: nothing
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::SkipSqlInert(c.sql, c.at), c.end) << c.sql;
  }
}

TEST(SqlScan, ALineCommentAtTheEndIsClosed) {
  const struct {
    const char* sql;
    bool ends_in_comment;
  } cases[] = {
      {"(A + 1) -- total", true},  {"DEFAULT 0 --", true}, {"(A + 1) -- total\n", false},
      {"(A + 1)", false},          {"('--' || A)", false},  // inside a literal
      {"(\"--\" + 1)", false},                              // inside a quoted name
      {"(A) /* -- */", false},                              // inside a block comment
      {"(A) -- it's", true},                                // a quote inside the comment starts no literal
      {"'unterminated --", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::EndsInLineComment(c.sql), c.ends_in_comment) << c.sql;
    EXPECT_EQ(base::CloseLineComment(c.sql), std::string(c.sql) + (c.ends_in_comment ? "\r\n" : "")) << c.sql;
  }
}

TEST(Utf8Counting, CountsCutsAndBoundaries) {
  const std::string text = "aж€😀b";  // 1, 2, 3, 4 and 1 bytes
  EXPECT_EQ(base::Utf8CharCount(text), 5u);
  EXPECT_EQ(base::Utf8PrefixBytes(text, 2), 3u);
  EXPECT_EQ(base::Utf8PrefixBytes(text, 9), text.size());
  EXPECT_EQ(base::Utf8CharBytes(text, 3), 3u);
  EXPECT_EQ(base::Utf8CharBytes(text, 6), 4u);
  // A cut inside the 4-byte character goes back to its start.
  EXPECT_EQ(base::Utf8BoundaryAtOrBefore(text, 8), 6u);
  EXPECT_EQ(base::Utf8BoundaryAtOrBefore(text, 6), 6u);
  EXPECT_EQ(base::Utf8BoundaryAtOrBefore(text, 99), text.size());
  EXPECT_EQ(base::Utf8CharAt(text, 3), "€");
  EXPECT_EQ(base::Utf8CharAt("\xC6\xF3", 0), "\xC6");  // a single-byte code page: one byte
  EXPECT_EQ(base::Utf8CharAt(text, 99), "");
}

TEST(AsciiText, BlanksAreSpacesAndControlsOnly) {
  EXPECT_EQ(base::Trim("\t\r\n x y \x01"), "x y");
  EXPECT_EQ(base::TrimRight("  x \n"), "  x");
  EXPECT_EQ(base::Trim(" \xC2\xA0 "), "\xC2\xA0");  // a UTF-8 no-break space is text
  EXPECT_TRUE(base::AllAsciiDigits("0123"));
  EXPECT_FALSE(base::AllAsciiDigits("12a"));
  EXPECT_FALSE(base::AllAsciiDigits("\xD9\xA1"));  // other scripts' digits are not ASCII digits
}

}  // namespace
