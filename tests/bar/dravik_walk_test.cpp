// A bartender's wrong input at the touch screen is said, never taken silently: a short paid amount,
// a wrong login at the checkout, a negative cash-out, one above the drawer, a negative hand-over and a
// move without a ticked dish. The calculator serves a screen without a keyboard. And the bar tells no
// small untruths: the move offers another check than the dishes' own, the day's figures are in the
// desk's number format, and its lists are read whole.
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include <gtest/gtest.h>

#include "base/numbers/format.h"
#include "base/numbers/format_float.h"
#include "common/ui/host/main_host.h"
#include "common/ui/shell/main_window_base.h"
#include "common/ui/windows/option_choice_dialog.h"
#include "gui/app/busy_sign.h"
#include "touch_shift_fixture.h"
#include "whole_texts.h"

namespace bar {
namespace {

// A cash-out of that sum for the cash collection, confirmed by Oksana's login.
void CashOut(common::TdlgTakeMoney& dialog, const QString& sum) {
  dialog.rbnCashOut()->setChecked(true);
  dialog.edtSumm()->setText(sum);
  dialog.edeReason()->setText(QStringLiteral("Інкасація"));
  dialog.edtUser()->setText(QStringLiteral("oksana"));
  dialog.edtPassword()->setText(QStringLiteral("kasa-2024"));
}

TEST_F(TouchRulesTest, TheCheckoutSaysAWrongLoginAndWarnsOfAShortPaidAmount) {
  const int check = NewCheckWithBorscht(taras_);  // 120,00
  bool stayed_after_wrong_login = false;
  bool stayed_after_no = false;
  Answer<TdlgCloseOrder>([&](TdlgCloseOrder& dialog) {
    dialog.edtPayedSumm()->setText(QStringLiteral("100"));
    dialog.PayedTyped(QStringLiteral("100"));
    prompter_->Queue(gui::Answer::kOk);
    LogIn(dialog, "taras", "wrong");
    stayed_after_wrong_login = dialog.isVisible();
    EXPECT_EQ(LastMessage(), QStringLiteral("Неправильно введені ім'я користувача або пароль доступу."));
    prompter_->Queue(gui::Answer::kNo);
    LogIn(dialog, "taras", "prodavets");
    stayed_after_no = dialog.isVisible();
    EXPECT_TRUE(LastMessage().contains(QStringLiteral("100,00"))) << LastMessage().toStdString();
    EXPECT_TRUE(LastMessage().contains(QStringLiteral("120,00"))) << LastMessage().toStdString();
    prompter_->Queue(gui::Answer::kYes);
    dialog.btnOK()->click();
  });
  touch_->CloseOrRollbackCheck();
  EXPECT_TRUE(stayed_after_wrong_login);
  EXPECT_TRUE(stayed_after_no);
  EXPECT_EQ(State(check), 5);
}

TEST_F(TouchRulesTest, ACheckPaidInFullOrWithoutATypedAmountClosesWithoutAQuestion) {
  for (const char* paid : {"120", "150", ""}) {
    const int check = NewCheckWithBorscht(taras_);
    const std::size_t asked = prompter_->asked().size();
    Answer<TdlgCloseOrder>([&](TdlgCloseOrder& dialog) {
      dialog.edtPayedSumm()->setText(QString::fromUtf8(paid));
      dialog.PayedTyped(QString::fromUtf8(paid));
      LogIn(dialog, "taras", "prodavets");
    });
    touch_->CloseOrRollbackCheck();
    EXPECT_EQ(State(check), 5) << paid;
    EXPECT_EQ(prompter_->asked().size(), asked) << paid;
  }
}

// Letters and a minus typed into the paid amount are refused there: no text that is no amount is left to be
// taken silently as the sum.
TEST_F(TouchRulesTest, ThePaidAmountAtTheCheckoutRefusesLetters) {
  TdlgCalc calculator;
  TdlgCloseOrder dialog(&calculator);
  dialog.SetOrderSumm(base::Currency(120));
  dialog.edtPayedSumm()->clear();
  QTest::keyClicks(dialog.edtPayedSumm(), QStringLiteral("-1a5b0c,5"));
  EXPECT_EQ(dialog.edtPayedSumm()->text().toStdString(), "150,5");
  EXPECT_EQ(dialog.edtRestSumm()->text().toStdString(), "30,5");
}

TEST_F(TouchRulesTest, AMoveWithoutATickedDishSaysWhatToTick) {
  NewCheckWithBorscht(taras_);
  touch_->NewCheck();
  prompter_->Queue(gui::Answer::kOk);
  touch_->MoveDishesToCheck();
  EXPECT_TRUE(LastMessage().contains(QStringLiteral("«Вибрати»"))) << LastMessage().toStdString();
}

TEST_F(TouchRulesTest, TheMoveOffersAnotherCheckThanTheDishesOwn) {
  const int first = NewCheckWithBorscht(taras_);
  const int second = NewCheckWithBorscht(taras_);
  const auto number = [this](int check) {
    return Query("select order_number from cbr_order_head where id = " + std::to_string(check)).AsString();
  };
  // From the first check the next is offered; from the last, the first again.
  for (const auto& [from, offered] : {std::pair{first, second}, std::pair{second, first}}) {
    ASSERT_TRUE(touch_->fdsHeaders().Locate("ID", from));
    touch_->TickDish(touch_->LineID(), true);
    std::string selected = "(none)";
    Answer<common::TdlgSelOptions>([&](common::TdlgSelOptions& dialog) {
      const QList<QRadioButton*> items = dialog.rgrOptions()->findChildren<QRadioButton*>();
      const int index = dialog.SelectedOption();
      if (index >= 0 && index < items.size()) {
        selected = items[index]->text().toStdString();
      }
      dialog.reject();
    });
    touch_->MoveDishesToCheck();
    EXPECT_EQ(selected, number(offered)) << "moving from check " << number(from);
  }
}

TEST_F(TouchRulesTest, TheDaysFiguresAreInTheDesksNumberFormat) {
  NewCheckWithBorscht(taras_);  // 120,00 not paid yet
  prompter_->Queue(gui::Answer::kOk);
  touch_->ShowStatistics();
  const std::string statistics = LastMessage().toStdString();
  EXPECT_NE(statistics.find("Не оплачено, грн        "), std::string::npos) << statistics;
  // Sums with a decimal comma; the shift's date keeps its dots.
  const std::size_t unpaid = statistics.find("Не оплачено, грн");
  const std::string unpaid_line = statistics.substr(unpaid, statistics.find('\r', unpaid) - unpaid);
  EXPECT_NE(unpaid_line.find(','), std::string::npos) << unpaid_line;
  EXPECT_EQ(unpaid_line.find('.'), std::string::npos) << unpaid_line;
  const std::string shift = statistics.substr(0, statistics.find('\r'));
  EXPECT_EQ(std::count(shift.begin(), shift.end(), '.'), 2) << shift;

  // The bar's day report counts in whole numbers, its sums with kopecks.
  int rows = 0;
  Answer<TdlgBarDailyReport>([&](TdlgBarDailyReport& dialog) {
    data::SqlDataSet& report = dialog.fdsReport();
    for (report.First(); !report.Eof(); report.Next(), ++rows) {
      const std::string name = report.FieldByName("OUT_STR").AsString();
      const double count = report.FieldByName("OUT_AMN").AsFloat();
      EXPECT_EQ(report.FieldByName("OUT_AMN").DisplayText(), std::to_string(static_cast<int>(count))) << name;
      EXPECT_NE(report.FieldByName("OUT_MON").DisplayText().find(','), std::string::npos) << name;
    }
    dialog.accept();
  });
  main_->ToolButton(QStringLiteral("tbtShowReport"))->trigger();
  EXPECT_GT(rows, 7);
}

TEST_F(DravikShiftTest, ACashMovementOfNoPositiveSumIsRefusedAndNothingWritten) {
  Configure([](const common::TSettingsNode&) {});
  const double rows = Number("select count(*) from m_money");
  for (const char* sum : {"-50", "0", "abc"}) {
    bool stayed = false;
    Answer<common::TdlgTakeMoney>([&](common::TdlgTakeMoney& dialog) {
      CashOut(dialog, QString::fromUtf8(sum));
      prompter_->Queue(gui::Answer::kOk);
      // Through the event loop, which ends a refused OK's abort.
      QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
      stayed = dialog.isVisible();
      EXPECT_EQ(prompter_->asked().back().question.text, QStringLiteral("Вкажіть правильну суму."));
      dialog.reject();
    });
    main_->TakeMoney();
    EXPECT_TRUE(stayed) << sum;
  }
  EXPECT_EQ(Number("select count(*) from m_money"), rows);
}

// A hand taps a window once it is up, has the screen and the program takes input again: a tap sent in
// the turn of the event loop that showed the window races its activation, and one sent right after a
// long database work (a loaded machine makes any work long) is dropped as stale. A window that never
// gets there is put away.
bool ReadyForATap(QDialog& dialog) {
  const gui::BusySign* busy = common::MainHost().BusySign();
  if (QTest::qWaitForWindowActive(&dialog) &&
      QTest::qWaitFor([busy] { return busy == nullptr || busy->TakesInput(); })) {
    return true;
  }
  ADD_FAILURE() << dialog.objectName().toStdString() << " never took a tap";
  dialog.reject();
  return false;
}

// Taps on the calculator's keys, then on "Застосувати", once it is up (it opens inside the tap that
// brought it).
void TapOnCalculator(TdlgCalc& calculator, const QString& keys) {
  QTimer::singleShot(0, &calculator, [&calculator, keys] {
    if (!ReadyForATap(calculator)) {
      return;
    }
    for (const QChar key : keys) {
      for (QPushButton* button : calculator.findChildren<QPushButton*>()) {
        if (button->text() == QString(key)) {
          QTest::mouseClick(button, Qt::LeftButton);
        }
      }
    }
    QTest::mouseClick(calculator.btnOK(), Qt::LeftButton);
  });
}

TEST_F(TouchRulesTest, TheCheckoutIsPaidAndDiscountedByTapsOnTheCalculator) {
  const int check = NewCheckWithBorscht(oksana_);  // 120,00
  TdlgCalc& calculator = *dialogs_->dlgCalc;
  Answer<TdlgMakeDiscount>([&](TdlgMakeDiscount& dialog) {
    if (!ReadyForATap(dialog)) {
      return;
    }
    TapOnCalculator(calculator, QStringLiteral("20"));
    QTest::mouseClick(dialog.edtDiscountManual(), Qt::LeftButton);
    EXPECT_EQ(dialog.edtDiscountManual()->text(), QStringLiteral("20"));
    LogIn(dialog, "oksana", "kasa-2024");
  });
  touch_->MakeDiscount();
  EXPECT_EQ(Number("select sll_summ from cbr_order_head where id = " + std::to_string(check)), 100);
  Answer<TdlgCloseOrder>([&](TdlgCloseOrder& dialog) {
    if (!ReadyForATap(dialog)) {
      return;
    }
    TapOnCalculator(calculator, QStringLiteral("150"));
    QTest::mouseClick(dialog.edtPayedSumm(), Qt::LeftButton);
    EXPECT_EQ(dialog.PayedSumm(), base::Currency(150));
    EXPECT_EQ(dialog.edtRestSumm()->text(), QStringLiteral("50"));
    LogIn(dialog, "oksana", "kasa-2024");
  });
  touch_->CloseOrRollbackCheck();
  EXPECT_EQ(State(check), 5);
}

// The drawer holds what the hand-over proposes: no cash-out takes more, so the hand-over never proposes
// less than nothing; a negative amount typed into it is refused too.
TEST_F(DravikShiftTest, NoCashOutTakesMoreThanTheDrawerAndNoHandOverIsNegative) {
  Configure([](const common::TSettingsNode&) {});
  main_->Login();
  MoveCashAtNoon();
  const auto proposed = [this] {
    base::Currency drawer;
    Answer<common::TdlgPassCash>([&drawer](common::TdlgPassCash& dialog) {
      drawer = dialog.TodaySumm();
      dialog.reject();
    });
    main_->PassCash();
    return drawer;
  };
  const base::Currency drawer = proposed();
  ASSERT_GT(drawer, base::Currency(100)) << base::CurrToStr(drawer);
  const std::string rows = "select count(*) from m_money where cachedesk = 3";
  const double before = Number(rows);
  const auto cash_out = [this](base::Currency sum) {
    bool stayed = false;
    Answer<common::TdlgTakeMoney>([&](common::TdlgTakeMoney& dialog) {
      CashOut(dialog, QString::fromStdString(base::FormatCurr("0.00", sum)));
      prompter_->Queue(gui::Answer::kOk);
      QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
      stayed = dialog.isVisible();
      if (stayed) {
        dialog.reject();
      }
    });
    main_->TakeMoney();
    return !stayed;
  };
  EXPECT_FALSE(cash_out(drawer + base::Currency::FromRaw(100)));
  EXPECT_EQ(prompter_->asked().back().question.text.toStdString(),
            base::Format("Ви намагаєтесь вилучити %m в той час як у касі є %m",
                         drawer + base::Currency::FromRaw(100), drawer));
  EXPECT_EQ(Number(rows), before) << "nothing written";
  EXPECT_TRUE(cash_out(drawer));
  EXPECT_EQ(proposed(), base::Currency());

  const double handovers = Number("select count(*) from s_cash");
  bool stayed = false;
  Answer<common::TdlgPassCash>([&](common::TdlgPassCash& dialog) {
    dialog.edtCash()->setText(QStringLiteral("-3380,00"));
    dialog.edtLogin()->setText(QStringLiteral("oksana"));
    dialog.edtPassword()->setText(QStringLiteral("kasa-2024"));
    prompter_->Queue(gui::Answer::kOk);
    dialog.btnOK()->click();
    stayed = dialog.isVisible();
    if (stayed) {
      dialog.reject();
    }
  });
  main_->PassCash();
  EXPECT_TRUE(stayed) << "the refused amount can be mended in the open dialog";
  EXPECT_EQ(prompter_->asked().back().question.text.toStdString(),
            "Здано за день не може бути менше нуля: -3380,00.");
  EXPECT_EQ(Number("select count(*) from s_cash"), handovers);
}

// The touch screen as a café starts it, on the configuration its genconfig run stored: the checks'
// and the dishes' columns are read whole and lie within the panel, the tick that moves a dish too.
TEST_F(DravikShiftTest, TheTouchScreensListsAreReadWholeOnTheGeneratedConfiguration) {
  dialogs_.reset();
  main_.reset();
  {
    TfrmDravikMain generator(Place({"genconfig"}));
    std::unique_ptr<TDravikDialogs> dialogs;
    ASSERT_EQ(common::StartMainWindow(generator, [&] { dialogs = CreateDravikDialogs(generator); }), 0);
  }
  // The generating run ended the program, which leaves the thread's event loops quitting at once until
  // an application loop has run again: the modal dialogs of the program that follows need them.
  QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
  StartProgram();
  main_->CurrentSettings()->BehaviourNode().SetValue("using_touch_interface", true);
  main_->resize(1440, 900);
  main_->show();
  main_->Login();
  TfrmTouchBar* touch = main_->TouchBar();
  ASSERT_NE(touch, nullptr);
  touch->SelectTable(kFreeTable, QStringLiteral("4"));
  Answer<TdlgSelTovarTouch>([](TdlgSelTovarTouch& picker) {
    picker.TovarButtonClick(kBorscht);
    picker.accept();
  });
  touch->NewCheck();
  touch->AddDish();
  QCoreApplication::processEvents();
  testsupport::ExpectWholeCaptions(*touch->edbHeaders(), 3);
  testsupport::ExpectWholeCells(*touch->edbHeaders(), {"WAITER_NAME", "ORDER_NUMBER", "ORDER_TIME"});
  testsupport::ExpectWholeCaptions(*touch->edbContents(), 5);
  testsupport::ExpectWholeCells(*touch->edbContents(),
                                {"TOVAR_NAME", "TOVAR_AMOUNT", "SLL_PRICE", "SLL_SUMM", "MULTICHECK"});
}

// A cash movement before or after midnight, then a cash-out of more than the drawer holds.
struct TMovesAroundMidnight {
  const char* name;
  int first_at;  // minutes from today's midnight; below 0 is last night
  bool first_in;
  int cash_out_at;
};
void PrintTo(const TMovesAroundMidnight& moves, std::ostream* out) {
  *out << moves.name;
}

class DravikDrawerTest : public DravikShiftTest, public ::testing::WithParamInterface<TMovesAroundMidnight> {
 protected:
  // Both dialogs judge the day at that moment.
  void SetTime(int minutes_from_midnight) {
    const QDate today = QDate::currentDate();
    const base::TDateTime at =
        base::EncodeDate(today.year(), today.month(), today.day()) + minutes_from_midnight / 1440.0;
    dialogs_->dlgTakeMoney->SetClock([at] { return at; });
    dialogs_->dlgPassCash->SetClock([at] { return at; });
  }
  base::Currency Proposed() {
    base::Currency proposed;
    Answer<common::TdlgPassCash>([&proposed](common::TdlgPassCash& dialog) {
      proposed = dialog.TodaySumm();
      dialog.reject();
    });
    main_->PassCash();
    return proposed;
  }
  // True when the movement was taken; a refusal is answered.
  bool Move(bool in, base::Currency sum, bool refusal_expected) {
    bool stayed = false;
    Answer<common::TdlgTakeMoney>([&](common::TdlgTakeMoney& dialog) {
      CashOut(dialog, QString::fromStdString(base::FormatCurr("0.00", sum)));
      (in ? dialog.rbnCashIn() : dialog.rbnCashOut())->setChecked(true);
      if (refusal_expected) {
        prompter_->Queue(gui::Answer::kOk);
      }
      if (!ReadyForATap(dialog)) {
        return;
      }
      QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
      stayed = dialog.isVisible();
      if (stayed) {
        dialog.reject();
      }
    });
    main_->TakeMoney();
    return !stayed;
  }
};

// A movement between midnight and six is dated the day before, which the hand-over after midnight does
// not count: the drawer still counts every movement since the last hand-over, so no cash-out takes more
// than is left, and none more than the hand-over proposes, which never goes below nothing.
TEST_P(DravikDrawerTest, NoCashOutAroundMidnightTakesMoreThanTheDrawer) {
  const TMovesAroundMidnight& moves = GetParam();
  Configure([](const common::TSettingsNode&) {});
  main_->Login();
  // Cash taken out before the last hand-over is no longer in the drawer's count; every movement below
  // comes after it.
  Exec(
      "insert into m_money (pay_date, pay_summ, pay_form, incoming, destination, commited, storage, "
      "cachedesk) values (dateadd(-3 day to current_timestamp), 5000, 1, 0, 'Інкасація', 1, 1, 3)");
  Exec("update s_cash set p_time = current_timestamp where cachedesk = 3");
  SetTime(moves.first_at);
  const base::Currency drawer = Proposed();
  ASSERT_GT(drawer, base::Currency(100)) << base::CurrToStr(drawer);
  const base::Currency first = base::Currency::FromRaw(drawer.Raw() / 10 * 6);
  ASSERT_TRUE(Move(moves.first_in, first, false));

  SetTime(moves.cash_out_at);
  // A cash-in the hand-over does not count cannot be paid out: its proposal would go below nothing.
  const base::Currency left = moves.first_in ? drawer : drawer - first;
  const base::Currency too_much = left + base::Currency::FromRaw(100);
  const std::string rows = "select count(*) from m_money where cachedesk = 3";
  const double before = Number(rows);
  ASSERT_FALSE(Move(false, too_much, true));
  ASSERT_FALSE(prompter_->asked().empty());
  EXPECT_EQ(prompter_->asked().back().question.text.toStdString(),
            base::Format("Ви намагаєтесь вилучити %m в той час як у касі є %m", too_much, left));
  EXPECT_EQ(Number(rows), before) << "nothing written";
  EXPECT_TRUE(Move(false, left, false));
  EXPECT_FALSE(Move(false, base::Currency::FromRaw(100), true)) << "nothing more";

  SetTime(moves.cash_out_at + 20);
  const base::Currency proposed = Proposed();
  EXPECT_GE(proposed, base::Currency());
  // Hand-overs at this hour as usual: no question about an unusual one.
  Exec("update s_cash set p_time = current_timestamp");
  Answer<common::TdlgPassCash>([](common::TdlgPassCash& dialog) {
    dialog.edtLogin()->setText(QStringLiteral("oksana"));
    dialog.edtPassword()->setText(QStringLiteral("kasa-2024"));
    dialog.btnOK()->click();
  });
  main_->PassCash();
  EXPECT_EQ(Number("select pass_summ from s_cash where cachedesk = 3 and p_date = current_date"),
            proposed.ToDouble());
  EXPECT_TRUE(prompter_->AllUsed());
}

INSTANTIATE_TEST_SUITE_P(
    Moves, DravikDrawerTest,
    ::testing::Values(TMovesAroundMidnight{"TwoCashOutsAfterMidnight", 60, false, 70},
                      TMovesAroundMidnight{"OneBeforeAndOneAfterMidnight", -60, false, 60},
                      TMovesAroundMidnight{"ACashInAfterMidnightACashOutInTheMorning", 60, true, 7 * 60}),
    [](const ::testing::TestParamInfo<TMovesAroundMidnight>& moves) {
      return std::string(moves.param.name);
    });

}  // namespace
}  // namespace bar
