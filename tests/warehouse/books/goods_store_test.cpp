/*
 * Checks the text side of renaming goods and the functions that save, load, code and move goods.
 * The rename tests replace text in names, build the SQL lines that undo a rename and write them to
 * a script; one of them also runs such a line against a database. The store tests call the
 * functions on one attachment and then query the database file by its path, so they see what was
 * committed and not what is pending.
 */
#include <ctime>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "common/core/shop/goods_store.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "shop_database.h"
#include "warehouse/books/goods_rename.h"

namespace warehouse {
namespace {

TEST(GoodsRenameTest, ReplacesEveryOccurrenceWithExactCase) {
  struct Case {
    const char* text;
    const char* find;
    const char* replacement;
    const char* expected;
  };
  // Matches are taken from the left and don't overlap: in "aaa" the first two letters become "b"
  // and the single "a" left over stays, giving "ba". An empty search text changes nothing, while
  // an empty replacement removes the match, here including its space.
  const Case cases[] = {
      {"Кава мелена 250 г", "Кава", "Кофе", "Кофе мелена 250 г"},
      {"кава мелена", "Кава", "Кофе", "кава мелена"},
      {"Кава Кава", "Кава", "Чай", "Чай Чай"},
      {"aaa", "aa", "b", "ba"},
      {"Хліб", "", "x", "Хліб"},
      {"Кава 1кг", "Кава ", "", "1кг"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReplaceEvery(c.text, c.find, c.replacement), c.expected) << c.text << " / " << c.find;
  }
}

TEST(GoodsRenameTest, UndoLinesPutTheOldNameBackSafelyQuoted) {
  // The first line is an SQL comment holding the new name, the second an update restoring the old
  // one by id. Quotes inside a name are doubled, as an SQL literal requires.
  EXPECT_EQ(UndoRenameLines(7, "Сік 'Садочок'", "Сік 'Сад'"),
            (std::vector<std::string>{"-- 'Сік ''Сад'''",
                                      "update r_tovar set name = 'Сік ''Садочок''' where id = 7;"}));
}

// A name may hold a line break: in the undo script it stays inside a literal, so that no part of a
// name ever runs as a statement of its own.
TEST(GoodsRenameTest, ANameWithALineBreakNeverBecomesAStatement) {
  // The name combines what could break a script: a line break, a whole statement, a comment mark
  // and a quote.
  const std::string old_name = "Кава\r\ndelete from r_tovar; --\n'x";
  const std::vector<std::string> lines = UndoRenameLines(3, old_name, "Кофе\ndrop table r_tovar;");
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
  }
  // The break is spliced in as ascii_char(10) between two literals. Left as it was, it would end
  // the comment and "drop table" would start a line of its own.
  EXPECT_EQ(lines[0], "-- 'Кофе' || ascii_char(10) || 'drop table r_tovar;'");
  // Run as the script runs it, the update puts the old name back byte for byte.
  const testsupport::ShopDatabase shop;
  fb::Attachment db = shop.Attach("UTF8");
  fb::Transaction write(db, fb::TransactionParams::WriteReadCommitted());
  write.ExecuteImmediate(lines[1]);
  // Reads within the same transaction, so the update is visible without a commit. The count of
  // goods would fall to zero if the delete inside the name had run.
  fb::Statement name(write, "select name, (select count(*) from r_tovar) from r_tovar where id = 3");
  name.Execute();
  ASSERT_TRUE(name.Fetch());
  EXPECT_EQ(name.Get(0).AsString(), old_name);
  EXPECT_GT(name.Get(1).AsInt64(), 1);
}

TEST(GoodsRenameTest, UndoScriptIsNamedByTimeAndWrittenWhole) {
  testsupport::TempDir dir;
  std::tm time{};
  // std::tm counts years from 1900 and months from 0, so this is 5 January 2026, 09:07:03, and the
  // file name pads each part with zeros.
  time.tm_year = 2026 - 1900;
  time.tm_mon = 0;
  time.tm_mday = 5;
  time.tm_hour = 9;
  time.tm_min = 7;
  time.tm_sec = 3;
  // The test doesn't make the "undo" folder itself; the functions under test have to.
  const std::filesystem::path file = UndoRenameFile(dir.path() / "undo", time);
  EXPECT_EQ(file.filename(), "undorename_20260105_090703.sql");
  WriteUndoScript(file, {"-- a", "update r_tovar set name = 'b' where id = 1;"});
  // Read as binary so that the CR LF after each line can be compared exactly.
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            "-- a\r\nupdate r_tovar set name = 'b' where id = 1;\r\n");
  // A folder that cannot be made is an error, not a silently lost undo script.
  std::ofstream(dir.path() / "blocker") << "x";
  EXPECT_THROW(WriteUndoScript(dir.path() / "blocker" / "undo.sql", {"x"}), std::exception);
}

