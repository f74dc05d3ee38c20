/*
 * Reads the grammar source as text and compares the number beside each K_ token with the code the
 * keyword tables give for that word. The tables are merged over the server versions first, then a
 * short list fills in words they lack.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "scriptrunner/parser/keywords.h"

namespace qvs {
namespace {

// The grammar names its keyword tokens with the scanner's codes; a mistyped code would make the
// parser reject the word silently.
TEST(GrammarTokens, KeywordCodesMatchTheKeywordTables) {
  // The test fails rather than skips when the variable is not set.
  const char* source_dir = std::getenv("TORNEL_SOURCE_DIR");
  ASSERT_NE(source_dir, nullptr);
  std::ifstream in(std::string(source_dir) + "/src/scriptrunner/parser/block_grammar.y");
  ASSERT_TRUE(in) << "grammar not found";
  std::stringstream grammar;
  grammar << in.rdbuf();

  KeywordList all;
  // Lists of all server codes in the range go into one, so a word known to just some versions is
  // still found.
  for (int code = kServerNone; code <= kServerFB40; ++code) {
    FillKeywordList(code, 3, all);
  }
  AddBlockKeywords(all);
  const KeywordList context_words = [] {
    KeywordList list;
    list.Add("PACKAGE", kTokPackage);
    list.Add("BODY", kTokBody);
    list.Add("MAPPING", 518);
    list.Add("BLOCK", 470);
    list.Add("__MONEY", 433);
    list.Add("__NMONEY", 434);
    return list;
  }();

  const std::string text = grammar.str();
  // The text "K_BLOCK 470" gives the word BLOCK and the number 470.
  const std::regex token(R"(\bK_(\w+) (\d+)\b)");
  int checked = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), token); it != std::sregex_iterator(); ++it) {
    std::string word = (*it)[1];
    if (word == "MONEY" || word == "NMONEY") {
      word = "__" + word;
    }
    const int code = std::stoi((*it)[2]);
    const auto found = all.Find(word) ? all.Find(word) : context_words.Find(word);
    ASSERT_TRUE(found.has_value()) << word;
    EXPECT_EQ(*found, code) << word;
    ++checked;
  }
  // Without this, a pattern that matches nothing would let the test pass.
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace qvs
