// The cash desk's fiscal road through its windows, offscreen, with the service simulator: a sale
// is paid, closed, fiscalised and printed, and the shift closed with its Z report.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <iostream>

#include <gtest/gtest.h>

#include "cashdesk/reports/cash_report_dialog.h"
#include "cashdesk/sale/check/check_bottom_panel.h"
#include "cashdesk/sale/closing/check_viewer_dialog.h"
#include "cashdesk/sale/devices/ecr_cash_dialog.h"
#include "cashdesk/sale/devices/service_call.h"
#include "cashdesk/sale/payment/payment_method_dialog.h"
#include "cashdesk/shell/vesk_dialogs.h"
#include "cashdesk/shell/vesk_main.h"
#include "common/ui/money/take_money_dialog.h"
#include "data/field.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "fiscal_desk.h"
#include "program_test.h"
#include "vesk_sim_test.h"

namespace cashdesk {
namespace {

using nlohmann::json;

using FiscalRoadTest = VeskSimTest;

// One sale of 38.50 goes the whole way: scan, payment dialog, closing, fiscal print, refused
// deletion, Z report. The steps build on each other; the fiscal call, for instance, refuses a
// check that is not closed. modal_ is set before the click because the dialog runs inside it.
TEST_F(FiscalRoadTest, ASaleIsPaidFiscalisedPrintedAndTheShiftClosed) {
  TfrmCashdesk* desk = main_->Cashdesk();
  desk->ScanInput(QStringLiteral("2000000000015"));
  ASSERT_GT(desk->CheckID(), 0);
  modal_ = [](QDialog& dialog) {
    auto* pay = dynamic_cast<TdlgBonusCalcs*>(&dialog);
    EXPECT_NE(pay, nullptr);
    EXPECT_EQ(pay->lblInfo()->text(), QStringLiteral("Клієнта не вказано"));
    pay->SetPayWithCash(pay->PaySumm());
    return true;
  };
  EXPECT_TRUE(desk->btnPayWithBonusClick());
  desk->BottomPanel().edtPayed()->setText(QStringLiteral("50"));
  // Qt's setText does not emit textEdited, so the handler for a typed sum is called directly. 50
  // paid against 38.50 due leaves 11.50 of change.
  desk->PayedTyped(QStringLiteral("50"));
  EXPECT_TRUE(desk->BottomPanel().lblRest()->text().startsWith(QStringLiteral("Решта: 11,50")))
      << desk->BottomPanel().lblRest()->text().toStdString();
  desk->CommitCheck();
  EXPECT_EQ(HeadText("COMMITED"), "1");

  prompter_->Queue(gui::Answer::kYes);  // "Ви справді хочете роздрукувати фіскальний чек?"
  desk->btnPrintFiscalCheckClick();
  const std::string number = HeadText("ORDERTAXNUM");
  EXPECT_FALSE(number.empty());
  EXPECT_TRUE(desk->BottomPanel().lblShiftInfo()->text().startsWith(QStringLiteral("Зміну відкрито о ")));
  EXPECT_TRUE(desk->FiscalReceipt().Available);
  // The receipt shows when the tax service registered the check (Kyiv time), not when it was made.
  {
    fb::Transaction tx(db_, fb::TransactionParams::ReadCommitted());
    tx.Start();
    fb::Statement stamp(tx, "select doc_timestamp from rro_docs where ordertaxnum = :n");
    stamp.SetParam("n", number);
    stamp.Execute();
    ASSERT_TRUE(stamp.Fetch());
    const base::TDateTime registered = data::ToDateTime(stamp.Get(0));
    const kelvarn::TFiscalReceiptParams& receipt = desk->FiscalReceipt();
    // Both sides are date-times counted in days, so 1/86400 allows one second of difference
    // between the stored timestamp and the receipt's separate date and time.
    EXPECT_NEAR(receipt.FiscalDate + receipt.FiscalTime, registered, 1.0 / 86400);
  }
  const json printed = sim_.Control("/sim/printed");
  // The simulator's list of printed documents is cumulative: one entry after the sale, two after
  // the Z report below.
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0]["document"]["header"]["rro_receiptno"], number);
  EXPECT_EQ(printed[0]["document"]["footer"]["cash"], 38.5);

