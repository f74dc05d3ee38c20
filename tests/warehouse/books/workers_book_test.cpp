/*
 * Drives the workers' book against the demo database. A test logs a user in, places the book in
 * the main window's MDI area, works its widgets and datasets, and then reads the outcome back with
 * queries of its own. The rights in force come from the user that Open stores on the shared main
 * window, so the order of the Open calls matters. Questions and dialogs are answered by the test,
 * which has to queue a prompter_ reply or set answer_ before the call that asks.
 */
#include <QAbstractItemModel>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "common/core/shop/scan_route.h"
#include "common/core/shop/staff_card.h"
#include "common/ui/goods/goods_picker.h"
#include "common/ui/money/payment_dialog.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "gui/app/mdi_area.h"
#include "gui/grid/data_grid.h"
#include "gui/widgets/navigator_bar.h"
#include "program_window_test.h"
#include "warehouse/books/workers_book.h"
#include "warehouse/money/goods_credit.h"

namespace warehouse {
namespace {

class WorkersBookTest : public common::ProgramWindowTest {
 protected:
  // The base class goes first because it provides main_, which the three dialogs are constructed
  // with.
  void SetUp() override {
    ProgramWindowTest::SetUp();
    payment_ = std::make_unique<common::TdlgPayment>(main_.get());
    pay_credyt_ = std::make_unique<TdlgPayCredyt>(main_.get());
    goods_ = std::make_unique<common::TdlgSelTovar>(main_.get());
  }
  // The dialogs go while main_ still exists. A Qt parent that is destroyed first deletes its
  // children, which the unique_ptrs here would then delete again.
  void TearDown() override {
    goods_.reset();
    pay_credyt_.reset();
    payment_.reset();
    ProgramWindowTest::TearDown();
  }
  // The book as that user opens it, logged in on the program's attachment.
  TfrmRWorkers* Open(const std::string& login, const std::string& password) {
    fb::Transaction read(main_->fdbMain(), fb::TransactionParams::WriteReadCommitted());
    fb::Statement check(read, "execute procedure login_user(:L, :P)");
    check.SetParam("L", login);
    check.SetParam("P", password);
    check.Execute();
    // The procedure's first output is the user's id and its second the rights. They are on the
    // main window before the book is constructed. A second Open replaces them for the whole
    // program, so the tests finish with one book before they open the next.
    main_->SetUser(static_cast<int>(check.Get(0).AsInt64()), static_cast<int>(check.Get(1).AsInt64()));
    // The book borrows the three dialogs, which the fixture goes on owning. The callback reads
    // answer_ at each call, so a test may replace answer_ after the book is open.
    auto* book = new TfrmRWorkers({payment_.get(), pay_credyt_.get(), goods_.get()},
                                  [this](QDialog& dialog) { return answer_(dialog); });
    main_->MdiArea()->AddChild(book);
    return book;
  }
  std::string Value(const std::string& sql) {
    const auto rows = testsupport::QueryRows(shop_.path(), sql);
    return rows.empty() ? std::string("<none>") : rows.front();
  }
  // USERID and RIGHTS of a login.
  std::string Login(const std::string& login, const std::string& password) {
    // Runs the same procedure as Open but leaves the main window's user alone, so credentials can
    // be tried without changing whose rights the open book has.
    fb::Transaction read(db_, fb::TransactionParams::WriteReadCommitted());
    fb::Statement check(read, "execute procedure login_user(:L, :P)");
    check.SetParam("L", login);
    check.SetParam("P", password);
    check.Execute();
    return check.Get(0).AsString() + "|" + check.Get(1).AsString();
  }

