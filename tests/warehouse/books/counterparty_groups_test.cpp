/*
 * Tests the window that sorts counterparties into groups by type: a type is chosen, its groups are
 * listed, and PickMember puts the counterparty from the picker into the current group. The picker
 * is never shown to a user; the callback sets chosen_ in it and accepts. What the window did is
 * then read from the database with Rows.
 */
#include <QListWidget>

#include <gtest/gtest.h>

#include "common/core/program/abort.h"
#include "common/ui/counterparties/counterparty_picker.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "gui/app/mdi_area.h"
#include "program_window_test.h"
#include "warehouse/books/counterparty_groups.h"

namespace warehouse {
namespace {

// Holds the picker that the window borrows; it is made after the main window and released before
// the base fixture is taken down.
class CounterpartyGroupsTest : public common::ProgramWindowTest {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    picker_ = std::make_unique<common::TdlgSelCAgent>(main_.get());
  }
  void TearDown() override {
    picker_.reset();
    ProgramWindowTest::TearDown();
  }
  // The picker answers with the counterparty `chosen_`.
  TfrmCGroups* Open() {
    auto* window = new TfrmCGroups(picker_.get(), [this](QDialog&) {
      // chosen_ is read at the time of the pick, so a test sets it just before each PickMember.
      picker_->SetCID(chosen_);
      return true;
    });
    main_->MdiArea()->AddChild(window);
    return window;
  }

  std::unique_ptr<common::TdlgSelCAgent> picker_;
  int chosen_ = 0;
};

TEST_F(CounterpartyGroupsTest, GroupsOfATypeTakeTheirMembersFromThePicker) {
  TfrmCGroups* window = Open();
  EXPECT_EQ(window->lstTypes()->count(), 9);
  EXPECT_EQ(window->ChosenType(), 4) << "regular clients first";
  EXPECT_EQ(window->fdsGroups().RecordCount(), 2);

  // A group made while wholesale buyers are chosen belongs to them.
  window->ChooseType(3);
  data::SqlDataSet& groups = window->fdsGroups();
  groups.Append();
  groups.FieldByName("NAME").SetAsString("Кейтеринг");
  groups.Post();
  // The new group was given a name and nothing else; its parent 3 comes from the type chosen in
  // the window.
  EXPECT_EQ(Rows("select parent from r_contragents_subtypes where name = 'Кейтеринг'"),
            (std::vector<std::string>{"3"}));

  // A member chosen in the picker is stored with the type and the group.
  chosen_ = 16;
  window->PickMember();
  const std::string group = groups.FieldByName("ID").Value().AsString();
  EXPECT_EQ(Rows("select ctype, subtype, contragent from c_contragents_subtypes where subtype = " + group),
            (std::vector<std::string>{"3|" + group + "|16"}));
  // Picked while the member row is being edited, the counterparty replaces that row's.
  data::SqlDataSet& members = window->fdsMembers();
  // The edit state decides between adding and replacing. After this pick the group still has one
  // row, now with 15 in place of 16.
  members.Edit();
  chosen_ = 15;
  window->PickMember();
  EXPECT_EQ(Rows("select contragent from c_contragents_subtypes where subtype = " + group),
            (std::vector<std::string>{"15"}));
  EXPECT_EQ(members.FieldByName("ALIAS").AsString(), "Кафе Ранок");
}

TEST_F(CounterpartyGroupsTest, AMemberNeedsAGroupOfItsType) {
  TfrmCGroups* window = Open();
  window->ChooseType(2);
  ASSERT_TRUE(window->fdsGroups().IsEmpty());
  const auto before = Rows("select count(*) from c_contragents_subtypes");
  chosen_ = 10;
  prompter_->Queue(gui::Answer::kOk);
  // The refusal shows its message first and then throws AbortError, so the answer has to be queued
  // before the call and the text can be checked after it.
  EXPECT_THROW(window->PickMember(), common::AbortError);
  EXPECT_EQ(prompter_->asked().back().question.text,
            QStringLiteral("Створіть хоча б одну групу користувачів для типу 'Постачальник'"));
  // An unchanged count shows that the pick was dropped before anything was stored.
  EXPECT_EQ(Rows("select count(*) from c_contragents_subtypes"), before);
  EXPECT_TRUE(window->fdsMembers().IsEmpty());
}

}  // namespace
}  // namespace warehouse
