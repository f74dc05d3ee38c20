/*
 * Drives the cash desk's main window the way a cashier would: tool buttons are triggered,
 * callbacks answer the logins, choices and modal dialogs, and results are read from widgets, the
 * hardware state or the shop's database. The fixture builds the main window alone; tests that need
 * the sale window or the dialogs create them with CreateVeskDialogs, after which Cashdesk() is
 * usable. Callbacks have to be installed before the action that asks for them, because the answer
 * is needed inside that call. The dialogs are built on the main window, so they are released
 * before it.
 */
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableWidget>
#include <QToolBar>

#include <gtest/gtest.h>

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "cashdesk/clients/time_accounting_window.h"
#include "cashdesk/reports/cash_report_dialog.h"
#include "cashdesk/sale/check/check_bottom_panel.h"
#include "cashdesk/shell/vesk_dialogs.h"
#include "cashdesk/shell/vesk_main.h"
#include "common/ui/goods/goods_picker.h"
#include "common/ui/windows/option_choice_dialog.h"
#include "control_walk.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/grid_view.h"
#include "program_test.h"
#include "temp_database.h"
#include "whole_texts.h"

namespace cashdesk {
namespace {

using testsupport::ExpectWholeCaptions;
using testsupport::ExpectWholeCells;

class VeskMainTest : public common::ProgramTest {
 protected:
  // The base class goes first, since Place() comes from it. FormCreateVesk follows FormCreate, the
  // order the later tests repeat when they build a window by hand.
  void SetUp() override {
    ProgramTest::SetUp();
    main_ = std::make_unique<TfrmVeskMain>(Place());
    main_->FormCreate();
    main_->FormCreateVesk();
  }
  void TearDown() override {
    // Reverse order of creation: dialogs, window, then the base fixture with the shop the window
    // works on. In tests that made no dialogs the first reset does nothing.
    dialogs_.reset();
    main_.reset();
    ProgramTest::TearDown();
  }

