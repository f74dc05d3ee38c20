#include <QRegularExpression>

#include <gtest/gtest.h>

#include "documents/stock_doc_fixture.h"
#include "gui/app/status_bar.h"
#include "gui/grid/data_grid.h"
#include "warehouse/documents/incoming_delivery.h"
#include "warehouse/documents/stock_count_window.h"

namespace warehouse {
namespace {

constexpr int kKefirId = 11;
constexpr const char* kKefir = "4824866030201";

class DocumentMoneyTest : public StockDocTest {
 protected:
  double Number(const std::string& sql) { return std::stod(Value(sql)); }
  double Cost() {
    return Number("select inc_price from c_aggrtovar where tovar_code = '" + std::string(kKefir) + "'");
  }
  double SalePrice() {
    return Number("select sll_price from c_aggrtovar where tovar_code = '" + std::string(kKefir) + "'");
  }
  // A new document of the window on today, from the sales floor (and to the back storage).
  common::TfrmStockDoc& NewDocument(const char* window_class) {
    common::TfrmStockDoc* window = Open(window_class);
    AroundToday(*window);
    data::SqlDataSet& header = window->fdsHeaders();
    header.Insert();
    header.Edit();
    header.FieldByName(header.FindField("SND_STORAGE") != nullptr ? "SND_STORAGE" : "STORAGE")
        .SetAsInteger(1);
    if (data::Field* receiver = header.FindField("RCV_STORAGE")) {
      receiver->SetAsInteger(2);
    }
    header.Post();
    return *window;
  }
  // The money of the document's stock movements: "amount x cost / amount x sale price".
  std::string Movements(int doc_type, int doc_id) {
    return Value(
        "select coalesce(sum(amount * inc_price), -1) || ' / ' || coalesce(sum(amount * sll_price), -1) "
        "from m_tovar where doc_type = " +
        std::to_string(doc_type) + " and doc_id = " + std::to_string(doc_id));
  }
  static std::string Money(double cost, double sale) {
    char text[64];
    std::snprintf(text, sizeof text, "%.7f / %.7f", cost, sale);
    return text;
  }
};

// A line typed with its goods only takes the code's current prices: the clerk sees them in the line,
// and the posted movement carries them into the stock value and the financial results.
TEST_F(DocumentMoneyTest, EveryPostedLineMovesItsMoney) {
  struct Kind {
    const char* window;
    int doc_type;
    const char* cost_field;  // the line's purchase price
    bool sells;              // the movement carries a sale price too
  };
  const Kind kinds[] = {
      {"TfrmDIMove", 10, "INC_PRICE", true},   {"TfrmDIOff", 16, "INC_PRICE", true},
      {"TfrmDOReturn", 12, "PRICE", false},    {"TfrmDODelivery", 2, "INC_PRICE", true},
      {"TfrmDIReturn", 11, "INC_PRICE", true}, {"TfrmDIReturnG", 20, "PRICE", false},
      {"TfrmDOReturnG", 21, "PRICE", false},
  };
  const double cost = Cost();
  const double sale = SalePrice();
  ASSERT_GT(cost, 0);
  ASSERT_GT(sale, cost);
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.window);
    common::TfrmStockDoc& window = NewDocument(kind.window);
    AddLine(window, kKefirId, 2);
    EXPECT_DOUBLE_EQ(window.fdsContents().FieldByName(kind.cost_field).AsFloat(), cost)
        << "shown in the line";
    Commit(window);
    EXPECT_EQ(Movements(kind.doc_type, window.DocumentID()), Money(2 * cost, kind.sells ? 2 * sale : -1));
    window.parentWidget()->close();
  }

  const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
  const std::string tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate).toStdString();
  EXPECT_NEAR(Number("select summ from getinfo_by_sales_general('" + today + "', '" + tomorrow +
                     "') where doc_type = 16 and storage_id = 1"),
              2 * cost, 0.005)
      << "the write-off in the financial results";
  EXPECT_NEAR(Number("select summ from getinfo_by_sales_general('" + today + "', '" + tomorrow +
                     "') where doc_type = 2 and storage_id = 1"),
              2 * sale, 0.005)
      << "the outgoing delivery in the financial results";
  // Out of the sales floor: a transfer, a write-off, two returns and a delivery; in: two returns.
  EXPECT_EQ(
      Value("select cast(out_incsumm as numeric(18, 2)) || ' / ' || cast(inc_incsumm as numeric(18, 2)) "
            "from getinfo_by_moves(0, 0, null, '" +
            today + "', '" + today + "', 3, 1) where t_id = 11"),
      Value("select cast(10 * inc_price as numeric(18, 2)) || ' / ' || cast(4 * inc_price as numeric(18, 2)) "
            "from c_aggrtovar where tovar_id = 11"))
      << "the day's stock movement at cost";
  EXPECT_EQ(Value("select count(*) from m_tovar where inc_price is null"), "0");
}

