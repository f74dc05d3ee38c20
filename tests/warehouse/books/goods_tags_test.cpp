/*
 * Checks how goods parameters are found for a group, turned into lists of choices, given values,
 * deleted and imported as shop categories. Tests add their own rows with Execute, which commits,
 * and then read them through TagsOf or through Rows, which queries the database file by path.
 * Texts flattens a parameter's choices into short strings, so that text, value, order and default
 * mark are compared in one go.
 */
#include <gtest/gtest.h>

#include "common/core/shop/goods_tags.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "shop_database.h"

namespace common {
namespace {

class GoodsTagsTest : public ::testing::Test {
 protected:
  std::vector<std::string> Rows(const std::string& sql) { return testsupport::QueryRows(shop_.path(), sql); }

  // Runs the statements in one transaction. If one throws, Commit isn't reached, so a half-built
  // set of rows isn't committed.
  void Execute(std::initializer_list<const char*> statements) {
    fb::Transaction transaction(db_, fb::TransactionParams::WriteReadCommitted());
    transaction.Start();
    for (const char* sql : statements) {
      transaction.ExecuteImmediate(sql);
    }
    transaction.Commit();
  }

  std::vector<TGoodsTag> TagsOf(int group_id) {
    fb::Transaction read(db_, fb::TransactionParams::ReadCommitted());
    read.Start();
    return ReadGoodsTags(read, group_id);
  }

  static std::vector<std::string> Texts(const TGoodsTag& tag) {
    std::vector<std::string> texts;
    for (const TTagChoice& choice : tag.choices) {
      // Gives for example "Україна=1*": the shown text, the value to store, and a star on the
      // default choice.
      texts.push_back(choice.text + "=" + choice.value + (choice.is_default ? "*" : ""));
    }
    return texts;
  }

