// A fiscal shift the service no longer has open (the service restarted without its state, or the
// shift was closed elsewhere): the desk reads the service's shift state, shows it, and fiscalises
// the waiting checks in a new shift; the hand-over names every check left without a fiscal number.
#include <QAbstractItemModel>
#include <QLabel>

#include <gtest/gtest.h>

#include "cashdesk/sale/check/check_bottom_panel.h"
#include "cashdesk/sale/payment/payment_method_dialog.h"
#include "common/ui/money/pass_cash_dialog.h"
#include "fb/statement.h"
#include "gui/grid/data_grid.h"
#include "vesk_sim_test.h"

namespace cashdesk {
namespace {

using nlohmann::json;

class StuckShiftTest : public VeskSimTest {
 protected:
  // A closed cash check of one milk; gives its id.
  int Sell() {
    TfrmCashdesk* desk = main_->Cashdesk();
    if (desk->CheckIsOpen()) {
      desk->CreateNewCheck();
    }
    desk->ScanInput(QStringLiteral("2000000000015"));
    modal_ = [](QDialog& dialog) {
      auto& pay = dynamic_cast<TdlgBonusCalcs&>(dialog);
      pay.SetPayWithCash(pay.PaySumm());
      return true;
    };
    EXPECT_TRUE(desk->btnPayWithBonusClick());
    desk->CommitCheck();
    EXPECT_EQ(HeadText("COMMITED"), "1");
    return desk->CheckID();
  }
  // The fiscal button with its question answered; gives the check's fiscal number.
  std::string Fiscalise() {
    prompter_->Queue(gui::Answer::kYes);  // "Ви справді хочете роздрукувати фіскальний чек?"
    main_->Cashdesk()->btnPrintFiscalCheckClick();
    return HeadText("ORDERTAXNUM");
  }
  std::string ShiftLine() { return main_->Cashdesk()->BottomPanel().lblShiftInfo()->text().toStdString(); }
  int OpenShifts() {
    fb::Transaction tx(db_, fb::TransactionParams::ReadCommitted());
    tx.Start();
    fb::Statement count(tx, "select count(*) from rro_shifts where rro_id = 10 and shift_end is null");
    count.Execute();
    count.Fetch();
    return static_cast<int>(count.Get(0).AsInt64());
  }
};

TEST_F(StuckShiftTest, ACheckRefusedInAShiftTheServiceLostGoesIntoANewShift) {
  Sell();
  ASSERT_FALSE(Fiscalise().empty());
  const int first_shift = main_->Hardware().PRROStatus().ActiveShiftID;

  sim_.Restart();
  Sell();
  const std::size_t asked = prompter_->asked().size();
  prompter_->Queue(gui::Answer::kYes);  // "Ви справді хочете роздрукувати фіскальний чек?"
  prompter_->Queue(gui::Answer::kOk);
  main_->Cashdesk()->btnPrintFiscalCheckClick();
  const std::string number = HeadText("ORDERTAXNUM");
  EXPECT_FALSE(number.empty()) << "the refusal \"Зміну не відкрито.\" opened a new shift for the check";
  // Said once, with what it means.
  std::vector<std::string> told;
  for (std::size_t i = asked; i < prompter_->asked().size(); ++i) {
    told.push_back(prompter_->asked()[i].question.text.toStdString());
  }
  ASSERT_EQ(told.size(), 2u) << "the fiscal question and one word of the shift";
  EXPECT_EQ(told[1], kShiftGoneNotice);
  EXPECT_NE(main_->Hardware().PRROStatus().ActiveShiftID, first_shift);
  EXPECT_EQ(OpenShifts(), 1);
  EXPECT_EQ(ShiftLine().rfind("Зміну відкрито о ", 0), 0u) << ShiftLine();
  const json shifts = Ledger()["shifts"];
  ASSERT_EQ(shifts.size(), 1u);
  ASSERT_EQ(shifts[0]["documents"].size(), 2u) << "the new shift's opening and the check";
  EXPECT_EQ(shifts[0]["documents"][1]["fiscal"], number);

  // The next check goes into that shift at once, and the day closes with its Z report.
  Sell();
  EXPECT_FALSE(Fiscalise().empty());
  main_->ZReport();
  EXPECT_FALSE(main_->Hardware().PRROStatus().IsActiveShift);
  EXPECT_TRUE(Ledger()["shifts"][0]["closed"]);
}

TEST_F(StuckShiftTest, AtTheStartTheShiftTheServiceNoLongerHasIsClosedAndSaidSo) {
  Sell();
  ASSERT_FALSE(Fiscalise().empty());
  sim_.Restart();
  StopProgram();
  StartProgram();
  ASSERT_TRUE(main_->Hardware().PRROStatus().IsActiveShift) << "the database alone still has the shift open";
  prompter_->Queue(gui::Answer::kOk);
  main_->DoStuffAfterLoad();
  EXPECT_FALSE(main_->Hardware().PRROStatus().IsActiveShift);
  EXPECT_EQ(ShiftLine(), "");
  EXPECT_EQ(prompter_->asked().back().question.text.toStdString(), kShiftGoneNotice);
  EXPECT_EQ(OpenShifts(), 0);

  // No Z report of a dead shift; the next check opens a new one.
  prompter_->Queue(gui::Answer::kOk);
  main_->ZReport();
  EXPECT_EQ(prompter_->asked().back().question.text,
            QStringLiteral("У вас немає активної фіскальної зміни."));
  Sell();
  EXPECT_FALSE(Fiscalise().empty());
  EXPECT_EQ(Ledger()["shifts"].size(), 1u);
}

TEST_F(StuckShiftTest, TheZReportOfAShiftClosedOnTheServiceClosesItHereAndSaysWhy) {
  Sell();
  ASSERT_FALSE(Fiscalise().empty());
  sim_.Restart();
  prompter_->Queue(gui::Answer::kOk);
  main_->SetOptionChooser([](const QString&, const QStringList&) { return 0; });
  main_->ZReport();
  EXPECT_TRUE(prompter_->asked().back().question.text.contains(QStringLiteral("вже закрито на сервері ПСУ")))
      << prompter_->asked().back().question.text.toStdString();
  EXPECT_FALSE(main_->Hardware().PRROStatus().IsActiveShift);
  EXPECT_EQ(ShiftLine(), "");
  EXPECT_EQ(OpenShifts(), 0);
}

// A check whose answer never came is marked as waiting for its number, after a restart too, until it is
// recovered; the recovery then says that the number was found on the service.
TEST_F(StuckShiftTest, ACheckWhoseAnswerWasLostWaitsForItsNumberUntilItIsRecovered) {
  Sell();
  ASSERT_FALSE(Fiscalise().empty());
  const int fiscal = main_->Cashdesk()->CheckID();
  const auto shorten = [this] {
    kelvarn::TKelvarnTransport transport = main_->Cashdesk()->Devices().Client()->Transport();
    transport.request_timeout_ms = 700;
    transport.retry_step_ms = 10;
    main_->Cashdesk()->Devices().Client()->SetTransport(transport);
  };
  shorten();
  const int waiting = Sell();
  // The service takes the check and its answer is lost; nor can it be asked about it.
  sim_.Control("/sim/fault", {{"path", "/doc/10/"}, {"kind", "lost-reply"}, {"count", 1000}});
  sim_.Control("/sim/fault", {{"path", "/Documents/"}, {"kind", "drop"}, {"count", 1000}});
  prompter_->Queue(gui::Answer::kYes);
  prompter_->Queue(gui::Answer::kOk);  // "Не вдалося фіскалізувати чек." and why
  main_->Cashdesk()->btnPrintFiscalCheckClick();
  EXPECT_TRUE(HeadText("ORDERTAXNUM").empty());
  const auto message_line = [this] {
    return main_->Cashdesk()->BottomPanel().lblRestNow()->text().toStdString();
  };
  const auto foreground = [this](int check) {
    TfrmCashdesk* desk = main_->Cashdesk();
    EXPECT_TRUE(desk->fdsHeaders().Locate("ID", fb::Value(check)));
    const QAbstractItemModel* model = desk->edbHeaders()->proxy();
    return model->data(model->index(desk->fdsHeaders().RecNo(), 0), Qt::ForegroundRole);
  };
  for (int restart = 0; restart < 2; ++restart) {
    foreground(fiscal);
    foreground(waiting);
    EXPECT_NE(message_line().find("чекає на фіскальний номер"), std::string::npos) << message_line();
    EXPECT_NE(foreground(waiting), foreground(fiscal)) << restart;
    StopProgram();
    StartProgram();
    main_->Cashdesk()->show();
  }
  sim_.Control("/sim/clear-faults");
  const std::size_t documents = Ledger()["shifts"][0]["documents"].size();
  ASSERT_TRUE(main_->Cashdesk()->fdsHeaders().Locate("ID", fb::Value(waiting)));
  EXPECT_FALSE(Fiscalise().empty());
  EXPECT_EQ(Ledger()["shifts"][0]["documents"].size(), documents) << "registered once";
  EXPECT_NE(message_line().find("з'ясовано на сервері ПСУ"), std::string::npos) << message_line();
  EXPECT_EQ(foreground(waiting), foreground(fiscal));
}

TEST_F(StuckShiftTest, TheHandOverNamesTheChecksWithoutAFiscalNumber) {
  Sell();
  ASSERT_FALSE(Fiscalise().empty());
  Sell();
  const std::string waiting = HeadText("NUMBER");
  QString notice;
  modal_ = [&notice](QDialog& dialog) {
    auto& pass = dynamic_cast<common::TdlgPassCash&>(dialog);
    pass.show();
    notice = pass.lblNotice()->isVisibleTo(&pass) ? pass.lblNotice()->text() : QString();
    pass.hide();
    return false;
  };
  main_->PassCash();
  EXPECT_TRUE(notice.startsWith(QStringLiteral("Чеки без фіскального номера: №") +
                                QString::fromStdString(waiting) + QStringLiteral(" (38,50)")))
      << notice.toStdString();

  Fiscalise();
  main_->PassCash();
  EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
}

}  // namespace
}  // namespace cashdesk
