// A bartender's wrong input at the touch screen is said, never taken silently: a short paid amount,
// a wrong login at the checkout, a negative cash-out and a move without a ticked dish.
#include <QTest>

#include <gtest/gtest.h>

#include "touch_shift_fixture.h"

namespace bar {
namespace {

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

TEST_F(DravikShiftTest, ACashMovementOfNoPositiveSumIsRefusedAndNothingWritten) {
  Configure([](const common::TSettingsNode&) {});
  const double rows = Number("select count(*) from m_money");
  for (const char* sum : {"-50", "0", "abc"}) {
    bool stayed = false;
    Answer<common::TdlgTakeMoney>([&](common::TdlgTakeMoney& dialog) {
      dialog.rbnCashOut()->setChecked(true);
      dialog.edtSumm()->setText(QString::fromUtf8(sum));
      dialog.edeReason()->setText(QStringLiteral("Інкасація"));
      dialog.edtUser()->setText(QStringLiteral("oksana"));
      dialog.edtPassword()->setText(QStringLiteral("kasa-2024"));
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

}  // namespace
}  // namespace bar
