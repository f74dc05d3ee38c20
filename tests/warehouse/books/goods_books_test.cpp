/*
 * Opens goods windows inside the main window and checks what their actions show and store. A test
 * prepares the answers its dialogs will give and calls a window method such as AddGroup or
 * PickItem; the window then runs its dialogs through the fixture's runner, so nobody has to click.
 * Results are read from the window's dataset and, where storing matters, by SQL through Rows. The
 * chosen goods id and the answer function live in the fixture and may change between steps. The
 * aphorisms test uses no dialog and feeds text files to its window instead.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <fstream>

#include <gtest/gtest.h>

#include "base/text/codepage.h"
#include "common/ui/goods/goods_picker.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/goods/group_list_dialog.h"
#include "fb/transaction.h"
#include "gui/app/mdi_area.h"
#include "gui/grid/data_grid.h"
#include "program_window_test.h"
#include "warehouse/books/aphorisms_book.h"
#include "warehouse/books/equivalent_goods.h"
#include "warehouse/books/goods_categories.h"
#include "warehouse/books/goods_sets.h"
#include "warehouse/books/tag_options.h"

namespace warehouse {
namespace {

// Ids of goods the tests expect in the test database; the expected names, prices and sums below
// depend on these rows.
constexpr int kMilkYagotyn = 35;  // "Молоко Яготинське 2,5% 900 г"
constexpr int kCandies = 174;     // "Цукерки Рошен асорті 400 г"
constexpr int kGiftSet = 3301;

class GoodsBooksTest : public common::ProgramWindowTest {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    main_->SetUser(1, 4);
    goods_ = std::make_unique<common::TdlgSelTovar>(main_.get());
  }
  void TearDown() override {
    // The picker was built on main_, so it has to go before the base class tears down. A Qt parent
    // deletes its children, and the unique_ptr would then delete the same dialog a second time.
    goods_.reset();
    ProgramWindowTest::TearDown();
  }
  template <typename Window>
  Window* Show(Window* window) {
    main_->MdiArea()->AddChild(window);
    return window;
  }
  // The goods picker answers with `chosen_goods_`, chosen once its rows are there.
  TModalRunner Runner() {
    // The lambda captures this, so chosen_goods_ and answer_ are read when a dialog runs and not
    // when Runner() is called. That lets a test change both between two actions of one window.
    // Dialogs are told apart by address, and the bool from answer_ becomes the dialog's result.
    return [this](QDialog& dialog) {
      if (&dialog == goods_.get()) {
        goods_->WaitLoaded();
        goods_->SetTovarID(chosen_goods_);
      }
      return answer_(dialog);
    };
  }

  std::unique_ptr<common::TdlgSelTovar> goods_;
  int chosen_goods_ = 0;
  // Accepts whatever dialog is run, which is enough for tests where the goods picker is the one
  // dialog.
  std::function<bool(QDialog&)> answer_ = [](QDialog&) { return true; };
};

TEST_F(GoodsBooksTest, CategoriesNameTheirGoodsOrGroupAndStoreEachChoiceAtOnce) {
  common::TdlgGroupList groups(main_.get());
  auto* window = Show(new TfrmTovCatogeires({goods_.get(), &groups}, Runner()));
  data::SqlDataSet& rows = window->fdsSelections();
  ASSERT_TRUE(rows.Locate("ID", 1));
  EXPECT_EQ(rows.FieldByName("SELECTION_NAME").AsString(), "Сир Гауда ваговий");
  ASSERT_TRUE(rows.Locate("ID", 3));
  EXPECT_EQ(rows.FieldByName("SELECTION_NAME").AsString(), "Солодощі");

  // A category chosen in the grid is stored without a further step.
  rows.Edit();
  rows.FieldByName("CBR_TYPE").SetAsInteger(2);
  // No Post is called here. Pending events are run first because the store may be queued from the
  // field change; checking straight after the set could still find the row in edit state.
  QApplication::processEvents();
  EXPECT_FALSE(rows.IsEditing());
  EXPECT_EQ(Rows("select cbr_type from s_selections where id = 3"), (std::vector<std::string>{"2"}));

  // A new row without a type takes the first group checked and becomes a group row.
  window->AddRow();
  // Replaces the default answer: the group dialog gets group 16 checked before it is accepted, and
  // other dialogs are just accepted.
  answer_ = [&groups](QDialog& dialog) {
    if (&dialog == &groups) {
      groups.SetGroupList({16});
    }
    return true;
  };
  window->PickItem();
  EXPECT_EQ(rows.FieldByName("SELECTION_NAME").AsString(), "Соки");
  const std::string id = rows.FieldByName("ID").Value().AsString();
  // Type and id are joined into one text, so 2|16 reads as a group row pointing at group 16, and
  // 1|174 further down as a goods row pointing at item 174.
  EXPECT_EQ(Rows("select selection_type || '|' || selection_id from s_selections where id = " + id),
            (std::vector<std::string>{"2|16"}));

  // A goods row takes the goods item chosen in the picker.
  rows.Edit();
  // The same row is switched from group to goods, so the id taken above still finds it. PickItem
  // now has to ask the goods picker, and the stored id must change along with the type.
  rows.FieldByName("SELECTION_TYPE").SetAsInteger(1);
  QApplication::processEvents();
  chosen_goods_ = kCandies;
  window->PickItem();
  EXPECT_EQ(rows.FieldByName("SELECTION_NAME").AsString(), "Цукерки Рошен асорті 400 г");
  EXPECT_EQ(Rows("select selection_type || '|' || selection_id from s_selections where id = " + id),
            (std::vector<std::string>{"1|174"}));
}

TEST_F(GoodsBooksTest, ANewEquivalentGroupIsNamedAfterItsGoodsAndFilledByTheDatabase) {
  auto* window = Show(new TfrmEquivalentGoods(goods_.get(), Runner()));
  data::SqlDataSet& groups = window->fdsGroups();
  ASSERT_TRUE(groups.Locate("ID", 1));
  // The member list follows the current group, so locating group 1 is what brings up its three
  // members.
  EXPECT_EQ(window->fdsMembers().RecordCount(), 3);

  chosen_goods_ = kCandies;
  window->AddGroup();
  EXPECT_EQ(groups.FieldByName("EQUI_NAME").AsString(), "Цукерки Рошен асорті 400 г");
  // An assertion and not an expectation, because the next check reads the current member row and
  // needs one to exist. The test itself adds no member before this point.
  ASSERT_EQ(window->fdsMembers().RecordCount(), 1);
  EXPECT_EQ(window->fdsMembers().FieldByName("TOVAR_ID").AsInteger(), kCandies);
  EXPECT_EQ(groups.FieldByName("EQUI_OUTPRICE").Value().AsNumeric().ToString(), "130.7000")
      << "a new group takes its goods item's prices";

  chosen_goods_ = kMilkYagotyn;
  window->AddMember();
  EXPECT_EQ(window->fdsMembers().RecordCount(), 2);
  const std::string group = groups.FieldByName("ID").Value().AsString();
  EXPECT_EQ(Rows("select count(*) from cr_tovar_equivalents where equivalent_id = " + group),
            (std::vector<std::string>{"2"}));
  // DeleteMember works on the current row, so the sweets are located first. Of the two members 174
  // and 35, the stored list must then keep 35.
  ASSERT_TRUE(window->fdsMembers().Locate("TOVAR_ID", kCandies));
  window->DeleteMember();
  EXPECT_EQ(Rows("select tovar_id from cr_tovar_equivalents where equivalent_id = " + group),
            (std::vector<std::string>{"35"}));
}

TEST_F(GoodsBooksTest, ParameterPairsGetTheirValuePairsFromTheDatabase) {
  TdlgSubstTags pair(main_.get());
  common::TdlgTagValues values(main_.get());
  // With a single parameter name both lists choose it.
  {
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    // Leaves parameter 3 as the one name. It is committed before FillLists so that the lists are
    // filled from the reduced table.
    write.ExecuteImmediate("delete from tag_names where id <> 3");
    write.Commit();
  }
  pair.FillLists();
  EXPECT_EQ(pair.Tag1(), 3);
  EXPECT_EQ(pair.Tag2(), 3);
  {
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    // Parameter 6 gets two values: 20 has the text '7', which parameter 3 also has, and 21 has a
    // text with no equal there. The first tests matching by text, the second the choice by hand.
    write.ExecuteImmediate("insert into tag_names (id, name) values (6, 'Жирність (постачальник)')");
    write.ExecuteImmediate("insert into tag_values (id, tag_id, tag_value) values (20, 6, '7')");
    write.ExecuteImmediate("insert into tag_values (id, tag_id, tag_value) values (21, 6, 'сім діб')");
    write.Commit();
  }
  // One function answers both dialogs: the pair dialog chooses parameters 3 and 6, the value
  // dialog stands on value 21. The combo rows are found by id through findData, so the order of
  // the lists doesn't matter.
  auto* window = Show(new TfrmTagOptions({&pair, &values}, [&](QDialog& dialog) {
    if (&dialog == &pair) {
      pair.cmbTag1()->setCurrentIndex(pair.cmbTag1()->findData(3));
      pair.cmbTag2()->setCurrentIndex(pair.cmbTag2()->findData(6));
    } else if (&dialog == &values) {
      values.fdsTagValues().Locate("ID", 21);
    }
    return true;
  }));
  EXPECT_TRUE(window->fdsSubstItems().IsEmpty());
  window->AddPair();
  data::SqlDataSet& items = window->fdsSubstItems();
  ASSERT_EQ(items.RecordCount(), 1);
  EXPECT_EQ(items.FieldByName("VALUE1").AsString(), "7");
  EXPECT_EQ(items.FieldByName("VALUE2").AsString(), "7") << "the value of the same text answers at once";
  // Runs the value dialog, whose answer moves the second value from 20 to 21 while the first stays
  // '7'.
  window->PickValue2();
  EXPECT_EQ(items.FieldByName("VALUE2").AsString(), "сім діб");
  EXPECT_EQ(Rows("select tag_valueid2 from tag_substitems"), (std::vector<std::string>{"21"}));
  // Adding the pair again keeps the value chosen by hand.
  window->AddPair();
  // The query has no condition, so a single 21 shows two things: the row wasn't matched by text
  // again, which would give 20, and no second row was added.
  EXPECT_EQ(Rows("select tag_valueid2 from tag_substitems"), (std::vector<std::string>{"21"}));
}

TEST_F(GoodsBooksTest, ASetIsRedWhileItsPartsDoNotAddUpToItsPrice) {
  auto* window = Show(new TfrmComplects(goods_.get(), Runner()));
  data::SqlDataSet& sets = window->fdsHeads();
  ASSERT_TRUE(sets.Locate("TOVAR_ID", kGiftSet));
  // The sum of the parts before any change. Adding the sweets at 130.70 gives 563.20 + 130.70 =
  // 693.90, the figure checked after AddPart.
  EXPECT_EQ(sets.FieldByName("CALC_SUMM").Value().AsNumeric().ToString(), "563.20");
  EXPECT_TRUE(window->SumDiffers(sets.RecNo()));
  EXPECT_EQ(window->fdsItems().RecordCount(), 3);

  // One more box of sweets: 693.90; a price within a kopeck of it is drawn as usual.
  chosen_goods_ = kCandies;
  window->AddPart();
  EXPECT_EQ(window->fdsItems().RecordCount(), 4);
  EXPECT_EQ(sets.FieldByName("CALC_SUMM").Value().AsNumeric().ToString(), "693.90");
  sets.Edit();
  // The price is set 0.01 above the sum of 693.90, right at the edge of what still counts as
  // equal.
  sets.FieldByName("SLL_PRICE").SetAsString("693.91");
  sets.Post();
  EXPECT_FALSE(window->SumDiffers(sets.RecNo()));
  EXPECT_EQ(Rows("select sll_price from c_aggrtovar where tovar_id = 3301"),
            (std::vector<std::string>{"693.9100"}))
      << "the set's price is its goods' price";

  // Sums at purchase prices.
  sets.Edit();
  sets.FieldByName("USE_INCPRICE").SetAsInteger(1);
  sets.Post();
  // The price stays 693.91 while the sum drops to 578.58. The gap of 115.33 makes the set differ
  // again.
  EXPECT_EQ(sets.FieldByName("CALC_SUMM").Value().AsNumeric().ToString(), "578.58");
  EXPECT_TRUE(window->SumDiffers(sets.RecNo()));

  // Takes away the current part, so the count goes from four back to three in the window and in
  // the table. Which part goes isn't checked.
  window->DeletePart();
  EXPECT_EQ(window->fdsItems().RecordCount(), 3);
  EXPECT_EQ(Rows("select count(*) from s_complect_items where complect_id = 1"),
            (std::vector<std::string>{"3"}));
}

TEST_F(GoodsBooksTest, AphorismsLoadFromTextFilesOfSixTo253Characters) {
  auto* window = Show(new TfrmExtWisdoms);
  EXPECT_EQ(window->lblCount()->text(), QStringLiteral("У базі 5 афоризмів"));
  const std::string six = "Шість!";
  const auto path = shop_.folder() / "wisdoms.txt";
  {
    std::ofstream out(path, std::ios::binary);
    // Binary mode keeps the mixed line ends as written. Length must be counted in characters: the
    // first line has 5 characters but 9 bytes in UTF-8, so a byte count would let it in. Accepted
    // are the lines of 6 and 253 characters and the last one, which has no line end; 5 + 3 = 8
    // aphorisms.
    out << "  П'ять\r\n"                    // 5 characters after trimming
        << "\t" << six << " \r\n"           // 6
        << std::string(253, 'a') << "\n"    // 253
        << std::string(254, 'b') << "\r\n"  // 254
        << "\r\n"
        << "Останній рядок без кінця";
  }
  window->LoadFile(QString::fromStdString(path.string()));
  EXPECT_EQ(window->lblCount()->text(), QStringLiteral("У базі 8 афоризмів"));
  // Ids above 5 pick out the newly loaded rows, and the length limit keeps the 253-letter line out
  // of the comparison.
  EXPECT_EQ(
      Rows("select wisdom_text from s_wisdoms where id > 5 and char_length(wisdom_text) < 100 order by id"),
      (std::vector<std::string>{six, "Останній рядок без кінця"}));
  // A single row of 253 proves that the line of 254 was skipped and not cut down to fit.
  EXPECT_EQ(Rows("select char_length(wisdom_text) from s_wisdoms where char_length(wisdom_text) > 100"),
            (std::vector<std::string>{"253"}));

  // An older file written in CP1251.
  {
    // Opening the same path again empties it, so this load brings one line and the count goes from
    // 8 to 9. LoadFile gets no encoding from the caller and has to tell CP1251 from UTF-8 by the
    // content.
    std::ofstream out(path, std::ios::binary);
    out << base::FromUtf8("Терпіння і праця все перетруть.\r\n", "CP1251");
  }
  window->LoadFile(QString::fromStdString(path.string()));
  EXPECT_EQ(Rows("select count(*) from s_wisdoms where wisdom_text = 'Терпіння і праця все перетруть.'"),
            (std::vector<std::string>{"1"}));
  EXPECT_EQ(window->lblCount()->text(), QStringLiteral("У базі 9 афоризмів"));
}

}  // namespace
}  // namespace warehouse
