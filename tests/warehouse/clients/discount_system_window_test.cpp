/*
 * Drives the discount rule window and the client type dialog through their widgets and datasets,
 * then compares the screen with the stored rules. The window test fixture opens a new window in
 * the main window's MDI area for each test. One test adds rules on the simple tabs, one walks a
 * rule through the editor, and one checks the dialog that picks a client type and group. The
 * window's methods act on the current record of a dataset, so the cursor position is part of each
 * step.
 */
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <stdexcept>

#include "gui/app/mdi_area.h"
#include "program_window_test.h"
#include "warehouse/clients/discount_dialogs.h"
#include "warehouse/clients/discount_system.h"
#include "warehouse/clients/discount_system_window.h"

namespace warehouse {
namespace {

class DiscountSystemWindowTest : public common::ProgramWindowTest {
 protected:
  // The base SetUp() runs first because the window is placed into main_, which the base class
  // provides.
  void SetUp() override {
    ProgramWindowTest::SetUp();
    window_ = new TfrmReduceSystem;
    main_->MdiArea()->AddChild(window_);
  }

  TfrmReduceSystem* window_ = nullptr;
};

TEST_F(DiscountSystemWindowTest, SimpleTabsAddRulesAndAPercentIsStoredAtOnce) {
  EXPECT_EQ(window_->DocumentType, TfrmReduceSystem::kDocumentType);
  // The three tabs split the five demo rules, 2 + 1 + 2, and the last dataset holds them all.
  EXPECT_EQ(window_->fdsGoods().RecordCount(), 2);
  EXPECT_EQ(window_->fdsPersonal().RecordCount(), 1);
  EXPECT_EQ(window_->fdsCumulative().RecordCount(), 2);
  EXPECT_EQ(window_->fdsAll().RecordCount(), 5);

  window_->AddGoodsRule(2);
  data::SqlDataSet& goods = window_->fdsGoods();
  ASSERT_EQ(goods.RecordCount(), 3);
  EXPECT_EQ(goods.FieldByName("FORWHAT_NAME").AsString(), "Хліб житній 700 г") << "the new rule is current";
  const int id = static_cast<int>(goods.FieldByName("ID").AsInteger());
  goods.Edit();
  goods.FieldByName("PERCENT_VALUE").SetAsInteger(4);
  // The test never posts the record itself. Running the pending events lets the window store the
  // percent and leave edit mode, which the next check relies on.
  QCoreApplication::processEvents();
  EXPECT_FALSE(goods.IsEditing());
  EXPECT_EQ(
      Rows("select priority, tovar_id, percent_value from s_reducesystem where id = " + std::to_string(id)),
      (std::vector<std::string>{"10|2|4"}));

  // Client 18 gets a personal rule; the first goods go into it, the next into a rule of its own.
  window_->AddPersonRule(18);
  // Only goods are passed, so the client comes from the current rule, the one AddPersonRule() has
  // just made.
  window_->AddPersonGoods(3);
  window_->AddPersonGoods(1);
  EXPECT_EQ(Rows("select priority, tovar_id from s_reducesystem where contragent_id = 18 order by id"),
            (std::vector<std::string>{"20|3", "20|1"}));
  // Goods 1 is this milk, so the cursor stands on the rule made by the second call.
  EXPECT_EQ(window_->fdsPersonal().FieldByName("TOVAR_NAME").AsString(), "Молоко 2,5% 900 г");

  window_->AddCumulativeRule(base::Currency(750), 4);
  data::SqlDataSet& cumulative = window_->fdsCumulative();
  // The cursor has to follow the new rule after the renumbering: 1000 keeps 30, 750 takes 31 and
  // 500 moves to 32.
  EXPECT_EQ(cumulative.FieldByName("PRIORITY").AsInteger(), 31) << "between 1000 and 500";
  EXPECT_EQ(cumulative.FieldByName("CAGENT_TYPE_NAME").AsString(), "Покупці");
}

TEST_F(DiscountSystemWindowTest, EditorShowsTheRuleAndStoresTheChanges) {
  data::SqlDataSet& all = window_->fdsAll();
  // Moving the cursor is what loads a rule into the editor; no other call is made before the
  // widgets are checked.
  ASSERT_TRUE(all.Locate("RD_ID", 3));
  EXPECT_EQ(window_->cmbForWhat()->currentText(), QStringLiteral("Один товар"));
  EXPECT_EQ(window_->cmbForWhom()->currentText(), QStringLiteral("Один клієнт"));
  EXPECT_EQ(window_->lblForWhom()->text(), QStringLiteral("Литвиненко О."));
  EXPECT_EQ(window_->edtPriority()->text(), QStringLiteral("20"));
  // Rule 3 has no payment action, so there is no payment form to choose.
  EXPECT_FALSE(window_->cmbPayForm()->isEnabled());
  EXPECT_TRUE(window_->btnDeleteRule()->isEnabled());

  // The stored goods stay; the rule goes to regular clients, paid by terminal.
  window_->cmbForWhom()->setCurrentIndex(static_cast<int>(TDiscountReceiver::kClientType));
  window_->ChooseClientType(4, QStringLiteral("Постійний клієнт"));
  window_->cmbAction()->setCurrentIndex(1);
  ASSERT_TRUE(window_->cmbPayForm()->isEnabled());
  // The stored form is one more than the list index: index 2 is saved as 3.
  window_->cmbPayForm()->setCurrentIndex(2);
  window_->edtSumm()->setText(QStringLiteral("250,50"));
  window_->edtPercent()->setText(QStringLiteral("6"));
  window_->btnApplyClick();
  // Switching from one client to a client type clears the old client 17, while goods 1 stay
  // because the target was not touched.
  EXPECT_EQ(Rows("select min_summ, percent_value, tovar_id, coalesce(contragent_id, 0), contragent_type, "
                 "reduce_action_type, reduce_action_param from s_reducesystem where id = 3"),
            (std::vector<std::string>{"250.50|6|1|0|4|1|3"}));
  EXPECT_EQ(all.FieldByName("RD_ID").AsInteger(), 3) << "the cursor comes back to the rule";
  EXPECT_EQ(window_->lblForWhom()->text(), QStringLiteral("Постійний клієнт"));

  // Not a number: nothing is written.
  window_->edtPercent()->setText(QStringLiteral("багато"));
  // The exception reaches the caller, and the stored percent is still the 6 written above.
  EXPECT_THROW(window_->btnApplyClick(), std::invalid_argument);
  EXPECT_EQ(Rows("select percent_value from s_reducesystem where id = 3"), (std::vector<std::string>{"6"}));

  // Moving to the next row forgets the picked ids.
  window_->cmbForWhat()->setCurrentIndex(static_cast<int>(TDiscountTarget::kOneGoods));
  // This pick is never applied, so the move to rule 4 must discard it.
  window_->ChooseTovar(2, QStringLiteral("Хліб житній 700 г"));
  ASSERT_TRUE(all.Locate("RD_ID", 4));
  EXPECT_EQ(window_->cmbForWhat()->currentText(), QStringLiteral("Усі товари"));
  const TDiscountRuleEdit rule = window_->EditedRule();
  // Rule 4 covers all goods, so goods 2 must not leak into it. Its client type 9 comes from the
  // stored rule.
  EXPECT_EQ(rule.tovar_id, -1);
  EXPECT_EQ(rule.cagent_type, 9);

  window_->btnAddRuleClick();
  EXPECT_EQ(all.RecordCount(), 6);
  EXPECT_EQ(all.FieldByName("RD_NUMBER").AsInteger(), 30) << "placed at the current rule's priority";
  const int added = static_cast<int>(all.FieldByName("RD_ID").AsInteger());
  // Deletes the current rule, which is the one just added, so the count returns to 5.
  window_->btnDeleteRuleClick();
  EXPECT_EQ(all.RecordCount(), 5);
  EXPECT_TRUE(Rows("select id from s_reducesystem where id = " + std::to_string(added)).empty());
}

TEST_F(DiscountSystemWindowTest, TypeDialogOffersTheGroupsOfTheChosenTypeOnlyWhenAskedFor) {
  TdlgSelCAgentType dialog(main_.get());
  dialog.SetCTypeID(4);
  EXPECT_EQ(dialog.CTypeName(), QStringLiteral("Постійний клієнт"));
  // Type 4 has groups, but none is reported until their use is switched on.
  EXPECT_EQ(dialog.SubTypeID(), -1);
  const int narrow = dialog.width();
  dialog.SetUseSubtype(true);
  EXPECT_GT(dialog.width(), narrow);
  ASSERT_EQ(dialog.lbxSubtypes()->count(), 2);
  // No row was selected by the test, so the dialog picks the first group itself.
  EXPECT_EQ(dialog.SubTypeName(), QStringLiteral("Постійні покупці кав'ярні"));
  EXPECT_EQ(dialog.SubTypeID(), 1);
  // Choosing by name must also refill the groups, or the group of type 4 would remain selected.
  dialog.SetCTypeName(QStringLiteral("Постачальник"));
  EXPECT_EQ(dialog.CTypeID(), 2);
  EXPECT_EQ(dialog.SubTypeID(), -1) << "a type without groups";
}

}  // namespace
}  // namespace warehouse
