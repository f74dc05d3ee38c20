/*
 * Checks a string list in the forms it is filled, searched and written: name=value items, sorted
 * order, quoted and delimited text, lines and streams. Most tests fill a list, change a setting or
 * an item, and compare the whole contents through Items, so a misplaced or extra item fails as
 * surely as a wrong one. Misuse, such as a bad index or inserting into a sorted list, must raise
 * StringListError.
 */
#include "base/text/string_list.h"

#include "base/files/stream64.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::string> Items(const base::StringList& list) {
  std::vector<std::string> items;
  for (int i = 0; i < list.Count(); ++i) {
    items.push_back(list[i]);
  }
  return items;
}

using Strings = std::vector<std::string>;

TEST(StringList, NamesAndValues) {
  base::StringList list;
  // Only the first "=" splits an item, so the last line has the name "key" and the value "a=b".
  list.SetText("Host=srv\r\nport=3050\r\nbare\r\nempty=\r\nkey=a=b\r\n");
  EXPECT_EQ(list.Names(0), "Host");
  EXPECT_EQ(list.Names(2), "");
  EXPECT_EQ(list.Values("HOST"), "srv");  // names ignore case
  EXPECT_EQ(list.Values("missing"), "");
  EXPECT_EQ(list.Values("key"), "a=b");
  EXPECT_EQ(list.ValueFromIndex(2), "");  // an item without "=" has no value
  EXPECT_EQ(list.ValueFromIndex(4), "a=b");
  EXPECT_EQ(list.IndexOfName("empty"), 3);
  EXPECT_EQ(list.IndexOfName("bare"), -1);

  // The name is found whatever its case, and the whole item is replaced, so the new spelling of
  // the name stays.
  list.SetValue("PORT", "3051");
  EXPECT_EQ(list[1], "PORT=3051");
  list.SetValue("new", "1");
  EXPECT_EQ(list[list.Count() - 1], "new=1");
  // An empty value removes the item: five items, one added and one removed, leave five.
  list.SetValue("host", "");
  EXPECT_EQ(list.IndexOfName("host"), -1);
  EXPECT_EQ(list.Count(), 5);
}

TEST(StringList, SortedListsApplyTheDuplicatesRule) {
  using D = base::StringList::Duplicates;
  struct Case {
    D mode;
    bool case_sensitive;
    Strings expected;
    bool throws;
  };
  // "B" is added after "b". Ignoring case they are equal, so it is dropped, put before "b" or
  // refused, by the rule; with case they differ and both stay. "ґ" stands before "я" by the
  // alphabet, although its code point is higher.
  const Case cases[] = {
      {D::kIgnore, false, {"a", "b", "ґ", "я"}, false},
      {D::kAccept, false, {"a", "B", "b", "ґ", "я"}, false},
      {D::kError, false, {}, true},
      {D::kIgnore, true, {"a", "b", "B", "ґ", "я"}, false},
  };
  for (const Case& c : cases) {
    base::StringList list;
    list.SetDuplicates(c.mode);
    list.SetCaseSensitive(c.case_sensitive);
    // Sorting is on before the list is filled, so each Add has to find its place and meet the
    // duplicates rule.
    list.SetSorted(true);
    auto fill = [&list] {
      for (const char* item : {"я", "b", "a", "ґ", "B"}) {
        list.Add(item);
      }
    };
    if (c.throws) {
      EXPECT_THROW(fill(), base::StringListError);
      continue;
    }
    fill();
    EXPECT_EQ(Items(list), c.expected);
    // A sorted list chooses the places itself; an insert at a given index could break the order
    // that Find relies on.
    EXPECT_THROW(list.Insert(0, "x"), base::StringListError);
  }
}