  // A fiscal check is not reopened before its storno.
  prompter_->Queue(gui::Answer::kOk);
  desk->DeleteCheck();
  EXPECT_EQ(HeadText("COMMITED"), "1");
  EXPECT_EQ(prompter_->asked().back().question.text,
            QStringLiteral("Чек фіскалізовано. Відкрити або видалити його можна лише після сторнування."));

  main_->ZReport();
  EXPECT_FALSE(main_->Hardware().PRROStatus().IsActiveShift);
  const json ledger = sim_.Control("/sim/ledger", {{"register", "10"}});
  EXPECT_TRUE(ledger["shifts"][0]["closed"]);
  EXPECT_TRUE(ledger["shifts"][0]["z_report"]);
  EXPECT_EQ(sim_.Control("/sim/printed").size(), 2u) << "the Z report is printed";
}

// A cashier's day through the windows: a sale by cash and one by card, a return of the card sale made
// from its check, cash taken out, the day's report and the shift closed; the service has every
// document with its payment form.
TEST_F(FiscalRoadTest, ACashiersDayIsRegisteredWithItsPaymentForms) {
  TfrmCashdesk* desk = main_->Cashdesk();
  // Returns the check's id with its fiscal number, since the return below must name its sale. The
  // checks inside are EXPECT because gtest's ASSERT macros return without a value and do not
  // compile in a lambda that returns a pair.
  const auto sell = [&](std::initializer_list<const char*> codes, bool by_card) {
    if (desk->CheckIsOpen()) {
      desk->CreateNewCheck();
    }
    for (const char* code : codes) {
      desk->ScanInput(QString::fromLatin1(code));
    }
    // by_card is captured by value because modal_ stays set after the lambda has returned; a
    // reference to the parameter would dangle if another dialog opened then.
    modal_ = [by_card](QDialog& dialog) {
      auto& pay = dynamic_cast<TdlgBonusCalcs&>(dialog);
      const base::Currency due = pay.PaySumm();
      // The whole sum goes to one form and the other gets an explicit zero, so each check is
      // registered under a single payment form.
      pay.SetPayWithCash(by_card ? base::Currency() : due);
      pay.SetPayWithTerm(by_card ? due : base::Currency());
      return true;
    };
    EXPECT_TRUE(desk->btnPayWithBonusClick());
    desk->CommitCheck();
    prompter_->Queue(gui::Answer::kYes);  // "Ви справді хочете роздрукувати фіскальний чек?"
    desk->btnPrintFiscalCheckClick();
    EXPECT_FALSE(HeadText("ORDERTAXNUM").empty());
    return std::pair{desk->CheckID(), HeadText("ORDERTAXNUM")};
  };
  sell({"2000000000015"}, false);
  const auto [card_check, card_number] = sell({"2000000000015"}, true);

  // "Повернення" in the check viewer: a new check of the sale's lines, negated, with its number.
  modal_ = [](QDialog& dialog) {
    // The choice travels as a result code set on the dialog. The hook returns false here, while
    // the hooks that accept their dialog return true.
    dialog.setResult(TdlgShowCheck::kReturnResult);
    return false;
  };
  main_->ShowDocument(card_check, 3, 0, 0, -1);
  ASSERT_NE(desk->CheckID(), card_check);
  // A return names its sale through NOTE: the fiscal call takes the original check's number from
  // there and refuses a return whose number is missing or unknown.
  EXPECT_EQ(HeadText("NOTE"), card_number);
  ASSERT_EQ(desk->fdsContents().RecordCount(), 1) << "the sale's line, its amount negated";
  EXPECT_EQ(desk->fdsContents().FieldByName("AMOUNT").AsInteger(), -1);
  modal_ = [](QDialog& dialog) {
    auto& pay = dynamic_cast<TdlgBonusCalcs&>(dialog);
    const base::Currency due = pay.PaySumm();
    pay.SetPayWithCash(base::Currency());
    pay.SetPayWithTerm(due);
    return true;
  };
  EXPECT_TRUE(desk->btnPayWithBonusClick());
  desk->CommitCheck();
  prompter_->Queue(gui::Answer::kYes);
  desk->btnPrintFiscalCheckClick();
  const std::string return_number = HeadText("ORDERTAXNUM");
  ASSERT_FALSE(return_number.empty());

  modal_ = [](QDialog& dialog) {
    auto& cash = dynamic_cast<TdlgECRCash&>(dialog);
    cash.SetOperation(TdlgECRCash::kTakeOut);
    cash.edtSumm()->setText(QStringLiteral("20,00"));
    return true;
  };
  prompter_->Queue(gui::Answer::kYes);  // the direction and the sum confirmed
  main_->MoveCash();

  QString report;
  // The text is copied into a local between show and hide, so it can be checked after the dialog
  // is gone. The action's trigger must run the hook before it returns, as the report is checked on
  // the next line.
  modal_ = [&report](QDialog& dialog) {
    auto& day = dynamic_cast<TdlgCashReport&>(dialog);
    day.show();
    report = day.lblResults()->text();
    day.hide();
    return true;
  };
  main_->ToolButton(QStringLiteral("tbtBalance"))->trigger();
  EXPECT_FALSE(report.isEmpty());

  main_->ZReport();
  const json shift = sim_.Control("/sim/ledger", {{"register", "10"}})["shifts"][0];
  EXPECT_TRUE(shift["closed"]);
  // Sales and returns are separate totals: two sales of 38.50 give 77.00, and the card return
  // lowers neither that sum nor the card entry of pay_forms.
  EXPECT_EQ(shift["sales"], "77.00");
  EXPECT_EQ(shift["pay_forms"], json({{"ГОТІВКА", "38.50"}, {"КАРТКА", "38.50"}}));
  EXPECT_EQ(shift["returns"], "38.50");
  EXPECT_EQ(shift["cash_out"], "20.00");
  // Without this flag a ledger that lacks the return would pass, because the checks inside the
  // loop would not run at all.
  bool return_found = false;
  for (const json& document : shift["documents"]) {
    if (document["fiscal"] == return_number) {
      return_found = true;
      EXPECT_EQ(document["subtype"], 1);
      EXPECT_EQ(document["payments"], json({{"КАРТКА", "38.50"}}));
    }
  }
  EXPECT_TRUE(return_found);
}

