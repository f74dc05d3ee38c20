/*
 * Drives the payment, account, report and conversion dialogs against a test database and checks
 * both what they show and what they store. Where a test needs rows of its own, it inserts them
 * with Execute, then works the dialog through its setters and widgets and reads the outcome back
 * with Value, often as one string joined by '|'. Questions to the user go to the prompter: an
 * answer has to be queued before the call that asks, because the question comes up inside that
 * call, and asked() then holds its text.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include <gtest/gtest.h>

#include "common/core/program/abort.h"
#include "common/ui/counterparties/account_choice_dialog.h"
#include "common/ui/documents/conversion_choice_dialog.h"
#include "common/ui/money/payment_dialog.h"
#include "common/ui/reports/report_choice_dialog.h"
#include "common/ui/windows/login_dialog.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "program_window_test.h"

namespace common {
namespace {

// Adds nothing to ProgramWindowTest; it only gives these tests a suite name of their own.
class PaymentAndChoiceTest : public ProgramWindowTest {
 protected:
};

TEST(PaymentAmountTest, DecimalCommaOrPointToTwoDecimals) {
  // The third decimal decides the rounding: 41,2345 goes down to 41.23 and 41.235 goes up to
  // 41.24. A separator with nothing after it and an empty text are both valid amounts, the latter
  // being zero.
  const std::pair<const char*, const char*> cases[] = {
      {"12.5", "12.50"},   {"12,5", "12.50"}, {"41,2345", "41.23"},
      {"41.235", "41.24"}, {"7,", "7.00"},    {"", "0.00"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(PaymentAmount(QString::fromUtf8(text)).ToString(), expected) << text;
  }
  // The whole text has to be a number. A valid start such as 12,5 is not enough when a currency
  // name follows it.
  EXPECT_THROW(PaymentAmount(QStringLiteral("12,5 грн")), fb::Error);
}

TEST_F(PaymentAndChoiceTest, NewPaymentIsStoredPostedWithItsRows) {
  TdlgPayment payment(main_.get());
  // A step of 0 reads the generator without advancing it, so this query does not itself use up an
  // id. It has to run before SetPaymentID(-1), which takes the next value.
  const std::string before = Value("select gen_id(gen_m_money_id, 0) from rdb$database");
  payment.SetPaymentID(-1);
  const int id = payment.PaymentID();
  EXPECT_EQ(std::to_string(id - 1), before);
  payment.SetSenderID(1);
  payment.SetReceiverID(11);
  // The default bank account of each side; a counterparty without one has none.
  EXPECT_EQ(payment.SenderBank(), 1);
  // The two banks are filled in by SetSenderID and SetReceiverID alone; the test sets neither of
  // them.
  EXPECT_EQ(payment.ReceiverBank(), 3);
  EXPECT_EQ(payment.btnSenderBank()->toolTip(),
            QStringLiteral("АТ КБ \"ПриватБанк\" (МФО 305299), рах.UA213052990000026007233566001"));
  // Real key presses are needed here, because the point is turned into a comma while typing. The
  // rate below is put in with setText and keeps its point, so both separators reach the amount
  // parser.
  QTest::keyClicks(payment.edtSumm(), QStringLiteral("12.5"));
  EXPECT_EQ(payment.edtSumm()->text(), QStringLiteral("12,5"));
  payment.edtCource()->setText(QStringLiteral("41.2345"));
  payment.SetReason(QStringLiteral("Оплата за товар"));
  payment.SetPayForm(2);
  payment.SetPayType(1);
  payment.SetCurrency(1);
  payment.SetUserID(3);
  payment.chbIncoming()->setChecked(true);
  EXPECT_FALSE(payment.chbOutgoing()->isChecked());
  payment.btnOKClick();
  // The columns hold four decimals, but the rate was cut to two before storing: 41.2345 became
  // 41.2300. The coalesce is needed because dt_id was never set, and one null operand would turn
  // the whole joined string into null.
  EXPECT_EQ(
      Value("select pay_summ || '|' || cource || '|' || pay_form || '|' || incoming || '|' || commited || "
            "'|' || "
            "coalesce(dt_id, 0) || '|' || bank_id || '|' || ext_bank_id || '|' || destination from m_money "
            "where id = " +
            std::to_string(id)),
      "12.5000|41.2300|2|1|1|0|1|3|Оплата за товар");

  // A cancelled new payment still used up its id.
  payment.SetPaymentID(-1);
  // The same dialog object starts a second payment here and draws a fresh id, although the first
  // one is finished.
  EXPECT_EQ(payment.PaymentID(), id + 1);
  // Taking an id writes no row. The row appears only when btnOKClick succeeds.
  EXPECT_EQ(Value("select count(*) from m_money where id = " + std::to_string(id + 1)), "0");
}

TEST_F(PaymentAndChoiceTest, StoredPaymentIsShownChangedAndKeptWhenTheChangeFails) {
  // The values differ from what a new payment would get, so a default showing through is noticed.
  // Sender 1, for instance, has account 1 by default, but this row names account 2.
  Execute(
      "insert into m_money (id, int_contragent, ext_contragent, pay_summ, bank_id, ext_bank_id, pay_form, "
      "pay_type, currency, cource, incoming, pay_number, operator, destination, commited, dt_id, kt_id) "
      "values "
      "(50, 1, 2, 300, 2, 4, 1, 3, 2, 40.5, 1, 'ПД-7', 2, 'Аванс', 1, 3, 5)");
  TdlgPayment payment(main_.get());
  payment.SetPaymentID(50);
  EXPECT_EQ(payment.Reason(), QStringLiteral("Аванс"));
  EXPECT_EQ(payment.SenderID(), 1);
  EXPECT_EQ(payment.SenderBank(), 2);  // the stored account, not the default one
  EXPECT_EQ(payment.ReceiverBank(), 4);
  EXPECT_EQ(payment.Summ().ToString(), "300.00");
  EXPECT_EQ(payment.PayType(), 3);
  EXPECT_EQ(payment.Currency(), 2);
  EXPECT_EQ(payment.Cource().ToString(), "40.50");
  EXPECT_TRUE(payment.Incoming());
  EXPECT_EQ(payment.PayNumber(), QStringLiteral("ПД-7"));
  EXPECT_EQ(payment.DtID(), 3);
  EXPECT_EQ(payment.cmbDt()->currentText(), QStringLiteral("31     Рахунки в банках"));

  // The pair is a number and a power of ten: 3501 with -1 means 350.1, stored as 350.1000. Only
  // the sum is changed, so the debit and credit accounts 3 and 5 have to come through the save
  // untouched.
  payment.SetSumm(fb::Numeric{3501, -1});
  payment.btnOKClick();
  EXPECT_EQ(
      Value("select pay_summ || '|' || commited || '|' || dt_id || '|' || kt_id from m_money where id = 50"),
      "350.1000|1|3|5");

  // A change the database refuses leaves the stored payment posted as it was.
  payment.SetSenderID(12345);
  // The message box opens inside btnOKClick, and AbortError follows once it has been answered.
  prompter_->Queue(gui::Answer::kOk);
  EXPECT_THROW(payment.btnOKClick(), AbortError);
  EXPECT_EQ(prompter_->asked().back().question.text, QStringLiteral("Не вдалось змінити платіж."));
  // Sum and posting flag are read along with the sender, since a save that failed halfway could
  // leave the payment unposted.
  EXPECT_EQ(Value("select int_contragent || '|' || pay_summ || '|' || commited from m_money where id = 50"),
            "1|350.1000|1");

  // The database's own reason is shown with it.
  payment.SetSenderID(1);
  // The sender was set back to 1 first, so the negative sum is the only thing left to refuse.
  payment.SetSumm(fb::Numeric{-500, 0});
  prompter_->Queue(gui::Answer::kOk);
  EXPECT_THROW(payment.btnOKClick(), AbortError);
  EXPECT_EQ(
      prompter_->asked().back().question.text.toStdString(),
      "Не вдалось змінити платіж.\n\nСума платежу має бути більшою за нуль: прихід чи видаток задає тип "
      "платежу, а не знак суми.");
  EXPECT_EQ(Value("select pay_summ || '|' || commited from m_money where id = 50"), "350.1000|1");
}

// A bank payment of -500 to nobody went through with one click: the database refuses it, and the program
// shows why.
TEST_F(PaymentAndChoiceTest, ANewPaymentToNobodyIsRefusedWithTheDatabasesReason) {
  TdlgPayment payment(main_.get());
  payment.SetPaymentID(-1);
  const int id = payment.PaymentID();
  payment.SetSenderID(1);
  payment.SetSumm(fb::Numeric{-500, 0});
  payment.SetPayForm(2);
  payment.SetPayType(3);
  payment.SetUserID(3);
  // For a new payment the exception leaves btnOKClick without a message box, so the test hands it
  // to the main window's handler as the program would. This has to happen inside the catch block,
  // because std::current_exception is null outside one.
  try {
    payment.btnOKClick();
    ADD_FAILURE() << "posted";
  } catch (...) {
    prompter_->Queue(gui::Answer::kOk);
    main_->HandleException(std::current_exception());
  }
  // Stops the test when nothing was asked; back() on an empty list would be undefined behaviour.
  ASSERT_FALSE(prompter_->asked().empty());
  EXPECT_EQ(prompter_->asked().back().question.text.toStdString(),
            "Платіж без контрагента: виберіть, кому він, і проведіть його знову.");
  EXPECT_EQ(Value("select count(*) from m_money where id = " + std::to_string(id)), "0");
}

TEST_F(PaymentAndChoiceTest, AccountChoiceStoresNewAccountsOfItsCounterparty) {
  TdlgSelAccount accounts(main_.get());
  accounts.SetCAgentID(11);
  data::SqlDataSet& rows = accounts.fdsAccounts();
  EXPECT_EQ(rows.RecordCount(), 1);
  // The new row is given a name, an account and an MFO but no owner. The owner 11 read back below
  // comes from SetCAgentID.
  rows.Append();
  rows.FieldByName("NAME").SetAsString("АТ \"Універсал Банк\"");
  rows.FieldByName("ACCOUNT").SetAsString("UA903220010000026001234567890");
  rows.FieldByName("MFO").SetAsString("322001");
  rows.Post();
  // After Post the new row is the current account, so its generated id can be used to look it up.
  EXPECT_GT(accounts.AccountID(), 4);
  EXPECT_EQ(
      Value("select cagent || '|' || mfo from r_banks where id = " + std::to_string(accounts.AccountID())),
      "11|322001");
}

TEST_F(PaymentAndChoiceTest, ReportChoiceProposesRenamesAndDeletesWithRights) {
  Execute("delete from s_reports");  // only this test's templates, not the demo's
  Execute("insert into s_reports (id, report_name, report_doc) values (90, 'Накладна', 1)");
  Execute("insert into s_reports (id, report_name, report_doc, deleted) values (91, 'Стара', 1, 1)");
  Execute("insert into s_reports (id, report_name, report_doc) values (92, 'Чек', 3)");
  TdlgSelReport choice(main_.get());
  choice.SetReportType(1);
  // Of the three templates only 90 is listed: 91 is deleted and 92 belongs to type 3.
  EXPECT_EQ(choice.fdsReportList().RecordCount(), 1);
  EXPECT_EQ(choice.ReportID(), 90);
  // Deleted templates count for the proposal; a cancelled name box keeps it.
  EXPECT_EQ(choice.NewReportProposal(), QStringLiteral("Прихідна накладна 3"));
  // An empty optional stands for a cancelled name box. The explicit type tells the prompter that a
  // text is being answered, not a button.
  prompter_->Queue(std::optional<QString>());
  choice.NewReport();
  EXPECT_TRUE(choice.IsNew());
  EXPECT_EQ(choice.ReportName(), QStringLiteral("Прихідна накладна 3"));

  prompter_->Queue(std::optional<QString>(QStringLiteral("Накладна з печаткою")));
  // The cancelled-looking new report did not move the list, so the rename still applies to
  // template 90.
  choice.RenameReport();
  EXPECT_EQ(Value("select report_name from s_reports where id = 90"), "Накладна з печаткою");

  // A storekeeper (rights 2) cannot delete; a senior cashier (rights 3) can.
  const auto delete_as = [&](const char* login, const char* password) {
    // Deleting asks twice: first for confirmation, answered by the queued Yes, then for a login.
    // The rights that count are those of the user entered there, which lets one test try two
    // users.
    prompter_->Queue(gui::Answer::kYes);
    WithDialog<TdlgLogin>([&] { choice.DeleteReport(); },
                          [&](TdlgLogin& dialog) {
                            dialog.edtUsername()->setText(QString::fromUtf8(login));
                            dialog.edtPassword()->setText(QString::fromUtf8(password));
                            dialog.btnOK()->click();
                          });
  };
  delete_as("petro", "sklad-2024");
  EXPECT_EQ(Value("select deleted from s_reports where id = 90"), "0");
  delete_as("oksana", "kasa-2024");
  EXPECT_EQ(Value("select deleted from s_reports where id = 90"), "1");
  EXPECT_EQ(choice.fdsReportList().RecordCount(), 0);
  // With its last template deleted the list is empty, and -1 stands for no report.
  EXPECT_EQ(choice.ReportID(), -1);
}

TEST_F(PaymentAndChoiceTest, ConversionOffersItsTypesInOrderAndFillsANewOrAnOpenDocument) {
  Execute(
      "insert into inc_delivery (id, int_cagent, ext_cagent, storage, doc_number) "
      "values (500, 1, 11, 2, 'П-77')");
  Execute(
      "insert into inc_deliverybody (doc_id, tovar_id, int_ean13, amount, price, sell_price) "
      "values (500, 1, '2000000000015', 2, 10, 15)");
  Execute("insert into out_delivery (id, ext_contragent, doc_number, note) values (600, 11, 'В-1', 'Стара')");
  Execute("insert into out_delivery (id, ext_contragent, doc_number, commited) values (601, 11, 'В-2', 1)");
  TdlgSelConvert convert(main_.get());
  // The list keeps the order given here, not a numeric one: row 0 is type 12, row 1 is type 2 and
  // row 2 is type 8.
  convert.SetVisibled({12, 2, 8});
  ASSERT_EQ(convert.lstDoctypes()->count(), 3);
  EXPECT_EQ(convert.lstDoctypes()->item(0)->text(), QStringLiteral("Повернення постачальнику"));
  EXPECT_EQ(convert.lstDoctypes()->item(1)->text(), QStringLiteral("Видаткова накладна"));
  convert.SetDocID(500);
  convert.SetDocType(1);
  // Id and type together name the source document; 11 is the ext_cagent of delivery 500.
  EXPECT_EQ(convert.ExtContragent(), 11);

  // Only the open documents of the counterparty are offered after "new".
  convert.lstDoctypes()->setCurrentRow(1);
  // Entry 0 is "new" and entry 1 is document 600. Document 601 has the same counterparty but is
  // posted, so it is left out.
  ASSERT_EQ(convert.cmbDocNumber()->count(), 2);
  EXPECT_EQ(convert.cmbDocNumber()->itemText(1), QStringLiteral("В-1"));
  convert.SetUserID(3);
  prompter_->Queue(gui::Answer::kOk);
  convert.btnOKClick();
  const int created = convert.NewDocID();
  EXPECT_GT(created, 0);
  EXPECT_NE(created, 600);
  // The sum is taken at the selling price: 2 pieces at 15 give 30, where the purchase price of 10
  // would give 20. The operator is the user set above, and the coalesce shows a missing note as
  // '-'.
  EXPECT_EQ(Value("select ext_contragent || '|' || operator || '|' || sll_summ || '|' || coalesce(note, '-') "
                  "from out_delivery where id = " +
                  std::to_string(created)),
            "11|3|30.0000|-");
  EXPECT_EQ(prompter_->asked().back().question.text, QStringLiteral("Перетворення документу завершено."));

  // The chosen open document is filled; a typed note goes with it.
  convert.lstDoctypesClick();
  convert.cmbDocNumber()->setCurrentIndex(1);
  convert.edtNote()->setText(QStringLiteral("з приходу"));
  prompter_->Queue(gui::Answer::kOk);
  convert.btnOKClick();
  EXPECT_EQ(convert.NewDocID(), 600);
  // The typed note is added after the stored one with a space between them; it does not replace
  // it.
  EXPECT_EQ(Value("select sll_summ || '|' || note from out_delivery where id = 600"),
            "30.0000|Стара з приходу");

  // A type the database cannot convert into stores nothing.
  convert.lstDoctypes()->setCurrentRow(0);
  EXPECT_THROW(convert.btnOKClick(), fb::Error);
  // The three are 600, 601 and the document created above.
  EXPECT_EQ(Value("select count(*) from out_delivery where ext_contragent = 11"), "3");
}

TEST_F(PaymentAndChoiceTest, ConversionIntoAPaymentPrefillsThePaymentDialog) {
  Execute(
      "insert into inc_delivery (id, int_cagent, ext_cagent, storage, doc_number) "
      "values (500, 1, 11, 2, 'П-77')");
  Execute(
      "insert into inc_deliverybody (doc_id, tovar_id, int_ean13, amount, price, sell_price) "
      "values (500, 1, '2000000000015', 4, 12.5, 15)");
  TdlgPayment payment(main_.get());
  TdlgSelConvert convert(main_.get());
  convert.SetVisibled({8});
  convert.SetDocID(500);
  convert.SetDocType(1);
  convert.lstDoctypes()->setCurrentRow(0);
  convert.SetUserID(2);
  // btnOKClick shows the payment dialog and returns only after it closes, so the checks run in the
  // callback while it is open.
  WithDialog<TdlgPayment>([&] { convert.btnOKClick(); },
                          [](TdlgPayment& shown) {
                            EXPECT_EQ(shown.SenderID(), 1);
                            EXPECT_EQ(shown.ReceiverID(), 11);
                            // A payment to the supplier uses the purchase price: 4 at 12.5 give
                            // 50, while the selling price of 15 would give 60.
                            EXPECT_EQ(shown.Summ().ToString(), "50.00");
                            EXPECT_FALSE(shown.Incoming());
                            EXPECT_EQ(shown.PayForm(), 2);
                            // No check in the last ten days here: the converting user enters it.
                            EXPECT_EQ(shown.UserID(), 2);
                            // Closes the dialog without storing the payment, which lets btnOKClick
                            // return.
                            shown.reject();
                          });
}

}  // namespace
}  // namespace common
