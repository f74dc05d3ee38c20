/*
 * Gives touch-window tests a logged-in bar with the free table selected, and helpers that create a
 * check and read back its state and the last message.
 */
#pragma once

#include <string>

#include "dravik_shift_fixture.h"

namespace bar {

inline constexpr int kFreeTable = 114;
inline constexpr int kBorscht = 2004;

// Checks at the free table taken by Taras (rights 1); Oksana (rights 3) may do more.
class TouchRulesTest : public DravikShiftTest {
 protected:
  // The order matters: the touch interface is switched on before Login, and the window is fetched
  // after it.
  void SetUp() override {
    DravikShiftTest::SetUp();
    Configure(
        [](const common::TSettingsNode& behaviour) { behaviour.SetValue("using_touch_interface", true); });
    main_->Login();
    touch_ = main_->TouchBar();
    ASSERT_NE(touch_, nullptr);
    touch_->SelectTable(kFreeTable, QStringLiteral("4"));
  }
  // Sets login_ first so the check belongs to that waiter; login_ keeps this value afterwards.
  int NewCheckWithBorscht(TBarLogin waiter) {
    login_ = waiter;
    Answer<TdlgSelTovarTouch>([](TdlgSelTovarTouch& picker) {
      picker.TovarButtonClick(kBorscht);
      picker.accept();
    });
    touch_->NewCheck();
    touch_->AddDish();
    return touch_->CheckID();
  }
  int State(int check) {
    return static_cast<int>(
        Number("select order_state from cbr_order_head where id = " + std::to_string(check)));
  }
  // Requires that something has been asked already.
  QString LastMessage() const { return prompter_->asked().back().question.text; }

  TfrmTouchBar* touch_ = nullptr;
  const TBarLogin taras_{4, 1};
  const TBarLogin petro_{3, 2};
  const TBarLogin oksana_{2, 3};
};

}  // namespace bar