  std::unique_ptr<TfrmVeskMain> main_;
  // Null until a test calls CreateVeskDialogs. It has to outlive the test's use of the sale window
  // and go before main_.
  std::unique_ptr<TVeskDialogs> dialogs_;
};

TEST_F(VeskMainTest, CaptionNamesTheCashDeskAndTheSaleWindowIsOpenFromTheStart) {
  // Only the two ends of the caption are compared, so whatever stands between them may change
  // without failing the test.
  const std::string caption = main_->windowTitle().toStdString();
  EXPECT_TRUE(caption.starts_with("Торнель: веск в.")) << caption;
  EXPECT_TRUE(caption.ends_with(". Каса 1")) << "no organisation without the service: " << caption;
  EXPECT_FALSE(main_->Hardware().PRROStatus().Available);
  EXPECT_FALSE(main_->ToolButton(QStringLiteral("tbtXReport"))->isVisible());

  dialogs_ = CreateVeskDialogs(*main_);
  ASSERT_NE(main_->Cashdesk(), nullptr);
  EXPECT_EQ(main_->Cashdesk()->windowTitle(), QStringLiteral("Чеки"));
  // Active is checked beside IsEmpty because an empty list says something about the day's checks
  // only when the data set is really open.
  EXPECT_TRUE(main_->Cashdesk()->fdsHeaders().Active());
  EXPECT_TRUE(main_->Cashdesk()->fdsHeaders().IsEmpty()) << "the demo checks are of an earlier day";
}

TEST_F(VeskMainTest, FiscalReportsRefuseWithoutTheServiceAndClosingAsksNothing) {
  struct Case {
    // A pointer to member lets one loop run each report on the same window.
    void (TfrmVeskMain::*report)();
    const char* message;
  };
  const Case cases[] = {
      {&TfrmVeskMain::XReport, "Для цього робочого місця не налаштовано ПРРО"},
      {&TfrmVeskMain::ZReport, "Це робоче місце не працює з ПРРО."},
      {&TfrmVeskMain::TaxReport, "Для цього робочого місця не налаштовано ПРРО"},
  };
  for (const Case& c : cases) {
    // The answer is queued before the report runs, as the message is asked and answered within the
    // call.
    prompter_->Queue(gui::Answer::kOk);
    (main_.get()->*c.report)();
    ASSERT_FALSE(prompter_->asked().empty());
    // The list of questions grows over the loop, so the last entry belongs to this case.
    // Neighbouring cases expect different texts, so a report that asked nothing would fail here on
    // its predecessor's message.
    EXPECT_EQ(prompter_->asked().back().question.text.toStdString(), c.message);
  }
  int asked = 0;
  // Counts the questions and answers each with option 1; the comma expression returns 1, not the
  // counter.
  main_->SetOptionChooser([&](const QString&, const QStringList&) { return ++asked, 1; });
  QCloseEvent close;
  // sendEvent delivers at once, so the event can be inspected on the next line. A close event
  // starts out accepted, so a true result means that no handler ignored it.
  QCoreApplication::sendEvent(main_.get(), &close);
  EXPECT_TRUE(close.isAccepted());
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(main_->UserID(), -1);
}

TEST_F(VeskMainTest, AnActiveShiftGuardsTheEnd) {
  // Only the shift flag is raised. The service stays unavailable, as the caption test finds it on
  // a fresh window, which is the combination under test.
  main_->Hardware().MutablePRROStatus().IsActiveShift = true;
  // The guard needs the service: without it the shift does not hold the program.
  QCloseEvent close;
  QCoreApplication::sendEvent(main_.get(), &close);
  EXPECT_TRUE(close.isAccepted());
}

TEST_F(VeskMainTest, ClosingACheckByLoginNeedsRights) {
  dialogs_ = CreateVeskDialogs(*main_);
  main_->SetLoginDialog([] { return std::optional<TLogin>(TLogin{4, 0}); });
  main_->CloseCheckByLogin();
  // Rights 0 feed nothing to the sale window: the worker of the card does not become the user.
  EXPECT_NE(main_->UserID(), 4);
  // The same user 4 as before, now with rights 1, so the rights are the only difference between
  // the refused and the accepted login.
  main_->SetLoginDialog([] { return std::optional<TLogin>(TLogin{4, 1}); });
  main_->CloseCheckByLogin();
  EXPECT_EQ(main_->UserID(), 4);
}

TEST_F(VeskMainTest, GeneratedDefaultsHoldTheCashDeskBehaviour) {
  dialogs_ = CreateVeskDialogs(*main_);
  const std::unique_ptr<common::TAppSettings> defaults = main_->BuildDefaultSettings();
  main_->CustomizeDefaultConfig(*defaults);
  const common::TSettingsNode behaviour = defaults->BehaviourNode();
  // The fallback is the opposite of the expected value: a missing key would return true and fail.
  // The height below works the same way with its fallback 0.
  EXPECT_FALSE(behaviour.GetBoolByPath("cashdesk.accumulate_amounts", true));
  EXPECT_EQ(behaviour.GetStrByPath("passcash.smsreport.text").substr(0, 10), "Daily cash");
  EXPECT_EQ(defaults->FormNode("TfrmCashdesk").GetIntByPath("Aligns.Height", 0), 400);
  EXPECT_FALSE(defaults->PanelNode().Node("tbtNew").IsNil()) << "the tool bar's buttons are configurable";
}

// The desk as a shop starts it: on the configuration its genconfig run stored, at its usual size.
TEST_F(VeskMainTest, CaptionsAreWholeOnTheGeneratedConfiguration) {
  // Released before the next window is built. A plain assignment would construct the new window
  // while the old one was still alive.
  main_.reset();
  main_ = std::make_unique<TfrmVeskMain>(Place({"genconfig"}));
  // The dialogs are created inside the start callback, so they exist while the genconfig run is
  // under way. A result of 0 is required before the stored configuration is used below.
  ASSERT_EQ(common::StartMainWindow(*main_,
                                    [this] {
                                      main_->FormCreateVesk();
                                      dialogs_ = CreateVeskDialogs(*main_);
                                    }),
            0);
  dialogs_.reset();
  main_.reset();
  // Placed without the genconfig argument, so this window starts normally on what the previous one
  // stored.
  main_ = std::make_unique<TfrmVeskMain>(Place());
  main_->FormCreate();
  main_->FormCreateVesk();
  main_->resize(1440, 900);
  main_->show();
  dialogs_ = CreateVeskDialogs(*main_);
  // Showing and resizing post events; they are processed before any column width is measured, or
  // the widths would be those from before the layout.
  QCoreApplication::processEvents();
  TfrmCashdesk* sale = main_->Cashdesk();
  ASSERT_NE(sale, nullptr);
  ExpectWholeCaptions(*sale->edbContents());
  ExpectWholeCaptions(*sale->edbHeaders(), 2);
  // A check sold: its time (hours and minutes) and its goods code are read whole, in the list, the
  // day's cash report and the goods picker; the picker's prices have their kopecks.
  sale->CreateNewCheck();
  sale->ScanInput(QStringLiteral("2000000000015"));
  // The amount is typed with a decimal comma, as the desk's number format has it.
  sale->BottomPanel().edtPayed()->setText(QStringLiteral("38,50"));
  sale->CommitCheck();
  QCoreApplication::processEvents();
  ExpectWholeCaptions(*sale->edbHeaders(), 4);
  ExpectWholeCells(*sale->edbHeaders(), {"NUMBER", "DOC_TIME", "SLL_SUMM"});
  const int time_column = sale->edbHeaders()->ColumnIndex(QStringLiteral("DOC_TIME"));
  // Anchored at both ends: "09:05" passes, while "9:05" or "09:05:12" fails, so seconds or a date
  // in the cell would be noticed.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d$"))
                  .match(sale->edbHeaders()->CellText(sale->edbHeaders()->RowCount() - 1, time_column))
                  .hasMatch())
      << sale->edbHeaders()->CellText(sale->edbHeaders()->RowCount() - 1, time_column).toStdString();
  ExpectWholeCells(*sale->edbContents(), {"TOVAR_CODE"});
  TdlgCashReport& report = *dialogs_->dlgCashReport;
  report.show();
  QCoreApplication::processEvents();
  ASSERT_GT(report.Goods()->rowCount(), 0);
  // The cast is needed because QTableView makes sizeHintForColumn protected while the base class
  // has it public. The call is virtual, so the table's own measurement is still used.
  EXPECT_GE(report.Goods()->columnWidth(0),
            static_cast<const QAbstractItemView*>(report.Goods())->sizeHintForColumn(0))
      << report.Goods()->item(0, 0)->text().toStdString();
  report.hide();
  common::TdlgSelTovar& picker = *dialogs_->dlgSelTovar;
  picker.resize(1200, 700);
  picker.show();
  QCoreApplication::processEvents();
  const auto* goods = picker.findChild<gui::DataGrid*>(QStringLiteral("edbSelectTovar"));
  ASSERT_NE(goods, nullptr);
  // More than ten rows are required because the price loop below reads rows 0 to 9 without a
  // further check.
  ASSERT_GT(goods->RowCount(), 10);
  ExpectWholeCells(*goods, {"TOVAR_CODE"});
  const int price = goods->ColumnIndex(QStringLiteral("OUT_PRICE"));
  for (int row = 0; row < 10; ++row) {
    // Digits may be grouped by spaces, but a comma and exactly two decimals are required: "1
    // 234,50" passes, "38.5" and "38,5" do not.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^-?[\\d\\s]+,\\d\\d$"))
                    .match(goods->CellText(row, price))
                    .hasMatch())
        << goods->CellText(row, price).toStdString();
  }
  picker.hide();

