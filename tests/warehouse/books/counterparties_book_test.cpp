/*
 * Drives the counterparties book, its bonus and history dialogs and the group window through their
 * public methods, without a user. Answers to message boxes are queued in prompter_ before the call
 * that asks, and dialogs are answered by the callback handed to the window. Results are checked on
 * two sides: in the window's data sets and, through Rows, in the database tables. The fixed IDs,
 * such as 17 to 20, belong to counterparties that the database holds before a test starts.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "common/ui/counterparties/counterparty_picker.h"
#include "fb/transaction.h"
#include "gui/app/mdi_area.h"
#include "program_window_test.h"
#include "warehouse/books/counterparties_book.h"
#include "warehouse/books/counterparty_dialogs.h"
#include "warehouse/books/counterparty_groups.h"

namespace warehouse {
namespace {

// Typing as the user does: the edit's text changes and says it was edited.
void Type(QLineEdit* edit, const QString& text) {
  edit->setText(text);
  // setText emits textChanged but not textEdited, so a handler that listens for the user's typing
  // would not run without this signal.
  Q_EMIT edit->textEdited(text);
}

// Keeps the two dialogs that the book borrows as plain pointers, and the callback that stands in
// for showing them. A test replaces answer_ to fill a dialog in or to check it while it is "open".
class CounterpartiesBookTest : public common::ProgramWindowTest {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    main_->SetUser(2, 3);
    bonus_ = std::make_unique<TdlgAddBonus>(main_.get());
    history_ = std::make_unique<TdlgCagentHistory>(main_.get());
  }
  void TearDown() override {
    // The dialogs were built on main_, so they are destroyed before the base fixture is taken
    // down, in the reverse of the order in which they were made.
    history_.reset();
    bonus_.reset();
    ProgramWindowTest::TearDown();
  }
  TfrmRCagent* Open() {
    // The lambda reads answer_ when a dialog is run, not when the book is made, so a test may
    // change the answer after Open.
    auto* book =
        new TfrmRCagent({bonus_.get(), history_.get()}, [this](QDialog& dialog) { return answer_(dialog); });
    main_->MdiArea()->AddChild(book);
    return book;
  }

  std::unique_ptr<TdlgAddBonus> bonus_;
  std::unique_ptr<TdlgCagentHistory> history_;
  // By default a dialog is accepted just as the book filled it.
  std::function<bool(QDialog&)> answer_ = [](QDialog&) { return true; };
};

TEST_F(CounterpartiesBookTest, ANewSupplierIsCheckedStoredWithItsAccountsAndJoinsAGroup) {
  TfrmRCagent* book = Open();
  book->NewCagent();
  Type(book->edtName(), QStringLiteral("ТОВ \"Полтавське молоко\""));
  // The required facts in their order.
  prompter_->Queue(gui::Answer::kOk);
  book->PostChanges();
  EXPECT_EQ(prompter_->asked().back().question.text, QStringLiteral("Заповніть поле \"Скорочено\""));
  Type(book->edtAlias(), QStringLiteral("Полтавське молоко"));
  prompter_->Queue(gui::Answer::kOk);
  // The name and the short name are now given, so the check gets as far as the type, the next fact
  // that is missing.
  book->PostChanges();
  EXPECT_EQ(prompter_->asked().back().question.text, QStringLiteral("Задайте тип контрагента"));
  EXPECT_TRUE(book->fdsCagents().IsEditing()) << "a refusal keeps what was typed";
  const int supplier = book->cmbType()->findData(2);
  book->cmbType()->setCurrentIndex(supplier);
  // Setting the index from code does not emit activated, which Qt keeps for a choice made by the
  // user, so the signal is sent by hand.
  Q_EMIT book->cmbType()->activated(supplier);

  // The first account stores the card it belongs to.
  book->AddBankAccount();
  EXPECT_FALSE(book->fdsCagents().IsEditing());
  // The ID exists now because adding the account posted the new card; the SQL checks below look
  // for the counterparty by it.
  const std::string id = book->fdsCagents().FieldByName("ID").Value().AsString();
  EXPECT_EQ(Rows("select name || '|' || alias || '|' || ctype from r_contragents where id = " + id),
            (std::vector<std::string>{"ТОВ \"Полтавське молоко\"|Полтавське молоко|2"}));
  data::SqlDataSet& banks = book->fdsBanks();
  banks.FieldByName("NAME").SetAsString("АТ \"Ощадбанк\"");
  banks.FieldByName("ACCOUNT").SetAsString("UA523226690000026001300112233");
  banks.FieldByName("MFO").SetAsString("322669");
  banks.Post();
  // The second account leaves MFO unset and is still stored. Both rows must carry the ID of this
  // card, which the count by cagent confirms.
  book->AddBankAccount();
  banks.FieldByName("NAME").SetAsString("АТ \"ПриватБанк\"");
  banks.FieldByName("ACCOUNT").SetAsString("UA213052990000026007233566099");
  banks.Post();
  EXPECT_EQ(banks.RecordCount(), 2);
  EXPECT_EQ(Rows("select count(*) from r_banks where cagent = " + id), (std::vector<std::string>{"2"}));

  // The history names the worker who registered it.
  book->ShowHistory();
  ASSERT_EQ(history_->fdsHistory().RecordCount(), 1);
  EXPECT_EQ(history_->fdsHistory().FieldByName("OPERATOR").AsString(), "Оксана Мельник");
  EXPECT_EQ(history_->fdsHistory().FieldByName("ALIAS").AsString(), "Полтавське молоко");

  // In a group of suppliers.
  common::TdlgSelCAgent picker(main_.get());
  // Stands in for choosing in the picker: it selects the counterparty made above and accepts, so
  // PickMember stores that one as the member.
  auto* groups = new TfrmCGroups(&picker, [&](QDialog&) {
    picker.SetCID(std::stoi(id));
    return true;
  });
  main_->MdiArea()->AddChild(groups);
  // Type 2 is the type that the card was given above, so the new group is one for suppliers.
  groups->ChooseType(2);
  groups->fdsGroups().Append();
  groups->fdsGroups().FieldByName("NAME").SetAsString("Молочні заводи");
  groups->fdsGroups().Post();
  groups->PickMember();
  EXPECT_EQ(
      Rows("select g.name from c_contragents_subtypes m join r_contragents_subtypes g on g.id = m.subtype "
           "where m.contragent = " +
           id),
      (std::vector<std::string>{"Молочні заводи"}));
}

TEST_F(CounterpartiesBookTest, DeletedCounterpartiesAreShownGreyAndRestored) {
  TfrmRCagent* book = Open();
  data::SqlDataSet& cagents = book->fdsCagents();
  // Counterparty 21 cannot be found while the deleted ones are hidden; the same check after the
  // second toggle shows that they are hidden again.
  EXPECT_FALSE(cagents.Locate("ID", 21));
  ASSERT_TRUE(cagents.Locate("ID", 20));
  cagents.Delete();
  EXPECT_FALSE(cagents.Locate("ID", 20)) << "a deleted counterparty leaves the list";
  // Delete leaves the row in the table and sets its deleted flag to 1, which is what makes
  // restoring possible.
  EXPECT_EQ(Rows("select deleted from r_contragents where id = 20"), (std::vector<std::string>{"1"}));

  book->ToggleDeleted();
  // The tooltip tells what the next press does, so it offers to hide the deleted ones while they
  // are shown.
  EXPECT_EQ(book->btnShowDel()->toolTip(), QStringLiteral("Не показувати видалених контрагентів"));
  ASSERT_TRUE(cagents.Locate("ID", 20));
  book->RestoreCagent();
  EXPECT_TRUE(cagents.Locate("ID", 20)) << "restored, it stays in the list";
  EXPECT_EQ(cagents.FieldByName("DELETED").AsInteger(), 0);
  EXPECT_EQ(Rows("select deleted from r_contragents where id = 20"), (std::vector<std::string>{"0"}));
  book->ToggleDeleted();
  EXPECT_FALSE(cagents.Locate("ID", 21));
  EXPECT_EQ(book->btnShowDel()->toolTip(), QStringLiteral("Показати видалених контрагентів"));
}

TEST_F(CounterpartiesBookTest, AScannedCardFindsItsCounterpartyOrIsGivenToTheCurrentOne) {
  TfrmRCagent* book = Open();
  data::SqlDataSet& cagents = book->fdsCagents();
  book->ScanBarcode(QStringLiteral("99000181"));
  EXPECT_EQ(cagents.FieldByName("ID").AsInteger(), 18);
  EXPECT_TRUE(prompter_->asked().empty()) << "a known card asks nothing";

  ASSERT_TRUE(cagents.Locate("ID", 19));
  prompter_->Queue(gui::Answer::kNo);
  // Counterparty 19 already has a card, so an unknown code asks before replacing it. The answer No
  // must leave 99000198 in the table.
  book->ScanBarcode(QStringLiteral("9900000000266"));
  EXPECT_EQ(Rows("select code_ean8 from r_contragents where id = 19"),
            (std::vector<std::string>{"99000198"}));
  prompter_->Queue(gui::Answer::kYes);
  book->ScanBarcode(QStringLiteral("9900000000266"));
  EXPECT_EQ(prompter_->asked().back().question.text,
            QStringLiteral("Ви справді хочете замінити код контрагента?"));
  EXPECT_EQ(Rows("select code_ean8 from r_contragents where id = 19"),
            (std::vector<std::string>{"9900000000266"}));
}

TEST_F(CounterpartiesBookTest, ABonusNeedsASumOtherThanZero) {
  TfrmRCagent* book = Open();
  ASSERT_TRUE(book->fdsCagents().Locate("ID", 17));
  const auto before = Rows("select count(*) from s_discounts");
  // Zero, a word and an empty text are refused with the same message, and the count taken before
  // the loop shows that none of them stored a bonus.
  for (const char* typed : {"0", "сто", ""}) {
    answer_ = [this, typed](QDialog&) {
      bonus_->edtSumm()->setText(QString::fromUtf8(typed));
      return true;
    };
    prompter_->Queue(gui::Answer::kOk);
    book->AddBonus();
    EXPECT_EQ(prompter_->asked().back().question.text, QStringLiteral("Сума бонусу вказана невірно"))
        << typed;
  }
  EXPECT_EQ(Rows("select count(*) from s_discounts"), before);
  answer_ = [this](QDialog&) {
    // This runs while the dialog is "open", so it proves that the book put the name of
    // counterparty 17 in before showing it.
    EXPECT_EQ(bonus_->lblCagent()->text(), QStringLiteral("Литвиненко О."));
    bonus_->edtSumm()->setText(QStringLiteral("150,50"));
    bonus_->edtReason()->setText(QStringLiteral("День народження"));
    return true;
  };
  // No answer is queued, since a valid sum raises no question. The comma is read as the decimal
  // sign: 150,50 is stored as 150.50.
  book->AddBonus();
  EXPECT_EQ(Rows("select discount_summ || '|' || discount_note from s_discounts where cagent_id = 17 "
                 "and discount_note = 'День народження'"),
            (std::vector<std::string>{"150.50|День народження"}));
}

}  // namespace
}  // namespace warehouse