// A service that does not answer leaves the window alive: the call runs off the window's thread,
// its progress window shows, the cashier cancels, and the check fiscalised again is registered once.
TEST_F(FiscalRoadTest, ACancelledServiceCallLosesAndDoublesNothing) {
  TfrmCashdesk* desk = main_->Cashdesk();
  const auto sell = [&] {
    desk->ScanInput(QStringLiteral("2000000000015"));
    desk->BottomPanel().edtPayed()->setText(QStringLiteral("50"));
    desk->PayedTyped(QStringLiteral("50"));
    desk->CommitCheck();
    ASSERT_EQ(HeadText("COMMITED"), "1");
  };
  // The first sale goes through without a fault. It puts the opening of the shift behind it, so
  // the posts counted further down belong to the second check alone.
  sell();
  prompter_->Queue(gui::Answer::kYes);
  desk->btnPrintFiscalCheckClick();
  ASSERT_FALSE(HeadText("ORDERTAXNUM").empty());
  kelvarn::TKelvarnTransport transport = desk->Devices().Client()->Transport();
  // The timeout has to stay well above the 200 ms of the timer below, so that the cancel arrives
  // while the first request is still waiting. The 10 ms retry step makes a retry that was not
  // stopped show up at once as a further post.
  transport.request_timeout_ms = 1500;
  transport.retry_step_ms = 10;
  desk->Devices().Client()->SetTransport(transport);

  sell();
  const int check = desk->CheckID();
  const int posts_before = DocumentPosts();
  // The service registers the check and its answer never comes.
  sim_.Control("/sim/fault", {{"path", "/doc/10/"}, {"kind", "lost-reply"}, {"count", 1}});
  bool progress_shown = false;
  QString progress_text;
  // A single-shot timer fires from the event loop, so it runs during the blocked click only if the
  // window still processes events while it waits. The locals it captures by reference are alive
  // then, because the click has not returned.
  QTimer::singleShot(200, [&] {
    TdlgServiceProgress* progress = desk->Devices().Calls().Progress();
    progress_shown = progress != nullptr && progress->isVisible();
    if (progress != nullptr) {
      progress_text = progress->Text();
      progress->btnCancel()->click();
    }
  });
  // Two answers are needed: Yes to the question about printing, then OK to the message that the
  // operation was cancelled.
  prompter_->Queue(gui::Answer::kYes);
  prompter_->Queue(gui::Answer::kOk);
  desk->btnPrintFiscalCheckClick();
  EXPECT_TRUE(progress_shown);
  EXPECT_EQ(progress_text, QStringLiteral("Фіскалізація чеку…"));
  // The service already holds the check at this point, but the desk has stored no number for it.
  EXPECT_TRUE(HeadText("ORDERTAXNUM").empty());
  EXPECT_TRUE(prompter_->asked().back().question.text.contains(QStringLiteral("Операцію скасовано")))
      << prompter_->asked().back().question.text.toStdString();
  EXPECT_EQ(DocumentPosts(), posts_before + 1) << "the cancel stopped the retries";

  ASSERT_EQ(desk->CheckID(), check);
  prompter_->Queue(gui::Answer::kYes);
  // The fault was set for one request and is used up. The second attempt must find the check
  // already registered and take over its number instead of registering it again.
  desk->btnPrintFiscalCheckClick();
  const std::string number = HeadText("ORDERTAXNUM");
  EXPECT_FALSE(number.empty());
  const json documents = sim_.Control("/sim/ledger", {{"register", "10"}})["shifts"][0]["documents"];
  int checks = 0;
  for (const json& document : documents) {
    // Each comparison adds 0 or 1. Documents of type 0 are checks, so the total of 2 is the first
    // sale plus this one; a double registration would give 3.
    checks += document["type"] == 0;
  }
  EXPECT_EQ(checks, 2);
  EXPECT_EQ(documents.back()["fiscal"], number);
}

