// The document windows' own tools: supplier orders made from the stock, the optimal price list, ticks,
// counters and the clean-up of price lists, goods picked into client orders, stock counts in parts and by
// serial numbers, the tax invoice register and the official and real sums.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "common/ui/windows/codes_list_dialog.h"
#include "common/ui/goods/goods_selection_dialog.h"
#include "gui/grid/data_grid.h"
#include "gui/app/status_bar.h"
#include "stock_doc_fixture.h"
#include "warehouse/documents/price_list_options_dialog.h"
#include "warehouse/documents/tax_register_export.h"

namespace warehouse {
namespace {

constexpr int kSupplier = 2;    // "Молочний світ", whose price list names goods 10, 11 and 22
constexpr int kRyazhanka = 10;  // in that price list, with stock
constexpr const char* kHeadphonesCode = "4820000013001";  // goods 1300, serials AB10001 to AB10007

// Reads the file byte for byte, so the UTF-8 text and line ends reach the checks unchanged. A file
// that cannot be opened gives an empty string, so a missing export shows up as a failed search in
// the text rather than as an exception.
std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

using StockDocumentToolsTest = StockDocTest;

TEST_F(StockDocumentToolsTest, SupplierOrdersAreMadeFromTheGoodsTheSupplierBrings) {
  // The limits are set relative to the stock found now, so the test does not depend on the demo
  // shop's figure. With a stock of 12 the minimum becomes 17 and the optimum 32: the goods are
  // below the minimum and the order must bring 32 - 12 = 20.
  const double stock = std::stod(Value("select amount from tovar_stock(10)"));
  Run("update r_tovar set min_amount = " + std::to_string(stock + 5) +
      ", opt_amount = " + std::to_string(stock + 20) + " where id = 10");
  // A minimum of 0 keeps goods 11 out of the automatic order, although the supplier's price list
  // names them too.
  Run("update r_tovar set min_amount = 0 where id = 11");
  auto* window = OpenAs<TfrmDOOrders>("TfrmDOOrders");
  AroundToday(*window);

  // Without a chosen supplier nothing is made.
  ASSERT_TRUE(window->fdsContragents().Locate("ID", fb::Value(-1)));
  // Counted before the refused call, so the second count shows that the refusal came before an
  // order header was stored.
  const std::string orders = Value("select count(*) from out_order");
  EXPECT_EQ(ShownError([&] { window->GenerateOrder(true); }).toStdString(),
            "Виберіть контрагента щоб сформувати документ.");
  EXPECT_EQ(Value("select count(*) from out_order"), orders);

  // Back to a real supplier: the lookup above left the window on the row with id -1, which
  // GenerateOrder refuses.
  ASSERT_TRUE(window->fdsContragents().Locate("ID", fb::Value(kSupplier)));
  window->GenerateOrder(true);
  const int automatic = window->DocumentID();
  EXPECT_EQ(Value("select ext_contragent from out_order where id = " + std::to_string(automatic)), "2");
  // The cast drops the decimals of the amount, leaving the plain 20 worked out from the limits
  // above. The note carries the stock at the time of ordering; making an order moves no goods, so
  // reading the stock again gives the same number.
  EXPECT_EQ(Value("select cast(amount as integer) || ' ' || note from out_orderbody where order_id = " +
                  std::to_string(automatic) + " and tovar_id = 10"),
            "20 Залишилось " + Value("select amount from tovar_stock(10)") + " од.");
  EXPECT_EQ(Value("select count(*) from out_orderbody where tovar_id = 11 and order_id = " +
                  std::to_string(automatic)),
            "0")
      << "goods with enough stock are not ordered";

  // With false the order becomes a form to fill in: one line for each goods the supplier brings,
  // whatever the stock, with the amount left at zero. Goods 11, left out of the automatic order,
  // are therefore expected here.
  window->GenerateOrder(false);
  const int blank = window->DocumentID();
  EXPECT_NE(blank, automatic);
  EXPECT_EQ(Value("select count(*) from out_orderbody where order_id = " + std::to_string(blank)),
            Value("select count(*) from supplier_goods(2)"));
  EXPECT_EQ(
      Value("select count(*) from out_orderbody where amount <> 0 and order_id = " + std::to_string(blank)),
      "0");
  EXPECT_GT(window->fdsContents().RecordCount(), 0) << "the new order is shown";
}

TEST_F(StockDocumentToolsTest, TheOptimalPriceListTakesTheCheapestOfferOfTheChosenSuppliers) {
  // A second supplier offers goods 10 cheaper in its price column 1, goods 11 dearer.
  Run("insert into inc_price (id, ext_contragent, doc_date) values (60, 12, current_timestamp)");
  // The two columns disagree on purpose. For goods 10 the offer is 44 only if price_1 is read and
  // not price_inc.
  Run("insert into inc_pricebody (price_id, tovar_id, price_inc, price_1) values (60, 10, 50, 44)");
  // Here price_inc would undercut supplier 2's 39.80 with 30, while price_1 at 41 does not.
  // Supplier 2 winning goods 11 thus proves that the chosen column was used.
  Run("insert into inc_pricebody (price_id, tovar_id, price_inc, price_1) values (60, 11, 30, 41)");
  // Each PRICEPROVIDER row names a supplier in key_value and the price column to compare in
  // key_comment: 0 stands for price_inc, 1 for price_1.
  Run("insert into s_settings (key_name, key_value, key_comment) values ('PRICEPROVIDER', '2', '0')");
  Run("insert into s_settings (key_name, key_value, key_comment) values ('PRICEPROVIDER', '12', '1')");
  // Each pair is a markup in percent and the number of the price column it fills, so column 1 gets
  // 10 %, column 2 gets 20 % and column 3 gets 30 % on top of the cheapest offer.
  for (const char* markup : {"'10', '1'", "'20', '2'", "'30', '3'"}) {
    Run(std::string("insert into s_settings (key_name, key_value, key_comment) values ('PRICEADDIT', ") +
        markup + ")");
  }
  auto* window = OpenAs<TfrmDIPrices>("TfrmDIPrices");
  WithDialog<TdlgGenPrice>([&] { window->GenerateOptimalPrice(); },
                           [](TdlgGenPrice& dialog) { dialog.accept(); });
  const int list = window->DocumentID();
  ASSERT_GT(list, 1);
  EXPECT_EQ(Value("select ext_contragent from inc_price where id = " + std::to_string(list)), "1")
      << "the optimal list is the firm's";
  // Joins the purchase price, the three marked-up prices and the note of one line, so that one
  // comparison covers the whole calculation and the supplier it came from.
  const auto line = [&](int tovar) {
    return Value(
        "select price_inc || ' ' || price_1 || ' ' || price_2 || ' ' || price_3 || ' ' || note "
        "from inc_pricebody where price_id = " +
        std::to_string(list) + " and tovar_id = " + std::to_string(tovar));
  };
  // Supplier 12 wins with 44: 44 * 1.1 = 48.40, 44 * 1.2 = 52.80 and 44 * 1.3 = 57.20. The note
  // names the supplier whose offer was taken.
  EXPECT_EQ(line(10), "44.0000 48.4000 52.8000 57.2000 Солодкий край");
  EXPECT_EQ(line(11), "39.8000 43.7800 47.7600 51.7400 Молочний світ");
  // Goods 10, 11 and 22: the last has an offer from supplier 2 alone and still gets its line.
  EXPECT_EQ(window->fdsContents().RecordCount(), 3) << "the window shows the new list";

  // Without chosen suppliers the deliveries' purchase prices are the offers.
  Run("delete from s_settings where key_name = 'PRICEPROVIDER'");
  WithDialog<TdlgGenPrice>([&] { window->GenerateOptimalPrice(); },
                           [](TdlgGenPrice& dialog) { dialog.accept(); });
  // The window now stands on the second list, so DocumentID must be read after the dialog. The
  // expected count takes goods by their row with the lowest id in c_aggrtovar: goods whose first
  // row has price 0 and a later one 12 are not counted, nor are goods of type 3.
  EXPECT_EQ(
      Value("select count(*) from inc_pricebody where price_id = " + std::to_string(window->DocumentID())),
      Value("select count(distinct c.tovar_id) from c_aggrtovar c join r_tovar t on t.id = c.tovar_id "
            "where t.ttype <> 3 and c.inc_price > 0 and not exists (select 1 from c_aggrtovar e "
            "where e.tovar_id = c.tovar_id and e.id < c.id)"));
}

TEST_F(StockDocumentToolsTest, PriceListLinesAreTickedCountedAndTheDeletedListsCleanedUp) {
  auto* window = OpenAs<TfrmDIPrices>("TfrmDIPrices");
  ASSERT_TRUE(window->fdsContragents().Locate("ID", fb::Value(kSupplier)));
  data::SqlDataSet& lines = window->fdsContents();
  ASSERT_EQ(lines.RecordCount(), 3);
  EXPECT_TRUE(window->lblPosCount()->text().endsWith(QStringLiteral(". 3 позицій.")))
      << window->lblPosCount()->text().toStdString();

  // Record numbers start at 0, so this ticks the first and the last of the three lines. The middle
  // one stays clear to show that ticks belong to single lines.
  for (int row : {0, 2}) {
    lines.SetRecNo(row);
    lines.Edit();
    lines.FieldByName("MULTICHECK").SetAsInteger(1);
    lines.Post();
    EXPECT_EQ(lines.FieldByName("MULTICHECK").AsInteger(), 1) << "the tick stays once the line is stored";
  }
  ASSERT_EQ(window->GlobalCheckList.size(), 2);
  // The reload fetches the lines anew, so the ticks have to be put back from GlobalCheckList.
  lines.FullRefresh();
  for (int row : {0, 1, 2}) {
    lines.SetRecNo(row);
    EXPECT_EQ(lines.FieldByName("MULTICHECK").AsInteger(), row == 1 ? 0 : 1) << "ticks survive a reload";
  }

  // Another price list starts with nothing ticked.
  Run("insert into inc_price (id, ext_contragent, doc_date, deleted) values (50, 2, '2024-03-02', 1)");
  Run("insert into r_tovar (id, name) values (900, 'Товар лише з видаленого прайсу')");
  Run("insert into r_tovar (id, name) values (901, 'Товар також з чинного прайсу')");
  Run("insert into inc_pricebody (price_id, tovar_id, price_inc) values (50, 900, 10)");
  Run("insert into inc_pricebody (price_id, tovar_id, price_inc) values (50, 901, 10)");
  Run("insert into inc_pricebody (price_id, tovar_id, price_inc) values (50, 10, 10)");
  Run("insert into inc_pricebody (price_id, tovar_id, price_inc) values (1, 901, 12)");
  // List 50 is marked deleted, so the headers have to show deleted documents before it can be
  // located.
  window->ToggleShowDeleted();
  ASSERT_TRUE(window->fdsHeaders().Locate("ID", fb::Value(50)));
  EXPECT_TRUE(window->GlobalCheckList.isEmpty());

  // The answer is queued first because CleanDB asks its question while it runs.
  prompter_->Queue(gui::Answer::kNo);
  window->CleanDB();
  EXPECT_EQ(Value("select count(*) from inc_price where id = 50"), "1") << "declined: nothing runs";
  prompter_->Queue(gui::Answer::kYes);
  window->CleanDB();
  EXPECT_EQ(Value("select count(*) from inc_price where id = 50"), "0");
  EXPECT_EQ(Value("select list(id) from (select id from r_tovar where id in (900, 901, 10) order by id)"),
            "10,901")
      << "only the goods that nothing else names are removed";
  // The three lines the list had at the start and the one added for goods 901: the clean-up of
  // list 50 leaves the valid list whole.
  EXPECT_EQ(Value("select count(*) from inc_pricebody where price_id = 1"), "4");
}

TEST_F(StockDocumentToolsTest, GoodsPickedIntoAPostedClientOrderStartANewOrder) {
  auto* window = OpenAs<TfrmDIOrders>("TfrmDIOrders");
  AroundToday(*window);
  EXPECT_FALSE(window->btnOK()->isVisibleTo(window)) << "only the cash desk closes the window with it";
  window->fdsHeaders().Insert();
  // Leaving the insert state stores the header, so the order exists in the database before its id
  // is taken.
  window->fdsHeaders().CheckBrowseMode();
  const int first = window->DocumentID();
  // The back office leaves an order's operator as entered.
  window->fdsHeaders().Edit();
  // An empty value is stored as null. The query below turns null into -100, which tells an
  // operator left empty from one filled in by the window.
  window->fdsHeaders().FieldByName("OPERATOR").SetValue(fb::Value());
  window->fdsHeaders().Post();
  EXPECT_EQ(Value("select coalesce(operator, -100) from inc_order where id = " + std::to_string(first)),
            "-100");
  // Opens the goods selection the way the window does and answers it with the given goods. The
  // dialog is modal, so the choice has to be made in the callback, while SelectTovar is still
  // waiting.
  const auto pick = [&](int tovar) {
    WithDialog<common::TdlgTovarSelection>([&] { window->SelectTovar(); },
                                           [tovar](common::TdlgTovarSelection& dialog) {
                                             dialog.SetTovarID(tovar);
                                             dialog.accept();
                                           });
  };
  // The order is not posted yet, so the picked goods go into it and the window stays on the same
  // document.
  pick(kRyazhanka);
  EXPECT_EQ(window->DocumentID(), first);
  EXPECT_EQ(window->fdsContents().FieldByName("TOVAR_ID").AsInteger(), kRyazhanka);
  // The price proposed is the selling price of the row with the lowest id among the stock rows of
  // these goods.
  EXPECT_EQ(window->fdsContents().FieldByName("PRICE").AsFloat(),
            std::stod(Value("select first 1 sll_price from c_aggrtovar where tovar_id = 10 order by id")));

  // The order is posted behind the window's back. Without the refresh that follows, the window
  // would still hold the header as not posted and the next pick would not meet the case under
  // test.
  Run("update inc_order set commited = 1 where id = " + std::to_string(first));
  window->fdsHeaders().Refresh();
  pick(11);
  EXPECT_NE(window->DocumentID(), first);
  // One line in each order: the second pick went into the new one, and the posted order kept just
  // its first goods.
  EXPECT_EQ(
      Value("select count(*) from inc_orderbody where order_id = " + std::to_string(window->DocumentID())),
      "1");
  EXPECT_EQ(Value("select count(*) from inc_orderbody where order_id = " + std::to_string(first)), "1");
}

TEST_F(StockDocumentToolsTest, AStockCountIsCountedInPartsAndShownOnePartAtATime) {
  auto* window = OpenAs<TfrmDIRevision>("TfrmDIRevision");
  ASSERT_TRUE(window->fdsHeaders().Locate("ID", fb::Value(3)));  // the demo's count: shelf 1 and the fridge
  QComboBox* parts = window->cmbRevisionPart();
  ASSERT_EQ(parts->count(), 2);
  EXPECT_EQ(parts->currentText().toStdString(), "Стелаж 1");

  // Choosing a part moves to a line counted in it, even while the lines of other parts are still
  // shown.
  window->SelectPart(parts->findText(QStringLiteral("Холодильник")));
  EXPECT_EQ(window->fdsContents().FieldByName("TOVAR_ID").AsInteger(), kRyazhanka);
  window->SelectPart(0);
  // From here the lines are narrowed to the chosen part, which holds a single line in the demo.
  window->ShowOnePart(true);
  EXPECT_EQ(window->fdsContents().RecordCount(), 1);
  EXPECT_EQ(window->fdsContents().FieldByName("TOVAR_ID").AsInteger(), 11);

  // A line counted while a part is chosen belongs to it; a new part is chosen at once.
  AddLine(*window, 22, 3);
  EXPECT_EQ(Value("select revision_part from int_revisionbody where revision_id = 3 and tovar_id = 22"), "1");
  // The name of the new part is queued before AddPart asks for it.
  prompter_->Queue(std::optional<QString>(QStringLiteral("Вітрина")));
  window->AddPart();
  EXPECT_EQ(parts->currentText().toStdString(), "Вітрина");
  window->ShowOnePart(true);
  EXPECT_EQ(window->fdsContents().RecordCount(), 0);
  window->ShowOnePart(false);
  // The demo's two lines and the one added for goods 22; the empty new part adds none.
  EXPECT_EQ(window->fdsContents().RecordCount(), 3);
}

TEST_F(StockDocumentToolsTest, AStockCountCountsOnePiecePerScanAndBySerialNumbers) {
  auto* window = OpenAs<TfrmDIRevision>("TfrmDIRevision");
  AroundToday(*window);
  window->fdsHeaders().Insert();
  window->fdsHeaders().Edit();
  window->fdsHeaders().FieldByName("STORAGE").SetAsInteger(1);
  window->fdsHeaders().Post();
  data::SqlDataSet& lines = window->fdsContents();
  // Counts stored lines, not those on screen. The document id is read at each call, so the helper
  // follows the window's current count.
  const auto lines_of = [&](const std::string& where) {
    return Value("select count(*) from int_revisionbody where revision_id = " +
                 std::to_string(window->DocumentID()) + " and " + where);
  };

  // In this mode a repeated scan adds a new line with one piece instead of raising the amount,
  // hence two lines of 1 below and not one line of 2.
  window->ToggleAllOneMode();
  EXPECT_TRUE(window->btnAllOneMode()->styleSheet().contains(QStringLiteral("255, 0, 0")));
  window->ScanBarcode(QStringLiteral("2000000000107"));
  window->ScanBarcode(QStringLiteral("2000000000107"));
  EXPECT_EQ(lines_of("tovar_id = 10 and amount = 1"), "2");
  const QString status = main_->StatusBar()->PanelText(gui::StatusBar::kMessagePanel);
  EXPECT_TRUE(status.startsWith(QStringLiteral("На даний момент на залишку є"))) << status.toStdString();
  // The mode is switched off again, so the serial numbers below are handled in the ordinary way.
  window->ToggleAllOneMode();

  // A known serial of goods not yet counted brings its goods line, with one piece.
  window->ScanOtherCode(QStringLiteral("AB10003"));
  EXPECT_EQ(lines_of("tovar_id = 1300 and serial = 'AB10003' and amount = 1"), "1");
  const int count = lines.RecordCount();
  // Moves away from the serial's line, so that finding the cursor on it afterwards proves that the
  // scan moved it.
  lines.First();
  window->ScanOtherCode(QStringLiteral("AB10003"));
  EXPECT_EQ(lines.RecordCount(), count) << "a serial already counted only moves to its line";
  EXPECT_EQ(lines.FieldByName("SERIAL").AsString(), "AB10003");
  // The next serial of the same goods is one more piece on a line of its own.
  window->ScanOtherCode(QStringLiteral("AB10004"));
  EXPECT_EQ(lines_of("tovar_id = 1300 and amount = 1"), "2");
  // A serial no goods is known by replaces the current line's.
  window->ScanOtherCode(QStringLiteral("ZZ-77"));
  EXPECT_EQ(lines_of("serial = 'ZZ-77'"), "1");
  EXPECT_EQ(lines_of("serial = 'AB10004'"), "0");
  // Only the serial was replaced: the line still carries the code of the headphones it was made
  // for.
  EXPECT_EQ(Value("select tovar_code from int_revisionbody where serial = 'ZZ-77'"), kHeadphonesCode);

  // Codes no goods carries are listed until the list is cleared.
  window->ScanBarcode(QStringLiteral("4000000000009"));
  ASSERT_EQ(window->UnknownCodes(), QStringList{QStringLiteral("4000000000009")});
  // The dialog ends with its own result code for clearing, as an ordinary close would not show
  // that the list gets emptied.
  WithDialog<common::TdlgCodesList>(
      [&] { window->ShowUnknownCodes(); },
      [](common::TdlgCodesList& dialog) { dialog.done(common::TdlgCodesList::kClearList); });
  EXPECT_TRUE(window->UnknownCodes().isEmpty());
}

TEST_F(StockDocumentToolsTest, TaxInvoicesGoToTheRegisterOnceAndAreMarkedSent) {
  Run("insert into out_delivery (id, doc_number, int_contragent, ext_contragent, storage) values (91, "
      "'ВН-91', 1, 15, 2)");
  Run("insert into out_deliverybody (delivery_id, tovar_id, amount, sll_price, pdv) values (91, 10, 1, 53.6, "
      "20)");
  // Line type 3 belongs to the real document only, so its 48.30 must stay out of the tax invoice's
  // total.
  Run("insert into out_deliverybody (delivery_id, tovar_id, amount, sll_price, pdv, ptype) values (91, 11, "
      "1, 48.3, 20, 3)");
  Run("update out_delivery set commited = 1, edrpn_incl = 1 where id = 91");
  // Posted like delivery 91 but without edrpn_incl, so it shows that posting alone does not bring
  // a delivery into the register.
  Run("insert into out_delivery (id, int_contragent, ext_contragent, storage) values (92, 1, 16, 2)");
  Run("insert into out_deliverybody (delivery_id, tovar_id, amount, sll_price) values (92, 10, 1, 53.6)");
  Run("update out_delivery set commited = 1 where id = 92");
  auto* window = OpenAs<TfrmDODelivery>("TfrmDODelivery");
  const std::filesystem::path folder = window->RegisterFolder();

  EXPECT_EQ(window->ExportToRegister(TfrmDODelivery::TRegisterExport::kUnsentOfMonth), 1);
  // The export sets the window's period and drops the counterparty filter itself, so unsent
  // invoices are not missed because of what the clerk had chosen.
  EXPECT_EQ(window->StartDate(), QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
  EXPECT_EQ(window->ExtCagent(), -1);
  const std::string invoice = FileText(folder / "ПН_91_91.xml");
  // Only the first line counts: 53.60 with 20 % tax on top, 53.60 * 0.20 = 10.72.
  EXPECT_NE(invoice.find("total=\"53.60\" vat=\"10.72\""), std::string::npos) << invoice;
  EXPECT_EQ(invoice.find("48.30"), std::string::npos)
      << "a line of the real document only is no tax invoice's";
  EXPECT_EQ(Value("select edrpn_sent from out_delivery where id = 91"), "1");
  EXPECT_EQ(Value("select edrpn_sent from out_delivery where id = 92"), "0")
      << "not included in the register";
  // The first export set edrpn_sent, and that mark is what keeps delivery 91 from going out twice.
  EXPECT_EQ(window->ExportToRegister(TfrmDODelivery::TRegisterExport::kUnsentOfMonth), 0) << "sent once";

  // addMonths cuts the day to the length of the target month, so 31 March gives the last day of
  // February and the result still lies in the previous month.
  const QDate previous = QDate::currentDate().addMonths(-1);
  EXPECT_EQ(window->ExportToRegister(TfrmDODelivery::TRegisterExport::kCorrectingReport), 1);
  EXPECT_EQ(window->StartDate(), QDate(previous.year(), previous.month(), 1));
  EXPECT_EQ(window->StopDate(), QDate(previous.year(), previous.month(), previous.daysInMonth()));
  const std::string month = previous.toString(QStringLiteral("yyyy-MM")).toStdString();
  EXPECT_NE(FileText(folder / ("Реєстр_ПН_" + month + "_уточнений.xml")).find("kind=\"correcting\""),
            std::string::npos);

  // The demo's delivery of March, included in the register and not sent yet.
  window->SetDocumentID(1);
  // Exports the document the window stands on, chosen by id just above, and marks it as sent like
  // the monthly run does.
  EXPECT_EQ(window->ExportToRegister(TfrmDODelivery::TRegisterExport::kCurrent), 1);
  EXPECT_EQ(Value("select edrpn_sent from out_delivery where id = 1"), "1");
  EXPECT_TRUE(std::filesystem::exists(folder / "ПН_1_1.xml"));
}

TEST_F(StockDocumentToolsTest, DeliveriesAndBillsShowTheirOfficialAndRealSums) {
  struct Case {
    const char* window;
    int document;
    const char* shown;
  };
  // The delivery has lines that count only in the real sum, 205.40 - 139.20 = 66.20 of them; the
  // bill has none, so its two sums agree.
  const Case cases[] = {
      {"TfrmDODelivery", 2, "Офіційна сума: 139.20\nСправжня сума: 205.40"},
      {"TfrmDOBill", 1, "Офіційна сума: 311.00\nСправжня сума: 311.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    common::TfrmStockDoc* window = Open(c.window);
    window->SetDocumentID(c.document);
    auto* label = window->findChild<QLabel*>(QStringLiteral("lblSums"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QString()) << "the line type is hidden in the default layout";
    const int ptype = window->edbContents()->ColumnIndex(QStringLiteral("PTYPE"));
    // The sums are shown only while the line type column is visible, so the column is switched on
    // before ShowSums fills the label.
    window->edbContents()->SetColumnVisible(ptype, true);
    // ShowSums is called through the concrete window classes. The cast gives null for the bill,
    // and since the table holds only these two windows, the other branch may cast without a check.
    if (auto* delivery = dynamic_cast<TfrmDODelivery*>(window)) {
      delivery->ShowSums();
    } else {
      static_cast<TfrmDOBill*>(window)->ShowSums();
    }
    EXPECT_EQ(label->text().toStdString(), c.shown);
  }
}

}  // namespace
}  // namespace warehouse
