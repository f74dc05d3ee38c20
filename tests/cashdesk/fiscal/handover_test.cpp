// The day's cash hand-over and the check viewer, offscreen against a shop database.
#include <QCheckBox>
#include <QLineEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "cashdesk/check_viewer_dialog.h"
#include "cashdesk/code_choice_dialog.h"
#include "cashdesk/pass_cash_dialog.h"
#include "cashdesk/vesk_dialogs.h"
#include "cashdesk/vesk_main.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "program_test.h"

namespace cashdesk {
namespace {

class HandoverTest : public common::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // No earlier hand-overs: the usual hour is this one, so no warning.
    Exec("delete from s_cash");
    main_ = std::make_unique<TfrmVeskMain>(Place());
    main_->FormCreate();
    main_->FormCreateVesk();
    dialogs_ = CreateVeskDialogs(*main_);
    dialog_ = dialogs_->dlgPassCash.get();
  }
  void TearDown() override {
    dialogs_.reset();
    main_.reset();
    ProgramTest::TearDown();
  }
  void Exec(const std::string& sql) {
    fb::Transaction tx(db_, fb::TransactionParams::WriteReadCommitted());
    tx.ExecuteImmediate(sql);
    tx.Commit();
  }
  std::string Value(const std::string& sql) {
    fb::Transaction tx(db_, fb::TransactionParams::ReadCommitted());
    tx.Start();
    fb::Statement statement(tx, sql);
    statement.Execute();
    return statement.Fetch() ? statement.Get(0).AsString() : std::string("(none)");
  }
  void Check(const char* sum, int commited, int pay_form = 1) {
    Exec(std::string("insert into out_check (storage, cachedesk, sll_summ, out_summ, commited, pay_form) "
                     "values (1, 1, ") +
         sum + ", " + sum + ", " + std::to_string(commited) + ", " + std::to_string(pay_form) + ")");
  }
  // Shows the dialog (which proposes its amounts) and presses OK with that login.
  void HandOver(const char* login, const char* password) {
    dialog_->show();
    dialog_->edtLogin()->setText(QString::fromUtf8(login));
    dialog_->edtPassword()->setText(QString::fromUtf8(password));
    dialog_->btnOKClick();
    dialog_->hide();
  }

  std::unique_ptr<TfrmVeskMain> main_;
  std::unique_ptr<TVeskDialogs> dialogs_;
  TdlgPassCash* dialog_ = nullptr;
};

TEST_F(HandoverTest, TheDaysCashSalesAreProposedAndHandedOverOncePerDay) {
  Check("100", 1);
  Check("50.5", 1);
  Check("70", 1, 3);  // by card: not in the drawer
  HandOver("oksana", "kasa-2024");
  EXPECT_EQ(dialog_->TodaySumm(), base::Currency::FromRaw(1505000));
  EXPECT_EQ(dialog_->UserRights(), 3);
  EXPECT_EQ(Value("select pass_summ from s_cash where p_date = current_date"), "150.50");

  dialog_->SetPassSumm(base::Currency(120));
  dialog_->SetRestSumm(base::Currency::FromRaw(305000));
  HandOver("oksana", "kasa-2024");
  EXPECT_EQ(Value("select count(*) || ' ' || pass_summ || ' ' || rest_summ from s_cash group by pass_summ, "
                  "rest_summ"),
            "1 120.00 30.50");
}

TEST_F(HandoverTest, RefusalsLeaveNothingWritten) {
  Check("100", 0);
  prompter_->Queue(gui::Answer::kOk);
  HandOver("oksana", "kasa-2024");
  EXPECT_EQ(prompter_->asked().back().question.text,
            QStringLiteral("Не можна здавати касу поки у вас є незакриті чеки"));
  EXPECT_EQ(dialog_->UserRights(), -1);
  Exec("update out_check set commited = 1");
  prompter_->Queue(gui::Answer::kOk);
  HandOver("oksana", "wrong");
  EXPECT_EQ(prompter_->asked().back().question.text,
            QStringLiteral("Неправильно введені ім'я користувача або пароль доступу."));
  EXPECT_EQ(dialog_->UserRights(), -1);
  EXPECT_EQ(Value("select count(*) from s_cash"), "0");
}

TEST_F(HandoverTest, AHandOverStopsNewFiscalShiftsToday) {
  main_->SetModalRunner([this](QDialog&) {
    dialog_->edtLogin()->setText(QStringLiteral("oksana"));
    dialog_->edtPassword()->setText(QStringLiteral("kasa-2024"));
    dialog_->btnOKClick();
    return true;
  });
  main_->PassCash();
  EXPECT_TRUE(main_->Cashdesk()->CashPassed());
}

TEST_F(HandoverTest, TheCodeChooserListsTheCodesOfTheGoods) {
  TdlgCorrectBarcode* codes = dialogs_->dlgCorrectBarcode.get();
  codes->SetTovarID(1);
  ASSERT_GE(codes->Codes()->rowCount(), 1);
  EXPECT_EQ(codes->TovarCode(), QStringLiteral("2000000000015"));
  codes->SetTovarID(-5);
  EXPECT_EQ(codes->TovarCode(), QString());
}

TEST(HandoverAmountTest, EitherDecimalSeparatorIsRead) {
  EXPECT_EQ(ParseHandoverAmount("12,5"), base::Currency::FromRaw(125000));
  EXPECT_EQ(ParseHandoverAmount("12.5"), base::Currency::FromRaw(125000));
  EXPECT_EQ(ParseHandoverAmount("дванадцять"), base::Currency());
}

TEST(CheckViewerTest, TheHeaderNamesTheCheckAndItsClient) {
  EXPECT_EQ(CheckHeaderText(QString(), QStringLiteral("12"), QString()),
            QStringLiteral("Нефіскальний чек №12. Клієнт "));
  EXPECT_EQ(CheckHeaderText(QStringLiteral("FN10-3"), QStringLiteral("12"), QStringLiteral("Коваль О.")),
            QStringLiteral("Фіскальний чек FN10-3 №12. Клієнт Коваль О."));
}

}  // namespace
}  // namespace cashdesk
