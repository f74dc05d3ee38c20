/*
 * Operates the bar program's main window as a bartender would and checks both the screen and the
 * database. Each login opens an order window and, from seven o'clock, the cash day; the window
 * then takes scans, amounts, table moves and state changes for its current order. Login dialogs,
 * the hour and the message boxes are answered by the test, which must queue an answer before the
 * step that asks. Stored settings decide which changes are allowed, so some steps run before and
 * after the defaults are loaded.
 */
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "bar/dravik_dialogs.h"
#include "bar/dravik_main.h"
#include "common/ui/windows/option_choice_dialog.h"
#include "control_walk.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "program_test.h"

namespace bar {
namespace {

// The login and hour callbacks read login_ and hour_ at the moment they are asked, so a test
// changes the answer by assigning to these fields between steps.
class DravikTest : public common::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // The bar's workstation: cash desk 3.
    setenv("TORNEL_SUBSTIP", "192.168.1.22", 1);
    // Without the demo company's touch screen and ticket files: each test sets what it needs.
    Exec("delete from s_blockyaml where block_type = 'app_dravik' and block_name = 'company'");
    // The window comes before its dialogs, which are built on it; the address and the database are
    // already prepared by then.
    main_ = std::make_unique<TfrmDravikMain>(Place());
    main_->FormCreate();
    dialogs_ = CreateDravikDialogs(*main_);
    main_->SetLoginDialog([this] { return login_; });
    main_->SetHourSource([this] { return hour_; });
  }
  void TearDown() override {
    // The dialogs were made from the main window, so they go first, and the base class tears down
    // its part last.
    dialogs_.reset();
    main_.reset();
    ProgramTest::TearDown();
  }
  // The default configuration stored and read, as after genconfig.
  void UseDefaults() {
    const std::unique_ptr<common::TAppSettings> defaults = main_->BuildDefaultSettings();
    main_->CustomizeDefaultConfig(*defaults);
    main_->SaveSettingsBlock("default", "", defaults->ToSerializedString());
    // Saving alone changes just the database; this reads the stored block into the running
    // program.
    main_->LoadSettingsManager();
  }
  fb::Value Query(const std::string& sql) {
    fb::Transaction t(db_, fb::TransactionParams::ReadCommitted());
    fb::Statement s(t, sql);
    s.Execute();
    return s.Fetch() ? s.Get(std::size_t{0}) : fb::Value();
  }
  int Int(const std::string& sql) { return static_cast<int>(Query(sql).AsInt64()); }
  void Exec(const std::string& sql) {
    fb::Transaction t(db_, fb::TransactionParams::WriteReadCommitted());
    fb::Statement(t, sql).Execute();
    t.Commit();
  }

  std::unique_ptr<TfrmDravikMain> main_;
  std::unique_ptr<TDravikDialogs> dialogs_;
  // Worker id and access level: worker 4 with level 1. An empty value stands for a cancelled
  // dialog.
  std::optional<TBarLogin> login_ = TBarLogin{4, 1};
  int hour_ = 10;
};

TEST_F(DravikTest, LoginsOpenTheCashDayOnceAndAnOrderWindowEach) {
  Exec("delete from s_cash where cachedesk = 3");
  const std::string today = "select count(*) from s_cash where cachedesk = 3 and p_date = current_date";
  // A refused login is said and asked again: cancelled then, it opens nothing; right, the day.
  for (const bool right_at_last : {false, true}) {
    // Level 0 means the rights are too low, and id -1 means a wrong name or password; each is
    // followed by its own message and a new question.
    std::vector<std::optional<TBarLogin>> answers = {TBarLogin{4, 0}, TBarLogin{-1, 0}};
    answers.push_back(right_at_last ? std::optional<TBarLogin>(TBarLogin{4, 1}) : std::nullopt);
    // Each call uses up one answer, so an empty list afterwards proves that the login was asked
    // three times.
    main_->SetLoginDialog([&answers] {
      const std::optional<TBarLogin> answer = answers.front();
      answers.erase(answers.begin());
      return answer;
    });
    // The prompter keeps its history over both rounds, so the messages are counted from here.
    const std::size_t asked = prompter_->asked().size();
    prompter_->Queue(gui::Answer::kOk);
    prompter_->Queue(gui::Answer::kOk);
    main_->Login();
    EXPECT_TRUE(answers.empty()) << right_at_last;
    ASSERT_EQ(prompter_->asked().size(), asked + 2) << right_at_last;
    EXPECT_EQ(prompter_->asked()[asked].question.text, QStringLiteral("Недостатньо прав доступу."));
    EXPECT_EQ(prompter_->asked().back().question.text,
              QStringLiteral("Неправильно введені ім'я користувача або пароль доступу."));
    EXPECT_EQ(main_->Bar() != nullptr, right_at_last);
    EXPECT_EQ(main_->UserID(), right_at_last ? 4 : -1);
  }
  // The previous callback refers to the loop's own list, which no longer exists; it must be
  // replaced before the next login.
  main_->SetLoginDialog([this] { return login_; });
  EXPECT_EQ(Int(today), 1);
  Exec("delete from s_cash where cachedesk = 3");
  hour_ = 6;
  main_->Login();
  EXPECT_EQ(Int(today), 0) << "before seven the previous day stays current";
  hour_ = 7;
  main_->Login();
  main_->Login();
  EXPECT_EQ(Int(today), 1);
  // One window from the successful round above, one at six o'clock and two at seven: 4. The
  // cancelled round opened none.
  EXPECT_EQ(main_->OrderWindows().size(), 4u);
  EXPECT_EQ(main_->Bar()->windowTitle(), QStringLiteral("Замовлення"));
  EXPECT_EQ(main_->Bar()->fdsHeaders().RecordCount(), 4) << "today's unpaid demo orders";
}

