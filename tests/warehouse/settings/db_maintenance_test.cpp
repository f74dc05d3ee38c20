/*
 * Tests two upkeep windows of the warehouse program: one runs stored service commands, the other
 * replaces a goods code throughout the database. The parser for block parameters is checked by
 * itself from a table of statements. The window tests share a pattern: open the window in the MDI
 * area, move its data set to a row with Locate, which makes that row the one acted on, run the
 * action, then compare the tables through Rows. Failing runs are checked as closely as successful
 * ones, since they must leave the data as it was.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "common/ui/goods/goods_history_dialog.h"
#include "common/ui/goods/goods_picker.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "gui/app/mdi_area.h"
#include "gui/widgets/code_editor.h"
#include "program_window_test.h"
#include "warehouse/books/code_change.h"
#include "warehouse/settings/db_service_tasks.h"
#include "warehouse/settings/db_service_window.h"

namespace warehouse {
namespace {

TEST(ServiceBlockTest, ParameterNamesComeFromTheBlockHeader) {
  // The header is recognised in either case, across line breaks, with doubled spaces and with no
  // space before the parenthesis. Names come back in the order of declaration. In the varchar and
  // numeric case, cutting at every comma would give four pieces, because numeric(18, 2) has one of
  // its own, yet three names are expected. The last case has the header only inside a string
  // literal, so it yields none.
  const struct {
    const char* block;
    std::vector<std::string> names;
  } kCases[] = {
      {"delete from s_printing", {}},
      {"EXECUTE BLOCK AS BEGIN END", {}},
      {"execute block\nas\nbegin end", {}},
      {"execute block (D1 date = ?, N integer = ?)\nas begin end", {"D1", "N"}},
      {"EXECUTE  BLOCK(D1 DATE = ?,N INTEGER = ?) AS BEGIN END", {"D1", "N"}},
      // A type with its own parentheses stays in its parameter.
      {"execute block (S varchar(20) = ?, P numeric(18, 2) = ?, K integer = ?) as begin end",
       {"S", "P", "K"}},
      {"select 1 from rdb$database where 'execute block (x int = ?)' = ''", {}},
  };
  for (const auto& c : kCases) {
    // EXPECT lets the remaining cases run after a mismatch, and the streamed text tells which
    // statement failed.
    EXPECT_EQ(BlockParameterNames(c.block), c.names) << c.block;
  }
}

// Sets the user on the main window directly instead of going through a login. Restart has to
// repeat this, because the setting belongs to the window it replaces.
class DbMaintenanceTest : public common::ProgramWindowTest {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    main_->SetUser(1, 4);
  }
  // A new main window, with the login settings.ini now holds.
  void Restart() {
    // Resetting first destroys the old main window before the new one is built; assignment alone
    // would have both alive for a moment. Pointers taken from the old window are no longer valid
    // after this.
    main_.reset();
    main_ = std::make_unique<common::TestMain>(Place());
    main_->FormCreate();
    main_->SetUser(1, 4);
  }
  void Execute(const std::string& sql) {
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    write.ExecuteImmediate(sql);
    write.Commit();
  }
  // USER_SESSION variables belong to one connection, so the value is read through the main
  // window's own read transaction. A variable that was never set reads as null and is returned as
  // <null>, which keeps it apart from an explicit 0.
  std::string SkipTriggers() {
    fb::Statement read(main_->ftrRead(),
                       "select rdb$get_context('USER_SESSION', 'SKIP_TRIGGERS') from rdb$database");
    read.Execute();
    read.Fetch();
    return read.IsNull(0) ? "<null>" : read.Get(0).AsString();
  }
};

TEST_F(DbMaintenanceTest, StoredCommandsShowTheirParametersAndRunAsWritten) {
  auto* window = new TfrmService;
  main_->MdiArea()->AddChild(window);
  data::SqlDataSet& commands = window->fdsCommands();
  // Moving to a row is enough to rebuild the parameter labels; no other call is needed. This
  // command has two parameters, laid out on one line with the second label 75 pixels to the right
  // of the first.
  ASSERT_TRUE(commands.Locate("ID", 6));
  ASSERT_EQ(window->ParamLabels().size(), 2u);
  EXPECT_EQ(window->ParamLabels()[0]->text(), QStringLiteral("D1"));
  EXPECT_EQ(window->ParamLabels()[0]->pos(), QPoint(5, 4));
  EXPECT_EQ(window->ParamLabels()[1]->text(), QStringLiteral("N"));
  EXPECT_EQ(window->ParamLabels()[1]->pos(), QPoint(80, 4));
  EXPECT_NE(window->mmoDescription()->toPlainText().indexOf(QStringLiteral("старші за дату D1")), -1);

  ASSERT_TRUE(commands.Locate("ID", 4));
  // The two labels of the previous command must be gone, not merely hidden behind an empty list of
  // names.
  EXPECT_TRUE(window->ParamLabels().empty());
  // Puts a row in place first, so that a count of 0 afterwards proves the command ran.
  Execute("insert into s_printing (tovar_code, print_id, amount) values ('2000000000107', 1, 3)");
  window->ExecuteCommand();
  EXPECT_EQ(Rows("select count(*) from s_printing"), (std::vector<std::string>{"0"}));

  // The text as adjusted by the user, and a failure that changes nothing.
  Execute("insert into s_printing (tovar_code, print_id, amount) values ('2000000000107', 1, 3)");
  // The edited text matches no row, as the one row has print_id 1. Had the stored command run
  // instead, the table would be empty, so a count of 1 shows that the editor's text is what gets
  // executed.
  window->edtSqlBlock()->setText(QStringLiteral("delete from s_printing where print_id = 2"));
  window->ExecuteCommand();
  EXPECT_EQ(Rows("select count(*) from s_printing"), (std::vector<std::string>{"1"}));
  window->edtSqlBlock()->setText(QStringLiteral("delete from s_printing where no_such_column = 1"));
  EXPECT_THROW(window->ExecuteCommand(), fb::Error);
  EXPECT_EQ(Rows("select count(*) from s_printing"), (std::vector<std::string>{"1"}));

  // A block whose parameter is not bound: it arrives as null and the block takes its default.
  ASSERT_TRUE(commands.Locate("ID", 5));
  // Of the two messages only 300 may remain. This shows that the unbound parameter neither stops
  // the block from deleting nor makes it delete everything.
  Execute("insert into s_messages (id, text) values (2, 'старе')");
  Execute("insert into s_messages (id, text) values (300, 'нове')");
  window->ExecuteCommand();
  EXPECT_EQ(Rows("select id from s_messages"), (std::vector<std::string>{"300"}));
}

// What an administrator types may hold anything (a password, a card number): the log keeps the
// statement's shape, not its values.
TEST_F(DbMaintenanceTest, TheLogOfTypedSqlShowsNoValues) {
  auto* window = new TfrmService;
  main_->MdiArea()->AddChild(window);
  ASSERT_TRUE(window->fdsCommands().Locate("ID", 4));
  // Covers three kinds of literal: a plain string, a string in the q'{...}' form and bare numbers.
  // Both strings are logged as '***' and 1 + 41 as *** + ***, while table, column names and
  // operators stay readable.
  window->edtSqlBlock()->setText(
      QStringLiteral("update r_contragents set name = 'smtp-secret-7', alias = q'{mail.example:587}' "
                     "where id = 1 + 41"));
  window->ExecuteCommand();
  const std::string log = LogText();
  // These searches go over the whole log text and not just the EXECUTING SQL entry, so a value
  // that slipped out through another entry would fail the test too.
  EXPECT_EQ(log.find("smtp-secret-7"), std::string::npos) << log;
  EXPECT_EQ(log.find("mail.example"), std::string::npos) << log;
  EXPECT_NE(
      log.find("EXECUTING SQL: update r_contragents set name = '***', alias = '***' where id = *** + ***."),
      std::string::npos)
      << log;
}

TEST_F(DbMaintenanceTest, ServiceTasksRunThroughTheServiceManagerWithTheirProgress) {
  // Sweep, validation and statistics are the owner's: a workstation's login is refused them.
  UseOwnerLogin();
  Restart();
  auto* window = new TfrmService;
  main_->MdiArea()->AddChild(window);
  ASSERT_TRUE(window->fdsCommands().Locate("ID", 3));
  window->ExecuteCommand();
  // The progress is read as soon as ExecuteCommand returns, so the task's output must be complete
  // by then. The closing message has to be the last text, after the lines that came from the
  // service.
  const QString statistics = window->mmoProgress()->toPlainText();
  EXPECT_NE(statistics.indexOf(QStringLiteral("Page size")), -1) << statistics.toStdString();
  EXPECT_TRUE(statistics.endsWith(QStringLiteral("Команду виконано.")));

  ASSERT_TRUE(window->fdsCommands().Locate("ID", 1));
  window->ExecuteCommand();
  EXPECT_TRUE(window->mmoProgress()->toPlainText().endsWith(QStringLiteral("Команду виконано.")));
  ASSERT_TRUE(window->fdsCommands().Locate("ID", 2));
  window->ExecuteCommand();
  EXPECT_TRUE(window->mmoProgress()->toPlainText().endsWith(QStringLiteral("Команду виконано.")))
      << window->mmoProgress()->toPlainText().toStdString();
}

TEST_F(DbMaintenanceTest, AGoodsCodeIsReplacedAcrossDocumentsInOneTransaction) {
  common::TdlgSelTovar picker(main_.get());
  common::TdlgTovarHistory history(main_.get());
  auto* window = new TfrmCodeChange({&picker, &history}, [](QDialog&) { return true; });
  main_->MdiArea()->AddChild(window);
  data::SqlDataSet& duplicates = window->fdsDuplicates();
  // This item is listed because it has two codes, 4823091708183 and 4823091708190. The second is
  // the larger, so it is the one proposed.
  ASSERT_TRUE(duplicates.Locate("TOVAR_ID", 12));
  EXPECT_EQ(duplicates.FieldByName("CNT_CODE").AsInteger(), 2);
  EXPECT_EQ(window->edtNewCode()->text(), QStringLiteral("4823091708190")) << "the largest code is proposed";
  EXPECT_EQ(window->lblTovarName()->text(), QStringLiteral("Молоко Яготинське 3,2% 1 л"));
  // Both codes begin with 48230917081, so this is their joint stock before the change. Afterwards
  // the new code alone must give the same sum.
  const auto stock =
      Rows("select sum(tovar_amount) from m_tovar_agg where tovar_code starting with '48230917081'");

  window->ReplaceCode();
  EXPECT_EQ(window->lblResult()->text(), QStringLiteral("Код успішно змінено."));
  EXPECT_TRUE(window->btnReplace()->isEnabled());
  // A session variable outlives the transaction that set it, so the window has to put it back
  // itself, or later work on this connection would still run with it.
  EXPECT_EQ(SkipTriggers(), "0");
  EXPECT_EQ(Rows("select distinct tovar_code from m_tovar where tovar_id = 12"),
            (std::vector<std::string>{"4823091708190"}));
  EXPECT_EQ(Rows("select distinct int_ean13 from inc_deliverybody where tovar_id = 12"),
            (std::vector<std::string>{"4823091708190"}))
      << "the lines of a posted delivery";
  EXPECT_EQ(Rows("select tovar_code from c_aggrtovar where tovar_id = 12"),
            (std::vector<std::string>{"4823091708190"}));
  EXPECT_EQ(Rows("select sum(tovar_amount) from m_tovar_agg where tovar_code = '4823091708190'"), stock)
      << "the stock stays whole";
  // With a single code left the item is no duplicate any more, and the window's own list must
  // already show that without being reopened.
  EXPECT_FALSE(duplicates.Locate("TOVAR_ID", 12));
  // ASSERT is used because the checks below read the current history record, which has to exist.
  ASSERT_EQ(window->fdsHistory().RecordCount(), 1);
  EXPECT_EQ(window->fdsHistory().FieldByName("OPERATOR").AsString(), "Адміністратор Системи");
  EXPECT_GT(window->fdsHistory().FieldByName("CHANGED_ROWS").AsInteger(), 0);
}

// A deleted document is never written again by its windows, but it still names the goods: the
// replacement reaches its lines too, so that no old code is left behind.
TEST_F(DbMaintenanceTest, AGoodsCodeIsReplacedOnTheLinesOfADeletedDocumentToo) {
  // The document starts out open, gets its line, and is marked deleted last, since the lines of a
  // deleted document refuse ordinary writes, as the end of this test shows.
  Execute("insert into int_off (id, storage, deleted) values (9001, 1, 0)");
  Execute(
      "insert into int_offbody (id, off_id, tovar_id, tovar_code, amount) "
      "values (9001, 9001, 12, '4823091708183', 1)");
  Execute("update int_off set deleted = 1 where id = 9001");
  common::TdlgSelTovar picker(main_.get());
  common::TdlgTovarHistory history(main_.get());
  auto* window = new TfrmCodeChange({&picker, &history}, [](QDialog&) { return true; });
  main_->MdiArea()->AddChild(window);
  ASSERT_TRUE(window->fdsDuplicates().Locate("TOVAR_ID", 12));

  window->ReplaceCode();
  EXPECT_EQ(window->lblResult()->text(), QStringLiteral("Код успішно змінено."));
  // The amount is compared along with the code to show that only the code was rewritten; 1.000 is
  // the 1 inserted above with the column's three decimals.
  EXPECT_EQ(Rows("select tovar_code || '|' || amount from int_offbody where id = 9001"),
            (std::vector<std::string>{"4823091708190|1.000"}));
  EXPECT_THROW(Execute("update int_offbody set amount = 2 where id = 9001"), fb::Error)
      << "the deleted document's lines stay closed to every other write";
}

TEST_F(DbMaintenanceTest, AClosedCheckKeepsItsSumsAndAFailedReplacementChangesNothing) {
  // The goods of a closed check came in once more under a second code.
  Execute("insert into c_aggrtovar (tovar_id, tovar_code, sll_price) values (10, '2000000000114', 53.6)");
  Execute(
      "insert into m_tovar (doc_type, doc_id, tovar_id, tovar_code, rcv_storage, amount, inc_price) "
      "values (1, 1, 10, '2000000000114', 1, 5, 46.62)");
  common::TdlgSelTovar picker(main_.get());
  common::TdlgTovarHistory history(main_.get());
  auto* window = new TfrmCodeChange({&picker, &history}, [](QDialog&) { return true; });
  main_->MdiArea()->AddChild(window);
  ASSERT_TRUE(window->fdsDuplicates().Locate("TOVAR_ID", 10));
  // Keeps the row count for each code, so even a single row moved by the failed attempt would show
  // up in the comparison.
  const auto codes = Rows("select tovar_code, count(*) from m_tovar where tovar_id = 10 group by 1");

  // A code of another goods item is refused, and nothing is left half done.
  window->edtNewCode()->setText(QStringLiteral("4823091708183"));
  // The error reaches the caller, yet the window has already tidied up: the message is set, the
  // button works again, SKIP_TRIGGERS is back to 0 and no history row remains.
  EXPECT_THROW(window->ReplaceCode(), fb::Error);
  EXPECT_EQ(window->lblResult()->text(), QStringLiteral("Код замінити не вдалось."));
  EXPECT_TRUE(window->btnReplace()->isEnabled());
  EXPECT_EQ(SkipTriggers(), "0");
  EXPECT_EQ(Rows("select tovar_code, count(*) from m_tovar where tovar_id = 10 group by 1"), codes);
  EXPECT_EQ(Rows("select count(*) from h_replace_code"), (std::vector<std::string>{"0"}));

  // The second attempt uses the same window, which shows that a failed replacement does not block
  // the next one.
  window->edtNewCode()->setText(QStringLiteral("2000000000114"));
  window->ReplaceCode();
  EXPECT_EQ(window->lblResult()->text(), QStringLiteral("Код успішно змінено."));
  // The line of the closed check takes the new code while its sum stays 107.20. The header, read
  // next, must agree with that sum and still be marked as committed.
  EXPECT_EQ(Rows("select tovar_code || '|' || sll_summ from out_checkbody where check_id = 1001"),
            (std::vector<std::string>{"2000000000114|107.20"}));
  EXPECT_EQ(Rows("select commited || '|' || sll_summ from out_check where id = 1001"),
            (std::vector<std::string>{"1|107.20"}));
}

}  // namespace
}  // namespace warehouse
