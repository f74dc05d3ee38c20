/*
 * Exercises the in-memory datasets: moving, searching, filtering, sorting, events, trees and
 * one-way reading. FillGoods loads the same five rows into a fresh table, and the tests compare
 * the visible order through Ids or follow the cursor by its current ID. The tree test builds its
 * rows with the group helpers, while the one-way test supplies its own source, which counts what
 * has been fetched.
 */
#include <gtest/gtest.h>

#include "data/data_error.h"
#include "data/mem_table.h"
#include "data/mem_tree.h"
#include "group_tree.h"
#include "shop_fixture.h"

namespace {

using data::FieldKind;

// Goods rows in memory: ID, NAME, PRICE (2 decimals), GROUP_PATH.
void FillGoods(data::MemTable& t) {
  t.AddFieldDef({"ID", FieldKind::kInteger});
  t.AddFieldDef({"NAME", FieldKind::kString, 40});
  t.AddFieldDef({"PRICE", FieldKind::kBcd, 0, 2});
  t.AddFieldDef({"GROUP_PATH", FieldKind::kString, 40});
  t.Open();
  // Later tests lean on two edge cases here: row 2 has no price, and the paths use groups 7, 17
  // and 170, whose digits overlap.
  const struct {
    int id;
    const char* name;
    const char* price;
    const char* path;
  } rows[] = {{1, "мило", "12.50", "~0~7~"},
              {2, "Хліб", nullptr, "~0~17~"},
              {3, "Сіль", "7.25", "~0~17~"},
              {4, "Мило дитяче", "30", "~0~7~"},
              {5, "ґудзик", "1", "~0~170~"}};
  for (const auto& r : rows) {
    t.Append();
    t.FieldByName("ID").SetAsInteger(r.id);
    t.FieldByName("NAME").SetAsString(r.name);
    if (r.price != nullptr) {
      t.FieldByName("PRICE").SetAsString(r.price);
    }
    t.FieldByName("GROUP_PATH").SetAsString(r.path);
    t.Post();
  }
  t.First();
}

// Reads by row number without moving the cursor, and sees just the records the filter leaves, in
// sort order.
std::vector<std::int64_t> Ids(data::DataSet& t) {
  std::vector<std::int64_t> ids;
  for (int row = 0; row < t.RecordCount(); ++row) {
    ids.push_back(t.ValueAt(row, t.FieldByName("ID").index()).AsInt64());
  }
  return ids;
}

using Ids_ = std::vector<std::int64_t>;

TEST(LocalTest, NavigationFlagsFollowTheCursor) {
  data::MemTable t;
  FillGoods(t);
  EXPECT_TRUE(t.Bof());
  EXPECT_FALSE(t.Eof());
  int visited = 0;
  for (t.First(); !t.Eof(); t.Next()) {
    ++visited;
  }
  EXPECT_EQ(visited, 5);
  // Next past the end sets Eof but leaves the cursor on the last record, index 4 of five.
  EXPECT_EQ(t.RecNo(), 4);
  t.Prior();
  EXPECT_FALSE(t.Eof());
  t.MoveBy(-10);
  EXPECT_TRUE(t.Bof());
  EXPECT_EQ(t.RecNo(), 0);
}

TEST(LocalTest, LocateMatchesExactlyOrByPrefixIgnoringCase) {
  data::MemTable t;
  FillGoods(t);
  struct Case {
    const char* text;
    data::LocateOptions options;
    int id;  // 0: not found
  };
  const Case cases[] = {
      {"Мило", {}, 0},
      {"мило", {}, 1},
      {"МИЛО", {.case_insensitive = true}, 1},
      {"мило д", {.case_insensitive = true, .partial_key = true}, 4},
      {"ҐУДЗ", {.case_insensitive = true, .partial_key = true}, 5},
      {"Сіл", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starting at the last record, ID 5, shows that the search covers records before the cursor
    // and that a miss does not move it.
    t.Last();
    EXPECT_EQ(t.Locate("NAME", c.text, c.options), c.id != 0);
    EXPECT_EQ(t.FieldByName("ID").AsInteger(), c.id != 0 ? c.id : 5) << "a miss leaves the cursor";
  }
  EXPECT_TRUE(t.Locate("PRICE", 7.25));
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 3);
  // An empty value finds the record with no price, while text that is no number, sought in ID
  // below, is a miss and not an error.
  EXPECT_TRUE(t.Locate("PRICE", fb::Value()));
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 2);
  EXPECT_FALSE(t.Locate("ID", "abc"));
  EXPECT_TRUE(t.Locate(std::vector<std::string>{"GROUP_PATH", "PRICE"}, {"~0~7~", 30}));
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 4);
}

