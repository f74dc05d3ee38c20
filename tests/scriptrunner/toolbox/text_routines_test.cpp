/*
 * Pins down the text helpers of the script runner: SQL comments, quoting, search and replace,
 * banners, generator names, delimited lines, date literals and UTF-8 conversion. Most tests feed a
 * table of inputs to one function and name the failing input in the message. The functions keep no
 * state between calls, except that the list helpers write into a list the caller passes in, which
 * some tests reuse to see whether old items survive.
 */
#include <gtest/gtest.h>

#include "base/text/utf8.h"
#include "scriptrunner/toolbox/ib_dates.h"
#include "sql/sql_text.h"
#include "sql/utf8_text.h"

namespace {

TEST(SqlText, StripComments) {
  struct Case {
    const char* text;
    bool line_comments;
    bool blank_out;
    const char* expected;
  };
  const Case cases[] = {
      {"a/*x*/b --c\r\nd", true, true, "a     b    \r\nd"},
      {"a/*x*/b --c\r\nd", true, false, "ab \r\nd"},
      {"a/*x*/b --c\r\nd", false, false, "ab --c\r\nd"},
      {"s/*1\r\n2*/e", true, true, "s   \r\n   e"},  // line breaks inside keep their lines
      {"'/*not*/' \"--no\" 'it''s--' x", true, false, "'/*not*/' \"--no\" 'it''s--' x"},
      {"x /* open", true, true, "x        "},
      {"x -- end", true, false, "x "},
  };
  for (const Case& c : cases) {
    const std::string out = qvs::StripSQLComments(c.text, c.line_comments, c.blank_out);
    EXPECT_EQ(out, c.expected) << c.text;
    if (c.blank_out) {
      // Equal length means that a position found in the blanked text is also valid in the
      // original.
      EXPECT_EQ(out.size(), std::string(c.text).size()) << c.text;
    }
  }
}

TEST(SqlText, QuotesAndNames) {
  struct Dequote {
    const char* text;
    char quote;
    const char* expected;
  };
  // Reading stops at the closing quote, so the tail is dropped. A missing closing quote is
  // tolerated, and text that does not begin with the given quote comes back unchanged.
  const Dequote dequotes[] = {
      {"'it''s' tail", '\'', "it's"}, {"''", '\'', ""},        {"plain", '\'', "plain"},
      {"\"A\"\"B\"", '"', "A\"B"},    {"'open", '\'', "open"}, {"\"x\"", '\'', "\"x\""},
  };
  for (const Dequote& c : dequotes) {
    EXPECT_EQ(qvs::DequotedStr(c.text, c.quote), c.expected) << c.text;
  }
  EXPECT_EQ(qvs::DequoteAny("'a''b'"), "a'b");
  EXPECT_EQ(qvs::DequoteAny("\"a\"\"b\""), "a\"b");

  // Only A$1 goes unquoted. Lower case, a leading digit, dollar or underscore, a blank, a quote or
  // a Cyrillic letter each call for quotes, and a quote inside is doubled.
  const std::pair<const char*, const char*> idents[] = {
      {"_NAME", "\"_NAME\""}, {"name", "\"name\""}, {"A$1", "A$1"},         {"1A", "\"1A\""},
      {"$X", "\"$X\""},       {"A B", "\"A B\""},   {"Q\"T", "\"Q\"\"T\""}, {"ТАБЛИЦЯ", "\"ТАБЛИЦЯ\""},
  };
  for (const auto& [name, expected] : idents) {
    EXPECT_EQ(qvs::QuoteIdentIfNeeded(name), expected) << name;
  }
  // A quoted name loses its quotes but keeps its case; an unquoted one is raised to upper case,
  // Cyrillic included.
  EXPECT_EQ(qvs::NormalizeObjectName("\"Mixed\"\"Case\""), "Mixed\"Case");
  EXPECT_EQ(qvs::NormalizeObjectName("таблиця_x"), "ТАБЛИЦЯ_X");
}

TEST(SqlText, ReplaceAndSearch) {
  struct Case {
    const char* text;
    const char* pattern;
    int flags;
    const char* expected;
  };
  // The replacement is always a plus sign. Without kReplaceAll only the first match changes, and
  // an empty pattern leaves the text alone.
  const Case cases[] = {
      {"a-b-c", "-", 0, "a+b-c"},
      {"a-b-c", "-", qvs::kReplaceAll, "a+b+c"},
      {"Abc abc", "ABC", qvs::kReplaceAll, "Abc abc"},
      {"Abc abc", "ABC", qvs::kReplaceAll | qvs::kIgnoreCase, "+ +"},
      {"Ключ ключ", "КЛЮЧ", qvs::kIgnoreCase, "+ ключ"},
      {"abc", "", qvs::kReplaceAll, "abc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qvs::StrReplace(c.text, c.pattern, "+", c.flags), c.expected) << c.text;
  }
  // Positions count from 1 and 0 means not found, which is also the answer for a start past the
  // end or an empty pattern.
  EXPECT_EQ(qvs::PosFrom("b", "abcb", 1), 2u);
  EXPECT_EQ(qvs::PosFrom("b", "abcb", 3), 4u);
  EXPECT_EQ(qvs::PosFrom("b", "abcb", 5), 0u);
  EXPECT_EQ(qvs::PosFrom("", "abc", 1), 0u);
  EXPECT_EQ(qvs::StrToHex(std::string("\x00\x7F\xFFz", 4)), "007FFF7A");
  EXPECT_EQ(qvs::XMLEscape("<a href=\"x\">&'"), "&lt;a href=&quot;x&quot;&gt;&amp;&apos;");
}

TEST(SqlText, LinesAndBanner) {
  // Lines of blanks count as empty, but the tab that indents the first real line is kept. The line
  // break at the very end goes too, while the empty line in the middle stays.
  std::string text = "\r\n  \n\tfirst\r\n\r\nlast\n";
  qvs::RemoveLeadingEmptyLines(text);
  EXPECT_EQ(text, "\tfirst\r\n\r\nlast");

  const std::string rule = "/*" + std::string(76, '*') + "*/";
  // The message is centred in 76 columns: 76 - 6 leaves 70, so 35 blanks on each side.
  EXPECT_EQ(qvs::MakeCommentBanner("Tables"),
            rule + "\r\n/*" + std::string(35, ' ') + "Tables" + std::string(35, ' ') + "*/\r\n" + rule);
  // Width is counted in characters, not bytes: 7 letters leave 69 blanks, and the odd one goes to
  // the right.
  EXPECT_EQ(qvs::MakeCommentBanner("Таблиці"),
            rule + "\r\n/*" + std::string(34, ' ') + "Таблиці" + std::string(35, ' ') + "*/\r\n" + rule);
  const std::string long_message(80, 'x');
  // A message wider than the rule is neither cut nor padded.
  EXPECT_EQ(qvs::MakeCommentBanner(long_message), rule + "\r\n/*" + long_message + "*/\r\n" + rule);
}

TEST(SqlText, GeneratorNames) {
  // MYGEN_ID must not match as GEN_ID, and g_one and G_ONE are the same generator, listed once.
  const char* text =
      "x = gen_id(g_one, 1); y = GEN_ID( \"g Two\", 1); z = MYGEN_ID(bad, 1); GEN_ID(G_ONE, 2)";
  base::StringList list;
  list.Add("KEEP");
  // This call adds to the list and keeps the quotes of a quoted name; the next one starts the list
  // afresh and drops them.
  qvs::ExtractGeneratorNames(text, list, false, true);
  EXPECT_EQ(list.Text(), "KEEP\r\nG_ONE\r\n\"g Two\"\r\n");
  qvs::ExtractGeneratorNames(text, list, true, false);
  EXPECT_EQ(list.Text(), "G_ONE\r\ng Two\r\n");
}

TEST(SqlText, SplitDelimitedLine) {
  base::StringList list;
  // The comma inside quotes does not split, the blanks around a quoted item are dropped, and the
  // trailing comma opens a fifth, empty item.
  qvs::SplitDelimitedLine(" a ,\"b,c\",, \"d\"\"e\" ,", '"', list, true, ",;");
  ASSERT_EQ(list.Count(), 5);
  EXPECT_EQ(list[0], " a ");  // unquoted items keep their blanks
  EXPECT_EQ(list[1], "b,c");
  EXPECT_EQ(list[2], "");
  EXPECT_EQ(list.Objects(2), 1);  // empty and unquoted
  EXPECT_EQ(list[3], "d\"e");
  EXPECT_EQ(list[4], "");
  EXPECT_EQ(list.Objects(4), 0);  // the last item is never marked

  // Each character of the last argument is a separator by itself, and the five earlier items are
  // gone from the list.
  qvs::SplitDelimitedLine("x;y\tz", '\0', list, false, ";\t");
  EXPECT_EQ(list.Text(), "x\r\ny\r\nz\r\n");
}

TEST(IbDates, Literals) {
  constexpr double kMarch5th2024 = 45356.0;
  const double afternoon = kMarch5th2024 + (13 * 3600 + 4 * 60 + 5) / 86400.0;
  EXPECT_EQ(qvs::DateToIBStr(kMarch5th2024), "5-MAR-2024");
  // Day 0 is 30-DEC-1899. The whole part of a negative value gives the day, so -29.25 is 29 days
  // earlier; rounding down to -30 would give 30-NOV.
  EXPECT_EQ(qvs::DateToIBStr(-29.25), "1-DEC-1899");
  EXPECT_EQ(qvs::TimeToIBStr(true, afternoon), "13:04:05");
  // Milliseconds appear only when they are asked for and not zero: the line above asks for them
  // too and gets none.
  EXPECT_EQ(qvs::TimeToIBStr(true, afternoon + 0.042 / 86400), "13:04:05.042");
  EXPECT_EQ(qvs::TimeToIBStr(false, afternoon + 0.042 / 86400), "13:04:05");
  EXPECT_EQ(qvs::DateTimeToIBStr(false, afternoon), "5-MAR-2024 13:04:05");
  EXPECT_EQ(qvs::TimeToIBStr(false, kMarch5th2024 + 0.9999999999), "00:00:00");  // rounds into the next day

  EXPECT_EQ(qvs::MonthAbbrToNumber(" dec "), 12);
  EXPECT_EQ(qvs::MonthAbbrToNumber("Jan"), 1);
  // Just the three-letter form is known; anything longer gives 255.
  EXPECT_EQ(qvs::MonthAbbrToNumber("JANUARY"), 255);

  EXPECT_EQ(qvs::MsecToTimeStr(false, 65000), "01:05");
  EXPECT_EQ(qvs::MsecToTimeStr(true, 65042), "01:05.042");
  // The hours show up only when there are some: 3661000 ms is 1 hour, 1 minute and 1 second.
  EXPECT_EQ(qvs::MsecToTimeStr(false, 3600000 + 61000), "01:01:01");
}

TEST(Utf8Text, DetectDecodeAndConvert) {
  struct Case {
    std::string bytes;
    bool is_utf8;
    std::u16string wide;
  };
  // The check and the decoder may differ: C0 AF passes as UTF-8 by its shape, yet is decoded byte
  // by byte. Where a sequence cannot be decoded, each of its bytes becomes the character of the
  // same number.
  const Case cases[] = {
      {"", true, u""},
      {"Київ", true, u"Київ"},
      {"\xF0\x9F\x98\x80", true, u"\U0001F600"},  // four bytes give a surrogate pair
      {"a\x80z", false, u"a\u0080z"},             // stray continuation byte stands for itself
      {"\xD0", false, u"\u00D0"},                 // cut sequence
      {"\xC0\xAF", true, u"\u00C0\u00AF"},        // overlong "/" is not decoded into a slash
      {"\xF8\x88\x80\x80\x80", false, u"\u00F8\u0088\u0080\u0080\u0080"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qvs::IsUTF8Str(c.bytes), c.is_utf8) << c.bytes;
    EXPECT_EQ(qvs::UTF8ToWideStr(c.bytes), c.wide) << c.bytes;
  }
  // The limit counts characters: 2 takes four bytes here, and 1 below yields both halves of a
  // surrogate pair.
  EXPECT_EQ(qvs::UTF8ToWideStr("Київ", 2), u"Ки");
  EXPECT_EQ(qvs::UTF8ToWideStr("\xF0\x9F\x98\x80x", 1), u"\U0001F600");

  const std::string ansi = "\xCA\xE8\xBF\xE2 \x98";  // "Київ " and the unassigned 0x98 in CP1251
  EXPECT_EQ(qvs::EnsureUTF8(ansi), "Київ \xC2\x98");
  EXPECT_EQ(qvs::EnsureUTF8("Київ"), "Київ");
  EXPECT_EQ(qvs::AnyToWideStr(ansi), u"Київ \u0098");
  // With true the byte passes through as it is; with false it is converted from CP1251.
  EXPECT_EQ(qvs::AnsiToUTF8Str("\xCA", true), "\xCA");
  EXPECT_EQ(qvs::AnsiToUTF8Str("\xCA", false), "К");

  EXPECT_EQ(qvs::WideToUTF8Str(u"Ґ\U0001F600"), "Ґ\xF0\x9F\x98\x80");
  // Half a surrogate pair has no UTF-8 form, so U+FFFD takes its place.
  EXPECT_EQ(qvs::WideToUTF8Str(std::u16string(1, char16_t{0xD800})), "\xEF\xBF\xBD");
  // The sharp s and the invalid byte come through unchanged.
  EXPECT_EQ(base::Utf8UpperCase("ґанок straße \xFF"), "ҐАНОК STRAßE \xFF");
}

}  // namespace
