#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/ui/reports/report_printing.h"
#include "common/ui/windows/option_choice_dialog.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "gui/app/mdi_area.h"
#include "gui/app/status_bar.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "pdf_text.h"
#include "program_window_test.h"
#include "warehouse/money/cash_reports.h"
#include "warehouse/reports/excise_report.h"
#include "warehouse/reports/mass_revaluation.h"
#include "warehouse/reports/price_analysis.h"
#include "warehouse/reports/revaluation_reports.h"
#include "warehouse/reports/sales_graph.h"
#include "warehouse/reports/sales_reports.h"
#include "warehouse/reports/stock_movement_report.h"
#include "warehouse/reports/stock_now_report.h"

namespace warehouse {
namespace {

// The demo's templates of the stock reports.
constexpr int kStockNowTemplate = 30;
constexpr int kStockMovementTemplate = 31;

// "12 345,60" (any group separator) as a number.
double FooterNumber(QString text) {
  text.remove(QRegularExpression(QStringLiteral("[^0-9,.\\-]")));
  return text.replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

double Field(const data::DataSet& rows, int row, const char* name) {
  const fb::Value& value = rows.ValueAt(row, rows.FieldByName(name).index());
  return value.IsNull() ? 0.0 : value.AsDouble();
}

double ColumnTotal(const data::DataSet& rows, const char* name) {
  double total = 0;
  for (int row = 0; row < rows.RecordCount(); ++row) {
    total += Field(rows, row, name);
  }
  return total;
}

// The row of the goods item in a report of goods rows; -1 without one.
int RowOf(const data::DataSet& rows, const char* id_field, int id) {
  for (int row = 0; row < rows.RecordCount(); ++row) {
    if (static_cast<int>(Field(rows, row, id_field)) == id) {
      return row;
    }
  }
  return -1;
}

std::string PdfText(const std::filesystem::path& pdf) {
  std::string text;
  for (const auto& page : report::testing::PdfPages(pdf)) {
    for (const std::string& line : page) {
      text += line + "\n";
    }
  }
  return text;
}

// The demo shop with the back office's main window, the storekeeper logged in.
class ReportsTest : public common::ProgramWindowTest {
 protected:
  void SetUp() override {
    ProgramWindowTest::SetUp();
    main_->SetUser(3, 2);
  }
  double Number(const std::string& sql) { return std::stod(Value(sql)); }
  void Run(const std::string& sql) {
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    fb::Statement statement(write, sql);
    statement.Execute();
    write.Commit();
  }
  template <typename Window>
  Window* Open(Window* window) {
    main_->MdiArea()->AddChild(window);
    return window;
  }
  // The demo's sales month.
  static void March(common::TfrmParentChild& window) {
    window.SetStartDate(QDate(2024, 3, 1));
    window.SetStopDate(QDate(2024, 3, 31));
  }
  // Prints the active window's template to a PDF file and gives its text.
  std::string PrintToPdf(int doc_type, int report_id, const char* name) {
    const auto pdf = program_dir_.path() / name;
    main_->ReportPrinting().SetPrinterChooser([&](QPrinter& printer, QWidget*) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(pdf.string()));
      return true;
    });
    main_->ReportPrinting().PrintDocument(doc_type, report_id);
    return PdfText(pdf);
  }
};

// Every report window of the month: its grids show the sums of their number columns in the footer.
TEST_F(ReportsTest, EveryReportShowsTheSumsOfItsColumnsInTheFooter) {
  const std::vector<std::function<TfrmReportBase*()>> windows = {
      [] { return new TfrmRpRestTovar; },
      [] { return new TfrmRpRestsNow; },
      [] { return new TfrmPriceAnalyze; },
      [] { return new TfrmRpPriceOffset; },
      [] { return new TfrmRpSaleStat; },
      [] { return new TfrmRpClientsPurchases; },
      [] { return new TfrmRpSalesByProvider; },
      [] { return new TfrmRpNetMarketing; },
      [] { return new TfrmRpCashPeriod; },
      [] { return new TfrmWorkTimesReport; },
      [] { return new TfrmRepECR; },
      [] { return new TfrmRpRepairs; },
      [] { return new TfrmRpReparers; },
      [] { return new TfrmRpRepairsDaily; },
      [] { return new TfrmRpRestExcise; },
      [] { return new TfrmGrGroupSales; },
  };
  int checked = 0;
  for (const auto& make : windows) {
    TfrmReportBase* window = Open(make());
    March(*window);
    const std::string name = window->metaObject()->className();
    for (gui::DataGrid* grid : window->Grids()) {
      EXPECT_TRUE(grid->FooterVisible()) << name;
      const auto* model = qobject_cast<gui::DataSetModel*>(grid->source_model());
      ASSERT_NE(model, nullptr) << name;
      const data::DataSet& rows = *model->dataset();
      for (int column = 0; column < grid->ColumnCount(); ++column) {
        const QString footer = grid->FooterText(column);
        if (footer.isEmpty() || !grid->ColumnVisible(column)) {
          continue;
        }
        const std::string field = grid->Column(column).field_name.toStdString();
        EXPECT_NEAR(FooterNumber(footer), ColumnTotal(rows, field.c_str()), 0.006) << name << " " << field;
        checked += rows.RecordCount() > 0 ? 1 : 0;
      }
    }
    window->close();
    delete window;
  }
  EXPECT_GT(checked, 40);
}

// A report opens its rows before it is the active window: its wait names it, not the window before it.
TEST_F(ReportsTest, StockNowWaitNamesItselfWhileItOpens) {
  Open(new TfrmRpRestTovar);
  QString shown;
  QEventLoop loop;
  QTimer::singleShot(0, [&] {
    // Back at its events the sign goes: read it before.
    auto* window = new TfrmRpRestsNow;
    shown = main_->StatusBar()->PanelText(gui::StatusBar::kMessagePanel);
    Open(window);
    loop.quit();
  });
  loop.exec();
  EXPECT_EQ(shown.toStdString(), "Зачекайте, будь ласка: Залишки товару на даний момент…");
}

// A move between the storages is stock in and out of each storage but no movement of the shop; the
// stock at the end is what the storage holds.
TEST_F(ReportsTest, StockMovementCountsAMoveBetweenStoragesOnlyInsideTheShop) {
  auto* window = Open(new TfrmRpRestTovar);
  March(*window);
  window->ShowGoods(3);            // the goods moved in the period
  constexpr int kMovedGoods = 26;  // 12 moved from storage 2 to storage 1 on 5 March
  std::map<int, std::pair<double, double>> in_out;
  for (const int storage : {0, 1, 2}) {
    ASSERT_TRUE(ChooseId(*window->cmbStorage(), storage));
    window->ChooseStorage(window->cmbStorage()->currentIndex());
    const data::DataSet& rows = window->fdsMoves();
    const int row = RowOf(rows, "T_ID", kMovedGoods);
    ASSERT_GE(row, 0) << storage;
    in_out[storage] = {Field(rows, row, "INC_AMOUNT"), Field(rows, row, "OUT_AMOUNT")};
    for (int r = 0; r < rows.RecordCount(); ++r) {
      EXPECT_DOUBLE_EQ(
          Field(rows, r, "FIN_AMOUNT"),
          Field(rows, r, "START_AMOUNT") + Field(rows, r, "INC_AMOUNT") - Field(rows, r, "OUT_AMOUNT"));
    }
  }
  EXPECT_DOUBLE_EQ(in_out[1].first + in_out[2].first - in_out[0].first, 12);
  EXPECT_DOUBLE_EQ(in_out[1].second + in_out[2].second - in_out[0].second, 12);

  // Up to today every goods item ends with the stock its codes have in the storage.
  ASSERT_TRUE(ChooseId(*window->cmbStorage(), 1));
  window->ChooseStorage(window->cmbStorage()->currentIndex());
  window->SetStopDate(QDate::currentDate());
  window->ShowGoods(1);
  const data::DataSet& rows = window->fdsMoves();
  std::map<int, double> stock;
  for (const std::string& line :
       Rows("select c.tovar_id, sum(a.tovar_amount) from m_tovar_agg a join c_aggrtovar "
            "c on c.tovar_code = a.tovar_code where a.storage_id = 1 group by 1")) {
    stock[std::stoi(line.substr(0, line.find('|')))] = std::stod(line.substr(line.find('|') + 1));
  }
  int compared = 0;
  for (int row = 0; row < rows.RecordCount(); ++row) {
    const int goods = static_cast<int>(Field(rows, row, "T_ID"));
    EXPECT_NEAR(Field(rows, row, "FIN_AMOUNT"), stock[goods], 1e-9) << goods;
    compared += stock.contains(goods) ? 1 : 0;
  }
  EXPECT_GT(compared, 50);
}

// The missing goods are ordered up to their best stock, the order shows as a button of the window
// and the order dialog ends it.
TEST_F(ReportsTest, StockMovementOrdersTheMissingGoodsAndTheOrderDialogEndsTheOrder) {
  auto* window = Open(new TfrmRpRestTovar);
  March(*window);
  ASSERT_TRUE(ChooseId(*window->cmbStorage(), 1));
  window->ChooseStorage(window->cmbStorage()->currentIndex());
  window->ShowGoods(1);
  // Each goods item below its minimum, up to its optimum (up to its minimum where none is set): an unset
  // optimum ordered -1 of a goods item.
  std::vector<std::string> missing;
  bool without_optimum = false;
  const data::DataSet& rows = window->fdsMoves();
  for (int row = 0; row < rows.RecordCount(); ++row) {
    const double fin = Field(rows, row, "FIN_AMOUNT");
    const double minimum = Field(rows, row, "T_MINAMOUNT");
    if (fin < minimum) {
      const double optimum = Field(rows, row, "T_OPTAMOUNT");
      without_optimum = without_optimum || optimum <= 0;
      const double amount = (optimum > 0 ? optimum : minimum) - fin;
      if (amount > 0) {
        char line[64];
        std::snprintf(line, sizeof line, "%d|%.3f", static_cast<int>(Field(rows, row, "T_ID")), amount);
        missing.push_back(line);
      }
    }
  }
  ASSERT_FALSE(missing.empty());
  ASSERT_TRUE(without_optimum) << "the demo has goods below their minimum without an optimum";
  const int order = window->OrderMissingGoods();
  // The new order is open and of the period: the bar shows it once rebuilt.
  window->BuildOrderButtons();
  std::sort(missing.begin(), missing.end());
  std::vector<std::string> lines =
      Rows("select tovar_id, amount from out_orderbody where order_id = " + std::to_string(order));
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, missing);
  ASSERT_FALSE(window->OrderButtons().empty());
  EXPECT_EQ(window->OrderButtons().back()->property("order_id").toInt(), order);