TEST(LocalTest, FilterHidesRecordsAndKeepsTheCurrentOneWhenItStays) {
  data::MemTable t;
  FillGoods(t);
  std::string group = "17";
  // The handler holds group by reference, so a new value is applied to the records by Refilter.
  // The tildes keep 7 from matching ~17~.
  t.SetFilterHandler([&group](data::DataSet& ds) {
    return ds.FieldByName("GROUP_PATH").AsString().find("~" + group + "~") != std::string::npos;
  });
  ASSERT_TRUE(t.Locate("ID", 3));
  t.SetFiltered(true);
  EXPECT_EQ(Ids(t), (Ids_{2, 3}));
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 3);
  group = "7";
  t.Refilter();
  EXPECT_EQ(Ids(t), (Ids_{1, 4}));
  // Record 3, the current one, is now hidden, so the cursor falls back to the first visible
  // record.
  EXPECT_EQ(t.RecNo(), 0);
  EXPECT_FALSE(t.Locate("ID", 3)) << "hidden records are not found";
  t.SetFiltered(false);
  EXPECT_EQ(t.RecordCount(), 5);
}

TEST(LocalTest, SortOrdersByFieldsAndSurvivesReopening) {
  data::MemTable t;
  FillGoods(t);
  t.SetSort({{"GROUP_PATH", true}, {"PRICE", false}});
  // Paths compare as text, so 17 and 170 come before 7. Inside group 17 the falling price puts
  // 7.25 ahead of the empty one.
  EXPECT_EQ(Ids(t), (Ids_{3, 2, 5, 4, 1}));
  EXPECT_THROW(t.SetSort({{"NOPE", true}}), data::Error);
  t.SetSort({{"PRICE", true}});
  EXPECT_EQ(Ids(t), (Ids_{2, 5, 3, 1, 4})) << "empty first, then by value";
  t.SetSort({{"NAME", true}});
  EXPECT_EQ(Ids(t), (Ids_{5, 1, 4, 3, 2})) << "Ukrainian alphabet, whatever the letter case";
  t.SetSort({{"PRICE", true}});

  data::MemTable copy;
  copy.CopyFrom(t);
  EXPECT_EQ(Ids(copy), (Ids_{2, 5, 3, 1, 4}));
  copy.SetSort({{"ID", false}});
  copy.Close();
  copy.Open();
  EXPECT_EQ(copy.Sort().size(), 1u);
}

TEST(LocalTest, EventsRunInOrderAndControlsCanBeSilenced) {
  data::MemTable t;
  FillGoods(t);
  std::vector<std::string> log;
  // Values set here count as defaults and leave Modified false, which is why Next drops the
  // untouched record instead of posting it.
  t.on_new_record = [&log](data::DataSet& ds) {
    log.push_back("new");
    ds.FieldByName("PRICE").SetAsInteger(1);
  };
  t.after_insert = [&log](data::DataSet&) { log.push_back("after insert"); };
  t.before_post = [&log](data::DataSet&) { log.push_back("before post"); };
  t.after_post = [&log](data::DataSet&) { log.push_back("after post"); };
  t.after_scroll = [&log](data::DataSet&) { log.push_back("scroll"); };
  int heard = 0;
  t.AddListener([&heard](const data::DataEvent&) { ++heard; });

  t.Append();
  EXPECT_FALSE(t.Modified()) << "defaults of a new record are no change";
  t.Next();  // nothing typed: the new record goes away
  EXPECT_EQ(t.RecordCount(), 5);
  t.Insert();
  t.FieldByName("ID").SetAsInteger(9);
  t.First();  // typed: posted on the way
  EXPECT_EQ(t.RecordCount(), 6);
  // Append logs new, after insert, scroll; the dropped record adds one scroll; Insert repeats the
  // first three; First then posts before it scrolls.
  EXPECT_EQ(log, (std::vector<std::string>{"new", "after insert", "scroll", "scroll", "new", "after insert",
                                           "scroll", "before post", "after post", "scroll"}));

  heard = 0;
  t.DisableControls();
  t.Last();
  t.Edit();
  t.FieldByName("NAME").SetAsString("x");
  t.Post();
  EXPECT_EQ(heard, 0);
  // Listeners hear nothing until this call, so a DisableControls must be paired with an
  // EnableControls.
  t.EnableControls();
  EXPECT_GT(heard, 0);
}