TEST(StringList, FindAndSortAfterTheFact) {
  base::StringList list;
  list.SetCommaText("delta,Alpha,charlie,bravo,alpha");
  EXPECT_EQ(list.IndexOf("CHARLIE"), 2);  // unsorted: linear, ignoring case
  list.SetDuplicates(base::StringList::Duplicates::kAccept);
  list.SetSorted(true);
  EXPECT_EQ(Items(list), (Strings{"Alpha", "alpha", "bravo", "charlie", "delta"}));  // stable
  int index = -1;
  EXPECT_TRUE(list.Find("ALPHA", index));
  EXPECT_EQ(index, 0);  // the first of the equal items
  // A failed search still sets the index: "c" would go after the two alphas and "bravo", at 3.
  EXPECT_FALSE(list.Find("c", index));
  EXPECT_EQ(index, 3);  // insertion point

  list.SetSorted(false);
  // The comparison gets indexes, not strings. The sizes are cast before subtracting, since an
  // unsigned difference would wrap instead of going negative.
  list.CustomSort([](const base::StringList& l, int a, int b) {
    return static_cast<int>(l[a].size()) - static_cast<int>(l[b].size());
  });
  EXPECT_EQ(list[0].size(), 5u);
  EXPECT_EQ(list[4], "charlie");
}

TEST(StringList, TextForms) {
  struct Case {
    const char* comma_text;
    Strings items;
    const char* written_back;
  };
  // Quotes are written back only where the text would otherwise read differently. A single empty
  // item needs them, because bare empty text means a list with no items.
  const Case cases[] = {
      {"a, \"b c\",,\"x\"\"y\" ,d", {"a", "b c", "", "x\"y", "d"}, "a,\"b c\",,\"x\"\"y\",d"},
      {"  one two", {"one", "two"}, "one,two"},  // blanks separate unless quoted
      {"a,", {"a", ""}, "a,"},
      {"\"\"", {""}, "\"\""},
      {"\"open", {"open"}, "open"},  // a quote left open runs to the end
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    base::StringList list;
    list.SetCommaText(c.comma_text);
    EXPECT_EQ(Items(list), c.items) << c.comma_text;
    EXPECT_EQ(list.CommaText(), c.written_back) << c.comma_text;
  }

  base::StringList strict;
  strict.SetDelimiter(';');
  strict.SetStrictDelimiter(true);
  // With the strict delimiter only ";" separates, so blanks belong to the items. Single quotes are
  // plain characters, and double quotes protect the ";" inside "d;e".
  strict.SetDelimitedText(" a b ;'c';\"d;e\"");
  EXPECT_EQ(Items(strict), (Strings{" a b ", "'c'", "d;e"}));
  EXPECT_EQ(strict.DelimitedText(), " a b ;'c';\"d;e\"");

  base::StringList lines;
  // CR, LF and CRLF each end a line, and the last line end adds no empty item. Writing puts CRLF
  // after every item.
  lines.SetText("a\r\nb\rc\n\nd\n");
  EXPECT_EQ(Items(lines), (Strings{"a", "b", "c", "", "d"}));
  EXPECT_EQ(lines.Text(), "a\r\nb\r\nc\r\n\r\nd\r\n");

  base::TMemoryStream64 stream;
  stream.WriteBuffer("skip\n", 5);
  lines.SaveToStream(stream);
  // Saving starts at the current position, after the five bytes of "skip\n", and loading reads
  // from the current position too. Without this step back, the load would not start at the saved
  // lines.
  stream.SetPosition(5);
  base::StringList loaded;
  loaded.LoadFromStream(stream);
  EXPECT_EQ(Items(loaded), Items(lines));
}

TEST(StringList, BadIndexesAreErrors) {
  base::StringList list;
  list.AddObject("a", 42);
  EXPECT_EQ(list.Objects(0), 42);
  EXPECT_EQ(list.IndexOfObject(42), 0);
  try {
    list.Delete(3);
    FAIL();
  } catch (const base::StringListError& error) {
    EXPECT_STREQ(error.what(), "List index out of bounds (3)");
  }
  EXPECT_THROW(list.Strings(-1), base::StringListError);
  // With one item, index 2 lies beyond even the place after the last. The count below shows that
  // the refused calls changed nothing.
  EXPECT_THROW(list.Insert(2, "x"), base::StringListError);
  EXPECT_EQ(list.Count(), 1);
}

}  // namespace
