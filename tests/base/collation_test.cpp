#include "base/text/collation.h"

#include <gtest/gtest.h>

namespace {

int Sign(int value) {
  return (value > 0) - (value < 0);
}

TEST(Collation, OrderIsLocaleAwareAndCaseRulesHold) {
  struct Case {
    const char* left;
    const char* right;
    int case_sensitive;
    int case_insensitive;
  };
  const Case cases[] = {
      {"b", "B", -1, 0},            // lower before upper, equal without case
      {"B", "c", -1, -1},           // case never outranks the letter
      {"abc", "abc", 0, 0},         //
      {"Київ", "КИЇВ", -1, 0},      //
      {"г", "ґ", -1, -1},           // Ukrainian alphabet, not code point order
      {"ґ", "д", -1, -1},           //
      {"и", "і", -1, -1},           //
      {"і", "ї", -1, -1},           //
      {"ї", "й", -1, -1},           //
      {"я", "a", 1, 1},             // Cyrillic after Latin
      {"e", "é", -1, -1},           // accents count in both
      {"item10", "item9", -1, -1},  // no numeric sorting
      {"ab",
       "a\x01"
       "b",
       1, 1},             // ignorable characters still tell texts apart
      {"", "a", -1, -1},  //
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(base::AnsiCompareStr(c.left, c.right)), c.case_sensitive) << c.left << " / " << c.right;
    EXPECT_EQ(Sign(base::AnsiCompareStr(c.right, c.left)), -c.case_sensitive) << c.left << " / " << c.right;
    EXPECT_EQ(Sign(base::AnsiCompareText(c.left, c.right)), c.case_insensitive) << c.left << " / " << c.right;
    EXPECT_EQ(Sign(base::AnsiCompareText(c.right, c.left)), -c.case_insensitive)
        << c.left << " / " << c.right;
  }
}

TEST(Collation, IllFormedUtf8IsComparedNotRejected) {
  EXPECT_NE(base::AnsiCompareStr("\xFF", "a"), 0);
  EXPECT_EQ(base::AnsiCompareText("\xC3\x28", "\xC3\x28"), 0);
}

}  // namespace