  // Cleared, the order keeps its head; finished, it leaves the window.
  TdlgExtOrderInfo& info = window->OrderInfo();
  info.SetOrderID(order);
  EXPECT_TRUE(info.lblHead()->text().startsWith(QStringLiteral("Замовлення №\t")));
  EXPECT_TRUE(info.lblHead()->text().contains(
      QStringLiteral("Замовник:\t") +
      QString::fromStdString(Value("select coalesce(alias, name) from r_contragents where id = " +
                                   std::to_string(window->IntCagent())))))
      << info.lblHead()->text().toStdString();
  EXPECT_EQ(info.fdsLines().RecordCount(), static_cast<int>(missing.size()));
  info.ClearOrder();
  EXPECT_EQ(
      Value("select count(*) from out_orderbody where deleted = 0 and order_id = " + std::to_string(order)),
      "0");
  prompter_->Queue(gui::Answer::kYes);
  info.FinishOrder();
  EXPECT_EQ(Value("select finished from out_order where id = " + std::to_string(order)), "1");
  window->BuildOrderButtons();
  for (const auto* button : window->OrderButtons()) {
    EXPECT_NE(button->property("order_id").toInt(), order);
  }
}

TEST(RevaluedPriceTest, AddsThePerCentAndRoundsUpToTheStep) {
  struct Case {
    std::int64_t inc_e4;
    int percent;
    int round_up;
    std::int64_t price_e4;
  };
  const Case cases[] = {
      {12300, 10, 0, 13530},   // 1,23 + 10 % = 1,353
      {12300, 10, 1, 14000},   // up to 10 kopecks
      {12300, 10, 2, 20000},   // up to a hryvnia
      {100000, 0, 2, 100000},  // a whole price stays
      {9500, 5, 1, 10000},     // 0,9975
      {33333, 15, 0, 38333},   // 3,8332950 to four places
      {10000, -20, 1, 8000},   // a mark-down
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RevaluedPrice(c.inc_e4, c.percent, c.round_up), c.price_e4)
        << c.inc_e4 << " " << c.percent << " " << c.round_up;
  }
}

