/*
 * Drives the workers book through its own input fields and checks the outcome in the database, so
 * that the panel, the posting and the login procedure are tested together. Each test opens the
 * book as a user with given rights, moves to a worker or starts a new one, fills the fields and
 * posts. The results are then read back with plain SQL or by logging in through login_user.
 * Messages are answered from a queue, so an answer has to be queued before the call that asks.
 */
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "fb/statement.h"
#include "fb/transaction.h"
#include "gui/mdi_area.h"
#include "program_test.h"
#include "test_main_window.h"
#include "warehouse/workers_book.h"

namespace warehouse {
namespace {

class WorkersBookTest : public common::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    main_ = std::make_unique<common::TestMain>(Place());
    main_->FormCreate();
  }
  void TearDown() override {
    // The main window goes before the base fixture is torn down, the reverse of the order in
    // SetUp.
    main_.reset();
    ProgramTest::TearDown();
  }
  // The user is set before the book is constructed, so the book already opens under these rights.
  TfrmRWorkers* Open(int user, int rights) {
    main_->SetUser(user, rights);
    auto* book = new TfrmRWorkers;
    main_->MdiArea()->AddChild(book);
    return book;
  }
  std::string Value(const std::string& sql) {
    const auto rows = testsupport::QueryRows(shop_.path(), sql);
    return rows.empty() ? std::string("<none>") : rows.front();
  }
  // USERID and RIGHTS of a login.
  std::string Login(const std::string& login, const std::string& password) {
    // A fresh transaction for each call, so the check sees what the book has committed by then.
    fb::Transaction read(db_, fb::TransactionParams::ReadCommitted());
    fb::Statement check(read, "execute procedure login_user(:L, :P)");
    check.SetParam("L", login);
    check.SetParam("P", password);
    check.Execute();
    return check.Get(0).AsString() + "|" + check.Get(1).AsString();
  }

  std::unique_ptr<common::TestMain> main_;
};

TEST_F(WorkersBookTest, ANewWorkerWithRightsLogsInAndKeepsOnlyTheHash) {
  TfrmRWorkers* book = Open(1, 4);
  book->NewWorker();
  EXPECT_EQ(book->edeAccess()->currentText(), QStringLiteral("Оператор"));
  book->edtSurname()->setText(QStringLiteral("Ткач"));
  book->edtName()->setText(QStringLiteral("Ірина"));
  book->edeAccess()->setCurrentIndex(book->edeAccess()->findData(3));
  book->edeLogin()->setText(QStringLiteral("iryna"));

  // Without a password nothing is stored and what was typed stays.
  prompter_->Queue(gui::Answer::kOk);
  book->PostChanges();
  EXPECT_EQ(prompter_->asked().back().question.text, QStringLiteral("Вкажіть пароль для працівника"));
  EXPECT_EQ(Value("select count(*) from r_workers where login = 'iryna'"), "0");
  EXPECT_EQ(book->edeLogin()->text(), QStringLiteral("iryna"));

  // Only the password is added: the second post relies on the name, login and rights left in the
  // fields by the refused one.
  book->edePassword()->setText(QStringLiteral("каса-2025"));
  book->PostChanges();
  const std::string id = Value("select id from r_workers where login = 'iryna'");
  EXPECT_EQ(Login("iryna", "каса-2025"), id + "|3");
  EXPECT_EQ(Login("iryna", "wrong"), "-1|0");
  // The database does the comparison, and 0 means that the column does not hold the typed text.
  EXPECT_EQ(Value("select iif(pass = 'каса-2025', 1, 0) from r_workers where login = 'iryna'"), "0");
  EXPECT_EQ(book->fdsWorkers().FieldByName("LOGIN").AsString(), "iryna");
  EXPECT_TRUE(book->edePassword()->text().isEmpty()) << "the password is never shown";
}

TEST_F(WorkersBookTest, AnOperatorChangesOthersDataButNotTheirLoginOrRights) {
  TfrmRWorkers* book = Open(3, 2);
  // The panel edits the current row, so a failed Locate has to stop the test before another worker
  // is changed.
  ASSERT_TRUE(book->fdsWorkers().Locate("ID", 2));
  EXPECT_FALSE(book->edeLogin()->isEnabled());
  EXPECT_FALSE(book->edePassword()->isEnabled());
  EXPECT_FALSE(book->edeAccess()->isEnabled());
  book->edtSurname()->setText(QStringLiteral("Мельник-Шевчук"));
  book->PostChanges();
  EXPECT_EQ(Value("select surname || '|' || login || '|' || rights from r_workers where id = 2"),
            "Мельник-Шевчук|oksana|3");

  // The database refuses what the panel would not offer.
  book->edeAccess()->setCurrentIndex(book->edeAccess()->findData(4));
  // Qt's disabled state stops the user but not setCurrentIndex, so the value 4 still gets into the
  // post.
  prompter_->Queue(gui::Answer::kOk);
  book->PostChanges();
  EXPECT_NE(
      prompter_->asked().back().question.text.indexOf(QStringLiteral("Права доступу змінює адміністратор.")),
      -1)
      << prompter_->asked().back().question.text.toStdString();
  EXPECT_EQ(Value("select rights from r_workers where id = 2"), "3");

  // His own login and password he changes himself.
  ASSERT_TRUE(book->fdsWorkers().Locate("ID", 3));
  EXPECT_TRUE(book->edePassword()->isEnabled());
  book->edeLogin()->setText(QStringLiteral("petro.k"));
  book->edePassword()->setText(QStringLiteral("novyi-2025"));
  book->PostChanges();
  // Worker 3 logs in with the new pair, and his rights are still 2.
  EXPECT_EQ(Login("petro.k", "novyi-2025"), "3|2");
}

TEST_F(WorkersBookTest, DismissedWorkersAreHiddenUntilAskedFor) {
  {
    // The block commits and ends the transaction before the book opens and reads the workers.
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    write.ExecuteImmediate("update r_workers set work_to = current_date - 1 where id = 4");
    write.Commit();
  }
  TfrmRWorkers* book = Open(1, 4);
  EXPECT_FALSE(book->fdsWorkers().Locate("ID", 4));
  book->ToggleDismissed();
  EXPECT_TRUE(book->fdsWorkers().Locate("ID", 4));
}

}  // namespace
}  // namespace warehouse