  bool history_shown = false;
  // Receives the dialog in place of the user and returns false, as if it were dismissed. The flag
  // is needed because the caption check inside would be skipped silently if the history grid never
  // came up.
  main_->SetModalRunner([&](QDialog& dialog) {
    if (const auto* grid = dialog.findChild<gui::DataGrid*>(QStringLiteral("egrTovarHistory"))) {
      history_shown = true;
      ExpectWholeCaptions(*grid);
    }
    return false;
  });
  main_->ShowGoodsHistory();
  EXPECT_TRUE(history_shown);

  main_->SetLoginDialog([] { return std::optional<TLogin>(TLogin{2, 3}); });
  TfrmTimeAcc* time = main_->OpenTimeAccounting();
  ASSERT_NE(time, nullptr);
  QCoreApplication::processEvents();
  const auto* sessions = time->findChild<gui::DataGrid*>(QStringLiteral("egrActiveClients"));
  const auto* info = time->findChild<gui::DataGrid*>(QStringLiteral("egrAddInfo"));
  ASSERT_NE(sessions, nullptr);
  ASSERT_NE(info, nullptr);
  ExpectWholeCaptions(*sessions);
  ExpectWholeCaptions(*info, 2);
  // What each line of the client's information names is read whole beside its value.
  ASSERT_GT(info->RowCount(), 3);
  const int name = info->ColumnIndex(QStringLiteral("OUT_DESC"));
  ASSERT_GE(name, 0);
  // Widths are measured in the grid's own font. With the 12 pixels added below, a text 100 pixels
  // wide needs a column of at least 112.
  const QFontMetrics metrics = info->view()->fontMetrics();
  for (int row = 0; row < info->RowCount(); ++row) {
    // The cell's margins and its grid line.
    EXPECT_LE(metrics.horizontalAdvance(info->CellText(row, name)) + 12, info->ColumnWidth(name))
        << info->CellText(row, name).toStdString();
  }
  // The prices among the values are in the desk's number format, not the database's "60.00".
  const int value = info->ColumnIndex(QStringLiteral("OUT_VALUE"));
  ASSERT_GE(value, 0);
  const QRegularExpression database_number(QStringLiteral("^-?\\d+\\.\\d+$"));
  // The loop's first check would also pass on a list without prices, so at least one value such as
  // "60,00" has to be seen.
  bool price_shown = false;
  for (int row = 0; row < info->RowCount(); ++row) {
    const QString text = info->CellText(row, value);
    EXPECT_FALSE(database_number.match(text).hasMatch()) << text.toStdString();
    price_shown = price_shown || QRegularExpression(QStringLiteral("^-?\\d+,\\d\\d$")).match(text).hasMatch();
  }
  EXPECT_TRUE(price_shown);
}