// The goods are switched to a divisible measure and the change is committed before the scan, so
// that the desk's own reads can see it. The simulated scales count in thousandths: 750 becomes an
// amount of 0.75.
TEST_F(FiscalRoadTest, WeighedGoodsTakeTheWeightOfTheServiceScales) {
  fb::Transaction tx(db_, fb::TransactionParams::WriteReadCommitted());
  tx.ExecuteImmediate("update r_tovar set measure_id = 2, divisible = 1 where id = 1");
  tx.Commit();
  sim_.Control("/sim/scales", {{"name", "scales1"}, {"weight", "750"}});
  TfrmCashdesk* desk = main_->Cashdesk();
  desk->ScanInput(QStringLiteral("2000000000015"));
  EXPECT_DOUBLE_EQ(desk->fdsContents().FieldByName("AMOUNT").AsCurrency().ToDouble(), 0.75);
  sim_.Control("/sim/scales", {{"name", "scales1"}, {"weight", "1250"}});
  // Weighing again replaces the line's amount: 1250 gives 1.25, not 0.75 + 1.25 = 2.00.
  desk->WeighLine();
  EXPECT_DOUBLE_EQ(desk->fdsContents().FieldByName("AMOUNT").AsCurrency().ToDouble(), 1.25);
}

TEST_F(FiscalRoadTest, ServiceCashGoesThroughItsDialog) {
  modal_ = [](QDialog& dialog) {
    auto* cash = dynamic_cast<TdlgECRCash*>(&dialog);
    EXPECT_NE(cash, nullptr);
    cash->SetOperation(TdlgECRCash::kPutIn);
    cash->edtSumm()->setText(QStringLiteral("12.50"));
    return true;
  };
  prompter_->Queue(gui::Answer::kYes);
  main_->MoveCash();
  const json ledger = sim_.Control("/sim/ledger", {{"register", "10"}});
  EXPECT_EQ(ledger["shifts"][0]["cash_in"], "12.50");
  EXPECT_EQ(sim_.Control("/sim/printed")[0]["document"]["header"]["title"], "Внесення готівки");

  modal_ = [](QDialog& dialog) {
    auto* cash = dynamic_cast<TdlgECRCash*>(&dialog);
    // Raw currency values count ten-thousandths, so the 12.50 put in above reads 125000.
    EXPECT_EQ(cash->CashToday(), base::Currency::FromRaw(125000));
    cash->SetOperation(TdlgECRCash::kTakeOut);
    cash->edtSumm()->setText(QStringLiteral("abc"));
    return true;
  };
  // The text "abc" is read as 0, so the dialog's sum is refused with a message; the queued OK
  // closes it, and no confirmation question follows.
  prompter_->Queue(gui::Answer::kOk);
  main_->MoveCash();
  ASSERT_FALSE(prompter_->asked().empty());
  EXPECT_EQ(prompter_->asked().back().question.text, QStringLiteral("Вкажіть правильну суму."));
}

