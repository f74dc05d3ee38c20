/*
 * Drives the bar's calculator, its payment, discount, dish and cash dialogs and the touch window
 * from code, then checks what the widgets show and which rows the database holds. Tests on
 * DravikShiftTest reach the dialogs through dialogs_ and the window through main_; tests on
 * TouchRulesTest start with the touch window open at a table. A modal dialog blocks its caller, so
 * its handler is given with Answer, and the reply to a message with prompter_->Queue, before the
 * call that opens it. Permission tests reassign login_ between calls and compare both the message
 * and the stored state.
 */
#include <QGroupBox>
#include <QMenu>
#include <QTest>
#include <string>

#include "bar/touch_plan.h"
#include "common/ui/windows/option_choice_dialog.h"
#include "control_walk.h"
#include "dravik_shift_fixture.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/grid_view.h"
#include "touch_shift_fixture.h"

namespace bar {
namespace {

constexpr int kEspresso = 2001;
constexpr int kSupplier = 2;

// Reads an amount with the Ukrainian settings, so a fraction takes a comma, as in "4,9995". The
// parse result is dereferenced unchecked: pass literals that are known to parse.
base::Currency Money(const char* text) {
  return *base::TryStrToCurr(text, base::UkrainianFormatSettings());
}

TEST_F(DravikShiftTest, TheCalculatorGivesTheExpressionsValueOrRefusesIt) {
  TdlgCalc& calc = *dialogs_->dlgCalc;
  struct Case {
    std::vector<const char*> keys;
    const char* expression;
    const char* result;
  };
  // Each case gives the keys pressed, the expression they must build and the shown result. 10/3 is
  // shown with two decimals, an unfinished 7* shows N/A, and <- takes back the last key, so 95
  // becomes 9.
  const Case cases[] = {
      {{"7"}, "7", "7"},
      {{"7", "x", "3"}, "7*3", "21"},
      {{"1", ",", "5", "+", "2"}, "1,5+2", "3,5"},
      {{"(", "2", "+", "3", ")", "/", "2"}, "(2+3)/2", "2,5"},
      {{"1", "0", "/", "3"}, "10/3", "3,33"},
      {{"7", "x"}, "7*", "N/A"},
      {{"9", "5", "<-"}, "9", "9"},
  };
  for (const Case& c : cases) {
    // Starting each case from 0 also checks that the first key replaces the zero: pressing 7 must
    // give 7 and not 07.
    calc.SetExpression(QStringLiteral("0"));
    for (const char* key : c.keys) {
      calc.PressKey(QString::fromUtf8(key));
    }
    EXPECT_EQ(calc.Expression(), QString::fromUtf8(c.expression));
    EXPECT_EQ(calc.edtResult()->text(), QString::fromUtf8(c.result)) << c.expression;
    // OK must be enabled exactly when there is a result. The std::string makes this a comparison
    // of text; two char pointers would compare addresses.
    EXPECT_EQ(calc.btnOK()->isEnabled(), std::string(c.result) != "N/A") << c.expression;
  }
  calc.SetExpression(QStringLiteral("5*A"));
  EXPECT_FALSE(calc.ExpResult().has_value()) << "a word is no number";

  // Cancel clears a typed expression first, and only then puts the calculator away.
  bool closed = false;
  // Popup blocks until the calculator is put away, so the key presses are scheduled first and run
  // from the event loop that Popup starts.
  QTimer::singleShot(0, &calc, [&] {
    calc.PressKey(QStringLiteral("4"));
    calc.PressKey(QStringLiteral("Cancel"));
    EXPECT_TRUE(calc.isVisible());
    EXPECT_EQ(calc.Expression(), QStringLiteral("0"));
    calc.PressKey(QStringLiteral("Cancel"));
    closed = !calc.isVisible();
  });
  EXPECT_FALSE(calc.Popup(10, 10));
  // Set at the end of the scheduled lambda, so it also proves that the key presses ran and that
  // the second Cancel closed the window.
  EXPECT_TRUE(closed);
}

TEST_F(DravikShiftTest, TheCloseAndDiscountDialogsComputeTheChangeAndTheDiscount) {
  TdlgCloseOrder& close = *dialogs_->dlgCloseOrder;
  close.SetOrderSumm(Money("150"));
  // The change is the paid sum less the 150 due: 200 leaves 50 and 150,5 leaves 0,5. Paying 100
  // gives -50, so a shortfall is shown as a negative sum and not cut to zero.
  for (const auto& [paid, rest] : {std::pair{"200", "50"}, {"100", "-50"}, {"150,5", "0,5"}}) {
    close.edtPayedSumm()->setText(QString::fromUtf8(paid));
    close.PayedTyped(QString::fromUtf8(paid));
    EXPECT_EQ(close.RestSumm(), Money(rest)) << paid;
    EXPECT_EQ(close.edtRestSumm()->text(), QString::fromUtf8(rest)) << paid;
  }
  // A full stop typed at the end is the decimal comma; text that is no number keeps the last sum.
  close.edtPayedSumm()->setText(QStringLiteral("12."));
  close.PayedTyped(QStringLiteral("12."));
  EXPECT_EQ(close.edtPayedSumm()->text(), QStringLiteral("12,"));
  EXPECT_EQ(close.PayedSumm(), Money("12"));
  close.PayedTyped(QStringLiteral("12,x"));
  EXPECT_EQ(close.PayedSumm(), Money("12"));
  // Leaving the field is imitated by emitting its signal. The field still holds "12," and is
  // rewritten from the kept sum as "12".
  Q_EMIT close.edtPayedSumm()->editingFinished();
  EXPECT_EQ(close.edtPayedSumm()->text(), QStringLiteral("12"));

  TdlgMakeDiscount& discount = *dialogs_->dlgMakeDiscount;
  discount.SetDocSumm(Money("99,99"));
  discount.findChild<QPushButton*>(QStringLiteral("btnPercent5"))->click();
  // Five percent of 99,99 is 4,9995, which fits the four decimals of Currency exactly. The
  // expected value shows that the discount is not rounded to two decimals.
  EXPECT_EQ(discount.DiscountSumm(), Money("4,9995"));
  discount.findChild<QPushButton*>(QStringLiteral("btnPercent50"))->click();
  EXPECT_EQ(discount.DiscountSumm(), Money("49,995"));
  // Text that is no number must count as a discount of zero, not leave the 49,995 of the last
  // button in force.
  discount.edtDiscountManual()->setText(QStringLiteral("знижка"));
  EXPECT_EQ(discount.DiscountSumm(), base::Currency());
  discount.ScanBarcode(QStringLiteral("200000002001"));
  EXPECT_TRUE(discount.DiscountCode().isEmpty()) << "twelve digits are no card";
  discount.ScanBarcode(QStringLiteral("2000000020015"));
  EXPECT_EQ(discount.DiscountCode(), QStringLiteral("2000000020015"));
  EXPECT_EQ(discount.edtDiscountCode()->text(), QStringLiteral("2000000020015"));
}

TEST_F(DravikShiftTest, TheDishPickerKeepsACountPerDish) {
  // The lengths sit on both sides of each step: 17 and 18, 29 and 30, 50 and 51. A longer caption
  // gets a smaller font, down to the 9 passed in.
  for (const auto& [length, size] :
       {std::pair{1, 14}, {17, 14}, {18, 12}, {29, 12}, {30, 10}, {50, 10}, {51, 9}}) {
    EXPECT_EQ(DishCaptionFontSize(length, 9), size) << length;
  }
  EXPECT_EQ(DishCaption(QStringLiteral("Кава-латте")), QStringLiteral("Кава- латте"));

  TdlgSelTovarTouch& picker = *dialogs_->dlgSelTovarTouch;
  picker.ClearTovarList();
  EXPECT_EQ(picker.lblOrderInfo()->text(), QStringLiteral("Замовлення порожнє."));
  picker.TovarButtonClick(kBorscht);
  EXPECT_EQ(picker.lblOrderInfo()->text(), QStringLiteral("Замовлено 1 позицію."));
  // The dish starts at 1, and the two buttons together add 1,5, which gives the 2,5 expected
  // below.
  picker.btnIncrClick();
  picker.btnMoreClick();
  EXPECT_EQ(picker.edtCount()->text(), QStringLiteral("2,5"));
  picker.TovarButtonClick(kEspresso);
  EXPECT_EQ(picker.edtCount()->text(), QStringLiteral("1")) << "a new dish starts at one";
  // Three steps down from 1 would pass zero whichever button takes the larger step, so the
  // expected 0,5 proves the lower limit.
  picker.btnDecrClick();
  picker.btnLessClick();
  picker.btnLessClick();
  EXPECT_EQ(picker.Count(), 0.5) << "the count stays above nothing";
  // Tapped again, a dish shows its own count; a group's page takes the count from it.
  picker.TovarButtonClick(kBorscht);
  EXPECT_EQ(picker.Count(), 2.5);
  // With a group's page open no dish is current, so the next click on the plus button must leave
  // both counts as they were.
  picker.GroupButtonClick(0);
  picker.btnIncrClick();
  // The borscht has the higher id yet comes first: the list follows the order of the first tap,
  // and tapping a dish again does not move it to the end.
  const std::vector<std::pair<int, double>> expected = {{kBorscht, 2.5}, {kEspresso, 0.5}};
  EXPECT_EQ(picker.TovarList(), expected);
}

TEST_F(TouchRulesTest, AWaiterClosesOnlyHisChecksAndOnlyASeniorReopensThem) {
  const int check = NewCheckWithBorscht(taras_);
  ASSERT_GT(check, 0);
  // Queues the login typed into the closing dialog, then closes the current check. The user typed
  // there is the one whose rights are judged, which is why login_ stays unchanged in these two
  // calls.
  const auto close_as = [this](const char* user, const char* password) {
    Answer<TdlgCloseOrder>([user, password](TdlgCloseOrder& dialog) { LogIn(dialog, user, password); });
    touch_->CloseOrRollbackCheck();
  };
  // Answers the refusal message that the first attempt is expected to raise; the second attempt
  // succeeds and needs no reply.
  prompter_->Queue(gui::Answer::kOk);
  close_as("petro", "sklad-2024");
  EXPECT_EQ(LastMessage(), QStringLiteral("Ви не можете закривати чужі чеки"));
  // State 5 is a closed check, so anything below it means that the refused attempt changed nothing
  // that matters here.
  EXPECT_LT(State(check), 5);
  close_as("taras", "prodavets");
  EXPECT_EQ(State(check), 5);

  // The check is closed by now, so the list is switched to closed checks before the check is
  // looked up. On such a row the same button offers the rollback.
  touch_->ToggleClosedChecks();
  ASSERT_TRUE(touch_->fdsHeaders().Locate("ID", check));
  EXPECT_EQ(touch_->ActionButton(QStringLiteral("btnCloseCheck"))->text(), QStringLiteral("Відкотити чек"));
  // Rights 2 are still too low to reopen a check. The next login, with rights 3, succeeds on the
  // same row without any message to answer.
  login_ = petro_;
  prompter_->Queue(gui::Answer::kOk);
  touch_->CloseOrRollbackCheck();
  EXPECT_EQ(LastMessage(), QStringLiteral("Ви не можете відкочувати проведені чеки"));
  EXPECT_EQ(State(check), 5);
  login_ = oksana_;
  touch_->CloseOrRollbackCheck();
  EXPECT_EQ(State(check), 2) << "a reopened check is back at the kitchen, not served";
}

TEST_F(TouchRulesTest, DishesMoveBetweenTheChecksOfOneTableAndChecksToAnotherTable) {
  // The table's check paid earlier today takes no more dishes: one open check is nowhere to move to.
  ASSERT_EQ(Number("select count(*) from cbr_order_head where table_id = 114 and order_state = 5"), 1);
  const int first = NewCheckWithBorscht(taras_);
  prompter_->Queue(gui::Answer::kOk);
  touch_->MoveDishesToCheck();
  EXPECT_EQ(LastMessage(), QStringLiteral("Страви можна переносити лише у межах одного столика. \r\n"
                                          "Створіть новий чек на цьому столику якщо потрібно."));

  // The new check becomes the current one, so the first must be located again before LineID can
  // give the borscht to be moved.
  touch_->NewCheck();
  const int second = touch_->CheckID();
  ASSERT_NE(second, first);
  ASSERT_TRUE(touch_->fdsHeaders().Locate("ID", first));
  const int dish = touch_->LineID();
  // A tap on the tick cell ticks the dish, a second unticks it.
  gui::DataGrid& dishes = *touch_->edbContents();
  int tick_column = 0;
  // Finds the tick column by field name, so a change in column order does not matter. If the field
  // is missing, the loop stops at ColumnCount and the assertion after it fails.
  while (tick_column < dishes.ColumnCount() &&
         dishes.Column(tick_column).field_name != QStringLiteral("MULTICHECK")) {
    ++tick_column;
  }
  ASSERT_LT(tick_column, dishes.ColumnCount());
  const QModelIndex tick_cell = dishes.view()->model()->index(0, tick_column);
  // The cell's box shows the tick.
  for (const bool ticked : {true, false, true}) {
    // The view's signal is emitted directly in place of a mouse click. The three passes end on
    // true, which leaves the dish ticked for the move below.
    Q_EMIT dishes.view()->clicked(tick_cell);
    EXPECT_EQ(touch_->TickedDishes().count(dish), ticked ? 1u : 0u);
    EXPECT_EQ(tick_cell.data(Qt::CheckStateRole).toInt(), ticked ? Qt::Checked : Qt::Unchecked) << ticked;
  }
  const std::string second_number =
      Query("select order_number from cbr_order_head where id = " + std::to_string(second)).AsString();
  // This handler runs inside MoveDishesToCheck, while the dialog is open. Its captures by
  // reference hold because that call is made before the locals go out of scope.
  Answer<common::TdlgSelOptions>([&](common::TdlgSelOptions& dialog) {
    // Another workstation's change refreshes the window meanwhile: the ticks stay.
    touch_->ProcessEvent(QStringLiteral("cbr_order_changed"), 1);
    // The target is picked by the order number on its radio button. The button's place in this
    // list serves as the option index, so both must keep the same order.
    const QList<QRadioButton*> items = dialog.rgrOptions()->findChildren<QRadioButton*>();
    for (int i = 0; i < items.size(); ++i) {
      if (items[i]->text() == QString::fromStdString(second_number)) {
        dialog.SetSelectedOption(i);
      }
    }
    dialog.accept();
  });
  touch_->MoveDishesToCheck();
  EXPECT_EQ(Number("select head_id from cbr_order_body where id = " + std::to_string(dish)), second);
  EXPECT_EQ(touch_->CheckID(), first) << "the check moved from stays current";

  // Another waiter's dish is his to take away, or a senior's.
  ASSERT_TRUE(touch_->fdsHeaders().Locate("ID", second));
  login_ = petro_;
  prompter_->Queue(gui::Answer::kOk);
  // The dish belongs to a check of another waiter and the current login has rights 2, so the
  // removal is refused and the row keeps deleted = 0.
  touch_->RemoveDish();
  EXPECT_EQ(LastMessage(), QStringLiteral("Ви не можете видаляти чужі позиції"));
  EXPECT_EQ(Number("select deleted from cbr_order_body where id = " + std::to_string(dish)), 0);

  login_ = taras_;
  // The check located above is still current, so this moves the second check, now under its own
  // waiter's login.
  touch_->MoveCheckToTable(kFreeTable + 1);
  EXPECT_EQ(Number("select table_id from cbr_order_head where id = " + std::to_string(second)),
            kFreeTable + 1);
}

TEST_F(TouchRulesTest, ATableAddedToThePlanIsThereAfterARestart) {
  login_ = taras_;
  touch_->SetEditPlotAllowed(true);
  EXPECT_FALSE(touch_->EditPlotAllowed()) << "a waiter does not edit the plan";
  login_ = oksana_;
  touch_->SetEditPlotAllowed(true);
  ASSERT_TRUE(touch_->EditPlotAllowed());
  // Halls and tables on the plan are found by object name, a prefix followed by the id in
  // cbr_places: Hall101 here, Table and the new id further down.
  QWidget* hall = touch_->pnlPlot()->findChild<QWidget*>(QStringLiteral("Hall") + QString::number(101));
  ASSERT_NE(hall, nullptr);

  // Replies are used in the order queued: first the blank name, then OK for the message that
  // refuses it. The spaces show that a name of blanks counts as no name.
  prompter_->Queue(std::optional<QString>(QStringLiteral("  ")));
  prompter_->Queue(gui::Answer::kOk);
  touch_->AddTable(hall);
  EXPECT_EQ(LastMessage(), QStringLiteral("Необхідно вказати назву столика"));
  prompter_->Queue(std::optional<QString>(QStringLiteral("Біля вікна")));
  touch_->AddTable(hall);
  // Looks the table up by all that AddTable must store: its name, its hall as parent, its type and
  // its cash desk. The id is needed to find the button after the restart.
  const int table =
      static_cast<int>(Number("select id from cbr_places where place_name = 'Біля вікна' and deleted = 0 "
                              "and place_type = 3 and place_parent = 101 and place_cash = 3"));
  ASSERT_GT(table, 0);
  prompter_->Queue(gui::Answer::kOk);
  // A hall is passed where a table is expected, so the call must end in a message and delete
  // nothing.
  touch_->DeleteTable(hall);
  EXPECT_EQ(LastMessage(), QStringLiteral("Виберіть який саме столик потрібно видалити."));

  // Logging in again stands for the restart and builds another touch window. From here on use
  // again, because touch_ still holds the pointer taken in SetUp.
  main_->Login();
  TfrmTouchBar* again = main_->TouchBar();
  ASSERT_NE(again, touch_);
  QWidget* button = again->pnlPlot()->findChild<QWidget*>(QStringLiteral("Table") + QString::number(table));
  ASSERT_NE(button, nullptr);
  login_ = oksana_;
  // Permission to edit the plan belongs to the window, so the new one must be granted it before a
  // table can be deleted.
  again->SetEditPlotAllowed(true);
  again->DeleteTable(button);
  // Deleting a table marks its row and does not remove it, so the query by id still finds it.
  EXPECT_EQ(Number("select deleted from cbr_places where id = " + std::to_string(table)), 1);
}

TEST_F(TouchRulesTest, TheClassicWindowsOrderButtonsAreDisabledOnTheTouchScreen) {
  for (const char* name :
       {"tbtNewOrder", "tbtApplyOrder", "tbtCancelOrder", "tbtPrint", "tbtConvert", "tbtDeposit"}) {
    const QAction* button = main_->ToolButton(QString::fromLatin1(name));
    EXPECT_FALSE(button->isEnabled()) << name;
    EXPECT_EQ(button->toolTip(), QStringLiteral("Ця дія в програмі недоступна")) << name;
  }
  EXPECT_TRUE(main_->ToolButton(QStringLiteral("tbtCash"))->isEnabled());
  // From here dialogs are declined and questions refused, so the walk over the tool buttons cannot
  // stop at a window that waits for an answer.
  main_->SetModalRunner([](QDialog&) { return false; });
  gui::SetPrompter(std::make_shared<common::RefusingPrompter>());
  common::WalkToolButtons(*main_, [this] { return LogText(); });
}

TEST_F(DravikShiftTest, TheCashDialogDatesTheMovementAndProposesTheSumOfACounterparty) {
  Configure([](const common::TSettingsNode&) {});
  common::TdlgTakeMoney& dialog = *dialogs_->dlgTakeMoney;
  const QDate today = QDate::currentDate();
  const base::TDateTime midnight = base::EncodeDate(today.year(), today.month(), today.day());
  // Opens the cash dialog with its clock set to the given time, notes the proposed date and
  // cancels. TDateTime counts in days, so minutes are divided by 1440: 5:59 is 359/1440 past
  // midnight. The clock captures by value because it stays in the dialog after this lambda
  // returns.
  const auto day_at = [&](int hour, int minute) {
    dialog.SetClock([=] { return midnight + (hour * 60 + minute) / 1440.0; });
    QDate day;
    Answer<common::TdlgTakeMoney>([&](common::TdlgTakeMoney& shown) {
      day = shown.PayDate();
      shown.reject();
    });
    main_->TakeMoney();
    return day;
  };
  // Until 6:00 a movement still belongs to the shift of the day before; 6:00 itself already counts
  // as today.
  EXPECT_EQ(day_at(5, 59), today.addDays(-1));
  EXPECT_EQ(day_at(6, 0), today);
  // The stored shift time moves the limit to 8:00. It takes effect at the next opening, without a
  // new login.
  Exec("insert into s_settings (key_name, key_value) values ('CASH_SHIFT_TIME', '08:00:00')");
  EXPECT_EQ(day_at(7, 59), today.addDays(-1));
  EXPECT_EQ(day_at(8, 0), today);

  // The expected sum is read from the database, not written here, so the test does not depend on
  // the exact balance of the supplier.
  const double owed = Number("select saldo_incfin - saldo_outfin from getcalcs_cagent1(null, 2, null, null)");
  const auto shown_money = [](double value) {
    return QString::number(value, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
  };
  Answer<common::TdlgTakeMoney>([&](common::TdlgTakeMoney& shown) {
    shown.FillForCounterparty(kSupplier, -1, QString());
    EXPECT_TRUE(shown.rbnCashOut()->isChecked());
    EXPECT_EQ(shown.edeReason()->text(), QStringLiteral("Розрахунки з постачальником Молочний світ"));
    EXPECT_EQ(shown.edtSumm()->text(), shown_money(owed));
    // A sum and a reason of the user's own stay when the supplier is chosen again.
    shown.edtSumm()->setText(QStringLiteral("10,00"));
    shown.edeReason()->setText(QStringLiteral("За молоко"));
    shown.FillForCounterparty(kSupplier, 2, QStringLiteral("Молочний світ"));
    EXPECT_EQ(shown.edtSumm()->text(), QStringLiteral("10,00"));
    EXPECT_EQ(shown.edeReason()->text(), QStringLiteral("За молоко"));
    // A worker's advance starts from nothing.
    shown.rbnCashIn()->setChecked(true);
    shown.FillForCounterparty(4, 6, QStringLiteral("Тарас"));
    EXPECT_TRUE(shown.rbnCashOut()->isChecked());
    EXPECT_EQ(shown.edeReason()->text(), QStringLiteral("Аванс для працівника Тарас"));
    EXPECT_EQ(shown.PaySumm(), base::Currency());
    shown.reject();
  });
  main_->TakeMoney();
}

TEST_F(DravikShiftTest, TheCashDialogStaysOpenWithoutAReasonOrARightLogin) {
  Configure([](const common::TSettingsNode&) {});
  main_->Login();
  // Counted before and after, so the test can show that neither refused attempt nor the cancel
  // recorded a movement.
  const std::string rows = "select count(*) from m_money where cachedesk = 3";
  const double before = Number(rows);
  Answer<common::TdlgTakeMoney>([&](common::TdlgTakeMoney& dialog) {
    dialog.edtSumm()->setText(QStringLiteral("25"));
    dialog.edtUser()->setText(QStringLiteral("oksana"));
    EXPECT_FALSE(dialog.btnOK()->isEnabled()) << "no password yet";
    dialog.edtPassword()->setText(QStringLiteral("kasa-2024"));
    // The reply must be queued before the click, because the message opens while the click is
    // being handled.
    prompter_->Queue(gui::Answer::kOk);
    QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
    EXPECT_EQ(prompter_->asked().back().question.text,
              QStringLiteral("Не вказано причину проведення операції."));
    EXPECT_TRUE(dialog.isVisible());
    dialog.edeReason()->setText(QStringLiteral("Розмін"));
    // The reason is now given and the password is wrong, so the login is the one thing left to
    // refuse.
    dialog.edtPassword()->setText(QStringLiteral("kasa"));
    prompter_->Queue(gui::Answer::kOk);
    QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
    EXPECT_EQ(prompter_->asked().back().question.text,
              QStringLiteral("Неправильно введені ім'я користувача або пароль доступу."));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.edtSumm()->text(), QStringLiteral("25")) << "nothing typed is lost";
    dialog.reject();
  });
  main_->TakeMoney();
  EXPECT_EQ(Number(rows), before);
}

}  // namespace
}  // namespace bar