TEST_F(VeskMainTest, QuestionsGoThroughTheOptionDialog) {
  QString shown;
  main_->SetModalRunner([&](QDialog& dialog) {
    auto* options = dynamic_cast<common::TdlgSelOptions*>(&dialog);
    EXPECT_NE(options, nullptr);
    // Both texts are joined with a bar so that one comparison covers their wording and their
    // order.
    shown = options->OptionText(0) + QLatin1Char('|') + options->OptionText(1);
    // Options count from 0, so 1 picks the second, and ChooseOption has to return the same index.
    options->SetSelectedOption(1);
    return true;
  });
  EXPECT_EQ(main_->ChooseOption(QStringLiteral("Що робити з вчорашніми чеками?"),
                                {QStringLiteral("Перемістити чеки на сьогодні"),
                                 QStringLiteral("Не переміщувати чеки, здати касу заднім числом")}),
            1);
  EXPECT_EQ(shown.toStdString(),
            "Перемістити чеки на сьогодні|Не переміщувати чеки, здати касу заднім числом");
  // A dismissed dialog gives -1, which callers can tell from index 0, the first option.
  main_->SetModalRunner([](QDialog&) { return false; });
  EXPECT_EQ(main_->ChooseOption(QStringLiteral("?"), {QStringLiteral("a"), QStringLiteral("b")}), -1);
}

