/*
 * Runs the goods picker dialog against a shop database seeded with two nested groups, four goods
 * and three tags. A test builds the dialog on the fixture's main window, chooses a group, and then
 * reads the rows back from the dialog's own data set. Rows are flattened to one string of goods
 * and group ids, so a single comparison covers content, order and the group reported. The seed is
 * fixed for the whole fixture, and the expected strings depend on its exact links and tag values.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "common/ui/goods/goods_selection_dialog.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "program_window_test.h"

namespace common {
namespace {

class GoodsSelectionTest : public ProgramWindowTest {
 protected:
  // The order matters to a reader as much as to the database: groups and goods first, then the
  // links between them, then tags and their values. Goods 950 is linked to group 900 and to its
  // child 901, which lets the tests see which of the two is reported. Goods 951 differs by ttype 3
  // and appears in no expected list.
  void PrepareShop() override {
    for (const char* sql : {
             "insert into r_groups (id, parent, name) values (900, 0, 'Одяг')",
             "insert into r_groups (id, parent, name) values (901, 900, 'Футболки')",
             "insert into r_tovar (id, name) values (950, 'Футболка біла')",
             "insert into r_tovar (id, name, ttype) values (951, 'Футболка в архіві', 3)",
             "insert into r_tovar (id, name, photo) values (952, 'Футболка синя', 'x')",
             "insert into r_tovar (id, name, photo) values (953, 'Сорочка', 'not a picture')",
             "insert into c_grouptovar (group_id, tovar_id) values (900, 950)",
             "insert into c_grouptovar (group_id, tovar_id) values (901, 950)",
             "insert into c_grouptovar (group_id, tovar_id) values (901, 951)",
             "insert into c_grouptovar (group_id, tovar_id) values (901, 952)",
             "insert into c_grouptovar (group_id, tovar_id) values (900, 953)",
             "insert into tag_names (id, name, ttype) values (90, 'Колір', 1)",
             "insert into tag_values (id, tag_id, tag_value, is_default) values (91, 90, 'червоний', 0)",
             "insert into tag_values (id, tag_id, tag_value, is_default) values (92, 90, 'синій', 1)",
             "insert into tag_names (id, name, ttype) values (93, 'Розмір', 1)",
             "insert into tag_values (id, tag_id, tag_value, is_default) values (94, 93, 'S', 0)",
             "insert into tag_names (id, name, ttype) values (95, 'Вага', 2)",
             "insert into cr_group_tags (group_id, tag_id) values (900, 90)",
             "insert into cr_group_tags (group_id, tag_id) values (901, 93)",
             "insert into cr_group_tags (group_id, tag_id) values (901, 95)",
             "insert into cr_tovar_tags (tovar_id, tag_id, tag_value) values (950, 90, '91')",
             "insert into cr_tovar_tags (tovar_id, tag_id, tag_value) values (952, 90, '92')",
             "insert into cr_tovar_tags (tovar_id, tag_id, tag_value) values (950, 93, '94')",
         }) {
      // One transaction per statement, committed at once, so the rows are visible to the dialog's
      // own later reads.
      fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
      fb::Statement statement(write, sql);
      statement.Execute();
      write.Commit();
    }
  }
  // Walks the data set from its first row, so the dialog's cursor is left past the end. Two rows
  // come out as "950/901 952/901", and no rows as an empty string.
  static std::string Goods(TdlgTovarSelection& dialog) {
    std::string ids;
    data::SqlDataSet& goods = dialog.fdsSelectTovar();
    for (goods.First(); !goods.Eof(); goods.Next()) {
      ids += (ids.empty() ? "" : " ") + goods.FieldByName("ID").AsString() + "/" +
             goods.FieldByName("GROUP_ID").AsString();
    }
    return ids;
  }
};

TEST_F(GoodsSelectionTest, BranchShowsEachSellingGoodsOnceUnderItsDeepestGroup) {
  TdlgTovarSelection dialog(main_.get());
  // Created at a program's start, it reads no goods until it is used.
  EXPECT_FALSE(dialog.fdsSelectTovar().Active());
  dialog.SetGroupID(900);
  // A fixed sort by id makes the joined string comparable.
  dialog.fdsSelectTovar().SetSort({{"ID", true}});
  // 950 sits in both 900 and 901 but comes out once, under the child 901; 953 is linked to 900
  // alone and keeps it.
  EXPECT_EQ(Goods(dialog), "950/901 952/901 953/900");
  dialog.SetGroupID(901);
  EXPECT_EQ(Goods(dialog), "950/901 952/901");
  dialog.SetTovarID(952);
  EXPECT_EQ(dialog.TovarID(), 952);
}

TEST_F(GoodsSelectionTest, PicturesOfOneByteShowNothingAndBrokenOnesTellWhy) {
  TdlgTovarSelection dialog(main_.get());
  dialog.SetGroupID(900);
  // The photo of 952 is the single byte 'x', which counts as no picture at all.
  dialog.SetTovarID(952);
  EXPECT_TRUE(dialog.imgTovarPict()->pixmap().isNull());
  dialog.SetTovarID(953);
  // The photo of 953 is longer but is no image, so a pixmap is still shown and the reason is left
  // in the label's pictureError property.
  EXPECT_FALSE(dialog.imgTovarPict()->pixmap().isNull());
  EXPECT_FALSE(dialog.imgTovarPict()->property("pictureError").toString().isEmpty());
}

TEST_F(GoodsSelectionTest, LastEnabledTagListFilters) {
  TdlgTovarSelection dialog(main_.get());
  dialog.SetGroupID(901);
  dialog.chbFilterTags()->click();
  // The tags of every goods item first, then the group's own and those of the group above it.
  const int first = dialog.TagRowCount() - 3;
  // Group 901 brings tags 93 and 95 and its parent brings 90, hence three rows at the end. Rows
  // before them come from tags outside this seed, and a negative index would make the lookups
  // below meaningless.
  ASSERT_GE(first, 0);
  for (int row = 0; row < first; ++row) {
    dialog.TagButton(row)->click();  // out of the filter
  }
  // Tags with ttype 1 get a combo box and the one with ttype 2 a line edit; a failed cast gives
  // null and stops the test below.
  auto* colour = qobject_cast<QComboBox*>(dialog.TagControl(first));
  auto* size = qobject_cast<QComboBox*>(dialog.TagControl(first + 1));
  auto* weight = qobject_cast<QLineEdit*>(dialog.TagControl(first + 2));
  ASSERT_TRUE(colour && size && weight);
  // Value 92 is marked is_default and is preselected; the size tag's one value is not, so its list
  // starts with nothing chosen.
  EXPECT_EQ(colour->currentText(), QStringLiteral("синій"));
  EXPECT_EQ(size->currentIndex(), -1);
  // Rows are 25 apart and begin at 26: with first equal to 0 the size row lies at 51.
  EXPECT_EQ(dialog.TagControl(first + 1)->geometry().top(), 26 + 25 * (first + 1));

  dialog.ApplyTagFilter();
  EXPECT_EQ(Goods(dialog), "");  // the size list filters, and nothing is chosen there
  // Index 0 is 'S', value 94, which 950 has and 952 lacks. Choosing it refilters without another
  // ApplyTagFilter call.
  size->setCurrentIndex(0);
  EXPECT_EQ(Goods(dialog), "950/901");
  // With size switched off, the colour list is the last one still enabled, and its default 92
  // belongs to 952.
  dialog.TagButton(first + 1)->click();
  EXPECT_EQ(dialog.TagButton(first + 1)->text(), QStringLiteral("+"));
  EXPECT_EQ(Goods(dialog), "952/901");  // now the colour list

  // Letters are refused as they are typed, leaving the digits.
  QTest::keyClicks(weight, QStringLiteral("a1b2"));
  EXPECT_EQ(weight->text(), QStringLiteral("12"));

  // Unticking removes the rows but keeps the goods filtered.
  dialog.chbFilterTags()->click();
  EXPECT_EQ(dialog.TagRowCount(), 0);
  EXPECT_EQ(Goods(dialog), "952/901");
}

}  // namespace
}  // namespace common
