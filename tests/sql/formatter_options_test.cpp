/*
 * Checks the formatter's options: defaults, reading from INI text, saving, and the codes for
 * letter case. Loading works as an overlay: a text changes the keys it gives a number for and
 * leaves the rest, so several texts can be applied to one TcfOptions in turn. Saved text also
 * holds keys that were never set, so it describes the whole state.
 */
#include <gtest/gtest.h>

#include "sql/format/formatter_options.h"

namespace qvs {
namespace {

// The values after the empty text are the built-in defaults, on which expected layouts with empty
// options depend.
TEST(FormatterOptions, MissingKeysKeepTheirValues) {
  TcfOptions options;
  options.LoadFromText("");
  EXPECT_EQ(options.General.BlockIndent, 2);
  EXPECT_EQ(options.General.RightMargin, 120);
  EXPECT_TRUE(options.Select.CRLFBeforeFROM);
  EXPECT_FALSE(options.Insert.CRLFAfterMatching);
  EXPECT_EQ(options.In.ItemsInLine, 10);
  EXPECT_EQ(options.Execute.IndentBeforePassword, 7);

  // Lower-case section and key names still reach General.BlockIndent, so letter case does not
  // matter.
  options.LoadFromText("[general]\nblockindent=4\n");
  options.LoadFromText("[General]\nRightMargin=80\n");
  EXPECT_EQ(options.General.BlockIndent, 4);  // a later text leaves it alone
  EXPECT_EQ(options.General.RightMargin, 80);
}

TEST(FormatterOptions, ReadsNumbersOnly) {
  TcfOptions options;
  // A flag accepts 2 as on, 0x50 is read as hexadecimal 80, and 258 keeps its low byte, 258 - 256
  // = 2. For "yes" and "wide" the earlier value stays.
  options.LoadFromText(
      "[Select]\nCRLFAfterFROM=2\nCRLFBeforeFROM=yes\n[General]\nRightMargin=0x50\nBlockIndent=wide\n"
      "KeywordCharCase=258\n[Update]\nCRLFBeforeWHERE=0\n[Insert]\nCRLFAfterMatching=1\n");
  EXPECT_TRUE(options.Select.CRLFAfterFROM);
  EXPECT_TRUE(options.Select.CRLFBeforeFROM);  // "yes" is no number
  EXPECT_EQ(options.General.RightMargin, 0x50);
  EXPECT_EQ(options.General.BlockIndent, 2);
  EXPECT_EQ(options.General.KeywordCharCase, 2);  // case codes are 8-bit
  EXPECT_FALSE(options.Update.CRLFBeforeWHERE);
  EXPECT_TRUE(options.Select.CRLFBeforeWHERE);  // keys belong to their own section
  EXPECT_TRUE(options.Delete.CRLFBeforeWHERE);
  EXPECT_TRUE(options.Insert.CRLFAfterMatching);
}

// Several sections use the same key names, so a value set in one must not show up in another.
TEST(FormatterOptions, SharedKeySetsStayApart) {
  TcfOptions options;
  options.LoadFromText("[While]\nCRLFBeforeDO=1\n[MergeOn]\nCRLFAfterAND=0\n");
  EXPECT_TRUE(options.While.CRLFBeforeDO);
  EXPECT_FALSE(options.When.CRLFBeforeDO);
  EXPECT_FALSE(options.InAutonomousTransaction.CRLFBeforeDO);
  EXPECT_FALSE(options.MergeOn.CRLFAfterAND);
  EXPECT_TRUE(options.Where.CRLFAfterAND);
}

TEST(FormatterOptions, SavedTextLoadsBackIntoEveryKey) {
  TcfOptions changed;
  changed.LoadFromText(
      "[Fetch]\nIndentBeforeVariable=9\n[JoinOn]\nCRLFBeforeON=1\n[Case]\nIndentBeforeWHEN=0\n");
  const std::string text = changed.SaveToText();
  EXPECT_NE(text.find("CRLFAfterMatching=0"), std::string::npos);
  TcfOptions loaded;
  loaded.LoadFromText(text);
  EXPECT_EQ(loaded.Fetch.IndentBeforeVariable, 9);
  EXPECT_TRUE(loaded.JoinOn.CRLFBeforeON);
  EXPECT_EQ(loaded.Case.IndentBeforeWHEN, 0);
  // A changed key that was saved but not read back would return to its default and make the texts
  // differ.
  EXPECT_EQ(loaded.SaveToText(), text);
}

// With code 3 a new part starts after _ or $, but not after a digit, hence Name2x. Code 4 raises
// just the first letter of the whole name. Code 7, like 0, changes nothing.
TEST(FormatterOptions, CaseCodes) {
  struct Case {
    int code;
    const char* in;
    const char* out;
  } const cases[] = {
      {0, "first_Name", "first_Name"},
      {1, "FIRST_Name", "first_name"},
      {2, "first_name", "FIRST_NAME"},
      {3, "first_name2x", "First_Name2x"},
      {3, "RDB$RELATION_NAME", "Rdb$Relation_Name"},
      {4, "FIRST_NAME", "First_name"},
      {7, "MiXed", "MiXed"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApplyCharCase(c.in, c.code), c.out) << c.code << " " << c.in;
  }
}

}  // namespace
}  // namespace qvs