TEST(LocalTest, TreeFollowsKeyAndParentFields) {
  data::MemTree tree;
  OpenGroupTree(tree);
  AppendGroups(
      tree,
      {{0, -1, "Всі"}, {7, 0, "Побут"}, {17, 0, "Їжа"}, {18, 17, "Хліб"}, {30, 31, "A"}, {31, 30, "B"}});
  // ChildrenOf, ParentOf and Depth work with record indexes, not OID keys: index 4 is OID 30,
  // whose loop with 31 is broken by showing 30 at the top level.
  EXPECT_EQ(tree.ChildrenOf(-1), (std::vector<int>{0, 4})) << "a loop of parents still shows";
  EXPECT_EQ(tree.ChildrenOf(0), (std::vector<int>{1, 2}));
  EXPECT_EQ(tree.ParentOf(3), 2);
  EXPECT_EQ(tree.Depth(3), 2);

  ASSERT_TRUE(tree.LocateKey(17));
  // AppendChild takes the parent's key and fills in OPARENT, so the test sets just the other two
  // fields. The new record gets index 6.
  tree.AppendChild(17);
  tree.FieldByName("OID").SetAsInteger(19);
  tree.FieldByName("ONAME").SetAsString("Молоко");
  tree.Post();
  EXPECT_EQ(tree.ChildrenOf(2), (std::vector<int>{3, 6}));

  tree.CollapseAll();
  EXPECT_FALSE(tree.IsExpanded(0));
  tree.ExpandAll();
  EXPECT_TRUE(tree.IsExpanded(2));

  ASSERT_TRUE(tree.LocateKey(17));
  tree.DeleteNode();
  // Seven records minus 17, 18 and the new 19 leave four.
  EXPECT_EQ(tree.RecordCount(), 4) << "the group goes with its subgroups";
  EXPECT_FALSE(tree.LocateKey(18));
  EXPECT_EQ(tree.ChildrenOf(0), (std::vector<int>{1}));
}

}  // namespace

namespace {

// Numbers 1 to `count`, fetched as the cursor reaches them.
class Counting : public data::DataSet {
 public:
  explicit Counting(int count) : count_(count) { SetUnidirectional(true); }
  int fetched = 0;

 protected:
  void DoOpen() override {
    BeginFields();
    DefineField("N", FieldKind::kInteger, 0, 0);
    EndFields();
    // The first record is fetched on opening; with none, no row is added and Eof holds at once.
    if (std::vector<fb::Value> values; FetchRecord(values)) {
      AddRow(std::move(values));
    }
  }
  bool FetchRecord(std::vector<fb::Value>& values) override {
    if (fetched == count_) {
      return false;
    }
    values = {fb::Value(std::int64_t{++fetched})};
    return true;
  }

 private:
  int count_;
};

// A dataset that reads its records once holds the current one alone, fetches the next only when
// the cursor moves there, and cannot go back once it has left the first.
TEST(UnidirectionalDataSet, HoldsOneRecordAndReadsItsSourceOnce) {
  Counting numbers(3);
  numbers.Open();
  numbers.First();  // still on the first: allowed
  std::vector<std::int64_t> seen;
  for (; !numbers.Eof(); numbers.Next()) {
    EXPECT_EQ(numbers.RecordCount(), 1);
    // On record 2, seen holds one number and fetched is 2: nothing is read ahead.
    EXPECT_EQ(numbers.fetched, static_cast<int>(seen.size()) + 1);
    seen.push_back(numbers.FieldByName("N").AsInteger());
  }
  EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 3}));
  numbers.Next();
  EXPECT_EQ(numbers.fetched, 3);
  // The first record is no longer held, so going back is an error rather than a second read of the
  // source.
  EXPECT_THROW(numbers.First(), data::Error);

  Counting none(0);
  none.Open();
  EXPECT_TRUE(none.Eof());
  none.Next();
  EXPECT_TRUE(none.Eof());
}

}  // namespace