// The stock now revalues every row shown at one moment, in one transaction; what it adds to the value of
// the stock is what the revaluation report shows.
TEST_F(ReportsTest, StockNowRevaluesEveryRowShownAtOnceOrNotAtAll) {
  auto* window = Open(new TfrmRpRestsNow);
  ASSERT_TRUE(ChooseId(*window->cmbStorage(), 1));
  window->ChooseStorage(window->cmbStorage()->currentIndex());
  window->Show(TfrmRpRestsNow::TShow::kInStock);
  const data::DataSet& rows = window->fdsRests();
  const int shown = rows.RecordCount();
  ASSERT_GT(shown, 20);
  EXPECT_TRUE(window->lblTotals()->text().startsWith(QStringLiteral("Всього найменувань: %1,").arg(shown)))
      << window->lblTotals()->text().toStdString();
  std::map<std::string, std::int64_t> expected;
  for (int row = 0; row < shown; ++row) {
    const std::string code = rows.ValueAt(row, rows.FieldByName("TOVAR_CODE").index()).AsString();
    expected[code] = RevaluedPrice(std::llround(Field(rows, row, "INC_PRICE") * 10000), 10, 1);
  }
  // The revaluation report sets a new price against the one it replaced: the codes with a price history.
  std::set<std::string> priced;
  for (const std::string& code : Rows("select distinct tovar_code from r_prices")) {
    priced.insert(code);
  }
  std::map<std::string, double> value_before;
  for (int row = 0; row < shown; ++row) {
    value_before[rows.ValueAt(row, rows.FieldByName("TOVAR_CODE").index()).AsString()] =
        Field(rows, row, "OUT_SUMM");
  }
  const std::string prices_before = Value("select count(*) from r_prices");

  // A price the database refuses half-way leaves every price as it was.
  const std::string refused = rows.ValueAt(shown / 2, rows.FieldByName("TOVAR_CODE").index()).AsString();
  Run("alter table r_prices add constraint test_refused check (reason is distinct from 'Перевірка' or "
      "tovar_code <> '" +
      refused + "')");
  EXPECT_ANY_THROW(window->Revalue(10, 0, 1, QStringLiteral("Перевірка")));
  EXPECT_EQ(Value("select count(*) from r_prices"), prices_before);
  Run("alter table r_prices drop constraint test_refused");

  EXPECT_EQ(window->Revalue(10, 0, 1, QStringLiteral("Перевірка")), shown);
  EXPECT_EQ(
      Value("select count(distinct date_change) || '|' || count(*) from r_prices where reason = 'Перевірка'"),
      "1|" + std::to_string(shown));
  ASSERT_EQ(rows.RecordCount(), shown);
  double added = 0;
  for (int row = 0; row < shown; ++row) {
    const std::string code = rows.ValueAt(row, rows.FieldByName("TOVAR_CODE").index()).AsString();
    EXPECT_EQ(std::llround(Field(rows, row, "OUT_PRICE") * 10000), expected[code]) << code;
    if (priced.contains(code)) {
      added += Field(rows, row, "OUT_SUMM") - value_before[code];
    }
  }

  auto* offsets = Open(new TfrmRpPriceOffset);
  offsets->SetStartDate(QDate::currentDate());
  offsets->SetStopDate(QDate::currentDate());
  ASSERT_TRUE(ChooseId(*offsets->cmbStorage(), 1));
  offsets->ChooseStorage(offsets->cmbStorage()->currentIndex());
  EXPECT_NEAR(ColumnTotal(offsets->fdsOffsets(), "T_SUPPRICE"), added, 0.01 * shown);
  EXPECT_GT(offsets->fdsOffsets().RecordCount(), 0);
}