  testsupport::ShopDatabase shop_;
  fb::Attachment db_ = shop_.Attach();
};

TEST_F(GoodsTagsTest, ParametersComeFromTheGroupItsAncestorsAndEveryGroup) {
  const auto ids = [&](int group_id) {
    std::vector<int> found;
    for (const TGoodsTag& tag : TagsOf(group_id)) {
      found.push_back(tag.id);
    }
    return found;
  };
  // 1 is attached to every group, 3 to the food group above dairy and coffee, 2 to dairy, 4 to coffee.
  EXPECT_EQ(ids(2), (std::vector<int>{1, 2, 3}));
  // Coffee gets 1 from the link to every group, 3 from the food group above it and 4 from its own
  // link. The result is ordered by id, not by where a parameter came from.
  EXPECT_EQ(ids(4), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(ids(5), (std::vector<int>{1}));

  const std::vector<TGoodsTag> dairy = TagsOf(2);
  EXPECT_EQ(dairy[0].type, TTagType::kList);
  EXPECT_EQ(Texts(dairy[0]), (std::vector<std::string>{"Італія=3", "Польща=2", "Україна=1*"}))
      << "list values by name, the default marked";
  EXPECT_EQ(dairy[2].type, TTagType::kInteger);
  EXPECT_TRUE(dairy[2].choices.empty());
}

TEST_F(GoodsTagsTest, TableValuesInColumnsAndTheShopTreeIndentedFromItsRoot) {
  // The expected texts fit a first column of four letters and a second of ten, each followed by a
  // space; the longer 12345 pushes the rest along. "Розмір XL" has 9 letters but 15 bytes in
  // UTF-8, so padding by bytes would lose a space.
  EXPECT_EQ(TableChoiceText("7", "abc", "Кава"), "7    abc        Кава");
  EXPECT_EQ(TableChoiceText("12345", "Розмір XL", "x"), "12345 Розмір XL  x") << "columns count letters";

  // Parameter 20 is a table and 21 a tree. In the tree rows tag_param1 is the category's own id
  // and tag_param2 its parent's: 11 hangs under 10, and 10 under the root 2.
  Execute({"insert into tag_names (id, name, ttype) values (20, 'Розмір', 4)",
           "insert into tag_names (id, name, ttype) values (21, 'Категорія', 3)",
           "insert into cr_group_tags (group_id, tag_id) values (5, 20)",
           "insert into cr_group_tags (group_id, tag_id) values (5, 21)",
           "insert into tag_values (id, tag_id, tag_value, tag_param1, tag_param3) values (30, 20, "
           "'Великий', '9', 'L')",
           "insert into tag_values (id, tag_id, tag_value, tag_param1, tag_param3) values (31, 20, 'Малий', "
           "'1', 'S')",
           "insert into tag_values (id, tag_id, tag_value, tag_param1, tag_param2) values (40, 21, 'Прання', "
           "'10', '2')",
           "insert into tag_values (id, tag_id, tag_value, tag_param1, tag_param2) values (41, 21, 'Засоби', "
           "'11', '10')",
           "insert into tag_values (id, tag_id, tag_value, tag_param1, tag_param2) values (42, 21, 'Ванна', "
           "'12', '2')",
           // not under the root, and a loop of two: neither is shown
           "insert into tag_values (id, tag_id, tag_value, tag_param1, tag_param2) values (43, 21, 'Сирота', "
           "'13', '99')",
           "insert into tag_values (id, tag_id, tag_value, tag_param1, tag_param2) values (44, 21, 'Коло', "
           "'14', '15')",
           "insert into tag_values (id, tag_id, tag_value, tag_param1, tag_param2) values (45, 21, 'Коло2', "
           "'15', '14')"});
  const std::vector<TGoodsTag> tags = TagsOf(5);
  // Parameter 1 belongs to every group and comes first, so the table is tags[1] and the tree
  // tags[2].
  ASSERT_EQ(tags.size(), 3U);
  // The row starting with 1 comes first although its name sorts later, so the order comes from the
  // first column. The value is the row id, 31 or 30.
  EXPECT_EQ(Texts(tags[1]),
            (std::vector<std::string>{"1    S          Малий=31", "9    L          Великий=30"}));
  // Here the value is the category's own id, not the row id: 12 and not 42. Each level adds three
  // spaces, and siblings go by name, so 12 precedes 10.
  EXPECT_EQ(Texts(tags[2]),
            (std::vector<std::string>{"Всі товари=2", "   Ванна=12", "   Прання=10", "      Засоби=11"}));
}

TEST_F(GoodsTagsTest, ValuesAreReplacedAndADeletedParameterTakesEverythingWithIt) {
  SaveGoodsTagValue(db_, 2, 1, "2");
  // A second save for the same goods and parameter replaces "2" with "3", so the map below has one
  // entry per parameter.
  SaveGoodsTagValue(db_, 2, 1, "3");
  SaveGoodsTagValue(db_, 2, 3, "5");
  {
    fb::Transaction read(db_, fb::TransactionParams::ReadCommitted());
    read.Start();
    EXPECT_EQ(ReadGoodsTagValues(read, 2), (std::map<int, std::string>{{1, "3"}, {3, "5"}}));
  }
  EXPECT_THROW(SaveGoodsTagValue(db_, 2, 999, "1"), std::exception) << "no such parameter";

  DeleteGoodsTag(db_, 3);
  // Four counts are joined into one text, so a row left behind would show as a digit other than 0
  // in its table's place. rdb$database is Firebird's one-row table, used here to select plain
  // expressions.
  EXPECT_EQ(
      Rows("select (select count(*) from tag_names where id = 3) || (select count(*) from tag_values where "
           "tag_id = 3) || (select count(*) from cr_group_tags where tag_id = 3) || (select count(*) from "
           "cr_tovar_tags where tag_id = 3) from rdb$database"),
      (std::vector<std::string>{"0000"}));
  EXPECT_EQ(Rows("select count(*) from cr_tovar_tags where tag_id = 1"), (std::vector<std::string>{"3"}));
}

TEST_F(GoodsTagsTest, ShopCategoriesAreImportedOnceAndUpdatedByTheirId) {
  Execute({"insert into tag_names (id, name, ttype) values (11, 'Категорія магазину', 3)"});
  // The first number is the category's id and the second its parent's; they end up in tag_param1
  // and tag_param2. The name of 300 letters is there to make one row fail.
  std::vector<TShopCategory> categories = {
      {1, 0, "Магазин", 0}, {5, 2, "Напої", 1}, {6, 5, "Кава", 2}, {7, 5, std::string(300, 'x'), 2}};
  const std::vector<std::string> errors = ImportShopCategories(db_, 11, categories);
  ASSERT_EQ(errors.size(), 1U) << "the name too long for a value";
  // rfind from position 0 tests whether the text starts this way; the rest of the message is left
  // open.
  EXPECT_EQ(errors[0].rfind("Error executing update or insert into tag_values", 0), 0U) << errors[0];

  categories[1].name = "Напої та соки";
  categories.pop_back();
  EXPECT_TRUE(ImportShopCategories(db_, 11, categories).empty());
  EXPECT_EQ(Rows("select tag_value, tag_param1, tag_param2 from tag_values where tag_id = 11 order by id"),
            (std::vector<std::string>{"Напої та соки|5|2", "Кава|6|5"}))
      << "the top level is left out; a second import updates";
}

}  // namespace
}  // namespace common
