/*
 * Adds up the sales of March 2024 straight from the document tables and holds the totals of three
 * report windows against them. The financial results are compared with the checks alone; the
 * statistics, their groups and the graph with checks plus deliveries less returns. Before that,
 * the test makes sure that no sale movement lacks an undeleted check, as the two sides could not
 * agree otherwise.
 */
#include <gtest/gtest.h>

#include "documents/stock_doc_fixture.h"
#include "warehouse/reports/revaluation_reports.h"
#include "warehouse/reports/sales_graph.h"
#include "warehouse/reports/sales_reports.h"

namespace warehouse {
namespace {

// Rows are read by number, and a null counts as nothing: 10, null and 5 give 15, an empty set
// gives 0.
double ColumnTotal(const data::DataSet& rows, const char* name) {
  const int column = rows.FieldByName(name).index();
  double total = 0;
  for (int row = 0; row < rows.RecordCount(); ++row) {
    const fb::Value value = rows.ValueAt(row, column);
    total += value.IsNull() ? 0 : value.AsDouble();
  }
  return total;
}

class SalesRevenueTest : public StockDocTest {
 protected:
  // stod throws on text that does not begin with a number, so sums that may find no rows are
  // wrapped in coalesce by the caller.
  double Number(const std::string& sql) { return std::stod(Value(sql)); }
  template <typename Window>
  Window& OpenMarch() {
    // The window joins the MDI area before its period is set, and the test does not delete it.
    auto* window = new Window;
    main_->MdiArea()->AddChild(window);
    window->SetStartDate(QDate(2024, 3, 1));
    window->SetStopDate(QDate(2024, 3, 31));
    return *window;
  }
};

// The demo shop sells through checks: every report of the month's sales shows the money of its checks,
// with the outgoing deliveries less the goods buyers brought back.
TEST_F(SalesRevenueTest, EverySalesReportOfTheMonthAgreesWithItsChecks) {
  EXPECT_EQ(Value("select count(*) from m_tovar m where m.doc_type = 3 and not exists ("
                  "select 1 from out_check c where c.id = m.doc_id and c.deleted = 0)"),
            "0")
      << "sale movements without their check";

  // The end is open, so a document of 31 March with a time of day still counts.
  const std::string march =
      " doc_date >= '2024-03-01' and doc_date < '2024-04-01' and commited = 1 and deleted = 0";
  const double checks = Number("select sum(sll_summ) from out_check where" + march);
  const double deliveries = Number("select coalesce(sum(sll_summ), 0) from out_delivery where" + march);
  // The shared condition cannot be reused here: both joined tables have a deleted column, so each
  // name needs its alias.
  const double returns = Number(
      "select coalesce(sum(b.amount * b.out_price), 0) from inc_return d join inc_returnbody b on "
      "b.return_id = d.id "
      "where b.deleted = 0 and d.deleted = 0 and d.commited = 1 and d.doc_date >= '2024-03-01' and "
      "d.doc_date < '2024-04-01'");
  // For example, checks of 1000, deliveries of 200 and returns of 50 make 1150.
  const double sold = checks + deliveries - returns;

  auto& results = OpenMarch<TfrmRpSaleReport>();
  ASSERT_TRUE(results.BuildReport());
  double takings = 0;
  for (int row = 0; row < results.fdsResults().RecordCount(); ++row) {
    const std::string line =
        results.fdsResults().ValueAt(row, results.fdsResults().FieldByName("RES").index()).AsString();
    // The takings may be spread over several rows with different beginnings, so rows are picked by
    // their ending and summed.
    if (line.ends_with(": виручка за товарними чеками")) {
      takings +=
          results.fdsResults().ValueAt(row, results.fdsResults().FieldByName("SUMM").index()).AsDouble();
    }
  }
  EXPECT_NEAR(takings, checks, 0.005) << "financial results";

  auto& stat = OpenMarch<TfrmRpSaleStat>();
  EXPECT_NEAR(ColumnTotal(stat.fdsSales(), "SALE_SPRICE"), sold, 0.01) << "sales statistics";
  EXPECT_NEAR(ColumnTotal(stat.fdsGroups(), "OUT_SUMM"), sold, 0.01) << "sales statistics by group";

  auto& graph = OpenMarch<TfrmGrGroupSales>();
  EXPECT_NEAR(ColumnTotal(graph.fdsSales(), "SALES_SLL"), sold, 0.01) << "sales graph";
}

}  // namespace
}  // namespace warehouse