TEST_F(DravikTest, AnOrderIsTakenMovedAndAdvancedByRights) {
  main_->Login();
  TfrmBar* bar = main_->Bar();
  ASSERT_NE(bar, nullptr);
  // The demo shift: orders of every state but the paid one, newest first.
  EXPECT_EQ(bar->fdsHeaders().RecordCount(), 4);
  ASSERT_NE(bar->TableCell(113), nullptr);
  EXPECT_EQ(bar->TableCell(113)->property("state").toInt(), 2);

  bar->NewOrder();
  const int order = bar->OrderID();
  // The demo orders have the ids up to 5, so a larger one is the new order.
  EXPECT_GT(order, 5);
  bar->ScanBarcode(QStringLiteral("2000000020015"));
  EXPECT_EQ(bar->OrderID(), order);
  // A signed amount is added to the present one: 1 + 2 = 3, and 3 * 45 = 135 to pay.
  bar->ChangeAmount(QStringLiteral("+2"));
  EXPECT_EQ(
      Query("select tovar_amount from cbr_order_body where head_id = " + std::to_string(order)).AsDouble(),
      3);
  EXPECT_EQ(bar->lblToPay()->text(), QStringLiteral("До оплати: 135,00"));
  // A signed price works the same way: 45 - 5 = 40, times 3 is 120. Without a sign, as below, the
  // number replaces the price.
  bar->ChangePrice(QStringLiteral("-5"));
  EXPECT_EQ(bar->lblToPay()->text(), QStringLiteral("До оплати: 120,00"));
  bar->ChangePrice(QStringLiteral("45"));
  // The change is 200 - 135 = 65, counted with the price put back to 45.
  bar->PaidChanged(QStringLiteral("200"));
  EXPECT_TRUE(bar->lblRest()->text().startsWith(QStringLiteral("Здача: 65,00")))
      << bar->lblRest()->text().toStdString();

  // The whole order to a free table; an occupied one refuses.
  prompter_->Queue(gui::Answer::kOk);
  bar->TablePanelClick(113, true);
  EXPECT_EQ(prompter_->asked().back().question.text, QStringLiteral("Цей столик зайнятий."));
  // Moving to a free table asks for confirmation, so a yes must be waiting.
  prompter_->Queue(gui::Answer::kYes);
  bar->TablePanelClick(114, true);
  EXPECT_EQ(Int("select table_id from cbr_order_head where id = " + std::to_string(order)), 114);

  // Without the default configuration `bar.readonly` is missing and refuses state changes.
  bar->ChangeOrderState(2);
  EXPECT_EQ(Int("select order_state from cbr_order_head where id = " + std::to_string(order)), 1);
  UseDefaults();
  main_->Login();
  // The new login opened another order window; the old pointer would still act on the previous
  // one, and the order has to be found again in the new list.
  bar = main_->Bar();
  bar->fdsHeaders().Locate("ID", order);
  bar->ChangeOrderState(2);
  EXPECT_EQ(bar->OrderState(), 2);
  bar->ChangeAmount(QStringLiteral("5"));
  EXPECT_EQ(
      Query("select tovar_amount from cbr_order_body where head_id = " + std::to_string(order)).AsDouble(), 3)
      << "amounts are frozen once the order went to the kitchen";
  bar->MarkLinesReady();
  EXPECT_EQ(bar->OrderState(), 4);

  // A line in state 4 goes with rights 3 but not with 2.
  login_ = TBarLogin{3, 2};
  bar->DeleteLine();
  EXPECT_EQ(
      Int("select count(*) from cbr_order_body where deleted = 0 and head_id = " + std::to_string(order)), 1);
  login_ = TBarLogin{2, 3};
  bar->DeleteLine();
  EXPECT_EQ(
      Int("select count(*) from cbr_order_body where deleted = 0 and head_id = " + std::to_string(order)), 0);

  prompter_->Queue(gui::Answer::kYes);
  bar->MarkOrderPaid();
  // Order 1 is the paid demo order; a scan must not add goods to it.
  ASSERT_TRUE(bar->fdsHeaders().Locate("ID", 1));
  bar->ScanBarcode(QStringLiteral("2000000020077"));
  EXPECT_GT(bar->OrderID(), order) << "a scan onto a paid order starts a new one";
  bar->fdsHeaders().Locate("ID", order);
  // Paid orders stay listed with the default `showclosedorders`; deleting one needs rights above 2.
  login_ = TBarLogin{3, 2};
  bar->DelOrder();
  EXPECT_EQ(Int("select deleted from cbr_order_head where id = " + std::to_string(order)), 0);
  login_ = TBarLogin{1, 4};
  bar->DelOrder();
  EXPECT_EQ(Int("select deleted from cbr_order_head where id = " + std::to_string(order)), 1);
  // The log names worker 1, who gave the rights for the deletion, and not worker 4, who is logged
  // in.
  EXPECT_EQ(Int("select log_userid from s_log"), 1);

  // Read in binary so that the CR LF checked below is not altered.
  const std::string actions = [&] {
    std::ifstream in(program_dir_.path() / "useraction.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  EXPECT_NE(actions.find("   На барі створено нове замовлення\r\n"), std::string::npos);
  EXPECT_NE(actions.find("Статус замовлення ІД=" + std::to_string(order) + " змінено на 2"),
            std::string::npos);
  EXPECT_NE(actions.find("Запит про видалення замовлення ІД=" + std::to_string(order)), std::string::npos);
}

TEST_F(DravikTest, DepositsOnlyForUnservedOrders) {
  main_->Login();
  TfrmBar* bar = main_->Bar();
  // Order 2 is already served, so the deposit is refused with a message and no dialog is needed.
  ASSERT_TRUE(bar->fdsHeaders().Locate("ID", 2));
  prompter_->Queue(gui::Answer::kOk);
  main_->Deposit();
  EXPECT_EQ(prompter_->asked().back().question.text,
            QStringLiteral("Завдаток можна вносити лише для необслужених замовлень."));
  ASSERT_TRUE(bar->fdsHeaders().Locate("ID", 4));
  // Stands in for the user: fills in the sum and reports the dialog as accepted without showing
  // it.
  main_->SetModalRunner([](QDialog& dialog) {
    dialog.findChild<QLineEdit*>(QStringLiteral("edtSum"))->setText(QStringLiteral("300"));
    return true;
  });
  main_->Deposit();
  // The deposit both marks the order and writes the money row; the two are checked together.
  EXPECT_EQ(Int("select order_forward from cbr_order_head where id = 4"), 1);
  EXPECT_EQ(Query("select pay_summ from m_money where destination = 'Завдаток з замовлення.'").AsDouble(),
            300);
}

TEST_F(DravikTest, GeneratedDefaultsHoldTheBarBehaviour) {
  const std::unique_ptr<common::TAppSettings> defaults = main_->BuildDefaultSettings();
  main_->CustomizeDefaultConfig(*defaults);
  const common::TSettingsNode behaviour = defaults->BehaviourNode();
  // The fallbacks in these checks differ from the expected values, so a missing key fails the test
  // instead of passing by chance.
  EXPECT_EQ(behaviour.GetIntByPath("bar.delminrights", 0), 3);
  EXPECT_EQ(behaviour.GetIntByPath("bar.delmaxstate", 0), 4);
  EXPECT_EQ(behaviour.GetStrByPath("takemoney.ctype"), "8");
  EXPECT_FALSE(behaviour.GetBoolByPath("bar.readonly", true));
  // The devices are written switched off, for the company's layer to switch on.
  EXPECT_FALSE(behaviour.GetBool("using_touch_interface", true));
  EXPECT_FALSE(behaviour.GetBoolByPath("cashdesk.scales.enabled", true));
  EXPECT_TRUE(behaviour.Node("printclient").Contains("kitchen"));
  EXPECT_FALSE(defaults->PanelNode().Node("tbtNewOrder").IsNil())
      << "the tool bar's buttons are configurable";
}

TEST_F(DravikTest, EveryToolButtonActsOrIsDisabledWithAHint) {
  UseDefaults();
  main_->Login();
  // Dialogs opened by the buttons are turned down at once, so none of them waits for a user.
  main_->SetModalRunner([](QDialog&) { return false; });
  const auto refusing = std::make_shared<common::RefusingPrompter>();
  gui::SetPrompter(refusing);
  // The walk gets the log as a function because its text grows while the buttons are pressed.
  common::WalkToolButtons(*main_, [this] { return LogText(); });
  EXPECT_TRUE(main_->ToolButton(QStringLiteral("tbtInventory"))->isEnabled());
}

}  // namespace
}  // namespace bar