// A typed price stays; new goods bring their prices unless a price is typed with them; a code replaced
// everywhere keeps the lines' money.
TEST_F(DocumentMoneyTest, ALineKeepsATypedPriceAndTakesThePricesOfNewGoods) {
  const std::string kefir = std::string("'") + kKefir + "'";
  const std::string ryazhanka = "'2000000000107'";
  const auto line = [&] {
    return Value("select inc_price || ' / ' || out_price from int_offbody where id = 951");
  };
  // The code's purchase price (or the text given instead) and its sale price (or the text given).
  const auto prices = [&](const std::string& code, const std::string& cost, const std::string& sale) {
    return Value("select " + cost + " || ' / ' || " + sale + " from c_aggrtovar where tovar_code = " + code);
  };
  Run("insert into int_off (id, storage) values (950, 1)");
  Run("insert into int_offbody (id, off_id, tovar_code, amount, inc_price) values (951, 950, " + kefir +
      ", 1, 1.5)");
  EXPECT_EQ(line(), prices(kefir, "'1.5000'", "sll_price"));
  Run("update int_offbody set tovar_code = " + ryazhanka + " where id = 951");
  EXPECT_EQ(line(), prices(ryazhanka, "inc_price", "sll_price"));
  Run("update int_offbody set tovar_code = " + kefir + ", out_price = 99 where id = 951");
  EXPECT_EQ(line(), prices(kefir, "inc_price", "'99.0000'"));
  fb::Transaction replacing(db_, fb::TransactionParams::WriteReadCommitted());
  replacing.ExecuteImmediate(
      "execute block as begin rdb$set_context('USER_TRANSACTION', 'TORNEL_REPLACE_CODE', '1'); end");
  replacing.ExecuteImmediate("update int_offbody set tovar_code = " + ryazhanka + " where id = 951");
  replacing.Commit();
  EXPECT_EQ(line(), prices(kefir, "inc_price", "'99.0000'"));
}

// A stock count's difference is booked at the code's prices.
TEST_F(DocumentMoneyTest, ACountedDifferenceMovesItsMoney) {
  auto& window = static_cast<TfrmDIRevision&>(NewDocument("TfrmDIRevision"));
  const double book = Stock(kKefir, 1);
  AddLine(window, kKefirId, book - 3);
  window.CheckRevision();
  Commit(window);
  EXPECT_EQ(Movements(4, window.DocumentID()), Money(3 * Cost(), 3 * SalePrice()));
  EXPECT_EQ(Value("select -offs_inc_summ from vw_int_revisionbody where revision_id = " +
                  std::to_string(window.DocumentID())),
            Value("select cast(3 * inc_price as numeric(18, 2)) from c_aggrtovar where tovar_code = '" +
                  std::string(kKefir) + "'"));
}

// The outgoing delivery's status line names the stock and the price of the line's goods in the money
// format of the programs, and follows the stock when the delivery is posted.
TEST_F(DocumentMoneyTest, TheOutgoingStatusLineShowsTheStockAndPriceOfTheLine) {
  const auto status = [&] {
    return main_->StatusBar()->PanelText(gui::StatusBar::kMessagePanel).toStdString();
  };
  common::TfrmStockDoc& window = NewDocument("TfrmDODelivery");
  const double stock =
      std::stod(Value("select coalesce(sum(tovar_amount), 0) from m_tovar_agg where tovar_code = '" +
                      std::string(kKefir) + "'"));
  const std::string name = Value("select name from r_tovar where id = 11");
  const std::string price = Value(
      "select first 1 replace(cast(cast(sell_price as numeric(18, 2)) as varchar(20)), "
      "'.', ',') from r_prices where tovar_code = '" +
      std::string(kKefir) + "' order by date_change desc, id desc");
  const auto line = [&](double amount) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", amount);
    return "На залишку " + std::string(text) + " шт '" + name + "' по ціні " + price + " ₴";
  };
  AddLine(window, kKefirId, 2);
  EXPECT_EQ(status(), line(stock));
  Commit(window);
  EXPECT_EQ(status(), line(stock - 2));
}

