// The scanner under the script parser: one table of texts and the tokens they read as.
#include <gtest/gtest.h>

#include "dbcomparer/parser/sql_tokenizer.h"

namespace dbc {
namespace {

using enum TIBSQLServerVersionType;

// One text with the settings it is scanned under. The defaults let a row name only its text and
// tokens unless it needs another server, dialect, terminator or database type.
struct Scan {
  const char* text;
  std::vector<std::string> tokens;  // kind:text, strings kind:literal
  TIBSQLServerVersionType version = st_Firebird_30;
  int dialect = 1;
  const char* terminator = ";";
  TDatabaseType type = TDatabaseType::dbInterBase;
};

// Scans the whole text and returns its tokens in the form used by Scan. Callers that pass no error
// list ignore the scanner's complaints.
std::vector<std::string> Tokens(const Scan& scan, std::vector<std::string>* errors = nullptr) {
  SqlTokenizer tz;
  tz.ServerVersion = scan.version;
  tz.Dialect = scan.dialect;
  tz.DatabaseType = scan.type;
  tz.SetTerminator(scan.terminator);
  tz.OnError = [&](const std::string& text) {
    if (errors != nullptr) {
      errors->push_back(text);
    }
  };
  tz.SetSource(scan.text);
  std::vector<std::string> out;
  // The kind alone does not end the loop: the text must be used up too, so a token of that kind in
  // the middle does not cut the list short.
  for (tz.Next(); !(tz.Kind() == tok::kEnd && tz.AtEnd()); tz.Next()) {
    const SqlToken& token = tz.Token();
    const std::string shown = token.Kind == tok::kString ? token.Literal : token.Text;
    out.push_back(std::to_string(token.Kind) + ":" + shown);
    // Stops a scanner that no longer moves forward from looping forever; the surplus tokens then
    // fail the comparison.
    if (out.size() > 50) {
      break;
    }
  }
  return out;
}

TEST(SqlTokenizer, ReadsEachTextAsItsTokens) {
  // Several rows repeat a text under other settings. With ^ as terminator it reads as 12 and the
  // semicolon becomes 13. A double-quoted text is a string (3) in dialect 1 but a name (1) that
  // keeps its case in dialect 3. The literal after \x1a is split because the b would otherwise be
  // read as another hex digit of the escape.
  const Scan scans[] = {
      {"", {}},
      {"a:=b", {"1:A", "30::=", "1:B"}},
      {"x<>y x!=y", {"1:X", "22:<>", "1:Y", "1:X", "22:!=", "1:Y"}},
      {"x< =y", {"1:X", "18:<", "14:=", "1:Y"}},
      {"x< =y", {"1:X", "20:< =", "1:Y"}, st_Firebird_30, 1, ";", TDatabaseType::dbMSSQL},
      {"a;b", {"1:A", "12:;", "1:B"}},
      {"a;b^", {"1:A", "13:;", "1:B", "12:^"}, st_Firebird_30, 1, "^"},
      {"y!!x", {"1:Y", "12:!!", "1:X"}, st_Firebird_21, 1, "!!"},
      {"\"Name\"", {"3:Name"}},
      {"\"Name\" \"\"", {"1:Name", "3:"}, st_Firebird_30, 3},
      {"_WIN1251'abc'", {"44:_WIN1251", "3:abc"}},
      {"x'0A' q'{it's}'", {"3:X'0A'", "3:Q'{it's}'"}},
      {"0x10 0xFFFFFFFF", {"4:0x10", "4:0xFFFFFFFF"}},
      {"12.5E-3 12E5 1abc .5", {"2:12.5E-3", "4:12E5", "4:1", "1:ABC", "2:.5"}},
      {"'It''s' a||b", {"3:It's", "1:A", "17:||", "1:B"}},
      {"'a\\'b'", {"3:a'b"}, st_Firebird_30, 1, ";", TDatabaseType::dbMySQL},
      {"'a\\nb'", {"3:a\\nb"}},
      {"a /* never closed", {"1:A"}},
      {"a -- to the end\nb", {"1:A", "1:B"}},
      {"a\x1a"
       "b",
       {"1:A", "1:B"}},
      {"name.col (1,2) [3]",
       {"1:NAME", "15:.", "1:COL", "5:(", "4:1", "7:,", "4:2", "6:)", "24:[", "4:3", "25:]"}},
  };
  for (const Scan& scan : scans) {
    SCOPED_TRACE(scan.text);
    EXPECT_EQ(Tokens(scan), scan.tokens);
  }
}

TEST(SqlTokenizer, NumbersAndHexLiteralsCarryTheirValues) {
  SqlTokenizer tz;
  tz.SetSource("0x10 0xFFFFFFFF 0xZZ 12 12E5 9223372036854775807");
  // 0xFFFFFFFF has all 32 bits set and comes out as -1, as does the malformed 0xZZ. 12E5 stays an
  // integer, 12 times 100000, and the last value is the largest a signed 64-bit integer holds.
  const std::int64_t expected[] = {16, -1, -1, 12, 1200000, 9223372036854775807};
  for (const std::int64_t value : expected) {
    tz.Next();
    EXPECT_EQ(tz.Kind(), tok::kInteger);
    EXPECT_EQ(tz.Token().IntValue, value) << tz.Token().Raw;
  }
  // A new source restarts the same scanner.
  tz.SetSource("12.5E-3");
  tz.Next();
  EXPECT_DOUBLE_EQ(tz.Token().FloatValue, 0.0125);
}

TEST(SqlTokenizer, WordsAreReservedByServerVersion) {
  // TYPE is a plain name for Firebird 2.1 but reserved for InterBase 7; OFFSET from Firebird 3 on.
  EXPECT_EQ(Tokens({"TYPE", {}, st_Firebird_21}), std::vector<std::string>{"1:TYPE"});
  // Kind 1 is a plain name. The check only asks for some other kind, so it does not depend on the
  // number of the reserved word.
  EXPECT_NE(Tokens({"TYPE", {}, st_InterBase_7x}).front().substr(0, 2), "1:");
  EXPECT_EQ(Tokens({"offset", {}, st_Firebird_25}), std::vector<std::string>{"1:OFFSET"});
  EXPECT_NE(Tokens({"offset", {}, st_Firebird_30}).front().substr(0, 2), "1:");
  // A reserved word keeps the case it was written in; a name is upper-cased.
  EXPECT_EQ(Tokens({"select Foo", {}}).back(), "1:FOO");
  EXPECT_TRUE(Tokens({"select Foo", {}}).front().ends_with(":select"));
}

TEST(SqlTokenizer, AQuotedNameIsNoPlainWord) {
  SqlTokenizer tz;
  // In dialect 1 the quoted text would be a string and not a name.
  tz.Dialect = 3;
  tz.SetSource("\"NAME\" NAME");
  tz.Next();
  // IsIdentWord accepts the quoted name, while IsWord wants it unquoted. That lets a parser tell a
  // keyword from a quoted name with the same letters.
  EXPECT_TRUE(tz.IsIdentWord("NAME"));
  EXPECT_FALSE(tz.IsWord("NAME"));
  tz.Next();
  EXPECT_TRUE(tz.IsWord("NAME"));
}

TEST(SqlTokenizer, AnInvalidCharacterIsReportedAndSkipped) {
  std::vector<std::string> errors;
  // The bad character still yields a token, of kind 0 and without text, and scanning goes on with
  // b.
  EXPECT_EQ(Tokens({"a ? b", {}}, &errors), (std::vector<std::string>{"1:A", "0:", "1:B"}));
  EXPECT_EQ(errors, std::vector<std::string>{"Invalid char in source text: \"?\"."});
}

TEST(SqlTokenizer, LinesAndColumnsFollowTheText) {
  SqlTokenizer tz;
  tz.SetSource("a\r\n  b\rc");
  tz.Next();
  tz.Next();
  EXPECT_EQ(tz.Line(), 2);
  tz.Next();
  EXPECT_EQ(tz.Line(), 3);
  EXPECT_EQ(tz.Source(), "a\r\n  b\r\nc");
}

}  // namespace
}  // namespace dbc
