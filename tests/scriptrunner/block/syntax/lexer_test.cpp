/*
 * Runs the block scanner over short texts and checks the code, text and position of the tokens it
 * returns. BlockLex is called until it gives 0, the end of the text, and what it returns depends
 * on the main keyword list, the optional context keywords, the dialect, the server code and the
 * block mode. Most cases go through one helper that builds this setup and writes the tokens as
 * strings. The later tests drive the scanner by hand to look at state kept between calls:
 * positions, recent token starts, overrides and recorded errors.
 */
#include "scriptrunner/block/syntax/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qvs::BlockLexer;

// The cases fill this by position, so the order of the fields matters. The text is a std::string
// and not a character pointer, because one case holds a zero byte.
struct Scan {
  std::string text;
  int dialect = 3;
  qvs::ServerCode server_code = qvs::ServerCode::kFB30;
  bool block_mode = false;
};

// "code:text" per token, up to the end of the text.
std::vector<std::string> Tokens(const Scan& scan) {
  qvs::KeywordList keywords;
  qvs::FillKeywordList(scan.server_code, scan.dialect, keywords);
  // Block words go in after the server's words, since a word already listed keeps its first code.
  if (scan.block_mode) {
    qvs::AddBlockKeywords(keywords);
  }
  qvs::ContextKeywords context;
  BlockLexer lexer(scan.text, keywords, {scan.dialect, scan.server_code});
  // The mode is set before the first token is read because it changes the scan: @ns is 578 in
  // block mode and 380 outside it.
  lexer.SetBlockMode(scan.block_mode);
  lexer.SetContextKeywords(&context);
  std::vector<std::string> out;
  for (int code = lexer.BlockLex(); code != 0; code = lexer.BlockLex()) {
    out.push_back(std::to_string(code) + ":" + lexer.TokenText());
    if (out.size() > 100) {
      break;  // a scanner that stops advancing must not hang the test
    }
  }
  return out;
}

using V = std::vector<std::string>;