// The queue of the mass revaluation gets its prices by a per cent over the purchase price, rounded as
// chosen, or as typed.
TEST_F(ReportsTest, MassRevaluationPricesTheQueueByPerCentOrAsTyped) {
  auto* window = Open(new TfrmMassRevaluate);
  const std::string first =
      Value("select first 1 tovar_code from c_aggrtovar where tovar_id = 42 order by id");
  const std::string second =
      Value("select first 1 tovar_code from c_aggrtovar where tovar_id = 43 order by id");
  window->ScanBarcode(QString::fromStdString(first));
  window->ScanBarcode(QString::fromStdString(second));
  ASSERT_EQ(window->fdsQueue().RecordCount(), 2);
  const auto newest = [&](const std::string& code) {
    return Number("select first 1 sell_price from r_prices where tovar_code = '" + code +
                  "' order by date_change desc, id desc");
  };
  const double inc =
      Number("select first 1 inc_price from c_aggrtovar where tovar_code = '" + first + "' order by id");

  window->edtPercent()->setText(QStringLiteral("20"));
  prompter_->Queue(gui::Answer::kOk);  // "Ціну для 2 товарів змінено"
  WithDialog<common::TdlgSelOptions>([&] { EXPECT_TRUE(window->RevalueByPercent()); },
                                     [](common::TdlgSelOptions& options) {
                                       options.SetSelectedOption(2);
                                       options.btnOKClick();
                                       options.accept();
                                     });
  EXPECT_DOUBLE_EQ(newest(first), std::ceil(inc * 1.2));
  EXPECT_TRUE(prompter_->asked().back().question.text.contains(QStringLiteral("Ціну для 2 товарів")));

  // Typed prices: the goods without one keep theirs.
  data::SqlDataSet& queue = window->fdsQueue();
  ASSERT_TRUE(queue.Locate("TOVAR_CODE", fb::Value(first)));
  queue.Edit();
  queue.FieldByName("NEW_SELL_PRICE").SetAsFloat(77.7);
  queue.Post();
  const double kept = newest(second);
  prompter_->Queue(gui::Answer::kYes);
  prompter_->Queue(gui::Answer::kOk);
  EXPECT_TRUE(window->RevalueByTypedPrices());
  EXPECT_DOUBLE_EQ(newest(first), 77.7);
  EXPECT_DOUBLE_EQ(newest(second), kept);
}

