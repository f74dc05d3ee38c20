/*
 * Exercises the incoming delivery window, its lines and the dialogs around it, against a test
 * database. The usual path is to open a delivery for one supplier, scan goods codes, type cell
 * values as a user would, and then compare the window's datasets with what SQL reads back from the
 * tables. The tests share the main window and a scripted prompter from the fixture. An answer has
 * to be queued before the action that asks the question, because the question comes up inside that
 * call. Dialogs are handled in pairs of callbacks: the first performs the action that opens the
 * dialog, the second fills it in and closes it.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include <gtest/gtest.h>

#include "common/core/program/abort.h"
#include "common/core/settings/app_settings.h"
#include "common/core/shop/ean_codes.h"
#include "common/ui/documents/closed_doc_correction_dialog.h"
#include "common/ui/goods/goods_picker.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/windows/login_dialog.h"
#include "common/ui/windows/option_choice_dialog.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "gui/app/mdi_area.h"
#include "gui/app/status_bar.h"
#include "gui/grid/data_grid.h"
#include "page_fetches.h"
#include "program_window_test.h"
#include "warehouse/books/goods_info_dialogs.h"
#include "warehouse/books/group_mapping_dialog.h"
#include "warehouse/documents/barcode_correction_dialog.h"
#include "warehouse/documents/incoming_delivery.h"
#include "warehouse/documents/price_list_options_dialog.h"
#include "warehouse/documents/serials_dialog.h"
#include "warehouse/labels/label_print_dialog.h"

namespace warehouse {
namespace {

// The last digit is the EAN-13 check digit, so a new code cannot be made by changing one digit
// alone. For the milk the weighted sum is 2*1 + 1*3 = 5, and 10 - 5 gives the final 5.
constexpr const char* kMilk = "2000000000015";    // goods 1, 36 in stock at storage 2
constexpr const char* kBread = "2000000000022";   // goods 2
constexpr const char* kCoffee = "2000000000039";  // goods 3
// The ID of a row in the window's counterparty list. It also comes back as ext_cagent of a stored
// delivery and as cagent_id in the tables for articles and group mappings.
constexpr int kSupplier = 10;

class IncomingDeliveryTest : public common::ProgramWindowTest {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    main_->SetUser(3, 2);
  }
  // Returns the stock of one code at the main window's storage as text. The coalesce turns "no
  // rows" into a zero, so std::stod can parse the result for goods without stock, and two results
  // can be compared as plain strings when nothing should have moved.
  std::string Stock(const char* code) {
    return Value("select coalesce(sum(tovar_amount), 0) from m_tovar_agg where tovar_code = '" +
                 std::string(code) + "' and storage_id = " + std::to_string(main_->StorageID()));
  }
  // A new delivery of the supplier, dated today.
  TfrmDIDelivery* OpenDelivery() {
    // The window is handed to the MDI area, and the tests keep only a plain pointer to it that
    // they do not delete.
    auto* window = new TfrmDIDelivery;
    main_->MdiArea()->AddChild(window);
    window->fdsHeaders().SetWaitEndMasterScroll(false);
    // The period runs from yesterday to tomorrow, so a delivery dated today lies inside it and
    // Insert has no need to widen it. The test of the period button therefore builds its window
    // without this helper.
    window->SetStartDate(QDate::currentDate().addDays(-1));
    window->SetStopDate(QDate::currentDate().addDays(1));
    // The new delivery takes its supplier from the current row of this list, so the row has to be
    // found before Insert. EXPECT is used because a gtest ASSERT cannot be placed in a function
    // that returns a value.
    EXPECT_TRUE(window->fdsContragents().Locate("ID", fb::Value(kSupplier)));
    // Insert stores the header straight away: callers read a positive DocumentID and scan lines
    // without posting the header themselves.
    window->fdsHeaders().Insert();
    return window;
  }
  // Sets a line's cells as typed, each stored at once.
  static void Type(TfrmDIDelivery& window, const char* field, const char* text) {
    window.fdsContents().Edit();
    // SetText takes the text as it would be typed into the cell, so the decimal comma and the
    // product form work here: "2,5" gives 2.5 and "2*6" gives 12. SetAsFloat would skip that
    // parsing.
    window.fdsContents().FieldByName(field).SetText(text);
    // Setting a field can already store the row and end the edit, so Post is called only while the
    // row is still open.
    if (window.fdsContents().IsEditing()) {
      window.fdsContents().Post();
    }
  }
  void Commit(TfrmDIDelivery& window) {
    // CommitCurrentDocument asks for confirmation, so the Yes has to be waiting before the call.
    prompter_->Queue(gui::Answer::kYes);
    window.CommitCurrentDocument();
  }
};

// Follows one delivery through its whole life: three lines entered in two ways, posting, a refused
// edit, and the rollback that must bring the stock back to where it began.
TEST_F(IncomingDeliveryTest, ScannedAndPickedDeliveryMovesTheStockWhenPostedAndBack) {
  // The milk has stock before the test, so it is compared with this value. Bread and coffee start
  // at zero at this storage and are checked as absolute amounts.
  const std::string milk_before = Stock(kMilk);
  TfrmDIDelivery* window = OpenDelivery();
  const int id = window->DocumentID();
  ASSERT_GT(id, 0);
  window->ScanBarcode(QString::fromLatin1(kMilk));
  Type(*window, "AMOUNT", "10");
  Type(*window, "PRICE", "30");
  window->ScanBarcode(QString::fromLatin1(kBread));
  Type(*window, "AMOUNT", "2*6");
  Type(*window, "PRICE", "20");
  // The third goods comes from the picker.
  auto& picker = common::SharedDialog<common::TdlgSelTovar>(window);
  // The picker is shared, and SelectTovar opens this same dialog. Its list has to be loaded first,
  // so that goods 3 is there to be selected.
  picker.WaitLoaded();
  WithDialog<common::TdlgSelTovar>([&] { window->SelectTovar(); },
                                   [](common::TdlgSelTovar& dialog) {
                                     dialog.SetTovarID(3);
                                     dialog.btnOK()->click();
                                   });
  Type(*window, "AMOUNT", "4");
  Type(*window, "PRICE", "150");
  EXPECT_EQ(
      Rows("select paper_pos || ':' || tovar_id || ':' || amount || ':' || price || ':' || int_ean13 from "
           "vw_inc_deliverybody where delivery_id = " +
           std::to_string(id) + " order by paper_pos"),
      (std::vector<std::string>{"1:1:10.000:30.0000:" + std::string(kMilk),
                                "2:2:12.000:20.0000:" + std::string(kBread),
                                "3:3:4.000:150.0000:" + std::string(kCoffee)}));
  EXPECT_EQ(Stock(kMilk), milk_before);  // nothing moves before posting

  Commit(*window);
  // The header sum is 10*30 + 12*20 + 4*150 = 300 + 240 + 600 = 1140, and commited turns to 1.
  EXPECT_EQ(Value("select commited || '|' || price from vw_inc_delivery where id = " + std::to_string(id)),
            "1|1140.0000");
  EXPECT_EQ(std::stod(Stock(kMilk)), std::stod(milk_before) + 10);
  EXPECT_EQ(std::stod(Stock(kBread)), 12);
  EXPECT_EQ(std::stod(Stock(kCoffee)), 4);
  // The goods picker reads the same stock.
  picker.RefreshList();
  picker.WaitLoaded();

  // A posted delivery refuses a plain change of its lines.
  window->fdsContents().First();
  window->fdsContents().Edit();
  // The refusal comes while the value is being set, without a Post. The row is then still to be
  // released, which the Cancel below does before the rollback starts.
  EXPECT_THROW(window->fdsContents().FieldByName("AMOUNT").SetAsFloat(99), fb::Error);
  window->fdsContents().Cancel();

  prompter_->Queue(gui::Answer::kYes);
  window->RollbackCurrentDocument();
  EXPECT_EQ(Stock(kMilk), milk_before);
  EXPECT_EQ(std::stod(Stock(kBread)), 0);
  // The count of closings is kept after the rollback: one posting leaves it at 1 even though the
  // delivery is open again.
  EXPECT_EQ(Value("select closecount from vw_inc_delivery where id = " + std::to_string(id)), "1");
}

// What the program shows for an error that reaches the event loop.
QString ShownError(common::TestMain& main, gui::ScriptedPrompter& prompter,
                   const std::function<void()>& action) {
  // Runs the action and hands whatever it throws to the main window's handler, as the event loop
  // would. The result is the text of the last question asked, or an empty string if none was
  // asked. An action that throws nothing yields a marker text, so the caller's comparison fails
  // with a readable message.
  try {
    action();
  } catch (...) {
    prompter.Queue(gui::Answer::kOk);
    // std::current_exception is null outside a handler, so this call has to stay inside the catch
    // block.
    main.HandleException(std::current_exception());
    return prompter.asked().empty() ? QString() : prompter.asked().back().question.text;
  }
  return QStringLiteral("<nothing refused>");
}

// Faults found by a warehouse clerk: an edit of a posted line came back as the raw trigger error, stayed
// in the cell and came again at every move; a negative price was stored.
TEST_F(IncomingDeliveryTest, RefusedLineEditsComeBackInUkrainianAndAreTakenBack) {
  TfrmDIDelivery* window = OpenDelivery();
  window->ScanBarcode(QString::fromLatin1(kBread));
  Type(*window, "AMOUNT", "10");
  Type(*window, "PRICE", "20");
  window->ScanBarcode(QString::fromLatin1(kCoffee));
  Type(*window, "AMOUNT", "1");
  data::SqlDataSet& lines = window->fdsContents();

  // The coffee line is current here because it was scanned last. It has a quantity but no price
  // yet.
  EXPECT_EQ(ShownError(*main_, *prompter_, [&] { Type(*window, "PRICE", "-5"); }),
            QStringLiteral("Ціна не може бути від'ємною."));
  // Browse state shows that the refused edit was closed, so moving to another row has nothing left
  // to store.
  EXPECT_EQ(lines.State(), data::DataSetState::kBrowse);
  // The coffee had no price before the refused one, so NULL is a correct result here as well as
  // any price that is not negative.
  EXPECT_TRUE(lines.FieldByName("PRICE").IsNull() || lines.FieldByName("PRICE").AsFloat() >= 0);
  EXPECT_FALSE(window->edbContents()->ReadOnly());

  Commit(*window);
  EXPECT_TRUE(window->edbContents()->ReadOnly())
      << "the lines of a posted delivery are not edited in the grid";
  // The first line is the bread, whose 10 pieces are checked below once the refusal is over.
  lines.First();
  // Type edits the dataset directly and so goes round the read-only grid. This tests the refusal
  // that lies behind the grid.
  const QString refused = ShownError(*main_, *prompter_, [&] { Type(*window, "AMOUNT", "99"); });
  EXPECT_TRUE(refused.startsWith(QStringLiteral("Накладну проведено"))) << refused.toStdString();
  EXPECT_FALSE(refused.contains(QStringLiteral("trigger"))) << refused.toStdString();
  EXPECT_EQ(lines.State(), data::DataSetState::kBrowse);
  EXPECT_DOUBLE_EQ(lines.FieldByName("AMOUNT").AsFloat(), 10);
  // Scrolling would store a row that is still being edited, so a leftover 99 would raise the same
  // error again here.
  lines.Next();  // the refused value is not offered again
  lines.First();
  EXPECT_EQ(std::stod(Stock(kBread)), 10);
}

// A delivery of -2 was posted: its head, the stock and the supplier's settlement went negative. Lines of
// 0 (as the supplier fill writes them) stay and book nothing.
TEST_F(IncomingDeliveryTest, ANegativeQuantityIsRefusedAndAZeroLineBooksNothing) {
  const std::string bread_before = Stock(kBread);
  TfrmDIDelivery* window = OpenDelivery();
  const std::string id = std::to_string(window->DocumentID());
  window->ScanBarcode(QString::fromLatin1(kBread));
  Type(*window, "AMOUNT", "10");
  Type(*window, "PRICE", "20");
  // Sets the quantity as a number instead of typed text, so the value reaches the field without
  // the parsing of a cell. The same check for a row that has already stored itself applies as in
  // Type.
  const auto set_amount = [&](double amount) {
    window->fdsContents().Edit();
    window->fdsContents().FieldByName("AMOUNT").SetAsFloat(amount);
    if (window->fdsContents().IsEditing()) {
      window->fdsContents().Post();
    }
  };
  EXPECT_EQ(ShownError(*main_, *prompter_, [&] { set_amount(-2); }).toStdString(),
            "Кількість у прихідній накладній не може бути від'ємною. Повернення постачальнику "
            "оформлюється окремим документом.");
  // Both sides are checked after the refusal: the field in the window and the row in the table
  // must still hold 10.
  EXPECT_DOUBLE_EQ(window->fdsContents().FieldByName("AMOUNT").AsFloat(), 10);
  EXPECT_EQ(Value("select amount from inc_deliverybody where doc_id = " + id), "10.000");
  window->ScanBarcode(QString::fromLatin1(kCoffee));
  Type(*window, "AMOUNT", "0");
  Type(*window, "PRICE", "150");
  EXPECT_EQ(Value("select count(*) from inc_deliverybody where doc_id = " + id), "2");

  Commit(*window);
  // The sum is 10*20 + 0*150 = 200, so the priced coffee line of quantity 0 adds nothing.
  EXPECT_EQ(Value("select commited || '|' || price from vw_inc_delivery where id = " + id), "1|200.0000");
  // One movement row is expected for two lines: the zero line stays in the delivery but makes no
  // entry in m_tovar.
  EXPECT_EQ(Rows("select tovar_code || '|' || amount from m_tovar where doc_type = 1 and doc_id = " + id),
            (std::vector<std::string>{std::string(kBread) + "|10.000"}));
  EXPECT_EQ(std::stod(Stock(kBread)), std::stod(bread_before) + 10);
  EXPECT_THROW(Execute("update inc_deliverybody set amount = -2 where doc_id = " + id), fb::Error)
      << "nor is it stored past the window";
}

// Deleting an unposted delivery asked for the login in the closed-document correction dialog (its "Нова
// кількість" and "Причина зміни" squashed under the login), and the deleted row stayed in the list, pink,
// until F5.
TEST_F(IncomingDeliveryTest, TheLoginForDeletingIsALoginAndTheDeletedRowLeavesTheList) {
  // The correction dialog of the program, known to the main window as the login dialog is.
  auto* correction = new common::TdlgCorrectClosedDoc(main_.get());
  // The correction dialog has user name, password and OK controls of its own, so it could be
  // mistaken for the login. Registering it with the main window gives the deletion both dialogs to
  // choose from.
  main_->AddDialog(correction);
  TfrmDIDelivery* window = OpenDelivery();
  const int id = window->DocumentID();
  // Stays empty if no login dialog opens, which makes the comparison of class names below fail.
  std::string shown;
  WithDialog<common::TdlgLogin>([&] { window->fdsHeaders().Delete(); },
                                [&](common::TdlgLogin& login) {
                                  // The meta object reports the class the dialog was really
                                  // created as, so a dialog derived from the login would show up
                                  // under its own name.
                                  shown = login.metaObject()->className();
                                  login.edtUsername()->setText(QStringLiteral("petro"));
                                  login.edtPassword()->setText(QStringLiteral("sklad-2024"));
                                  login.btnOK()->click();
                                });
  EXPECT_EQ(shown, "common::TdlgLogin");
  // Deleting marks the row instead of removing it from the table, which is why it can be found
  // again once deleted deliveries are shown.
  EXPECT_EQ(Value("select deleted from inc_delivery where id = " + std::to_string(id)), "1");
  EXPECT_FALSE(window->fdsHeaders().Locate("ID", fb::Value(id))) << "the row leaves the list at once";
  window->ToggleShowDeleted();
  EXPECT_TRUE(window->fdsHeaders().Locate("ID", fb::Value(id))) << "among the deleted it is shown";
}

// A delivery made today stayed out of the list of the stored working period (March 2024), which the
// window did not show.
TEST_F(IncomingDeliveryTest, TheListShowsItsPeriodAndANewDocumentWidensIt) {
  // The window is opened without OpenDelivery, because the helper would replace the stored period
  // that this test wants to see.
  auto* window = new TfrmDIDelivery;
  main_->MdiArea()->AddChild(window);
  auto* period = window->findChild<QPushButton*>(QStringLiteral("btnPeriod"));
  ASSERT_NE(period, nullptr);
  EXPECT_EQ(period->text(),
            QStringLiteral("Період: від 01.03.2024 до 31.12.%1").arg(QDate::currentDate().year()));
  // The end of the period is moved into the past so that today falls outside it and the insert has
  // something to widen.
  window->SetStopDate(QDate(2024, 3, 31));
  ASSERT_TRUE(window->fdsContragents().Locate("ID", fb::Value(kSupplier)));
  window->fdsHeaders().SetWaitEndMasterScroll(false);
  window->fdsHeaders().Insert();
  const int id = window->DocumentID();
  ASSERT_GT(id, 0);
  const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
  // Only the end of the period moves, and only as far as today; its start stays as stored.
  EXPECT_EQ(period->text(), QStringLiteral("Період: від 01.03.2024 до ") + today);
  EXPECT_TRUE(
      main_->StatusBar()->PanelText(gui::StatusBar::kMessagePanel).contains(QStringLiteral("розширено")));
  // The list is read again with the widened period. With the old end date the new delivery would
  // drop out at this point.
  window->ReloadForm();
  EXPECT_TRUE(window->fdsHeaders().Locate("ID", fb::Value(id))) << "the new delivery stays in the list";
}

// The discount and the course of the delivery price its lines, and VAT follows the supplier's rate.
TEST_F(IncomingDeliveryTest, CourseDiscountAndVatPriceTheLines) {
  TfrmDIDelivery* window = OpenDelivery();
  data::SqlDataSet& headers = window->fdsHeaders();
  data::SqlDataSet& lines = window->fdsContents();
  // Lets queued events run. A changed course is stored from the event loop, so the lines carry the
  // new prices only after this.
  const auto settle = [] { QCoreApplication::processEvents(); };
  headers.Edit();
  headers.FieldByName("COURCE").SetAsFloat(40);
  headers.FieldByName("CURRENCY").SetAsInteger(2);  // stored at once
  settle();
  window->ScanBarcode(QString::fromLatin1(kBread));
  Type(*window, "AMOUNT", "2");
  Type(*window, "C_PRICE", "2,5");
  // The price in the national currency is 2.5 * 40 = 100, and the sum in the foreign currency is 2
  // * 2.5 = 5.
  EXPECT_DOUBLE_EQ(lines.FieldByName("PRICE").AsFloat(), 100);
  EXPECT_DOUBLE_EQ(lines.FieldByName("C_SUMM").AsFloat(), 5);

  // Changing the discount asks for confirmation, and only a Yes stores it and reprices the lines.
  prompter_->Queue(gui::Answer::kYes);
  headers.Edit();
  headers.FieldByName("REDUCE").SetAsInteger(10);
  // A discount of 10 % gives 100 * 0.9 = 90. The open lines dataset shows the new price without a
  // refresh by the test.
  EXPECT_DOUBLE_EQ(lines.FieldByName("PRICE").AsFloat(), 90);
  headers.Edit();
  headers.FieldByName("COURCE").SetAsFloat(41);
  settle();
  // Course and discount apply together: 2.5 * 41 * 0.9 = 92.25. The price is worked out from
  // C_PRICE again, not from the 90 shown before.
  EXPECT_DOUBLE_EQ(lines.FieldByName("PRICE").AsFloat(), 92.25);
  Type(*window, "PRICE", "73,8");  // typed in the national currency: 2 at this course and discount
  // The calculation runs backwards here: one unit of currency costs 41 * 0.9 = 36.9 after the
  // discount, and 73.8 / 36.9 = 2.
  EXPECT_DOUBLE_EQ(lines.FieldByName("C_PRICE").AsFloat(), 2);

  headers.Edit();
  headers.FieldByName("CALC_PDV").SetAsInteger(1);
  // This header change is posted explicitly, and the lines are read again afterwards to get the
  // tax worked out for them.
  headers.Post();
  lines.FullRefresh();
  // The line holds the tax of one piece, 73.8 * 0.20 = 14.76. The header holds it for the whole
  // quantity, 2 * 14.76 = 29.52, and its currency sum is 2 * 2 = 4.
  EXPECT_DOUBLE_EQ(lines.FieldByName("PDV").AsFloat(), 14.76);  // 20 % of the supplier
  EXPECT_DOUBLE_EQ(headers.FieldByName("PDV").AsFloat(), 29.52);
  EXPECT_DOUBLE_EQ(headers.FieldByName("C_SUMM").AsFloat(), 4);

  // A posted delivery keeps its prices.
  Commit(*window);
  // The whole edit is wrapped, because the refusal may come from setting the field or from the
  // Post.
  const QString refused = ShownError(*main_, *prompter_, [&] {
    headers.Edit();
    headers.FieldByName("COURCE").SetAsFloat(45);
    headers.Post();
  });
  EXPECT_TRUE(refused.startsWith(QStringLiteral("Накладну проведено"))) << refused.toStdString();
  EXPECT_DOUBLE_EQ(headers.FieldByName("COURCE").AsFloat(), 41);
  // A store that was still queued would run now, before the price is read from the table.
  settle();
  EXPECT_EQ(
      Value("select price from inc_deliverybody where doc_id = " + std::to_string(window->DocumentID())),
      "73.8000");
}

TEST_F(IncomingDeliveryTest, NewSalePriceBecomesTheGoodsPrice) {
  TfrmDIDelivery* window = OpenDelivery();
  window->ScanBarcode(QString::fromLatin1(kBread));
  Type(*window, "PRICE", "20");
  Type(*window, "SELL_PRICE", "31,5");
  EXPECT_EQ(window->fdsContents().FieldByName("PRICE_CHANGED").AsInteger(), 1);
  // The mark-up is (31.5 - 20) / 20 = 57.5 %, which the whole-number field shows rounded as 58.
  EXPECT_EQ(window->fdsContents().FieldByName("ADDON").AsInteger(), 58);
  Commit(*window);
  // Posting carries the line's sale price over to the goods card, where sll_price holds it with
  // four decimals.
  EXPECT_EQ(Value("select sll_price from c_aggrtovar where tovar_code = '" + std::string(kBread) + "'"),
            "31.5000");
  // The line has to be read again to see the effect: the card now has the same price, so the line
  // no longer counts as a price change.
  window->fdsContents().Refresh();
  EXPECT_EQ(window->fdsContents().FieldByName("PRICE_CHANGED").AsInteger(), 0);
}

// Setting a mark-up on the header asks which lines it should apply to. Each case builds a fresh
// delivery with the same three lines, so the outcome of one scope does not affect the next.
TEST_F(IncomingDeliveryTest, MarkupScopes) {
  struct Case {
    int option;
    const char* sells;  // of lines priced 10 (sold 11), 20 (not priced) and 30 (sold 30)
  };
  // At 20 % the new prices are 10*1.2 = 12, 20*1.2 = 24 and 30*1.2 = 36. The lines start with
  // mark-ups of 10 %, none and 0 %. Options 0 and 1 reprice all three, as each lies below 20 %.
  // Option 2 leaves the milk at 11, since it has a mark-up already, and reprices the line without
  // a sale price and the one sold at cost.
  const Case cases[] = {
      {0, "12.0000 24.0000 36.0000"},
      {1, "12.0000 24.0000 36.0000"},
      {2, "11.0000 24.0000 36.0000"},
  };
  for (const Case& c : cases) {
    TfrmDIDelivery* window = OpenDelivery();
    const int id = window->DocumentID();
    for (const auto& [code, price, sell] :
         {std::tuple{kMilk, "10", "11"}, std::tuple{kBread, "20", ""}, std::tuple{kCoffee, "30", "30"}}) {
      window->ScanBarcode(QString::fromLatin1(code));
      Type(*window, "PRICE", price);
      window->fdsContents().Edit();
      // An empty string in the table above stands for a line that has no sale price, which is
      // stored as NULL and not as 0.
      window->fdsContents()
          .FieldByName("SELL_PRICE")
          .SetValue(*sell ? fb::Value(std::stod(sell)) : fb::Value());
      if (window->fdsContents().IsEditing()) {
        window->fdsContents().Post();
      }
    }
    WithDialog<common::TdlgSelOptions>(
        [&] {
          window->fdsHeaders().Edit();
          // The scope dialog opens from inside this setter, so the call returns only after the
          // second callback has closed the dialog.
          window->fdsHeaders().FieldByName("AVGADDON").SetAsInteger(20);
        },
        [&](common::TdlgSelOptions& options) {
          // The option text contains the percentage just typed, so the dialog is filled anew for
          // each mark-up.
          EXPECT_EQ(options.OptionText(1), QStringLiteral("позицій з націнкою меншою за 20%"));
          options.SetSelectedOption(c.option);
          options.btnOK()->click();
        });
    std::string sells;
    for (const std::string& row :
         Rows("select coalesce(sell_price, 0) from inc_deliverybody where doc_id = " + std::to_string(id) +
              " order by paper_pos")) {
      // Joins the prices in line order with single spaces, to match the form of the expected
      // strings.
      sells += (sells.empty() ? "" : " ") + row;
    }
    EXPECT_EQ(sells, c.sells) << c.option;
    EXPECT_EQ(window->fdsHeaders().FieldByName("AVGADDON").AsInteger(), 20);
  }
  // Cancelling the scope keeps the old mark-up and the prices.
  TfrmDIDelivery* window = OpenDelivery();
  window->ScanBarcode(QString::fromLatin1(kMilk));
  Type(*window, "PRICE", "10");
  WithDialog<common::TdlgSelOptions>(
      [&] {
        window->fdsHeaders().Edit();
        window->fdsHeaders().FieldByName("AVGADDON").SetAsInteger(50);
      },
      [](common::TdlgSelOptions& options) { options.reject(); });
  // The new delivery had no mark-up, so taking the change back means NULL. The edit is closed too,
  // and no half-made change stays in the header.
  EXPECT_TRUE(window->fdsHeaders().FieldByName("AVGADDON").Value().IsNull());
  EXPECT_FALSE(window->fdsHeaders().IsEditing());
}

TEST_F(IncomingDeliveryTest, CorrectionOfAPostedLineNeedsRightsAndKeepsTheOldLine) {
  TfrmDIDelivery* window = OpenDelivery();
  const int id = window->DocumentID();
  window->ScanBarcode(QString::fromLatin1(kBread));
  Type(*window, "AMOUNT", "10");
  Type(*window, "PRICE", "20");
  Commit(*window);
  ASSERT_EQ(std::stod(Stock(kBread)), 10);
  // Corrects the current line from 10 to 8 under the given login. The dialog must open with the
  // line's stored values both times, which holds on the second call only because the first one
  // changed nothing.
  const auto correct_as = [&](const char* login, const char* password) {
    WithDialog<common::TdlgCorrectClosedDoc>([&] { window->CorrectPostedLine(); },
                                             [&](common::TdlgCorrectClosedDoc& dialog) {
                                               EXPECT_DOUBLE_EQ(dialog.Amount(), 10);
                                               EXPECT_DOUBLE_EQ(dialog.IncPrice(), 20);
                                               dialog.SetAmount(8);
                                               dialog.SetReason(QStringLiteral("бій"));
                                               dialog.edtUsername()->setText(QString::fromUtf8(login));
                                               dialog.edtPassword()->setText(QString::fromUtf8(password));
                                               dialog.btnOK()->click();
                                             });
  };
  correct_as("petro", "sklad-2024");  // rights 2: nothing happens
  EXPECT_EQ(Value("select amount from inc_deliverybody where doc_id = " + std::to_string(id)), "10.000");
  correct_as("oksana", "kasa-2024");
  // The posted line itself takes the new quantity, and its note names the worker whose login was
  // typed in the dialog together with the reason.
  EXPECT_EQ(Value("select amount || '|' || note from inc_deliverybody where doc_id = " + std::to_string(id)),
            "8.000|. Виправлено працівником Оксана Мельник по причині бій");
  // The line as it was before the correction, 10 pieces at 20.00, is kept in h_tovar.
  EXPECT_EQ(Value("select amount || '|' || inc_price from h_tovar where doc_type = 1 and doc_id = " +
                  std::to_string(id)),
            "10.000|20.00");
  // The correction moves the stock by the difference: 10 - 2 = 8, while the delivery stays posted.
  EXPECT_EQ(std::stod(Stock(kBread)), 8);
}

TEST_F(IncomingDeliveryTest, SerialNumbersSinglyAndAsRanges) {
  TfrmDIDelivery* window = OpenDelivery();
  window->ScanBarcode(QString::fromLatin1(kCoffee));
  // The line's ID is put into the text here, so the query stays tied to this line. The inner query
  // sorts the serials before list joins them.
  const std::string serials =
      "select list(serial, ' ') from (select serial from c_eanserial where doc_type = 1 and pos_id = " +
      window->fdsContents().FieldByName("ID").AsString() + " order by serial)";
  window->ScanOtherCode(QStringLiteral("SN-A00120"));
  EXPECT_EQ(window->PrevSerial(), QStringLiteral("SN-A00120"));
  // A second serial of the same length may close a range. With Yes the gaps are filled, so 00120
  // to 00125 makes 6 serials including both ends.
  prompter_->Queue(gui::Answer::kYes);
  window->ScanOtherCode(QStringLiteral("SN-A00125"));
  EXPECT_EQ(Value(serials), "SN-A00120 SN-A00121 SN-A00122 SN-A00123 SN-A00124 SN-A00125");
  EXPECT_EQ(window->fdsContents().FieldByName("SERIALS").AsInteger(), 6);
  // The range starts from the first serial again.
  prompter_->Queue(gui::Answer::kNo);
  // The No declines the range, and only the scanned serial is stored, which brings the count to 7.
  window->ScanOtherCode(QStringLiteral("SN-A00130"));
  EXPECT_TRUE(prompter_->asked().back().question.text.startsWith(
      QStringLiteral("Попередній відсканований серійний номер 'SN-A00120'")));
  // A serial of another length is stored singly without a question.
  const std::size_t asked = prompter_->asked().size();
  window->ScanOtherCode(QStringLiteral("X7"));
  EXPECT_EQ(prompter_->asked().size(), asked);
  // The six of the range, the one scanned with No and the short one make 8.
  EXPECT_EQ(window->fdsContents().FieldByName("SERIALS").AsInteger(), 8);
}

TEST_F(IncomingDeliveryTest, LabelsOfALineAndPrintQueuesOfTheDelivery) {
  TfrmDIDelivery* window = OpenDelivery();
  const int id = window->DocumentID();
  // The three lines differ on purpose: the milk has a fractional quantity, and the coffee is left
  // without a sale price.
  for (const auto& [code, amount, sell] :
       {std::tuple{kMilk, "3,7", "40"}, std::tuple{kBread, "2", "25"}, std::tuple{kCoffee, "1", ""}}) {
    window->ScanBarcode(QString::fromLatin1(code));
    Type(*window, "AMOUNT", amount);
    Type(*window, "PRICE", "10");
    if (*sell) {
      Type(*window, "SELL_PRICE", sell);
    }
  }
  const std::string queue =
      "select list(tovar_code || ':' || print_id || ':' || amount, ' ') from "
      "(select * from s_printing order by id)";
  // AddLabel works on the current line. That is the coffee, scanned last, and the dialog starts
  // with its quantity of 1.
  WithDialog<TdlgPrintLabels>([&] { window->AddLabel(); },
                              [](TdlgPrintLabels& labels) {
                                EXPECT_EQ(labels.TovarCode(), QString::fromLatin1(kCoffee));
                                EXPECT_EQ(labels.TovarAmount(), 1);
                                labels.SetTovarAmount(5);
                                // The second entry of the list is stored as print_id 2, as the
                                // queue row below shows.
                                labels.cmbPrintType()->setCurrentIndex(1);
                                labels.btnOK()->click();
                              });
  EXPECT_EQ(Value(queue), std::string(kCoffee) + ":2:5");

  struct Case {
    int option;
    std::string rows;
  };
  // Options 0 and 3 queue as many labels as there are whole pieces, so 3.7 of milk gives 3.
  // Options 1 and 4 queue one label per goods with print_id 2. Option 1 leaves out the coffee, the
  // line without a sale price.
  const Case cases[] = {
      {0, std::string(kMilk) + ":1:3 " + kBread + ":1:2 " + kCoffee + ":1:1"},
      {1, std::string(kMilk) + ":2:1 " + kBread + ":2:1"},
      {3, std::string(kMilk) + ":1:3 " + kBread + ":1:2 " + kCoffee + ":1:1"},
      {4, std::string(kMilk) + ":2:1 " + kBread + ":2:1 " + kCoffee + ":2:1"},
  };
  for (const Case& c : cases) {
    // The queue is emptied first, so that each case sees only the rows of its own option.
    Execute("delete from s_printing");
    WithDialog<common::TdlgSelOptions>([&] { window->AddQueue(); },
                                       [&](common::TdlgSelOptions& options) {
                                         EXPECT_EQ(options.OptionCount(), 5);
                                         options.SetSelectedOption(c.option);
                                         options.btnOK()->click();
                                       });
    EXPECT_EQ(Value(queue), c.rows) << c.option;
  }
  EXPECT_EQ(Value("select count(*) from vw_inc_deliverybody where delivery_id = " + std::to_string(id)), "3");
  // Labels to print follow the whole pieces of each line, and a new price relabels the milk in stock
  // (24 + 36) too.
  window->RecountLabels();
  // The milk gets 3 whole pieces plus the 60 in stock, which makes 63. Bread and coffee get labels
  // only for the pieces delivered, 2 and 1.
  EXPECT_EQ(Rows("select print_labels from inc_deliverybody where doc_id = " + std::to_string(id) +
                 " order by paper_pos"),
            (std::vector<std::string>{"63", "2", "1"}));
}

TEST_F(IncomingDeliveryTest, SerialListOfALineCarriesItsGoodsCode) {
  TfrmDIDelivery* window = OpenDelivery();
  window->ScanBarcode(QString::fromLatin1(kCoffee));
  window->fdsContents().Edit();
  // The external code is set before any serial is scanned, and it is this code that the serials
  // are stored with, not the internal one that was scanned.
  window->fdsContents().FieldByName("EXT_EAN13").SetAsString("4820000000123");
  window->fdsContents().Post();
  window->ScanOtherCode(QStringLiteral("SN-1"));
  WithDialog<TdlgSerials>([&] { window->ShowSerials(); },
                          [](TdlgSerials& serials) {
                            EXPECT_EQ(serials.fdsSerials().RecordCount(), 1);
                            serials.ScanOtherCode(QStringLiteral("SN-2"));
                            EXPECT_EQ(serials.fdsSerials().RecordCount(), 2);
                            // The first row is SN-1, scanned in the window before the dialog
                            // opened, so deleting it leaves the serial added inside the dialog.
                            serials.fdsSerials().First();
                            serials.btnDelete()->click();
                            serials.btnOK()->click();
                          });
  EXPECT_EQ(Value("select list(ean13 || ':' || serial || ':' || doc_type) from c_eanserial where pos_id = " +
                  window->fdsContents().FieldByName("ID").AsString()),
            "4820000000123:SN-2:1");
  // The line's count of serials follows what was done in the dialog: 1 + 1 - 1 = 1.
  EXPECT_EQ(window->fdsContents().FieldByName("SERIALS").AsInteger(), 1);
}

TEST_F(IncomingDeliveryTest, SupplierFillStartsANewDeliveryWithTheSuppliersGoods) {
  TfrmDIDelivery* window = OpenDelivery();
  window->ScanBarcode(QString::fromLatin1(kBread));
  Type(*window, "AMOUNT", "5");
  Type(*window, "PRICE", "19");
  Commit(*window);
  // The ID has to be saved now, because after the fill DocumentID refers to the new delivery.
  const int posted = window->DocumentID();
  window->FillFromSupplier();
  const int filled = window->DocumentID();
  EXPECT_NE(filled, posted);
  // The goods it delivered before come at their last price, with those it has articles for.
  EXPECT_EQ(Value("select amount || ':' || price from inc_deliverybody where tovar_id = 2 and doc_id = " +
                  std::to_string(filled)),
            "0.000:19.0000");
  // Total lines minus distinct goods is 0 only if no goods appears twice, even when it was both
  // delivered before and has an article of this supplier.
  EXPECT_EQ(Value("select count(*) - count(distinct tovar_id) from inc_deliverybody where doc_id = " +
                  std::to_string(filled)),
            "0");
  // Without a supplier nothing is written.
  ASSERT_TRUE(window->fdsContragents().Locate("ID", fb::Value(-1)));
  const std::string deliveries = Value("select count(*) from inc_delivery");
  prompter_->Queue(gui::Answer::kOk);
  // The message is shown first and then the action is aborted by an exception, so both the queued
  // Ok and the expected throw are needed.
  EXPECT_THROW(window->FillFromSupplier(), common::AbortError);
  EXPECT_EQ(prompter_->asked().back().question.text,
            QStringLiteral("Виберіть контрагента щоб сформувати документ."));
  EXPECT_EQ(Value("select count(*) from inc_delivery"), deliveries);
}

TEST_F(IncomingDeliveryTest, DeletingTheOnlyLineOfANewGoodsCardRetiresTheCard) {
  // A card without any movement or stock, the one case here in which deleting the line should
  // change the card as well.
  Execute("insert into r_tovar (id, name) values (900, 'Новий товар')");
  Execute("insert into c_aggrtovar (id, tovar_id, tovar_code) values (900, 900, '2000000009003')");
  TfrmDIDelivery* window = OpenDelivery();
  window->ScanBarcode(QStringLiteral("2000000009003"));
  window->ScanBarcode(QString::fromLatin1(kMilk));
  window->ScanBarcode(QStringLiteral("2000000000107"));
  // Goods that moved before or are in stock keep their cards.
  window->fdsContents().Delete();
  window->fdsContents().Last();
  window->fdsContents().Delete();
  window->fdsContents().First();
  window->fdsContents().Delete();
  // Only card 900 changes its ttype, from 1 to 3. Goods 1 and 10 keep theirs although their lines
  // were deleted in the same way.
  EXPECT_EQ(
      Value("select list(id || ':' || ttype) from (select id, ttype from r_tovar where id in (1, 10, 900) "
            "order by id)"),
      "1:1,10:1,900:3");
}

// The card's own codes are asked for their stock: deleting its line reads as much on a shop of many
// stocked codes as on the demo's few.
TEST_F(IncomingDeliveryTest, RetiringACardReadsOnlyTheStockOfItsOwnCodes) {
  // Two equal cards are needed, because a card is retired by the first measured deletion and could
  // not be measured in the same state again.
  Execute("insert into r_tovar (id, name) values (900, 'Новий товар')");
  Execute("insert into c_aggrtovar (id, tovar_id, tovar_code) values (900, 900, '2000000009003')");
  Execute("insert into r_tovar (id, name) values (901, 'Ще один новий товар')");
  Execute("insert into c_aggrtovar (id, tovar_id, tovar_code) values (901, 901, '2000000009010')");
  TfrmDIDelivery* window = OpenDelivery();
  const auto deleting = [&](const char* code) {
    window->ScanBarcode(QString::fromLatin1(code));
    // The scan lies outside the measured call, so only the page fetches of the deletion are
    // counted.
    return testsupport::PageFetchesOf(main_->fdbMain(), [&] { window->fdsContents().Delete(); });
  };
  const std::int64_t few = deleting("2000000009003");
  // Each added code is 13 characters long, "29" and the counter padded to 11 digits. The codes of
  // the two cards begin with "20", so none of the new rows belongs to them.
  Execute(
      "execute block as declare i integer = 0; begin while (i < 3000) do begin insert into m_tovar_agg_slot "
      "(tovar_code, storage_id, slot, tovar_amount) values ('29' || lpad(:i, 11, '0'), 1, 0, 1); i = i + 1; "
      "end end");
  const std::int64_t many = deleting("2000000009010");
  // The allowance is a fixed 300 pages for 3,000 added codes. A deletion that fetched even one
  // page for each of them would go well past it.
  EXPECT_LE(many, few + 300) << "page fetches of the deletion beside the demo's stock: " << few
                             << ", beside 3,000 more stocked codes: " << many;
  // Both cards must end up retired; otherwise one of the measurements would not have covered the
  // step it is meant to compare.
  EXPECT_EQ(
      Value("select list(id || ':' || ttype) from (select id, ttype from r_tovar where id in (900, 901) "
            "order by id)"),
      "900:3,901:3");
}

TEST_F(IncomingDeliveryTest, PreviousCodesComeFromEarlierDeliveriesOrTheLine) {
  // For 482000000012 the weighted sum is 4 + 8*3 + 2 + 1 + 2*3 = 37, so the check digit has to be
  // 3 and the 4 is refused. An empty code is refused as well.
  EXPECT_FALSE(HasValidCheckDigit(QStringLiteral("4820000000124")));
  EXPECT_FALSE(HasValidCheckDigit(QString()));
  EXPECT_TRUE(HasValidCheckDigit(QString::fromLatin1(kMilk)));
  // This delivery is left unposted, and its external code is still offered to the later one.
  TfrmDIDelivery* earlier = OpenDelivery();
  earlier->ScanBarcode(QString::fromLatin1(kBread));
  earlier->fdsContents().Edit();
  earlier->fdsContents().FieldByName("EXT_EAN13").SetAsString("4820000000000");
  earlier->fdsContents().Post();
  TfrmDIDelivery* window = OpenDelivery();
  window->ScanBarcode(QString::fromLatin1(kBread));
  window->ScanBarcode(QString::fromLatin1(kCoffee));
  // Makes the code from the ID of whichever line is current when it is called, so the row must not
  // change between the dialog and the comparison after it.
  const auto line_code = [&] {
    return QString::number(common::MakeInternalEan13(window->fdsContents().FieldByName("ID").AsInteger()));
  };
  // No earlier delivery of the coffee: the code made from the line stands in.
  WithDialog<TdlgCorBarcode>([&] { window->GetPreviousCode(); },
                             [&](TdlgCorBarcode& codes) {
                               EXPECT_EQ(codes.ExtCode(), line_code());
                               // Only the internal code is changed by hand. The external one stays
                               // as proposed and is what the line receives on OK.
                               codes.edtIntcode()->setText(QString::fromLatin1(kCoffee));
                               codes.btnOK()->click();
                             });
  EXPECT_EQ(window->fdsContents().FieldByName("EXT_EAN13").AsString(), line_code().toStdString());
  window->fdsContents().First();
  auto& codes = common::SharedDialog<TdlgCorBarcode>(window);
  // The dialog is used directly here, without being opened from the window, so the delivery and
  // the goods have to be given to it. Goods 2 is the bread of the earlier delivery.
  codes.SetDelID(window->DocumentID());
  codes.SetTovarID(2);
  EXPECT_EQ(codes.ExtCode(), QStringLiteral("4820000000000"));
  // The demo shop prefers the last price: the internal code of the last delivery is proposed, and a
  // scanned code fills both codes.
  EXPECT_EQ(codes.IntCode(), QString::fromLatin1(kBread));
  codes.ScanBarcode(QStringLiteral("4820000000017"));
  EXPECT_EQ(codes.IntCode(), QStringLiteral("4820000000017"));
  EXPECT_EQ(codes.ExtCode(), QStringLiteral("4820000000017"));
}

TEST_F(IncomingDeliveryTest, LabelDialogQueuesScannedDeliveryCodesAndRefusesUnknownOnes) {
  TfrmDIDelivery* window = OpenDelivery();
  window->ScanBarcode(QString::fromLatin1(kBread));
  window->fdsContents().Edit();
  window->fdsContents().FieldByName("EXT_EAN13").SetAsString("4820000000000");
  window->fdsContents().Post();
  auto& labels = common::SharedDialog<TdlgPrintLabels>(window);
  labels.SetTovarAmount(2);
  // The scanned code is the supplier's one from the line, but the label is queued under the
  // internal code of the goods.
  labels.ScanBarcode(QStringLiteral("4820000000000"));
  EXPECT_EQ(labels.lblTovarName()->text(),
            QStringLiteral("В чергу друку додано код ") + QString::fromLatin1(kBread));
  // No delivery line carries this code, so the queue keeps its single row and the dialog's goods
  // code is left empty.
  labels.ScanBarcode(QStringLiteral("4820000000017"));
  EXPECT_EQ(Value("select list(tovar_code || ':' || amount || ':' || print_id) from s_printing"),
            std::string(kBread) + ":2:1");
  EXPECT_TRUE(labels.TovarCode().isEmpty());
}

TEST_F(IncomingDeliveryTest, SupplierPricesAndArticlesOfAGoodsItem) {
  TfrmDIDelivery* window = OpenDelivery();
  window->ScanBarcode(QString::fromLatin1(kBread));
  Type(*window, "PRICE", "19");
  Type(*window, "SELL_PRICE", "24");
  // The dialog is a local object with the main window as its parent. It is destroyed at the end of
  // the test body, before the fixture takes down the main window.
  TdlgPosPriceInfo prices(main_.get());
  prices.SetTovarName(QStringLiteral("Хліб"));
  prices.SetTovarID(2);
  EXPECT_EQ(prices.pnlTovarName()->text(), QStringLiteral("     Хліб"));
  ASSERT_EQ(prices.fdsPosPriceInfo().RecordCount(), 1);
  EXPECT_EQ(prices.fdsPosPriceInfo().FieldByName("CAGENT_ID").AsInteger(), kSupplier);
  // The price shown is the purchase price of 19, not the sale price of 24, and it is there
  // although the delivery has not been posted.
  EXPECT_DOUBLE_EQ(prices.fdsPosPriceInfo().FieldByName("POS_PRICE1").AsFloat(), 19);

  TdlgTovarArticles articles(main_.get());
  articles.SetTovarID(2);
  data::SqlDataSet& rows = articles.fdsArticles();
  // The goods may have articles already, so the test counts from this number and not from zero.
  const int before = rows.RecordCount();
  rows.Append();
  rows.FieldByName("ARTICLE").SetAsString("ХЛ-400");
  rows.FieldByName("CAGENT_ID").SetAsInteger(kSupplier);
  rows.FieldByName("TOVAR_EXTNAME").SetAsString("Хліб житній 400 г");
  rows.Post();
  EXPECT_EQ(rows.RecordCount(), before + 1);
  EXPECT_EQ(Value("select tovar_id || '|' || cagent_id || '|' || tovar_extname from cr_tovar_articles "
                  "where article = 'ХЛ-400'"),
            "2|" + std::to_string(kSupplier) + "|Хліб житній 400 г");
}

TEST_F(IncomingDeliveryTest, OptimalPriceListStoresWhatWasEditedLast) {
  // In these rows key_value holds the counterparty and key_comment the price column of its list.
  // For the mark-ups below, key_value is the percentage and key_comment the number of the field,
  // counted from 1.
  Execute("insert into s_settings (key_name, key_value, key_comment) values ('PRICEPROVIDER', '" +
          std::to_string(kSupplier) + "', '2')");
  Execute("insert into s_settings (key_name, key_value, key_comment) values ('PRICEPROVIDER', '3', '5')");
  Execute("insert into s_settings (key_name, key_value, key_comment) values ('PRICEADDIT', '15', '1')");
  const std::string stored =
      "select list(key_name || ':' || key_value || ':' || key_comment, ' ') from "
      "(select * from s_settings where key_name starting with 'PRICE' order by id)";
  TdlgGenPrice options(main_.get());
  // A stored row of a counterparty that supplies nothing (type 0) leaves the list alone.
  int supplier_row = -1;
  int checked = 0;
  for (int row = 0; row < options.clbProviders()->count(); ++row) {
    const QListWidgetItem* item = options.clbProviders()->item(row);
    checked += item->checkState() == Qt::Checked ? 1 : 0;
    if (item->data(Qt::UserRole).toInt() == kSupplier) {
      supplier_row = row;
    }
  }
  ASSERT_GE(supplier_row, 0);
  // Two providers are stored but one is checked, the one that is in the list. Its column 2 comes
  // from the stored row.
  EXPECT_EQ(checked, 1);
  EXPECT_EQ(options.ProviderColumns().at(supplier_row), 2);

  // OK with nothing touched writes nothing.
  const std::string before = Value(stored);
  options.btnOKClick();
  EXPECT_EQ(options.PriceMethod(), TdlgGenPrice::kNothingChosen);
  EXPECT_EQ(Value(stored), before);

  // A mark-up that is no whole number keeps the stored ones.
  QTest::keyClicks(options.edtAdd(0), QStringLiteral("x"));
  EXPECT_EQ(options.PriceMethod(), TdlgGenPrice::kByDeliveries);
  prompter_->Queue(gui::Answer::kOk);
  // The check comes before any writing: the message is answered, the action is aborted and the
  // stored rows are as they were.
  EXPECT_THROW(options.btnOKClick(), common::AbortError);
  EXPECT_EQ(Value(stored), before);
  options.edtAdd(0)->clear();
  QTest::keyClicks(options.edtAdd(0), QStringLiteral("20"));
  QTest::keyClicks(options.edtAdd(2), QStringLiteral("5"));
  options.btnOKClick();
  // The field at index 1 was left empty and is stored as 0, so the three rows are rewritten as a
  // full set.
  EXPECT_EQ(Value("select list(key_value || ':' || key_comment, ' ') from (select * from s_settings where "
                  "key_name = 'PRICEADDIT' order by key_comment)"),
            "20:1 0:2 5:3");

  // Choosing a supplier makes the price lists the method; its column edit is its own.
  options.SelectProvider(supplier_row);
  EXPECT_EQ(options.edtSelPriceColumn()->text(), QStringLiteral("2"));
  EXPECT_EQ(options.PriceMethod(), TdlgGenPrice::kByPriceLists);
  options.btnOKClick();
  // The providers are replaced by those chosen in the list, so the stored row of counterparty 3 is
  // gone too.
  EXPECT_EQ(
      Value("select list(key_value || ':' || key_comment) from s_settings where key_name = 'PRICEPROVIDER'"),
      std::to_string(kSupplier) + ":2");
}

TEST_F(IncomingDeliveryTest, SupplierGroupsAreMappedToOwnGroups) {
  TdlgCompareGroups mapping(main_.get());
  mapping.SetCAgentID(kSupplier);
  // Each unknown group of the supplier becomes one row to be mapped, which gives the count of 2
  // below.
  mapping.SetUnknownGroupsList({QStringLiteral("ХЛІБ-01"), QStringLiteral("МОЛ-02")});
  mapping.show();
  data::SqlDataSet& rows = mapping.fdsGroups();
  ASSERT_EQ(rows.RecordCount(), 2);
  ASSERT_TRUE(rows.Locate("ARTICLE", fb::Value(std::string("МОЛ-02"))));
  // The chosen group goes to the current row, so the row has to be located first. The name shown
  // afterwards is that of own group 2.
  WithDialog<common::TdlgSelOneGroup>([&] { mapping.ChooseGroup(); },
                                      [](common::TdlgSelOneGroup& groups) {
                                        groups.SetGroupID(2);
                                        groups.btnOK()->click();
                                      });
  EXPECT_EQ(rows.FieldByName("NAME").AsString(), "Молочні продукти");
  rows.Edit();
  rows.FieldByName("GROUP_STATUS").SetAsInteger(2);
  // The test does not post the row itself; after the OK handler the group and its status must be
  // in the table.
  mapping.btnOKClick();
  EXPECT_EQ(Value("select group_id || '|' || group_status || '|' || cagent_id from cr_group_articles where "
                  "article = 'МОЛ-02'"),
            "2|2|" + std::to_string(kSupplier));
}

TEST_F(IncomingDeliveryTest, DiscountOfTheWholeDeliveryIsStoredOnlyWhenConfirmed) {
  TfrmDIDelivery* window = OpenDelivery();
  // The -1 makes "no discount" readable as text and keeps it apart from a stored discount of 0.
  const std::string reduce =
      "select coalesce(reduce, -1) from inc_delivery where id = " + std::to_string(window->DocumentID());
  data::SqlDataSet& headers = window->fdsHeaders();
  prompter_->Queue(gui::Answer::kNo);
  headers.Edit();
  headers.FieldByName("REDUCE").SetAsInteger(5);
  EXPECT_TRUE(headers.IsEditing());  // the typed value waits in the header
  EXPECT_EQ(Value(reduce), "-1");
  // The declined value is still in the open row, so it has to be dropped before the second attempt
  // starts a new edit.
  headers.Cancel();
  prompter_->Queue(gui::Answer::kYes);
  headers.Edit();
  headers.FieldByName("REDUCE").SetAsInteger(5);
  // After a Yes the setter stores the header itself, so the edit is closed without a Post here.
  EXPECT_FALSE(headers.IsEditing());
  EXPECT_EQ(Value(reduce), "5");
  EXPECT_TRUE(prompter_->asked().back().question.text.contains(QStringLiteral("ЗАКУПІВЕЛЬНІ ЦІНИ")));
}

TEST_F(IncomingDeliveryTest, AtTheCashDeskANewDeliveryNamesTheWorkerWhoLoggedIn) {
  // The application's code name is set before the window is created, and with it Insert asks for a
  // login first.
  main_->SetAppCodeName("app_vesk");
  auto* window = new TfrmDIDelivery;
  main_->MdiArea()->AddChild(window);
  window->fdsHeaders().SetWaitEndMasterScroll(false);
  ASSERT_TRUE(window->fdsContragents().Locate("ID", fb::Value(kSupplier)));
  const std::string count = Value("select count(*) from inc_delivery");
  // Insert throws when the login is dismissed, so the expectation has to stand inside the callback
  // that opens the dialog.
  WithDialog<common::TdlgLogin>([&] { EXPECT_THROW(window->fdsHeaders().Insert(), common::AbortError); },
                                [](common::TdlgLogin& login) { login.reject(); });
  EXPECT_EQ(Value("select count(*) from inc_delivery"), count);
  // isVisibleTo tells whether the button would be visible once the window is shown, so the result
  // does not depend on the window being on screen.
  EXPECT_TRUE(window->Button("btnOK")->isVisibleTo(window));
  WithDialog<common::TdlgLogin>([&] { window->fdsHeaders().Insert(); },
                                [](common::TdlgLogin& login) {
                                  login.edtUsername()->setText(QStringLiteral("oksana"));
                                  login.edtPassword()->setText(QStringLiteral("kasa-2024"));
                                  login.btnOK()->click();
                                });
  // The operator stored is the ID of the worker who logged in through the dialog just before.
  EXPECT_EQ(Value("select operator from inc_delivery where id = " + std::to_string(window->DocumentID())),
            "2");
}

TEST_F(IncomingDeliveryTest, GoodsStatesOfTheSettingsBecomeThePickListOfTheLines) {
  const common::TAppSettings* settings = main_->CurrentSettings();
  ASSERT_NE(settings, nullptr);
  // The nodes refer to the live settings of the main window, so the values written here are the
  // ones the delivery window reads when it fills its lists.
  const common::TSettingsNode states =
      settings->Root().AddOrSetMapping("Behaviour").AddOrSetMapping("TovarStates");
  states.SetValue("enabled", true);
  states.AddOrSetMapping("State1").SetValue("name", "Новий");
  states.AddOrSetMapping("State2").SetValue("name", "Вживаний");
  TfrmDIDelivery* window = OpenDelivery();
  // The lists are filled explicitly, after the states have been put into the settings.
  window->FillPickLists();
  const int column = window->edbContents()->ColumnIndex(QStringLiteral("TOVAR_STATE"));
  ASSERT_GE(column, 0);
  // Keys and texts are parallel lists: State1 gives the key "1" with its name in the same place,
  // State2 the key "2".
  EXPECT_EQ(window->edbContents()->Column(column).pick_keys, (QStringList{"1", "2"}));
  EXPECT_EQ(window->edbContents()->Column(column).pick_items,
            (QStringList{QStringLiteral("Новий"), QStringLiteral("Вживаний")}));
}

TEST_F(IncomingDeliveryTest, CopiedDeliveryIsANewOpenDeliveryWithTheLiveLines) {
  TfrmDIDelivery* window = OpenDelivery();
  const int original = window->DocumentID();
  window->ScanBarcode(QString::fromLatin1(kMilk));
  Type(*window, "AMOUNT", "3");
  window->ScanBarcode(QString::fromLatin1(kBread));
  Type(*window, "AMOUNT", "4");
  window->fdsHeaders().Edit();
  window->fdsHeaders().FieldByName("COURCE").SetAsFloat(1.25);
  QApplication::processEvents();  // a new course is stored at once
  // The course is checked in the table before posting, so the copy below starts from a header that
  // is fully stored.
  EXPECT_EQ(Value("select cource from inc_delivery where id = " + std::to_string(original)), "1.2500");
  Commit(*window);
  // The header's currency stores itself at once; the copy writes all its values first.
  window->CopyDocument();
  const int copy = window->DocumentID();
  EXPECT_NE(copy, original);
  // The copy starts unposted although its source was posted, while the supplier and the course are
  // taken over.
  EXPECT_EQ(Value("select commited || '|' || ext_cagent || '|' || cource from inc_delivery where id = " +
                  std::to_string(copy)),
            "0|" + std::to_string(kSupplier) + "|1.2500");
  // Goods and quantities are copied in the same line order.
  EXPECT_EQ(Rows("select tovar_id || ':' || amount from inc_deliverybody where doc_id = " +
                 std::to_string(copy) + " order by paper_pos"),
            (std::vector<std::string>{"1:3.000", "2:4.000"}));
}

}  // namespace
}  // namespace warehouse