class GoodsStoreTest : public ::testing::Test {
 protected:
  std::vector<std::string> Rows(const std::string& sql) { return testsupport::QueryRows(shop_.path(), sql); }

  // Must stay above db_, which is attached from it during construction and is closed before it on
  // destruction.
  testsupport::ShopDatabase shop_;
  fb::Attachment db_ = shop_.Attach();
};

TEST_F(GoodsStoreTest, NewGoodsIsStoredWithItsGroupsAndFoundByItsCode) {
  common::TGoodsRecord goods;
  goods.name = "Чай зелений 100 г";
  goods.type = static_cast<int>(common::TGoodsType::kGoods);
  // Three decimals are set beforehand, so 2.5 comes back from the database as 2.500.
  goods.min_amount = fb::Numeric::Parse("2.5").Rescaled(-3);
  // Six bytes that aren't valid UTF-8; octet_length below shows that the photo is stored as raw
  // bytes.
  goods.photo = std::string("\xFF\xD8jpeg", 6);
  const int id = common::SaveGoods(db_, goods, {4, 2});
  EXPECT_EQ(Rows("select group_id from c_grouptovar where tovar_id = " + std::to_string(id) + " order by 1"),
            (std::vector<std::string>{"2", "4"}));
  EXPECT_EQ(
      Rows("select name, min_amount, octet_length(photo) from r_tovar where id = " + std::to_string(id)),
      (std::vector<std::string>{"Чай зелений 100 г|2.500|6"}));

  const std::string code = common::GenerateGoodsCode(db_, id);
  EXPECT_EQ(common::GenerateGoodsCode(db_, id), code) << "a second run keeps the one code";
  EXPECT_EQ(Rows("select tovar_id from c_aggrtovar where tovar_code = '" + code + "'"),
            (std::vector<std::string>{std::to_string(id)}));
  EXPECT_EQ(Rows("select count(*) from c_aggrtovar where tovar_id = " + std::to_string(id)),
            (std::vector<std::string>{"1"}));
}

TEST_F(GoodsStoreTest, EditKeepsThePhotoUnlessANewOneIsGiven) {
  fb::Transaction read(db_, fb::TransactionParams::ReadCommitted());
  read.Start();
  common::TGoodsRecord goods = common::LoadGoods(read, 3);
  read.Commit();
  goods.photo = std::string("ab");
  common::SaveGoods(db_, goods, {4});
  // An empty photo means "leave the stored one alone", not "remove it": the second save changes
  // the name and "ab" must remain.
  goods.photo.reset();
  goods.name = "Кава в зернах";
  common::SaveGoods(db_, goods, {4});
  EXPECT_EQ(Rows("select name, cast(photo as varchar(10)) from r_tovar where id = 3"),
            (std::vector<std::string>{"Кава в зернах|ab"}));
}

TEST_F(GoodsStoreTest, FailedSaveLeavesTheGroupsAsTheyWere) {
  fb::Transaction read(db_, fb::TransactionParams::ReadCommitted());
  read.Start();
  common::TGoodsRecord goods = common::LoadGoods(read, 1);
  read.Commit();
  // Group 999 does not exist: the whole save is refused.
  EXPECT_THROW(common::SaveGoods(db_, goods, {999}), std::exception);
  // Goods item 1 must still be in group 2. Had the old links been removed and kept so before the
  // new one failed, this list would be empty.
  EXPECT_EQ(Rows("select group_id from c_grouptovar where tovar_id = 1"), (std::vector<std::string>{"2"}));
  EXPECT_THROW(common::MoveGoodsToGroup(db_, 1, 999), std::exception);
  EXPECT_EQ(Rows("select group_id from c_grouptovar where tovar_id = 1"), (std::vector<std::string>{"2"}));
}

TEST_F(GoodsStoreTest, MoveLeavesTheGoodsInTheTargetGroupOnly) {
  common::MoveGoodsToGroup(db_, 1, 7);
  // Puts the item into two groups, 2 and 7, so that the next move has more than one link to clear.
  // The record is loaded in a lambda so that its read transaction has ended before SaveGoods
  // begins.
  common::SaveGoods(db_,
                    [&] {
                      fb::Transaction read(db_, fb::TransactionParams::ReadCommitted());
                      read.Start();
                      return common::LoadGoods(read, 1);
                    }(),
                    {2, 7});
  common::MoveGoodsToGroup(db_, 1, 3);
  EXPECT_EQ(Rows("select group_id from c_grouptovar where tovar_id = 1"), (std::vector<std::string>{"3"}));
}

}  // namespace
}  // namespace warehouse
