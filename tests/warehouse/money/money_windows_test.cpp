/*
 * Drives the money windows the way a user does: currency courses, settlements, goods credit, the
 * chart of accounts, the balance sheet, the payments journal and the account and cash reports. A
 * test opens a window in the main window's MDI area and hands it a runner that takes the place of
 * the modal loop: it fills the dialog and presses OK at once. Message boxes are answered from
 * prompter_, whose answers are queued before the action that asks. Results are then read twice
 * where it matters, from the window's data sets and labels and from the database. The expected
 * figures rest on the demo data.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPrinter>
#include <optional>

#include "common/ui/counterparties/account_choice_dialog.h"
#include "common/ui/counterparties/counterparty_picker.h"
#include "common/ui/documents/documents_list_dialog.h"
#include "common/ui/money/payment_dialog.h"
#include "common/ui/reports/report_printing.h"
#include "common/ui/windows/input_error.h"
#include "common/ui/windows/values_list_dialog.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "gui/app/mdi_area.h"
#include "pdf_text.h"
#include "program_window_test.h"
#include "warehouse/money/account_reports.h"
#include "warehouse/money/chart_of_accounts.h"
#include "warehouse/money/currency_courses.h"
#include "warehouse/money/goods_credit.h"
#include "warehouse/money/money_reports.h"
#include "warehouse/money/payments_journal.h"
#include "warehouse/money/settlements_report.h"

namespace warehouse {
namespace {

// Shares the two helpers that let a test work with a window and its dialogs without a user.
class MoneyWindowsTest : public common::ProgramWindowTest {
 protected:
  // Hands back the same pointer with its own type, so a test can create and show a window in one
  // expression. The tests do not delete it themselves.
  template <typename Window>
  Window* Open(Window* window) {
    main_->MdiArea()->AddChild(window);
    return window;
  }
  // Answers a dialog the way a user would: the setup fills it, then OK runs as the button does.
  static TModalRunner Answer(std::function<void(QDialog&)> setup) {
    return [setup = std::move(setup)](QDialog& dialog) {
      setup(dialog);
      static_cast<common::TfrmParentDlg&>(dialog).btnOKClick();
      return true;
    };
  }
};

TEST_F(MoneyWindowsTest, NewCurrencyNeedsACourseAndANewCourseRepricesTheGoodsOfItsCurrency) {
  TdlgNewCurrency new_currency(main_.get());
  TdlgNewCourse new_course(main_.get());
  // The runner below holds this by reference, so each step assigns a new answer before the call
  // that opens a dialog. It starts empty, and calling an empty std::function throws.
  std::function<void(QDialog&)> answer;
  auto* window = Open(new TfrmCourses(&new_currency, &new_course, [&](QDialog& dialog) {
    answer(dialog);
    static_cast<common::TfrmParentDlg&>(dialog).btnOKClick();
    return true;
  }));
  EXPECT_EQ(window->DocumentType, TfrmCourses::kDocumentType);
  ASSERT_TRUE(window->fdsCurrencies().Locate("ID", 2));
  EXPECT_EQ(window->fdsCourses().RecordCount(), 30) << "a month of demo courses, the newest first";
  // The list stands on its first row after loading, so the newest history entry must equal the
  // course kept with the currency itself.
  EXPECT_EQ(window->fdsCourses().FieldByName("COURSE_VALUE").Value().AsString(),
            window->fdsCurrencies().FieldByName("COURSE_VALUE").Value().AsString());

  // A course that is no number keeps the dialog open and stores nothing.
  const std::string currencies = "select count(*) from r_currencies";
  const std::string before = Value(currencies);
  answer = [](QDialog& dialog) {
    auto& currency = static_cast<TdlgNewCurrency&>(dialog);
    currency.SetCurrencyName(QStringLiteral("Злотий"));
    currency.SetCurrencyCourse(QStringLiteral("дев'ять"));
  };
  EXPECT_THROW(window->NewCurrency(), common::TInputError);
  EXPECT_EQ(Value(currencies), before);
  // Only the course is typed again. The currency is still found as Злотий below, so the dialog
  // kept the name from the refused attempt.
  answer = [](QDialog& dialog) {
    static_cast<TdlgNewCurrency&>(dialog).SetCurrencyCourse(QStringLiteral("9,61"));
  };
  window->NewCurrency();
  // The comma typed by the user ends up as 9.61, and the new currency starts its history with one
  // row.
  EXPECT_EQ(
      Value("select c.name || '|' || c.course_value || '|' || (select count(*) from r_currency_courses h "
            "where h.currency_id = c.id) from r_currencies c where c.name = 'Злотий'"),
      "Злотий|9.61000000|1");
  EXPECT_EQ(window->fdsCurrencies().FieldByName("NAME").AsString(), "Злотий");

  // The dollar at 40: its two goods are repriced, rounded up to 10 kopecks, with their price tags queued.
  ASSERT_TRUE(window->fdsCurrencies().Locate("ID", 2));
  const std::string tags = "select count(*) from s_printing where print_id = 2";
  const std::string tags_before = Value(tags);
  answer = [](QDialog& dialog) {
    auto& course = static_cast<TdlgNewCourse&>(dialog);
    EXPECT_EQ(course.RoundUpType(), 0) << "a new course opens unrounded";
    course.edtCourse()->setText(QStringLiteral("40,00"));
    course.SetRoundUpType(1);
    course.chbPricetags()->setChecked(true);
  };
  window->NewCourse();
  EXPECT_EQ(window->fdsCurrencies().FieldByName("COURSE_VALUE").Value().AsString(), "40.00000000");
  // 1.42 × 40 = 56.80; 1.28 × 40 = 51.20: both already on 10 kopecks.
  EXPECT_EQ(Rows("select tovar_code, sll_price from c_aggrtovar where currency_id = 2 order by tovar_code"),
            (std::vector<std::string>{"2000000000107|56.8000", "4824866030201|51.2000"}));
  // One tag is queued for each of the two repriced goods.
  EXPECT_EQ(std::stoi(Value(tags)), std::stoi(tags_before) + 2);

  // 41.2345: 58.55299 rounds up to 58.60; without recalculation only the course changes.
  answer = [](QDialog& dialog) {
    auto& course = static_cast<TdlgNewCourse&>(dialog);
    course.edtCourse()->setText(QStringLiteral("41.2345"));
    course.SetRoundUpType(1);
  };
  // Here the rounding shows: 1.42 × 41.2345 = 58.55299, which is not a multiple of 0.10 and goes
  // up, where rounding to the nearest would also give 58.60 but 56.80 above needed no step at all.
  window->NewCourse();
  EXPECT_EQ(Value("select sll_price from c_aggrtovar where tovar_code = '2000000000107'"), "58.6000");
  // The price tag box is ticked, yet AddPricetags answers false once recalculation is off. At 45
  // the good would cost 1.42 × 45 = 63.90, so a price still at 58.6000 proves that it was left
  // alone.
  answer = [](QDialog& dialog) {
    auto& course = static_cast<TdlgNewCourse&>(dialog);
    course.edtCourse()->setText(QStringLiteral("45"));
    course.chbPricetags()->setChecked(true);
    course.SetRecalcPrices(false);
    EXPECT_FALSE(course.AddPricetags()) << "no tags without recalculation";
  };
  window->NewCourse();
  EXPECT_EQ(window->fdsCurrencies().FieldByName("COURSE_VALUE").Value().AsString(), "45.00000000");
  EXPECT_EQ(Value("select sll_price from c_aggrtovar where tovar_code = '2000000000107'"), "58.6000");
}

TEST_F(MoneyWindowsTest, SettlementsPayTwoDeliveriesOfASupplierAndSettleTheRestToZero) {
  common::TdlgPayment payment(main_.get());
  int paid = 0;
  // This runner is written out because it also sets the user and counts. The count goes up only
  // after btnOKClick returns, so a payment that throws is not counted.
  auto* window = Open(new TfrmRpCCalcs(&payment, [&](QDialog& dialog) {
    auto& shown = static_cast<common::TdlgPayment&>(dialog);
    // Operator 3 marks the payments made here, and the query for the links below filters on it.
    shown.SetUserID(3);
    shown.btnOKClick();
    ++paid;
    return true;
  }));
  // Payments are dated today: the period runs up to it.
  window->SetStartDate(QDate(2024, 2, 1));
  window->SetStopDate(QDate::currentDate());
  data::SqlDataSet& cagents = window->fdsCagents();
  ASSERT_TRUE(cagents.Locate("EXTC_ID", 2));
  const std::string saldo = cagents.FieldByName("SALDO_HUMAN").Value().AsString();
  EXPECT_EQ(saldo, Value("select saldo_human from getcalcs_cagent1(null, 2, null, null)"));

  // Two deliveries paid one after the other: each payment is of its delivery's sum and linked to it.
  data::SqlDataSet& incoming = window->fdsIncoming();
  std::vector<std::string> paid_docs;
  // Locate finds the first delivery, and the inner loop walks on past other document types and
  // past deliveries already paid, which may still be listed. It relies on the supplier having at
  // least two deliveries in the period. The id is noted before PaySelected, while the cursor is
  // still on that row.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(incoming.Locate("DOC_TYPE", 1));
    while (incoming.FieldByName("DOC_TYPE").AsInteger() != 1 ||
           std::find(paid_docs.begin(), paid_docs.end(), incoming.FieldByName("DOC_ID").Value().AsString()) !=
               paid_docs.end()) {
      incoming.Next();
    }
    paid_docs.push_back(incoming.FieldByName("DOC_ID").Value().AsString());
    window->PaySelected(true);
  }
  EXPECT_EQ(paid, 2);
  // Type 8 is the payment and type 1 the delivery it belongs to. Ordering by the link's id gives
  // the order of payment, so links[i] can be compared with paid_docs[i].
  const auto links = Rows(
      "select l.parent_id || '|' || cast(m.pay_summ as numeric(18, 2)) from c_docum l join m_money m "
      "on m.id = l.child_id where l.child_type = 8 and l.parent_type = 1 and m.ext_contragent = 2 "
      "and m.operator = 3 order by l.id");
  ASSERT_EQ(links.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(links[i], paid_docs[i] + "|" +
                            Value("select cast(sum(amount * price) as numeric(18, 2)) from inc_deliverybody "
                                  "where deleted = 0 and doc_id = " +
                                  paid_docs[i]));
  }
  // The counterparty is located again before its balance is read, so the check does not depend on
  // where the payments left the cursor.
  ASSERT_TRUE(cagents.Locate("EXTC_ID", 2));
  EXPECT_EQ(cagents.FieldByName("SALDO_HUMAN").Value().AsString(),
            Value("select saldo_human from getcalcs_cagent1(null, 2, null, null)"));
  EXPECT_NE(cagents.FieldByName("SALDO_HUMAN").Value().AsString(), saldo);

  // Runs through the same dialog and runner. What is left after the two payments is settled in one
  // step, and both the database and the window's row must show zero.
  window->ZeroCalcs();
  EXPECT_EQ(Value("select saldo_human from getcalcs_cagent1(null, 2, null, null)"), "0.00");
  ASSERT_TRUE(cagents.Locate("EXTC_ID", 2));
  EXPECT_EQ(cagents.FieldByName("SALDO_HUMAN").Value().AsString(), "0.00");
}

TEST_F(MoneyWindowsTest, GoodsCreditIsSoldAndPaidInParts) {
  TdlgPayCredyt pay_credyt(main_.get());
  // Does nothing by default, so a dialog that needs no input is simply confirmed; Convert gets its
  // own answer later.
  std::function<void(QDialog&)> answer = [](QDialog&) {};
  // The only dialog this test needs is the conversion; the other three are left null and the steps
  // below do not open them.
  TGoodsCreditDialogs dialogs{&pay_credyt, nullptr, nullptr, nullptr};
  auto* window = Open(new TfrmTovCredyt(dialogs, Answer([&](QDialog& dialog) { answer(dialog); })));
  EXPECT_EQ(window->DocumentType, TfrmTovCredyt::kDocumentType);
  // The document of this window is the client: 18 is the cagent_id under which the lines are
  // stored. He starts without a credit, so the rows counted below are the test's own.
  window->SetDocumentID(18);
  ASSERT_EQ(window->DocumentID(), 18);
  EXPECT_EQ(window->fdsLines().RecordCount(), 0);
  EXPECT_TRUE(window->lblSummary()->text().startsWith(QStringLiteral("Сума товарного кредиту: 0,00 грн.")))
      << window->lblSummary()->text().toStdString();

  // Two goods taken: a typed short code is an in-store one; each line is stored at once.
  window->TypedCode(QStringLiteral("107"));
  window->fdsLines().Edit();
  window->fdsLines().FieldByName("TOVAR_AMOUNT").SetAsString("3");
  window->fdsLines().Post();
  window->ScanBarcode(QStringLiteral("4824866030201"));
  EXPECT_EQ(Rows("select tovar_code, tovar_amount, moveout, operator from s_tovarcredyt where cagent_id = 18 "
                 "order by id"),
            (std::vector<std::string>{"2000000000107|3.000|0|" + std::to_string(main_->UserID()),
                                      "4824866030201|1.000|0|" + std::to_string(main_->UserID())}));
  const std::string credit = Value(
      "select cast(sum(tovar_amount * tovar_sll) as numeric(18, 2)) from s_tovarcredyt "
      "where cagent_id = 18");
  EXPECT_EQ(Value("select -saldo_human from getcalcs_cagent1(null, 18, null, null)"), credit);

  // The first part is queued and turned into a posted outgoing delivery; the rest stays on credit.
  ASSERT_TRUE(window->fdsLines().Locate("TOVAR_CODE", "2000000000107"));
  // Marks only the line under the cursor, which is why the good is located first. Convert then
  // moves the marked line and leaves the other.
  window->MarkLine(true, false);
  EXPECT_TRUE(window->lblSummary()->text().contains(QStringLiteral("Вибрано в чергу: ")));
  answer = [](QDialog& dialog) {
    auto& convert = static_cast<TdlgPayCredyt&>(dialog);
    EXPECT_EQ(convert.DocID(), 0) << "a new document unless one is chosen";
    EXPECT_TRUE(convert.AutoClose());
  };
  window->Convert();
  EXPECT_EQ(Rows("select tovar_code from s_tovarcredyt where cagent_id = 18"),
            (std::vector<std::string>{"4824866030201"}));
  EXPECT_EQ(window->fdsLines().RecordCount(), 1);
  // The leading 1 says that the delivery was posted along with the conversion, as AutoClose asks.
  EXPECT_EQ(Value("select d.commited || '|' || b.tovar_code || '|' || b.amount from out_delivery d join "
                  "out_deliverybody b on b.delivery_id = d.id where d.ext_contragent = 18"),
            "1|2000000000107|3.000");
  // Selling it changed nothing of the debt; a part payment lowers it by its sum.
  EXPECT_EQ(Value("select -saldo_human from getcalcs_cagent1(null, 18, null, null)"), credit);
  Execute(
      "insert into m_money (int_contragent, ext_contragent, pay_summ, incoming, pay_form, pay_type, "
      "commited) "
      "values (1, 18, 100, 1, 1, 1, 1)");
  EXPECT_EQ(Value("select -saldo_human from getcalcs_cagent1(null, 18, null, null)"),
            Value("select cast(" + credit + " - 100 as numeric(18, 2)) from rdb$database"));
  // The payment was inserted past the window, so it has to reload before its summary can show the
  // lower debt.
  window->ReloadForm();
  EXPECT_TRUE(window->lblSummary()->text().contains(
      QStringLiteral("Поточний борг: ") +
      QString::fromStdString(Value("select cast(" + credit + " - 100 as numeric(18, 2)) from rdb$database"))
          .replace('.', ',')))
      << window->lblSummary()->text().toStdString();

  // "Вибрати все" follows the opposite of the current mark.
  window->SelectAll();
  // A minimum of 1 means that no line is left unmarked; after the second call a maximum of 0 means
  // that none is still marked.
  EXPECT_EQ(Value("select min(moveout) from s_tovarcredyt where cagent_id = 18"), "1");
  window->SelectAll();
  EXPECT_EQ(Value("select max(moveout) from s_tovarcredyt where cagent_id = 18"), "0");
}

TEST_F(MoneyWindowsTest, ChartListsCodesInOrderAndMakesSubAccountsPerStorage) {
  TdlgEditAccount edit(main_.get());
  std::function<void(QDialog&)> answer;
  auto* window = Open(new TfrmRAccounts(&edit, Answer([&](QDialog& dialog) { answer(dialog); })));
  // Only prepares the answer; the account is created when AddSubAccount or AddAccount opens the
  // dialog. By then add has returned, so its parameters are captured by value while answer
  // outlives the call.
  const auto add = [&](const char* code, bool per_storage) {
    answer = [&, code, per_storage](QDialog& dialog) {
      auto& account = static_cast<TdlgEditAccount&>(dialog);
      account.SetAccCode(QString::fromUtf8(code));
      account.SetAccName(QStringLiteral("Рахунок ") + QString::fromUtf8(code));
      account.chbMakeSubAccounts()->setChecked(per_storage);
    };
  };
  // Under one parent shorter codes come first: 3, 20, 201.
  ASSERT_TRUE(window->fdsAccounts().Locate("CODE", "37"));
  // The codes are added out of order on purpose, so the order checked below cannot come from the
  // order of entry.
  for (const char* code : {"201", "3", "20"}) {
    add(code, false);
    // The new account goes under the one at the cursor, so 37 is found again before each addition.
    ASSERT_TRUE(window->fdsAccounts().Locate("CODE", "37"));
    window->AddSubAccount();
  }
  add("28", true);
  window->AddAccount();
  std::vector<std::string> codes;
  for (window->fdsAccounts().First(); !window->fdsAccounts().Eof(); window->fdsAccounts().Next()) {
    codes.push_back(window->fdsAccounts().FieldByName("CODE").AsString());
  }
  // Each account is followed directly by its sub-accounts. Account 28 brought 281 and 282 with it,
  // one for each storage, and 3, 20 and 201 stand under 37 by length first.
  EXPECT_EQ(codes, (std::vector<std::string>{"28", "281", "282", "30", "301", "31", "311", "36", "37", "3",
                                             "20", "201", "63"}));
  EXPECT_EQ(Value("select name from r_accounts where code = '282'"),
            "Рахунок 28 - " + Value("select name from r_storages where id = 2"));
  // A deleted account leaves the list; the accounts below it stay.
  ASSERT_TRUE(window->fdsAccounts().Locate("CODE", "37"));
  prompter_->Queue(gui::Answer::kYes);
  window->DeleteAccount();
  // Deleting sets a flag and keeps the row.
  EXPECT_EQ(Value("select deleted from r_accounts where code = '37'"), "1");
  EXPECT_FALSE(window->fdsAccounts().Locate("CODE", "37"));
  // Read afresh, the list must still hold 201 although its parent 37 is no longer shown.
  window->ReloadForm();
  window->fdsAccounts().FullRefresh();
  EXPECT_TRUE(window->fdsAccounts().Locate("CODE", "201"));
}

TEST_F(MoneyWindowsTest, BalanceSheetShowsItsTotalsOnlyWhenItBalances) {
  auto* window = Open(new TfrmRepBalanceSheet);
  window->SetStartDate(QDate(2024, 3, 1));
  window->SetStopDate(QDate(2024, 3, 31));
  EXPECT_TRUE(window->lblTotals()->text().startsWith(QStringLiteral("Разом ")))
      << window->lblTotals()->text().toStdString();
  EXPECT_TRUE(window->lblTotals()->text().contains(QStringLiteral("за період: 6959,60")))
      << window->lblTotals()->text().toStdString();

  // Printed to PDF with the demo's template: every account with its figures.
  const auto pdf = program_dir_.path() / "balance.pdf";
  // Stands in for the choice of a printer and sends the output to a PDF file. It keeps pdf by
  // reference, so printing has to happen while that variable lives.
  main_->ReportPrinting().SetPrinterChooser([&](QPrinter& printer, QWidget*) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    return true;
  });
  main_->ReportPrinting().PrintDocument(TfrmRepBalanceSheet::kDocumentType, 3);
  std::string printed;
  // Line ends stay in the collected text, so each expected piece below must lie within one printed
  // line.
  for (const auto& page : report::testing::PdfPages(pdf)) {
    for (const std::string& line : page) {
      printed += line + "\n";
    }
  }
  // The six figures are opening, period and closing, each as debit and credit. For 311 the period
  // has 311.00 in and 6398.60 out, so it closes with 6087.60 on the credit side.
  for (const char* expected :
       {"Оборотно-сальдова відомість", "з 01.03.2024 по 31.03.2024",
        "311 Поточні рахунки в національній валюті 0,00 0,00 311,00 6 398,60 0,00 6 087,60",
        "63 Розрахунки з постачальниками та 0,00 0,00 6 398,60 0,00 6 398,60 0,00"}) {
    EXPECT_NE(printed.find(expected), std::string::npos) << expected << "\n" << printed;
  }

  // A posted payment with a credit account only: regenerated, its entry has no debit side.
  Execute(
      "insert into m_money (int_contragent, ext_contragent, pay_summ, incoming, pay_form, pay_type, "
      "commited, "
      "pay_date, kt_id) values (1, 2, 10, 0, 1, 1, 1, '2024-03-20 10:00:00', 2)");
  // Regenerating asks first, so the Yes has to be waiting before the call.
  prompter_->Queue(gui::Answer::kYes);
  window->RegenerateEntries();
  EXPECT_TRUE(prompter_->asked().back().question.text.contains(QStringLiteral("перегенерувати проводки")));
  EXPECT_TRUE(window->lblTotals()->text().startsWith(QStringLiteral("Відомість не збалансована")))
      << window->lblTotals()->text().toStdString();
}

TEST_F(MoneyWindowsTest, PaymentsJournalFollowsTheCursorAndLinksAndRefusesEditingAPostedPayment) {
  // The list of reasons comes from this setting, and its one entry is what row 0 picks further
  // down.
  Execute("insert into s_settings (key_name, key_value) values ('TAKEMONEY_REASONS', 'Оренда приміщення')");
  common::TdlgSelCAgent picker(main_.get());
  common::TdlgDocsList documents(main_.get());
  common::TdlgSelAccount accounts(main_.get());
  common::TdlgValuesList reasons(main_.get());
  std::function<void(QDialog&)> answer = [](QDialog&) {};
  // The runner forwards to answer, which is replaced before each step that needs a particular
  // dialog.
  auto* window = Open(new TfrmDAPayments({&picker, &documents, &accounts, &reasons},
                                         Answer([&](QDialog& dialog) { answer(dialog); })));
  window->SetIntCagent(1);
  window->SetStartDate(QDate(2024, 3, 1));
  window->SetStopDate(QDate(2024, 3, 31));
  data::SqlDataSet& payments = window->fdsPayments();
  EXPECT_EQ(payments.RecordCount(), 5);

  // The cursor on an incoming payment of the buyer: the last payment is that one, with its counterparty.
  ASSERT_TRUE(payments.Locate("ID", 4));
  // Moving the cursor alone updates the payment that the hardware side sees as the last one; no
  // button is pressed.
  EXPECT_EQ(main_->Hardware().LastPaymentParams().PaymentID, 4);
  EXPECT_TRUE(main_->Hardware().LastPaymentParams().Incoming);
  EXPECT_EQ(main_->Hardware().LastPaymentParams().ContragentID, 15);
  EXPECT_EQ(window->fdsCagent().FieldByName("ID").AsInteger(), 15);

  // A posted payment keeps its purpose; an unposted one takes the chosen reason.
  answer = [](QDialog& dialog) {
    static_cast<common::TdlgValuesList&>(dialog).lstValues()->setCurrentRow(0);
  };
  // The OK is for the message about the posted payment. The second call, on payment 6, has no
  // answer queued because it should not ask.
  prompter_->Queue(gui::Answer::kOk);
  window->SelectReason();
  EXPECT_EQ(prompter_->asked().back().question.text,
            QStringLiteral("Не можна редагувати проведений документ"));
  EXPECT_EQ(Value("select destination from m_money where id = 4"), "Оплата згідно накладної №ВН-0001");
  ASSERT_TRUE(payments.Locate("ID", 6));
  window->SelectReason();
  EXPECT_EQ(Value("select destination from m_money where id = 6"), "Оренда приміщення");

  // Linked to the buyer's delivery twice: two links, both listed with the payment.
  ASSERT_TRUE(payments.Locate("ID", 4));
  answer = [](QDialog& dialog) { EXPECT_GT(static_cast<common::TdlgDocsList&>(dialog).DocumentID(), 0); };
  window->ColumnButton(QStringLiteral("DOC_ID"));
  window->ColumnButton(QStringLiteral("DOC_ID"));
  // Two presses bring the count to three, so the demo payment already had one link. The same
  // delivery may be linked again, and DOC_ID lists its id once per link.
  EXPECT_EQ(Value("select count(*) from c_docum where child_type = 8 and child_id = 4 and parent_type = 2"),
            "3");
  EXPECT_EQ(payments.FieldByName("DOC_ID").AsString(), "1, 1, 1");

  // A new payment waits for its sum; posted, it counts in the settlements.
  const std::string before = Value("select saldo_human from getcalcs_cagent1(1, 11, null, null)");
  window->NewPayment();
  EXPECT_TRUE(payments.IsEditing());
  payments.FieldByName("EXT_CONTRAGENT").SetAsInteger(11);
  payments.FieldByName("PAY_SUMM").SetAsString("1000");
  // Post only stores the row of the data set. The payment counts in the settlements after
  // SetCommitted, which is why the balance is compared once in between.
  payments.Post();
  EXPECT_EQ(Value("select saldo_human from getcalcs_cagent1(1, 11, null, null)"), before);
  window->SetCommitted(true);
  // The balance falls by 1000, so adding the sum back must give the old figure; a new payment thus
  // opens as an outgoing one.
  EXPECT_EQ(
      Value("select cast(saldo_human + 1000 as numeric(18, 2)) from getcalcs_cagent1(1, 11, null, null)"),
      before);
}

// A bank payment of -500 with no counterparty posted with one click: a payment is posted only to a
// counterparty and for a sum above zero (its type says whether money comes in or goes out), in the
// journal and in the database.
TEST_F(MoneyWindowsTest, APaymentIsPostedOnlyToACounterpartyAndForASumAboveZero) {
  common::TdlgSelCAgent picker(main_.get());
  common::TdlgDocsList documents(main_.get());
  common::TdlgSelAccount accounts(main_.get());
  common::TdlgValuesList reasons(main_.get());
  auto* window =
      Open(new TfrmDAPayments({&picker, &documents, &accounts, &reasons}, Answer([](QDialog&) {})));
  window->SetIntCagent(1);
  data::SqlDataSet& payments = window->fdsPayments();
  struct Case {
    std::optional<int> counterparty;
    const char* sum;
    const char* refusal;  // empty: posted
  };
  const Case cases[] = {
      {std::nullopt, "500", "Платіж без контрагента: виберіть, кому він, і проведіть його знову."},
      {11, "-500",
       "Сума платежу має бути більшою за нуль: прихід чи видаток задає тип платежу, а не знак суми."},
      {11, "0",
       "Сума платежу має бути більшою за нуль: прихід чи видаток задає тип платежу, а не знак суми."},
      {11, "500", ""},
  };
  // Each case makes its own payment in the same journal. Storing it unposted works even with a bad
  // sum or no counterparty; the rules are applied when it is posted.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sum);
    window->NewPayment();
    if (c.counterparty) {
      payments.FieldByName("EXT_CONTRAGENT").SetAsInteger(*c.counterparty);
    }
    payments.FieldByName("PAY_SUMM").SetAsString(c.sum);
    payments.Post();
    const std::string id = payments.FieldByName("ID").AsString();
    if (*c.refusal == '\0') {
      window->SetCommitted(true);
      EXPECT_EQ(Value("select commited from m_money where id = " + id), "1");
      continue;
    }
    // HandleException shows the refusal as a message, so the OK has to be queued before the
    // attempt.
    prompter_->Queue(gui::Answer::kOk);
    try {
      window->SetCommitted(true);
      ADD_FAILURE() << "posted";
    } catch (...) {
      // SetCommitted lets the refusal out as an exception. Passing it to the main window's handler
      // turns it into the message whose text is compared below.
      main_->HandleException(std::current_exception());
    }
    EXPECT_EQ(prompter_->asked().back().question.text.toStdString(), c.refusal);
    EXPECT_EQ(Value("select commited from m_money where id = " + id), "0");
    // After a refusal the row must not stay in editing, or the next NewPayment would start from a
    // half-changed record.
    EXPECT_FALSE(payments.IsEditing());
  }
  // The database refuses it from anywhere else too.
  EXPECT_ANY_THROW(
      Execute("insert into m_money (pay_summ, pay_form, pay_type, int_contragent, commited) "
              "values (-500, 2, 1, 1, 1)"));
}

TEST_F(MoneyWindowsTest, AccountStateRunsItsRestFromBeforeThePeriod) {
  auto* window = Open(new TfrmRpAccountState);
  // Walks the list anew on each call, so it reflects the period set just before. Each row gives
  // the payment's number and the rest after it.
  const auto rests = [&] {
    std::vector<std::string> rows;
    data::SqlDataSet& list = window->fdsAccInfo();
    for (list.First(); !list.Eof(); list.Next()) {
      rows.push_back(list.FieldByName("PAY_NUMBER").AsString() + "|" +
                     list.FieldByName("PAY_REST").Value().AsString());
    }
    return rows;
  };
  window->SetStartDate(QDate(2024, 3, 1));
  window->SetStopDate(QDate(2024, 3, 31));
  ASSERT_GT(window->cmbAccount()->count(), 0);
  // The rest runs from zero: 1398.60 paid out, then 5000.00 more, then 311.00 received, which
  // gives -1398.60, -6398.60 and -6087.60.
  EXPECT_EQ(rests(), (std::vector<std::string>{"101|-1398.60", "102|-6398.60", "7|-6087.60"}))
      << "the unposted payment and the cash payment are not the account's";
  // A period after the first payment starts from the rest it left.
  window->SetStartDate(QDate(2024, 3, 10));
  window->SetStopDate(QDate(2024, 3, 31));
  // Payment 101 is now outside the list but still counts: the first rest is -1398.60 - 5000.00 =
  // -6398.60, not -5000.00.
  EXPECT_EQ(rests(), (std::vector<std::string>{"102|-6398.60", "7|-6087.60"}));
}

TEST_F(MoneyWindowsTest, CashReportOfADayFollowsTheChosenDepartment) {
  // The runner returns false, so a dialog opened here would count as cancelled; the test needs
  // none.
  auto* window = Open(new TfrmRpCashdesk(nullptr, [](QDialog&) { return false; }));
  EXPECT_EQ(window->StartDate(), QDate::currentDate());
  window->SetStartDate(QDate(2024, 3, 16));
  window->SetStopDate(QDate(2024, 3, 31));
  const auto sold = [&] {
    std::vector<std::string> rows;
    data::SqlDataSet& list = window->fdsSold();
    for (list.First(); !list.Eof(); list.Next()) {
      rows.push_back(list.FieldByName("TOVAR_CODE").AsString() + "|" +
                     list.FieldByName("TOVAR_SUMM").Value().AsString());
    }
    return rows;
  };
  const auto total = [&] {
    data::SqlDataSet& summary = window->fdsSummary();
    return summary.Locate("OUT_NAME", "Всього продано") ? summary.FieldByName("OUT_SUMM").Value().AsString()
                                                        : std::string("<none>");
  };
  EXPECT_EQ(window->cmbDepartment()->currentText(), QStringLiteral("Всі відділи"));
  EXPECT_EQ(sold(), (std::vector<std::string>{"2000000000107|107.20"})) << "the start day only";
  EXPECT_EQ(total(), "107.20");
  EXPECT_EQ(window->fdsSold().FindField("CURRENCY_NAME"), nullptr);

  // The demo's check was sold at the second cash desk of the sales floor.
  const auto choose = [&](const QString& text) {
    const int index = window->cmbDepartment()->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    window->ChooseDepartment(index);
  };
  choose(QStringLiteral("    Каса 1"));
  EXPECT_TRUE(sold().empty());
  // With nothing sold the total row is still there and shows zero.
  EXPECT_EQ(total(), "0.00");
  choose(QStringLiteral("    Каса 2"));
  EXPECT_EQ(sold().size(), 1u);
  EXPECT_EQ(total(), "107.20");
  // Going back to all departments must bring the sale back, so the filter leaves nothing behind.
  choose(QStringLiteral("Всі відділи"));
  EXPECT_EQ(sold().size(), 1u);
  EXPECT_EQ(total(), "107.20");
}

}  // namespace
}  // namespace warehouse