// Writing code and text together checks both where a token ends and how it is classed. Single
// characters come back as their character code, such as 45 for a minus. In these cases 370 is a
// name, 369 an integer, 368 a floating point number, 371 a string, and 380 text that fits no
// class, such as a string without its closing quote.
TEST(BlockLexer, EdgeCases) {
  struct Case {
    Scan scan;
    V tokens;
  };
  // Several results come from the scanner falling back to a shorter match. 0x without a hex digit
  // splits into 0 and x, and 1end gives 1e and nd because an exponent may lack digits. In q'(open
  // the closing pair is missing, so q becomes a name and the rest an unclosed string. A zero byte
  // ends the scan: the last text is three characters long and yields one token.
  const Case cases[] = {
      {{"a--b"}, {"370:a"}},
      {{"a - -b"}, {"370:a", "45:-", "45:-", "370:b"}},
      {{"/*'*/ x"}, {"370:x"}},
      {{"/* it's */ x /* *' */ y"}, {"370:x", "370:y"}},
      {{"--'\r\nx"}, {"370:x"}},
      {{"/* never closed 'x"}, {}},
      {{"\"abc\"", 1}, {"371:\"abc\""}},
      {{"\"abc\"", 3}, {"370:\"abc\""}},
      {{"\"a\"\"b\" 'it''s'"}, {"370:\"a\"\"b\"", "371:'it''s'"}},
      {{"'open"}, {"380:'open"}},
      {{"x \"open\r\ny"}, {"370:x", "380:\"open\r\ny"}},
      {{"0x1F 0x 12x"}, {"369:0x1F", "369:0", "370:x", "369:12", "370:x"}},
      {{"00x1"}, {"369:00", "370:x1"}},
      {{"1. .5 1e 1E+ 1.5E-3 5"}, {"368:1.", "368:.5", "368:1e", "368:1E+", "368:1.5E-3", "369:5"}},
      {{"1end"}, {"368:1e", "370:nd"}},
      {{"<> != ~= ^= !> ~> ^> !< ~< ^<"},
       {"376:<>", "376:!=", "376:~=", "376:^=", "377:!>", "377:~>", "377:^>", "378:!<", "378:~<", "378:^<"}},
      {{"a||b>=c<=d==e.=f:=g"},
       {"370:a", "373:||", "370:b", "374:>=", "370:c", "375:<=", "370:d", "444:==", "370:e",
        "485:.=", "370:f", "493::=", "370:g"}},
      {{"@ns.f(1)", 3, qvs::ServerCode::kFB30, true}, {"578:@ns", "46:.", "370:f", "40:(", "369:1", "41:)"}},
      {{"@ns", 3, qvs::ServerCode::kFB30, false}, {"380:@ns"}},
      {{"$x", 3, qvs::ServerCode::kFB15}, {"370:$x"}},
      {{"$x", 3, qvs::ServerCode::kIB65}, {"380:$x"}},
      {{"_UTF8 'x'"}, {"372:_UTF8", "371:'x'"}},
      {{"_tmp", 3, qvs::ServerCode::kFB30, true}, {"370:_tmp"}},
      {{"__money", 3, qvs::ServerCode::kYA10}, {"433:__money"}},
      {{"q'(it's)' Q'!a)'!'"}, {"371:q'(it's)'", "371:Q'!a)'!'"}},
      {{"q'(open"}, {"370:q", "380:'(open"}},
      {{"q'[a' q'(b)' q'[c"}, {"370:q", "371:'[a'", "371:q'(b)'", "370:q", "380:'[c"}},
      {{"select Begin"}, {"338:select", "264:Begin"}},
      {{"{a}b$c_1"}, {"370:{a}b$c_1"}},
      {{"HASH(x)", 3, qvs::ServerCode::kFB30}, {"370:HASH", "572:(", "370:x", "41:)"}},
      {{"hash (x)", 3, qvs::ServerCode::kNone}, {"370:hash", "572:(", "370:x", "41:)"}},
      {{"HASH(x)", 3, qvs::ServerCode::kFB25}, {"370:HASH", "40:(", "370:x", "41:)"}},
      {{"rsa_verify(s signature k)", 3, qvs::ServerCode::kFB40},
       {"370:rsa_verify", "576:(", "370:s", "543:signature", "370:k", "41:)"}},
      {{"\xD0\xB0"
        "b"},
       {"208:\xD0", "176:\xB0", "370:b"}},
      {{"a\x0B\n\x01"
        "b"},
       {"370:a", "370:b"}},
      {{std::string("a\0b", 3)}, {"370:a"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Tokens(c.scan), c.tokens) << c.scan.text;
  }
}

// Positions are offsets into the original text, with CR and LF counted separately. The string
// starts at 5 and is six characters long with its CR LF, so after a blank the || stands at 12.
TEST(BlockLexer, PositionsCountCrLfAsTwo) {
  const std::string text = "x := 'a\r\nb' || y;\r\n/* c */ z";
  qvs::KeywordList keywords;
  BlockLexer lexer(text, keywords, {});
  std::vector<int> starts;
  std::vector<std::string> texts;
  while (lexer.BlockLex() != 0) {
    starts.push_back(lexer.TokenStart());
    texts.push_back(lexer.TokenText());
    // After each token the scanner stands right behind it, so start plus length must equal the
    // current position. A line break folded into one character would break this at the string.
    EXPECT_EQ(lexer.CurrentPosition(), lexer.TokenStart() + static_cast<int>(lexer.TokenText().size()));
  }
  EXPECT_EQ(starts, (std::vector<int>{0, 2, 5, 12, 15, 16, 27}));
  EXPECT_EQ(texts[2], "'a\r\nb'");
  EXPECT_EQ(lexer.CurrentPosition(), static_cast<int>(text.size()));
  // One break lies inside the string and one after the semicolon, which makes three lines.
  EXPECT_EQ(lexer.LinesRead(), 3);
}

// Twelve tokens of three characters each, blank included, start at 0, 3 and so on up to 33. The
// ring keeps the last ten, counted back from 1, so entry 10 is 33 - 27 = 6 and entry 11 is gone.
// Missing entries give -1.
TEST(BlockLexer, RingOfRecentTokenStarts) {
  std::string text;
  for (int i = 0; i < 12; ++i) {
    text += "ab ";
  }
  qvs::KeywordList keywords;
  BlockLexer lexer(text, keywords, {});
  EXPECT_EQ(lexer.RecentTokenStart(1), -1);
  lexer.BlockLex();
  EXPECT_EQ(lexer.RecentTokenStart(1), 0);
  EXPECT_EQ(lexer.RecentTokenStart(2), -1);
  // Starts at 1 because one token has been read already.
  for (int i = 1; i < 12; ++i) {
    lexer.BlockLex();
  }
  EXPECT_EQ(lexer.RecentTokenStart(1), 33);
  EXPECT_EQ(lexer.RecentTokenStart(10), 6);
  EXPECT_EQ(lexer.RecentTokenStart(11), -1);
  // Reset empties the ring and also takes the scanner back to the start of the text.
  lexer.Reset();
  EXPECT_EQ(lexer.RecentTokenStart(1), -1);
  EXPECT_EQ(lexer.BlockLex(), qvs::T_IDENT);
  EXPECT_EQ(lexer.TokenStart(), 0);
}

TEST(BlockLexer, ContextKeywordsAndOverride) {
  qvs::KeywordList keywords;
  qvs::FillKeywordList(qvs::ServerCode::kFB40, 3, keywords);
  qvs::ContextKeywords context;
  BlockLexer lexer("select first 1 first from t first x y", keywords, {3, qvs::ServerCode::kFB40});
  lexer.SetContextKeywords(&context);
  std::vector<int> codes;
  for (int code = lexer.BlockLex(); code != 0; code = lexer.BlockLex()) {
    codes.push_back(code);
    // The override is set after the eighth token, so it replaces the code of y, the ninth, which
    // would scan as a name.
    if (codes.size() == 8) {
      lexer.SetNextTokenOverride(541);
    }
  }
  // The word first is 402 after select, then an ordinary name, both later in the select list and
  // after from.
  EXPECT_EQ(codes, (std::vector<int>{338, 402, 369, 370, 292, 370, 370, 370, 541}));
}

TEST(BlockLexer, CryptArgumentsInsideTheInnermostCall) {
  qvs::KeywordList keywords;
  qvs::FillKeywordList(qvs::ServerCode::kFB40, 3, keywords);
  qvs::ContextKeywords context;
  BlockLexer lexer("hash lparam", keywords, {3, qvs::ServerCode::kFB40});
  lexer.SetContextKeywords(&context);
  // Stands in for the parser, which would otherwise tell the scanner which call is open. Without
  // an opening parenthesis in the text, the call name set here is what makes these two words
  // argument keywords.
  lexer.SetInnermostCall("RSA_ENCRYPT");
  EXPECT_EQ(lexer.BlockLex(), 542);
  EXPECT_EQ(lexer.BlockLex(), 541);
  EXPECT_EQ(lexer.TokenText(), "lparam");
}

// A literal too large for its type still yields its usual token code, so the token stream goes on
// while the problem lands in Errors.
TEST(BlockLexer, NumbersBeyondTheirTypeAreRecordedNotThrown) {
  qvs::KeywordList keywords;
  const std::string text =
      "x := 99999999999999999999 + 0x1FFFFFFFFFFFFFFFF + 9223372036854775808 + 1e + 1e999;";
  BlockLexer lexer(text, keywords, {});
  std::vector<int> codes;
  EXPECT_NO_THROW({
    for (int code = lexer.BlockLex(); code != 0; code = lexer.BlockLex()) {
      codes.push_back(code);
    }
  });
  EXPECT_EQ(codes, (std::vector<int>{370, 493, 369, 43, 369, 43, 369, 43, 368, 43, 368, 59}));
  // Five literals are at the edge but four are errors: 9223372036854775808 passes, because a minus
  // in front of it can still make it the smallest 64-bit value.
  ASSERT_EQ(lexer.Errors().size(), 4u);
  EXPECT_EQ(lexer.Errors()[0].message, "'99999999999999999999' is not a valid integer value");
  EXPECT_EQ(lexer.Errors()[0].position, 5);
  EXPECT_EQ(lexer.Errors()[0].length, 20);
  // The message shows a hex literal with $ in place of 0x, while position and length refer to the
  // source text.
  EXPECT_EQ(lexer.Errors()[1].message, "'$1FFFFFFFFFFFFFFFF' is not a valid integer value");
  EXPECT_EQ(lexer.Errors()[1].position, 28);
  EXPECT_EQ(lexer.Errors()[2].message, "'1e' is not a valid floating point value");
  EXPECT_EQ(lexer.Errors()[2].position, 72);
  EXPECT_EQ(lexer.Errors()[3].length, 5);
}

}  // namespace