// "Відмінити поточний чек" deletes an open check and restores a deleted one; "Перетворити чек" asks
// for a login before the conversion dialog.
TEST_F(VeskMainTest, TheCancelAndConvertButtonsActOnTheCurrentCheck) {
  dialogs_ = CreateVeskDialogs(*main_);
  int logins = 0;
  main_->SetLoginDialog([&logins] {
    ++logins;
    return std::optional<TLogin>(TLogin{2, 3});
  });
  std::vector<QString> shown;
  main_->SetModalRunner([&shown](QDialog& dialog) {
    shown.push_back(dialog.objectName());
    return false;
  });
  TfrmCashdesk* desk = main_->Cashdesk();
  desk->ScanInput(QStringLiteral("2000000000015"));
  // The number is kept because the current check may change once the button is pressed, while the
  // queries must stay on this one.
  const int check = desk->CheckID();
  ASSERT_GT(check, 0);
  // Queries the database anew on each call, so it shows what was stored and not what the window
  // displays.
  const auto deleted = [&] {
    return testsupport::QueryRows(shop_.path(),
                                  "select deleted from out_check where id = " + std::to_string(check));
  };
  main_->ToolButton(QStringLiteral("tbtDrop"))->trigger();
  EXPECT_EQ(deleted(), std::vector<std::string>{"1"});
  // The deleted check has to be in the list and be the current row again before the button can
  // restore it. The same button thus takes the flag from 1 back to 0.
  desk->SetVisiblity(true);
  ASSERT_TRUE(desk->fdsHeaders().Locate("ID", fb::Value(check)));
  main_->ToolButton(QStringLiteral("tbtDrop"))->trigger();
  EXPECT_EQ(deleted(), std::vector<std::string>{"0"});

  // Taken just before the conversion, so logins asked for by the earlier steps do not count.
  const int before = logins;
  main_->ToolButton(QStringLiteral("tbtConvertDoc"))->trigger();
  EXPECT_EQ(logins, before + 1);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), QStringLiteral("dlgSelConvert"));
  main_->ToolButton(QStringLiteral("tbtBalance"))->trigger();
  EXPECT_EQ(shown.back(), QStringLiteral("dlgCashReport"));
}

// "Взяти гроші з каси" stores a plain money row of the drawer, cash out as operation 2 and cash in as
// 3, and keeps it as the last payment for the money order's template.
TEST_F(VeskMainTest, TakingMoneyOutAndInStoresCashRowsOfTheDesk) {
  dialogs_ = CreateVeskDialogs(*main_);
  // Fixes the clock at noon of the current day: the date's day number plus 0.5 is half a day. The
  // date has to stay today's, since the query below filters on current_date.
  dialogs_->dlgTakeMoney->SetClock([] {
    const QDate today = QDate::currentDate();
    return base::EncodeDate(today.year(), today.month(), today.day()) + 0.5;
  });
  // Captured by reference, so the one runner enters cash out first and cash in after the flag is
  // switched.
  bool cash_in = false;
  main_->SetModalRunner([&cash_in](QDialog& dialog) {
    auto* take = qobject_cast<common::TdlgTakeMoney*>(&dialog);
    if (take == nullptr) {
      return false;
    }
    (cash_in ? take->rbnCashIn() : take->rbnCashOut())->setChecked(true);
    take->edtSumm()->setText(cash_in ? QStringLiteral("25,5") : QStringLiteral("150"));
    take->edeReason()->setText(cash_in ? QStringLiteral("Розмін") : QStringLiteral("Інкасація"));
    take->edtUser()->setText(QStringLiteral("oksana"));
    take->edtPassword()->setText(QStringLiteral("kasa-2024"));
    take->btnOK()->click();
    // The click may be refused by the dialog, so its own result is passed on instead of a plain
    // true.
    return take->result() == QDialog::Accepted;
  });
  const auto rows = [this] {
    // Limited to today and to the two reasons entered here, so other money rows in the shop do not
    // disturb the comparison.
    return testsupport::QueryRows(
        shop_.path(),
        "select pay_type || ' ' || incoming || ' ' || cast(pay_summ as numeric(9,2)) || ' ' || "
        "pay_form || ' ' || commited || ' ' || cachedesk || ' ' || operator || ' ' || "
        "destination from m_money where cast(pay_date as date) = current_date and "
        "destination in ('Інкасація', 'Розмін') order by id");
  };
  main_->ToolButton(QStringLiteral("tbsTakeMoney"))->trigger();
  const std::string desk = std::to_string(main_->CachedeskID());
  // Read in the order of the select: operation 2, not incoming, 150.00, payment form 1, committed,
  // this desk, operator 2, the reason. The operator comes from the login typed into the dialog.
  ASSERT_EQ(rows(), (std::vector<std::string>{"2 0 150.00 1 1 " + desk + " 2 Інкасація"}));
  EXPECT_GT(main_->Hardware().LastPaymentParams().PaymentID, 0);
  EXPECT_FALSE(main_->Hardware().LastPaymentParams().Incoming);
  EXPECT_DOUBLE_EQ(main_->Hardware().LastPaymentParams().PaySumm, 150);

  cash_in = true;
  main_->ToolButton(QStringLiteral("tbsTakeMoney"))->trigger();
  // The first row must be unchanged and the second added after it; the typed "25,5" is stored as
  // 25.50.
  EXPECT_EQ(rows(), (std::vector<std::string>{"2 0 150.00 1 1 " + desk + " 2 Інкасація",
                                              "3 1 25.50 1 1 " + desk + " 2 Розмін"}));
  EXPECT_TRUE(main_->Hardware().LastPaymentParams().Incoming);
  EXPECT_EQ(main_->Hardware().LastPaymentParams().PayReason, "Розмін");
}