// The sales reports count the sales the stock movements record: checks and outgoing deliveries, less
// the goods buyers returned.
TEST_F(ReportsTest, SalesReportsAgreeWithTheStockMovementsOfTheMonth) {
  const std::string march = " doc_date >= '2024-03-01' and doc_date < '2024-04-01' ";
  const double sold = Number(
      "select sum(iif(doc_type = 11, -1, 1) * amount * coalesce(out_price, sll_price, 0)) from m_tovar where "
      "doc_type in (2, 3, 11) and" +
      march);
  const double cost = Number(
      "select sum(iif(doc_type = 11, -1, 1) * amount * coalesce(inc_price, 0)) from m_tovar where doc_type "
      "in "
      "(2, 3, 11) and" +
      march);

  auto* stat = Open(new TfrmRpSaleStat);
  March(*stat);
  EXPECT_NEAR(ColumnTotal(stat->fdsSales(), "SALE_PRICE"), sold, 0.01 * stat->fdsSales().RecordCount());
  EXPECT_NEAR(ColumnTotal(stat->fdsGroups(), "OUT_SUMM"), ColumnTotal(stat->fdsSales(), "SALE_SPRICE"),
              0.01 * 20);
  EXPECT_NEAR(ColumnTotal(stat->fdsGroups(), "INC_SUMM"), cost, 0.01 * 20);
  EXPECT_TRUE(stat->SummaryText().contains(QStringLiteral("Загальна виручка:")))
      << stat->SummaryText().toStdString();

  // A client's purchases are its checks less the goods it brought back.
  auto* purchases = Open(new TfrmRpClientsPurchases);
  March(*purchases);
  purchases->SetClient(17);
  const double client = Number(
      "select sum(sll_summ) from out_check where ext_contragent = 17 and commited = 1 and"
      " deleted = 0 and" +
      march);
  const double returned = Number(
      "select coalesce(sum(round(amount * sll_price, 2)), 0) from m_tovar where doc_type = 11 and "
      "ext_cagent = 17 and" +
      march);
  ASSERT_GT(returned, 0) << "the demo's buyer brings goods back in March";
  EXPECT_NEAR(ColumnTotal(purchases->fdsPurchases(), "TOVAR_SUMM"), client - returned, 0.01);
  EXPECT_TRUE(purchases->lblTotals()->text().startsWith(QStringLiteral("Сума продаж: "))) << "";

  // The agent of the client earns the set per cent of each of its documents.
  auto* marketing = Open(new TfrmRpNetMarketing);
  March(*marketing);
  ASSERT_TRUE(marketing->fdsDistributors().Locate("ID", fb::Value(23)));
  const data::DataSet& bonus = marketing->fdsReport();
  ASSERT_GT(bonus.RecordCount(), 0);
  for (int row = 0; row < bonus.RecordCount(); ++row) {
    // Rounded to the kopeck, half up.
    EXPECT_NEAR(Field(bonus, row, "MARKETER_SUMM"), Field(bonus, row, "DOC_SUMM") * 5 / 100, 0.0051);
  }
  EXPECT_NEAR(ColumnTotal(bonus, "DOC_SUMM"), client, 0.01);

  // The cash of the month is that of its checks, desk by desk and day by day: the sum at list prices,
  // the takings after the discounts.
  auto* cash = Open(new TfrmRpCashPeriod);
  March(*cash);
  EXPECT_NEAR(ColumnTotal(cash->fdsCash(), "TOTAL_SUM"),
              Number("select sum(out_summ) from out_check where commited = 1 and deleted = 0 and" + march),
              0.01);
  EXPECT_NEAR(ColumnTotal(cash->fdsCash(), "PRICE_SUM"),
              Number("select sum(sll_summ) from out_check where commited = 1 and deleted = 0 and" + march),
              0.01);
  EXPECT_EQ(ColumnTotal(cash->fdsCash(), "CHECK_COUNT"),
            Number("select count(*) from out_check where commited = 1 and deleted = 0 and" + march));
}