  std::unique_ptr<common::TdlgPayment> payment_;
  std::unique_ptr<TdlgPayCredyt> pay_credyt_;
  std::unique_ptr<common::TdlgSelTovar> goods_;
  // Declines every dialog by default, so a test has to opt in to accepting one.
  std::function<bool(QDialog&)> answer_ = [](QDialog&) { return false; };
};

TEST_F(WorkersBookTest, ANewWorkerWithRightsLogsInAndKeepsOnlyTheHash) {
  TfrmRWorkers* book = Open("admin", "admin-demo");
  book->NewWorker();
  EXPECT_EQ(book->edeAccess()->currentText(), QStringLiteral("Оператор"));
  book->edtSurname()->setText(QStringLiteral("Ткач"));
  book->edtName()->setText(QStringLiteral("Ірина"));
  // The entry is found by its stored rights number, not by its caption or position. The same 3
  // comes back from the login further down.
  book->edeAccess()->setCurrentIndex(book->edeAccess()->findData(3));
  book->edeLogin()->setText(QStringLiteral("iryna"));

  // Without a password nothing is stored and what was typed stays.
  prompter_->Queue(gui::Answer::kOk);
  book->PostChanges();
  EXPECT_EQ(prompter_->asked().back().question.text, QStringLiteral("Вкажіть пароль для працівника"));
  EXPECT_EQ(Value("select count(*) from r_workers where login = 'iryna'"), "0");
  EXPECT_EQ(book->edeLogin()->text(), QStringLiteral("iryna"));

  // The new record is still open with the surname, name and login typed before, so the password
  // alone completes it.
  book->edePassword()->setText(QStringLiteral("каса-2025"));
  book->PostChanges();
  // The id is assigned during storing, so it is read back and used to build the expected login
  // result.
  const std::string id = Value("select id from r_workers where login = 'iryna'");
  EXPECT_EQ(Login("iryna", "каса-2025"), id + "|3");
  EXPECT_EQ(Login("iryna", "wrong"), "-1|0");
  // The comparison happens in SQL and gives 0 when the column holds something other than the typed
  // text.
  EXPECT_EQ(Value("select iif(pass = 'каса-2025', 1, 0) from r_workers where login = 'iryna'"), "0");
  EXPECT_EQ(book->fdsWorkers().FieldByName("LOGIN").AsString(), "iryna");
  EXPECT_TRUE(book->edePassword()->text().isEmpty()) << "the password is never shown";
}

// The engine's English about its unique constraint meant nothing to the administrator.
TEST_F(WorkersBookTest, ALoginAnotherWorkerHasIsRefusedInUkrainian) {
  TfrmRWorkers* book = Open("admin", "admin-demo");
  book->NewWorker();
  book->edtSurname()->setText(QStringLiteral("Ткач"));
  book->edtName()->setText(QStringLiteral("Ірина"));
  book->edeAccess()->setCurrentIndex(book->edeAccess()->findData(2));
  // This login already belongs to worker 2 of the demo data, which is why exactly one row must
  // remain after the refusal.
  book->edeLogin()->setText(QStringLiteral("oksana"));
  book->edePassword()->setText(QStringLiteral("kasa-2025"));
  prompter_->Queue(gui::Answer::kOk);
  book->PostChanges();
  ASSERT_FALSE(prompter_->asked().empty());
  EXPECT_EQ(prompter_->asked().back().question.text.toStdString(),
            "Логін «oksana» уже має інший працівник. Вкажіть інший логін.");
  EXPECT_EQ(Value("select count(*) from r_workers where login = 'oksana'"), "1");
  EXPECT_EQ(book->edeLogin()->text(), QStringLiteral("oksana")) << "what was typed stays";
}

TEST_F(WorkersBookTest, AnOperatorChangesOthersDataButNotTheirLoginOrRights) {
  TfrmRWorkers* book = Open("petro", "sklad-2024");
  // The user logged in here is worker 3 with rights 2, so row 2 is somebody else's record.
  ASSERT_TRUE(book->fdsWorkers().Locate("ID", 2));
  EXPECT_FALSE(book->edeLogin()->isEnabled());
  EXPECT_FALSE(book->edePassword()->isEnabled());
  EXPECT_FALSE(book->edeAccess()->isEnabled());
  book->edtSurname()->setText(QStringLiteral("Мельник-Шевчук"));
  book->PostChanges();
  // Joining the columns shows in one comparison that the surname changed while login and rights
  // kept their values.
  EXPECT_EQ(Value("select surname || '|' || login || '|' || rights from r_workers where id = 2"),
            "Мельник-Шевчук|oksana|3");

  // The database refuses what the panel would not offer.
  book->edeAccess()->setCurrentIndex(book->edeAccess()->findData(4));
  prompter_->Queue(gui::Answer::kOk);
  book->PostChanges();
  // The sentence is searched for instead of compared whole, so the message may carry other text
  // around it.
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
  EXPECT_EQ(Login("petro.k", "novyi-2025"), "3|2");
}

TEST_F(WorkersBookTest, DismissedWorkersAreHiddenUntilAskedFor) {
  {
    // The change is committed and its transaction closed before the book opens, so the book's
    // first reading already finds worker 4 dismissed as of yesterday.
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    write.ExecuteImmediate("update r_workers set work_to = current_date - 1 where id = 4");
    write.Commit();
  }
  TfrmRWorkers* book = Open("admin", "admin-demo");
  EXPECT_FALSE(book->fdsWorkers().Locate("ID", 4));
  book->ToggleDismissed();
  EXPECT_TRUE(book->fdsWorkers().Locate("ID", 4));
}

TEST_F(WorkersBookTest, AWorkersObligationsAreHisGoodsOnCreditOverThePeriod) {
  TfrmRWorkers* book = Open("admin", "admin-demo");
  ASSERT_TRUE(book->fdsWorkers().Locate("ID", 3));
  // The demo's goods were taken when it was made: within the month up to today.
  data::SqlDataSet& credits = book->fdsCredits();
  ASSERT_EQ(credits.RecordCount(), 2);
  credits.First();
  EXPECT_EQ(credits.FieldByName("CREDIT_STRING").AsString(), "Кава мелена Greenfield 250 г");

  // None of it before this month.
  book->SetStartDate(QDate::currentDate().addMonths(-2));
  book->SetStopDate(QDate::currentDate().addMonths(-1));
  EXPECT_TRUE(credits.IsEmpty());
  // The start stays two months back, so the two demo credits are in the period again and the
  // credit given next makes three.
  book->SetStopDate(QDate::currentDate());

  // Goods given from the picker; settling cancelled queues nothing.
  answer_ = [this](QDialog& dialog) {
    if (&dialog == goods_.get()) {
      goods_->WaitLoaded();
      goods_->SetTovarID(93);
      return true;
    }
    return false;
  };
  book->GiveGoodsOnCredit();
  EXPECT_EQ(credits.RecordCount(), 3);
  const std::string cagent = std::to_string(book->WorkerCagent());
  EXPECT_EQ(Value("select count(*) from s_tovarcredyt where cagent_id = " + cagent + " and tovar_id = 93"),
            "1");
  book->SettleCredit();
  // A maximum of 0 means that no credit of this counterparty was marked by the cancelled
  // settlement.
  EXPECT_EQ(Value("select max(moveout) from s_tovarcredyt where cagent_id = " + cagent), "0");

  // The advance goes from the window's own counterparty to the worker's.
  answer_ = [this, cagent](QDialog& dialog) {
    EXPECT_EQ(&dialog, payment_.get());
    EXPECT_EQ(std::to_string(payment_->ReceiverID()), cagent);
    EXPECT_FALSE(payment_->Incoming());
    EXPECT_EQ(payment_->Reason(), QStringLiteral("Аванс"));
    return false;
  };
  book->PayAdvance();

  // A worker no counterparty stands for is told so.
  ASSERT_TRUE(book->fdsWorkers().Locate("ID", 2));
  prompter_->Queue(gui::Answer::kOk);
  book->PayAdvance();
  EXPECT_EQ(prompter_->asked().back().question.text,
            QStringLiteral("Немає контрагента з ім'ям працівника Оксана Мельник."));
}

TEST_F(WorkersBookTest, TokensAreSharedForTheDeveloperAndOwnForEveryoneElse) {
  TfrmRWorkers* developer = Open("admin", "admin-demo");
  ASSERT_TRUE(developer->fdsWorkers().Locate("ID", 2));
  data::SqlDataSet& tokens = developer->fdsTokens();
  ASSERT_TRUE(tokens.Locate("USER_ID", -1)) << "the shared token shows in every worker's tab";
  // A USER_ID of -1 marks the shared token, while worker 2's own token carries his id. The
  // developer sees both under worker 2.
  EXPECT_TRUE(tokens.Locate("USER_ID", 2));
  // Shown masked, never in the clear.
  const QAbstractItemModel* model = developer->egrTokens()->source_model();
  const int column = developer->egrTokens()->ColumnIndex(QStringLiteral("TOKEN"));
  EXPECT_EQ(model->data(model->index(tokens.RecNo(), column), Qt::DisplayRole).toString(),
            QStringLiteral("********"));
  // The edit role is empty as well, so opening a cell editor does not reveal the token that the
  // display role masks.
  EXPECT_EQ(model->data(model->index(tokens.RecNo(), column), Qt::EditRole).toString(), QString());

  TfrmRWorkers* storekeeper = Open("petro", "sklad-2024");
  ASSERT_TRUE(storekeeper->fdsWorkers().Locate("ID", 2));
  EXPECT_TRUE(storekeeper->fdsTokens().IsEmpty()) << "another worker's tokens are not his to see";
  ASSERT_TRUE(storekeeper->fdsWorkers().Locate("ID", 3));
  // The one token left is his own. The shared one is filtered out for him, as the search for -1
  // confirms.
  EXPECT_EQ(storekeeper->fdsTokens().RecordCount(), 1);
  EXPECT_FALSE(storekeeper->fdsTokens().Locate("USER_ID", -1));

  TfrmRWorkers* seller = Open("taras", "prodavets");
  EXPECT_TRUE(seller->egrTokens()->ReadOnly());
  EXPECT_FALSE(seller->navTokens()->isEnabled());
}

// A card's code cannot be worked out from the worker's id: each card carries a random secret, of which
// the database keeps only the hash, and a new card retires the one before.
TEST_F(WorkersBookTest, ANewStaffCardLogsInWithItsSecretAloneAndRetiresTheOldOne) {
  // Takes the path of a scanned card: the code is split into a worker id and a secret, and both
  // are checked against the database. The result is "id|rights", or "refused" when no card
  // matches.
  const auto card_login = [this](const std::string& code) {
    const common::TScanRoute route = common::RouteScannedCode(code, main_->DatabaseUUID8());
    const std::optional<common::TStaffCard> card =
        common::CheckStaffCard(db_, route.doc_id, route.card_secret);
    return card ? std::to_string(card->worker_id) + "|" + std::to_string(card->rights)
                : std::string("refused");
  };
  const std::string old_card = testsupport::DemoStaffCard(main_->DatabaseUUID8(), 4);
  // The demo card has to work beforehand, otherwise its refusal later would prove nothing.
  ASSERT_EQ(card_login(old_card), "4|1");

  TfrmRWorkers* book = Open("admin", "admin-demo");
  ASSERT_TRUE(book->fdsWorkers().Locate("ID", 4));
  std::vector<std::string> codes;
  // Two issues give two secrets to compare, and the second also has a freshly issued card to
  // retire besides the demo one.
  for (int issue = 0; issue < 2; ++issue) {
    prompter_->Queue(gui::Answer::kYes);  // issue it
    prompter_->Queue(gui::Answer::kNo);   // not printed now
    book->NewStaffCard();
    codes.push_back(book->fdsNewCard().FieldByName("CARD_CODE").AsString());
    EXPECT_EQ(book->FilteredDS, &book->fdsNewCard());
  }
  // The code is the database prefix, two digits, the worker's id and a 16-character secret. For
  // worker 4 and an eight-character prefix that makes 8 + 2 + 1 + 16 = 27.
  EXPECT_EQ(codes[1].size(), std::string(main_->DatabaseUUID8()).size() + 2 + 1 + 16);
  EXPECT_EQ(codes[1].rfind(main_->DatabaseUUID8() + "134", 0), 0u);
  EXPECT_NE(codes[0], codes[1]);
  EXPECT_EQ(card_login(codes[1]), "4|1");
  // The last entry is a well-formed beginning without any secret, which shows that knowing the
  // worker's id is not enough.
  for (const std::string& retired : {old_card, codes[0], main_->DatabaseUUID8() + "134"}) {
    EXPECT_EQ(card_login(retired), "refused") << retired;
  }
  // Skipping 11 characters (8 + 2 + 1) leaves just the secret, which must not occur inside any
  // stored hash.
  EXPECT_EQ(
      Value("select count(*) from r_worker_secrets where card_hash like '%" + codes[1].substr(11) + "%'"),
      "0");

  // Below an administrator there is no button, and the database refuses anyway.
  TfrmRWorkers* storekeeper = Open("petro", "sklad-2024");
  ASSERT_TRUE(storekeeper->fdsWorkers().Locate("ID", 4));
  EXPECT_FALSE(storekeeper->findChild<QPushButton*>(QStringLiteral("btnNewCard"))->isEnabled());
  // The method is called directly, past the disabled button. The first reply confirms the issue
  // and the second closes the database's refusal.
  prompter_->Queue(gui::Answer::kYes);
  prompter_->Queue(gui::Answer::kOk);
  storekeeper->NewStaffCard();
  EXPECT_NE(prompter_->asked().back().question.text.indexOf(
                QStringLiteral("Картки працівників видає адміністратор.")),
            -1);
  // The refused attempt must not have retired the valid card.
  EXPECT_EQ(card_login(codes[1]), "4|1");
}

}  // namespace
}  // namespace warehouse