// "Виписати гарантію" opens the guarantee card for the goods of the current line and its check.
TEST_F(VeskMainTest, TheGuaranteeCardIsForTheCurrentLine) {
  dialogs_ = CreateVeskDialogs(*main_);
  main_->SetLoginDialog([] { return std::optional<TLogin>(TLogin{2, 3}); });
  TfrmCashdesk* desk = main_->Cashdesk();
  desk->ScanInput(QStringLiteral("2000000000015"));
  ASSERT_GT(desk->TovarID(), 0);
  QString shown_goods;
  main_->SetModalRunner([&shown_goods](QDialog& dialog) {
    if (auto* card = qobject_cast<common::TdlgGuaranty*>(&dialog)) {
      shown_goods = card->lblTovarName()->text();
    }
    return false;
  });
  main_->ToolButton(QStringLiteral("tbtGuaranty"))->trigger();
  // Checked separately, because the text stays empty if the card never opens, and an empty goods
  // name would then compare equal.
  EXPECT_FALSE(shown_goods.isEmpty());
  EXPECT_EQ(shown_goods, desk->TovarName());
}

TEST_F(VeskMainTest, EveryToolButtonActsOrIsDisabledWithAHint) {
  dialogs_ = CreateVeskDialogs(*main_);
  const std::unique_ptr<common::TAppSettings> defaults = main_->BuildDefaultSettings();
  main_->CustomizeDefaultConfig(*defaults);
  // The customised defaults are stored first, then loaded and applied, so the buttons are
  // configured from saved settings and not from the object in memory.
  main_->SaveSettingsBlock("default", "", defaults->ToSerializedString());
  main_->LoadSettingsManager();
  main_->ApplyInterfaceSettings();
  main_->SetLoginDialog([] { return std::optional<TLogin>(TLogin{2, 3}); });
  // Dialogs are dismissed and choices answered with -1, so the walk can press buttons without
  // waiting for a user. These answers and the refusing prompter must be in place before
  // DoStuffAfterLoad and the walk.
  main_->SetModalRunner([](QDialog&) { return false; });
  main_->SetOptionChooser([](const QString&, const QStringList&) { return -1; });
  const auto refusing = std::make_shared<common::RefusingPrompter>();
  gui::SetPrompter(refusing);
  main_->DoStuffAfterLoad();
  // The log is passed as a function, not as text, so the walk can read its current state whenever
  // it needs to.
  common::WalkToolButtons(*main_, [this] { return LogText(); });
  EXPECT_TRUE(main_->ToolButton(QStringLiteral("tbtOrder"))->isEnabled());
  EXPECT_TRUE(main_->ToolButton(QStringLiteral("tbsTakeMoney"))->isEnabled());
  EXPECT_TRUE(main_->ToolButton(QStringLiteral("tbtGuaranty"))->isEnabled());
  // Buttons without a hint of their own would show their settings key instead.
  for (const char* name : {"tbtVisiblity", "tbtVetService"}) {
    EXPECT_FALSE(main_->ToolButton(QString::fromLatin1(name))->toolTip().startsWith(QStringLiteral("Button")))
        << name << " " << main_->ToolButton(QString::fromLatin1(name))->toolTip().toStdString();
  }
  // The sale window's keys for the same actions stand in the hints.
  EXPECT_EQ(main_->ToolButton(QStringLiteral("tbtNew"))->toolTip(),
            QStringLiteral("Створити новий чек (F9)"));
  EXPECT_EQ(main_->ToolButton(QStringLiteral("tbtSelTovar"))->toolTip(),
            QStringLiteral("Вибрати товар зі списку (F7)"));
}

}  // namespace
}  // namespace cashdesk