// The financial results list, for each storage, the checks' takings, their cost and income.
TEST_F(ReportsTest, FinancialResultsGiveTheTakingsCostAndIncomeOfEachStorage) {
  auto* window = Open(new TfrmRpSaleReport);
  March(*window);
  ASSERT_TRUE(window->BuildReport());
  const data::DataSet& rows = window->fdsResults();
  std::map<std::string, double> lines;
  for (int row = 0; row < rows.RecordCount(); ++row) {
    lines[rows.ValueAt(row, rows.FieldByName("RES").index()).AsString()] = Field(rows, row, "SUMM");
  }
  const std::string checks =
      " from out_check where storage = 1 and commited = 1 and deleted = 0 and doc_date "
      "between '2024-03-01' and '2024-03-31'";
  const std::string hall = Value("select coalesce(alias, name) from r_storages where id = 1");
  EXPECT_NEAR(lines[hall + ": виручка за товарними чеками"], Number("select sum(sll_summ)" + checks), 0.005);
  EXPECT_NEAR(lines[hall + ": собівартість проданого за чеками"], Number("select sum(inc_summ)" + checks),
              0.005);
  EXPECT_NEAR(lines[hall + ": дохід за чеками"], Number("select sum(sll_summ - inc_summ)" + checks), 0.005);
  EXPECT_TRUE(window->lblInfo()->text().startsWith(QStringLiteral("Формування звіту зайняло")));

  // A long period asks first; "no" leaves the report as it was.
  window->SetStartDate(QDate(2023, 1, 1));
  prompter_->Queue(gui::Answer::kNo);
  EXPECT_FALSE(window->BuildReport());
  EXPECT_EQ(window->fdsResults().RecordCount(), static_cast<int>(lines.size()));
}

// A Z report whose sum differs from its checks' lines is marked; a line taken out of the report no
// longer counts.
TEST_F(ReportsTest, FiscalRegisterReportsAddUpTheirChecksByVatRate) {
  auto* window = Open(new TfrmRepECR);
  March(*window);
  data::SqlDataSet& reports = window->fdsReports();
  ASSERT_GT(reports.RecordCount(), 5);
  for (int row = 0; row < reports.RecordCount(); ++row) {
    EXPECT_FALSE(window->Disagrees(row)) << row;
    // The demo sells at 20 % VAT only.
    EXPECT_DOUBLE_EQ(Field(reports, row, "GROUP1_SUMM"), Field(reports, row, "TOTAL_SUMM")) << row;
  }
  reports.First();
  data::SqlDataSet& lines = window->fdsLines();
  ASSERT_GT(lines.RecordCount(), 0);
  EXPECT_NEAR(ColumnTotal(lines, "OUT_SUMM"), Field(reports, 0, "TOTAL_SUMM"), 0.01);
  const double removed = lines.FieldByName("OUT_SUMM").AsFloat();
  const std::string line_id = lines.FieldByName("ID").AsString();
  window->RemoveLine();
  EXPECT_EQ(Value("select count(*) from ecr_excluded_lines where checkbody_id = " + line_id), "1");
  EXPECT_TRUE(window->Disagrees(0));
  EXPECT_NEAR(Field(reports, 0, "GROUP1_SUMM"), Field(reports, 0, "TOTAL_SUMM") - removed, 0.005);
}