// Plain cash taken out of the drawer is no fiscal document; its money order goes to the service's
// printer when the desk prints them by itself.
TEST_F(FiscalRoadTest, TakenMoneyPrintsItsMoneyOrderWithoutAFiscalDocument) {
  ASSERT_NE(main_->CurrentSettings(), nullptr);
  main_->CurrentSettings()
      ->Root()
      .AddOrSetMapping("Behaviour")
      .AddOrSetMapping("printer")
      .AddOrSetMapping("autoprint_money_order")
      .SetValue("enabled", true);
  // Adding 0.5 to a date gives noon, so the dialog works with today's date at a fixed hour,
  // whatever time the test runs.
  dialogs_->dlgTakeMoney->SetClock([] {
    const QDate today = QDate::currentDate();
    return base::EncodeDate(today.year(), today.month(), today.day()) + 0.5;
  });
  modal_ = [](QDialog& dialog) {
    auto* take = dynamic_cast<common::TdlgTakeMoney*>(&dialog);
    EXPECT_NE(take, nullptr);
    take->rbnCashOut()->setChecked(true);
    take->edtSumm()->setText(QStringLiteral("40"));
    take->edeReason()->setText(QStringLiteral("Інкасація"));
    take->edtUser()->setText(QStringLiteral("oksana"));
    take->edtPassword()->setText(QStringLiteral("kasa-2024"));
    // The click goes through the dialog's own checks of sum, user and password. The hook then
    // passes on the dialog's real result, so input it rejects does not count as accepted.
    take->btnOK()->click();
    return take->result() == QDialog::Accepted;
  };
  // The posts are counted before and after, since a printed money order alone would not show that
  // no fiscal document was sent.
  const int posts = DocumentPosts();
  main_->ToolButton(QStringLiteral("tbsTakeMoney"))->trigger();
  const json printed = sim_.Control("/sim/printed");
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed.back()["document"]["header"]["title"], "Видача готівки");
  EXPECT_EQ(printed.back()["document"]["content"][0]["name"], "Інкасація");
  EXPECT_EQ(DocumentPosts(), posts);
}

TEST(EcrCashAmountTest, TheAmountIsReadInEitherDecimalForm) {
  // raw is in ten-thousandths: 12.50 is 125000 with a comma or a dot. Empty and unreadable text
  // both give 0, so a caller cannot tell them apart from a typed zero.
  struct Case {
    const char* text;
    std::int64_t raw;
  } cases[] = {{"12,50", 125000}, {"12.50", 125000},       {"", 0},
               {"abc", 0},        {"12345,67", 123456700}, {"1234567.89", 12345678900}};
  for (const Case& c : cases) {
    EXPECT_EQ(ParseCashAmount(QString::fromUtf8(c.text)), base::Currency::FromRaw(c.raw)) << c.text;
  }
}

}  // namespace
}  // namespace cashdesk