// "3408" beside "3046,84" in one column reads as another kind of figure: every money column of a
// document list and its lines shows two decimals, quantities keep their own form.
TEST_F(DocumentMoneyTest, MoneyColumnsShowTheirKopecksAndQuantitiesKeepTheirForm) {
  struct Grids {
    const char* window;
    std::vector<const char*> head_money;
    std::vector<const char*> line_money;
  };
  const Grids kinds[] = {
      {"TfrmDIDelivery", {"PRICE", "S_SUMM"}, {"PRICE", "SELL_PRICE", "SUMM", "SPRC"}},
      {"TfrmDODelivery", {"INC_SUMM", "SLL_SUMM"}, {"INC_PRICE", "SLL_PRICE", "INC_SUMM", "SLL_SUMM"}},
      {"TfrmDIMove", {"INC_SUMM", "OUT_SUMM"}, {"INC_PRICE", "OUT_PRICE", "INC_SUMM", "OUT_SUMM"}},
      {"TfrmDIOff", {"INC_SUMM", "OUT_SUMM"}, {"INC_PRICE", "OUT_SUMM"}},
      {"TfrmDIRevision", {"LACK_SUMM", "DIFF_SUMM"}, {"INC_PRICE", "PRICE"}},
  };
  const QRegularExpression kopecks(QStringLiteral("^-?\\d+,\\d\\d$"));
  const auto shown = [](gui::DataGrid& grid, const char* field) {
    const int column = grid.ColumnIndex(QString::fromLatin1(field));
    return column < 0 ? QStringLiteral("<no column>") : grid.CellText(0, column);
  };
  for (const Grids& kind : kinds) {
    SCOPED_TRACE(kind.window);
    common::TfrmParentDoc* window = nullptr;
    if (std::string_view(kind.window) == "TfrmDIDelivery") {
      auto* delivery = new TfrmDIDelivery;
      main_->MdiArea()->AddChild(delivery);
      delivery->fdsHeaders().SetWaitEndMasterScroll(false);
      delivery->SetStartDate(QDate::currentDate().addDays(-1));
      delivery->SetStopDate(QDate::currentDate().addDays(1));
      delivery->fdsHeaders().Insert();  // stored at once
      window = delivery;
    } else {
      window = &NewDocument(kind.window);
    }
    // A round sum is where the kopecks went missing: 100 x 40,29 showed "4029".
    data::SqlDataSet& lines = window->fdsContents();
    lines.Append();
    lines.FieldByName("TOVAR_ID").SetAsInteger(kKefirId);
    if (!lines.IsEditing()) {
      lines.Edit();
    }
    lines.FieldByName("AMOUNT").SetAsFloat(100);
    if (lines.IsEditing()) {
      lines.Post();
    }
    if (std::string_view(kind.window) == "TfrmDIDelivery") {  // a delivery's prices are the supplier's
      for (const auto& [field, price] : {std::pair{"PRICE", 142.0}, std::pair{"SELL_PRICE", 189.0}}) {
        lines.Edit();
        lines.FieldByName(field).SetAsFloat(price);  // stored at once
        if (lines.IsEditing()) {
          lines.Post();
        }
      }
    }
    window->fdsHeaders().Refresh();
    for (const char* money : kind.head_money) {
      EXPECT_TRUE(kopecks.match(shown(*window->edbHeaders(), money)).hasMatch())
          << money << " shows " << shown(*window->edbHeaders(), money).toStdString();
    }
    for (const char* money : kind.line_money) {
      EXPECT_TRUE(kopecks.match(shown(*window->edbContents(), money)).hasMatch())
          << money << " shows " << shown(*window->edbContents(), money).toStdString();
    }
    EXPECT_EQ(shown(*window->edbContents(), "AMOUNT").toStdString(), "100") << "a quantity is no money";
    window->parentWidget()->close();
  }
}

}  // namespace
}  // namespace warehouse