// The repair reports of the month count the repairs handed back in it.
TEST_F(ReportsTest, RepairReportsCountTheRepairsHandedBackInThePeriod) {
  const std::string handed =
      " from int_repair where out_repair_time >= '2024-03-01' and out_repair_time < "
      "'2024-04-01'";
  ASSERT_GT(Number("select count(*)" + handed), 0);

  auto* reparers = Open(new TfrmRpReparers);
  March(*reparers);
  const data::DataSet& masters = reparers->fdsReparers();
  ASSERT_GT(masters.RecordCount(), 0);
  for (int row = 0; row < masters.RecordCount(); ++row) {
    EXPECT_NEAR(Field(masters, row, "SUMM_TOTAL"),
                Field(masters, row, "SUMM_SERVICES") + Field(masters, row, "SUMM_DETAILS"), 0.005);
  }

  auto* general = Open(new TfrmRpRepairs);
  March(*general);
  EXPECT_EQ(general->fdsProducts().RecordCount(), static_cast<int>(Number("select count(*)" + handed)));
  EXPECT_NEAR(ColumnTotal(general->fdsProducts(), "SLL_SUMM"), ColumnTotal(masters, "SUMM_TOTAL"), 0.01);

  // Outside the period nothing counts.
  general->SetStartDate(QDate(2020, 1, 1));
  general->SetStopDate(QDate(2020, 1, 31));
  EXPECT_EQ(general->fdsProducts().RecordCount(), 0);
}

// The graph draws a bar for each ticked group and day (or month) and prints as a picture.
TEST_F(ReportsTest, SalesGraphDrawsABarForEachGroupAndDayAndPrints) {
  auto* window = Open(new TfrmGrGroupSales);
  March(*window);
  const data::DataSet& rows = window->fdsSales();
  std::set<int> groups;
  std::set<std::string> days;
  for (int row = 0; row < rows.RecordCount(); ++row) {
    groups.insert(static_cast<int>(Field(rows, row, "GROUP_ID")));
    days.insert(rows.ValueAt(row, rows.FieldByName("AGGR_DATE").index()).AsString());
  }
  ASSERT_GT(groups.size(), 1u);
  ASSERT_EQ(window->lstGroups()->count(), static_cast<int>(groups.size()));
  EXPECT_EQ(window->BarCount(), static_cast<int>(groups.size() * days.size()));
  // Each group in a colour of its own that shows on the white chart (the theme has only five).
  std::set<QRgb> colours;
  for (QAbstractSeries* series : window->chvSales()->chart()->series()) {
    for (QBarSet* set : static_cast<QBarSeries*>(series)->barSets()) {
      EXPECT_GT(set->color().saturation(), 100) << set->label().toStdString();
      colours.insert(set->color().rgb());
    }
  }
  EXPECT_EQ(colours.size(), groups.size());
  window->SetMonthly(true);
  EXPECT_EQ(window->BarCount(), static_cast<int>(groups.size()));
  window->lstGroups()->item(0)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(window->BarCount(), static_cast<int>(groups.size()) - 1);

  // Drawn, saved and printed.
  const QImage image = window->Render(QSize(800, 500));
  int coloured = 0;
  for (int y = 0; y < image.height(); y += 5) {
    for (int x = 0; x < image.width(); x += 5) {
      const QColor pixel = image.pixelColor(x, y);
      coloured += pixel.saturation() > 60 ? 1 : 0;
    }
  }
  EXPECT_GT(coloured, 50);
  const auto png = program_dir_.path() / "graph.png";
  prompter_->Queue(std::optional<QString>(QString::fromStdString(png.string())));
  EXPECT_TRUE(window->SaveImage());
  EXPECT_EQ(QImage(QString::fromStdString(png.string())).isNull(), false);
  const auto pdf = program_dir_.path() / "graph.pdf";
  main_->ReportPrinting().SetPrinterChooser([&](QPrinter& printer, QWidget*) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    return true;
  });
  window->Print();
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_GT(std::filesystem::file_size(pdf), 10000u);
}

