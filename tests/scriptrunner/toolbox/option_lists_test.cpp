/*
 * Tests two string lists that hold options as name=value entries. One parser splits text at
 * semicolons and line ends, the other at commas and blanks, and typed accessors then read single
 * options with a default. The two classes differ in how they sort and compare entries, and in some
 * accessors.
 */
#include <gtest/gtest.h>

#include "scriptrunner/toolbox/option_lists.h"

namespace {

std::vector<std::string> Items(const base::StringList& list) {
  std::vector<std::string> items;
  for (int i = 0; i < list.Count(); ++i) {
    items.push_back(list[i]);
  }
  return items;
}

using Strings = std::vector<std::string>;

TEST(OptionLists, Parsers) {
  struct Case {
    std::string text;
    bool comma_list;
    Strings items;
  };
  // Quotes protect separators, and a doubled quote inside them stands for one: "say ""hi"""x
  // becomes say "hi"x. In option text blanks before an entry go but those after it stay, and a
  // closing separator adds no empty entry, unlike one in the middle.
  const Case cases[] = {
      {"A=1; B=\"x;y\";C", false, {"A=1", "B=x;y", "C"}},
      {"  Delimiter=\";\"; FieldNames; Encoding=UTF8 ",
       false,
       {"Delimiter=;", "FieldNames", "Encoding=UTF8 "}},
      {"A;;B", false, {"A", "", "B"}},
      {"Quote=\"say \"\"hi\"\"\"x", false, {"Quote=say \"hi\"x"}},
      {"One\r\nTwo;", false, {"One", "Two"}},
      {std::string("A\0B", 3), false, {"A"}},  // NUL ends the text
      {"'my file.txt' DELIMITER ','", true, {"my file.txt", "DELIMITER", ","}},
      {"a , b,c\td", true, {"a", "b", "c", "d"}},
      {"a,,b", true, {"a", "", "b"}},
      {"'it''s, ok' x", true, {"it's, ok", "x"}},
      {"", true, {}},
  };
  for (const Case& c : cases) {
    qvs::TMyStringList list;
    // The parser must replace the content, so this entry may not show up in the result.
    list.Add("stale");
    if (c.comma_list) {
      list.SetCommaList(c.text);
    } else {
      list.SetOptionsText(c.text);
    }
    EXPECT_EQ(Items(list), c.items) << c.text;
  }
}

TEST(OptionLists, CaseSensitiveOrderOnlyInTQVSStringList) {
  qvs::TQVSStringList qvs_list;
  qvs::TMyStringList my_list;
  for (base::StringList* list :
       {static_cast<base::StringList*>(&qvs_list), static_cast<base::StringList*>(&my_list)}) {
    // Both settings come before the first Add, since they decide where an entry goes and whether
    // it is dropped.
    list->SetDuplicates(base::StringList::Duplicates::kIgnore);
    list->SetSorted(true);
    list->Add("c");
    list->Add("B");
    list->Add("b");
    list->Add("a");
  }
  // Letter case only breaks ties here: b and B stand side by side between a and c, where plain
  // byte order would put B first.
  EXPECT_EQ(Items(qvs_list), (Strings{"a", "b", "B", "c"}));  // distinct entries
  EXPECT_EQ(Items(my_list), (Strings{"a", "B", "c"}));        // "b" equals "B"
  int index = -1;
  EXPECT_TRUE(qvs_list.Find("B", index));
  EXPECT_EQ(qvs_list[index], "B");
  EXPECT_TRUE(qvs_list.Find("b", index));
  EXPECT_EQ(qvs_list[index], "b");
  EXPECT_FALSE(qvs_list.Find("A", index));
  EXPECT_TRUE(my_list.Find("A", index));

  // Lookups by name ignore case in both.
  qvs::TQVSStringList options;
  options.SetOptionsText("Header=1");
  EXPECT_TRUE(options.HasOption("HEADER"));
}

TEST(OptionLists, TQVSStringListAccessors) {
  qvs::TQVSStringList list;
  // The parser turns the quoted part of Name into a value that still has one pair of quotes around
  // " quoted"; reading it removes that pair.
  list.SetOptionsText("Header; Flag=0; Odd=maybe; Name=\"\"\" quoted\"\"\"; Pad=  x  ; Empty=; Alt=second");
  struct BoolCase {
    const char* name;
    bool default_value;
    bool expected;
  };
  // A bare name counts as true and overrides a default of false, whereas a value that is no
  // boolean, such as maybe, gives the default.
  const BoolCase bools[] = {{"Header", false, true}, {"Flag", true, false},   {"Odd", true, true},
                            {"Odd", false, false},   {"Missing", true, true}, {"Empty", false, false}};
  for (const BoolCase& c : bools) {
    EXPECT_EQ(list.GetBoolValue(c.name, c.default_value), c.expected) << c.name;
  }
  EXPECT_EQ(list.GetStrValue("Name", "d", false), " quoted");  // dequoted once by the parser, once here
  EXPECT_EQ(list.GetStrValue("Pad", "d", false), "  x  ");
  EXPECT_EQ(list.GetStrValue("Pad", "d", true), "x");
  EXPECT_EQ(list.GetStrValue("Header", "d", false), "");
  // Trimming applies to the default as well.
  EXPECT_EQ(list.GetStrValue("Missing", " d ", true), "d");
  EXPECT_EQ(list.GetStrValue2("Missing", "Alt", "d"), "second");
  // The first name wins once it is present, even without a value; Alt is tried only when it is
  // missing.
  EXPECT_EQ(list.GetStrValue2("Header", "Alt", "d"), "");
  EXPECT_EQ(list.GetStrValue2("Missing", "Gone", "d"), "d");
  EXPECT_EQ(qvs::TQVSStringList::DequoteValue("\"a\"\"b\""), "a\"b");
  // Only double quotes are removed.
  EXPECT_EQ(qvs::TQVSStringList::DequoteValue("'a'"), "'a'");
  EXPECT_TRUE(list.HasAnyOption("Missing", "empty"));
  EXPECT_FALSE(list.HasAnyOption("Missing", "Gone"));
}

TEST(OptionLists, TMyStringListAccessors) {
  qvs::TMyStringList list;
  list.SetOptionsText(
      "Header=1; Count= 42; Spaced=42 ; Hex=$1F; Bad=4x; Big=99999999999; Sep=\"\"\";\"\"\"; Bare; Empty=");
  EXPECT_TRUE(list.GetBoolValue("Header", false));
  EXPECT_TRUE(list.GetBoolValue("Bare", false));
  // A blank before the number is accepted, unlike one after it.
  EXPECT_EQ(list.GetIntValue("Count", -1), 42);
  EXPECT_EQ(list.GetIntValue("Spaced", -1), -1);  // trailing blanks make it no number
  // The dollar sign marks hexadecimal: $1F is 16 + 15 = 31.
  EXPECT_EQ(list.GetIntValue("Hex", -1), 31);
  EXPECT_EQ(list.GetIntValue("Bad", -1), -1);
  // 99999999999 does not fit in a 32-bit int, so the default is returned.
  EXPECT_EQ(list.GetIntValue("Big", -1), -1);
  EXPECT_EQ(list.GetIntValue("Bare", -1), -1);
  EXPECT_EQ(list.GetStrValue("Sep", "d"), ";");  // the value "\";\"" dequoted once more
  EXPECT_EQ(list.GetStrValue("Spaced", "d"), "42 ");
  EXPECT_EQ(list.GetStrValue("Bare", "d"), "");
  EXPECT_EQ(list.GetStrValue("Missing", "d"), "d");
  EXPECT_EQ(list.GetStrValue2("Missing", "Sep", "d"), ";");
  EXPECT_EQ(list.GetStrValue2("Empty", "Bare", "d"), "");
  EXPECT_EQ(list.GetStrValue2("Missing", "Gone", "\"d\""), "d");  // the default is dequoted too
  EXPECT_EQ(list.GetCharValue("Sep", ','), ';');
  // With no character to return, an empty value gives the default, whereas the string accessors
  // return it as empty.
  EXPECT_EQ(list.GetCharValue("Empty", ','), ',');
  EXPECT_EQ(list.GetCharValue("Missing", ','), ',');

  qvs::TMyStringList lines;
  lines.SetText("a\r\n  \r\n\t\r\nb\r\n");
  // Lines of only blanks or tabs count as empty too.
  lines.DeleteEmptyLines();
  EXPECT_EQ(Items(lines), (Strings{"a", "b"}));
  EXPECT_EQ(lines.AddNonEmpty(" \t "), -1);
  // The result is the new entry's index, 2 after a and b; the refused entry above gave -1 and left
  // the list unchanged.
  EXPECT_EQ(lines.AddNonEmpty(" c"), 2);
}

}  // namespace