// The stock reports print and export through the demo's templates.
TEST_F(ReportsTest, StockReportsPrintAndExportThroughTheirTemplates) {
  auto* rests = Open(new TfrmRpRestsNow);
  ASSERT_TRUE(ChooseId(*rests->cmbStorage(), 1));
  rests->ChooseStorage(rests->cmbStorage()->currentIndex());
  rests->Show(TfrmRpRestsNow::TShow::kInStock);
  const data::DataSet& rows = rests->fdsRests();
  const std::string first = rows.ValueAt(0, rows.FieldByName("TOVAR_NAME").index()).AsString();
  char total[32];
  std::snprintf(total, sizeof total, "%.2f", ColumnTotal(rows, "OUT_SUMM"));
  std::string printed_total = total;
  printed_total.replace(printed_total.find('.'), 1, ",");
  if (printed_total.size() > 6) {
    printed_total.insert(printed_total.size() - 6, " ");
  }
  const std::string text = PrintToPdf(TfrmRpRestsNow::kDocumentType, kStockNowTemplate, "rests.pdf");
  for (const std::string& expected :
       {std::string("Залишки товару"), first, "Разом, найменувань " + std::to_string(rows.RecordCount()),
        printed_total}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }

  auto* moves = Open(new TfrmRpRestTovar);
  March(*moves);
  for (const char* format : {"xlsx", "csv"}) {
    const auto file = program_dir_.path() / (std::string("moves.") + format);
    prompter_->Queue(std::optional<QString>(QString::fromStdString(file.string())));
    prompter_->Queue(gui::Answer::kOk);  // "Експорт завершено."
    main_->ReportPrinting().ExportDocument(TfrmRpRestTovar::kDocumentType, kStockMovementTemplate, 0, false);
    ASSERT_TRUE(std::filesystem::exists(file)) << format;
    const std::string exported = report::testing::RunTool(
        QStringLiteral("python3"), {QStringLiteral(TORNEL_REPORT_READERS_DIR "/read_export.py"),
                                    QString::fromLatin1(format), QString::fromStdString(file.string())});
    const std::string name =
        moves->fdsMoves().ValueAt(0, moves->fdsMoves().FieldByName("T_NAME").index()).AsString();
    for (const std::string& expected :
         {std::string("Рух і залишок товару"), name, std::string("Разом, найменувань")}) {
      EXPECT_NE(exported.find(expected), std::string::npos) << format << ": " << expected << "\n" << exported;
    }
  }
}

// Only goods of the excise kind are in the excise report, each with its documents.
TEST_F(ReportsTest, ExciseReportListsOnlyExciseGoodsWithTheirHistory) {
  auto* window = Open(new TfrmRpRestExcise);
  const data::DataSet& rows = window->fdsRests();
  ASSERT_GT(rows.RecordCount(), 0);
  // Brought by an excise delivery or marked by the excise parameter.
  std::set<int> excise;
  for (const std::string& goods :
       Rows("select b.tovar_id from inc_deliverybody b join inc_delivery d on d.id = b.doc_id where "
            "d.is_excise = 1 and d.deleted = 0 and b.deleted = 0 union select tovar_id from cr_tovar_tags "
            "where tag_id = -1 and tag_value = '1'")) {
    excise.insert(std::stoi(goods));
  }
  for (int row = 0; row < rows.RecordCount(); ++row) {
    EXPECT_TRUE(excise.contains(static_cast<int>(Field(rows, row, "TOVAR_ID")))) << row;
  }
  EXPECT_GE(RowOf(rows, "TOVAR_ID", 1400), 0);
  EXPECT_LT(RowOf(rows, "TOVAR_ID", 26), 0);  // in stock, no excise

  TdlgTovarHistExcise history;
  history.SetTovarID(1400);
  EXPECT_GT(history.fdsHistory().RecordCount(), 0);
  EXPECT_EQ(history.fdsHistory().RecordCount(),
            static_cast<int>(Number("select count(*) from m_tovar where tovar_id = 1400")));
}

// Each chosen supplier's newest price list gives its column of prices.
TEST_F(ReportsTest, PriceAnalysisShowsEachSuppliersNewestPrices) {
  auto* window = Open(new TfrmPriceAnalyze);
  const std::vector<std::string> suppliers =
      Rows("select distinct ext_contragent from inc_price where deleted = 0 order by 1");
  ASSERT_FALSE(suppliers.empty());
  const int supplier = std::stoi(suppliers.front());
  window->SetProviders({0, supplier});
  const data::DataSet& rows = window->fdsPriceAnalyze();
  const std::vector<std::string> listed = Rows(
      "select b.tovar_id, b.price_inc from inc_pricebody b where b.price_id = (select first 1 p.id from "
      "inc_price p where p.ext_contragent = " +
      std::to_string(supplier) +
      " and p.deleted = 0 order by "
      "p.doc_date desc, p.id desc) and b.deleted = 0 and b.tovar_id is not null");
  ASSERT_FALSE(listed.empty());
  int found = 0;
  for (const std::string& line : listed) {
    const int goods = std::stoi(line.substr(0, line.find('|')));
    const int row = RowOf(rows, "TOVAR_ID", goods);
    if (row < 0) {
      continue;
    }
    ++found;
    EXPECT_EQ(rows.ValueAt(row, rows.FieldByName("PRICE1").index()).IsNull(), true) << goods;
    EXPECT_NEAR(Field(rows, row, "PRICE2"), std::stod(line.substr(line.find('|') + 1)), 0.00005) << goods;
  }
  EXPECT_GT(found, 0);
}

}  // namespace
}  // namespace warehouse
