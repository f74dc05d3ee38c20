// Opens the stock-now report on a shop database with many generated goods and compares the time with
// reading the same rows through src/fb alone and with counting them on the server; prints the times,
// the ratio and whether the report opened within 1.5 s (the goal on 100,000 goods). Fails when the
// report shows other rows or another stock value than the query returns, or fewer rows than goods
// in stock.
//
//   stock_now [GOODS]   (100000 by default; the database is made with scripts/shopdb --goods)

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "data/sql_dataset.h"
#include "fb/fb.h"
#include "generated_shop.h"
#include "gui/app/mdi_area.h"
#include "temp_database.h"
#include "warehouse/reports/stock_now_report.h"

namespace {

using bench::BenchMain;
using bench::Clock;
using bench::Seconds;

constexpr const char* kParams[] = {"OID",         "STORAGE_ID", "ON_MOMENT", "SHOW_MODE",
                                   "DATE_BEFORE", "TAG_ID",     "TAG_VALUE", "TAG_INVERT"};

// The report's select and the values of its parameters.
struct Query {
  std::string sql;
  std::vector<fb::Value> params;
};

struct Read {
  long rows = 0;
  double value = 0;  // the sum of OUT_SUMM
  double seconds = 0;
};

// Runs `sql` with the query's parameters on an attachment of its own, timed; `take` reads its rows.
Read RunTimed(const std::string& path, const std::string& sql, const Query& query,
              const std::function<void(fb::Statement&, Read&)>& take) {
  fb::Attachment attachment = fb::Attachment::Attach(path, testsupport::TempDatabase::Params("WIN1251"));
  Read read;
  const auto start = Clock::now();
  fb::Transaction transaction(attachment, fb::TransactionParams::ReadCommitted());
  fb::Statement statement(transaction, sql);
  for (std::size_t i = 0; i < std::size(kParams); ++i) {
    statement.SetParam(kParams[i], query.params[i]);
  }
  statement.Execute();
  take(statement, read);
  transaction.Commit();
  read.seconds = Seconds(start);
  return read;
}

// The report's own select, read row by row with every value taken, as the dataset reads it.
Read RawRead(const std::string& path, const Query& query) {
  return RunTimed(path, query.sql, query, [](fb::Statement& statement, Read& read) {
    const std::size_t out_summ = statement.ColumnIndex("OUT_SUMM");
    while (statement.Fetch()) {
      for (std::size_t i = 0; i < statement.ColumnCount(); ++i) {
        const fb::Value value = statement.Get(i);
        (void)value;
      }
      read.value += statement.IsNull(out_summ) ? 0 : statement.Get(out_summ).AsDouble();
      ++read.rows;
    }
  });
}

// The same select counted on the server: its work without the rows' way to the program.
Read ServerCount(const std::string& path, const Query& query) {
  return RunTimed(path, "select count(*), sum(out_summ) from (" + query.sql + ")", query,
                  [](fb::Statement& statement, Read& read) {
                    if (statement.Fetch()) {
                      read.rows = static_cast<long>(statement.Get(0).AsInt64());
                      read.value = statement.IsNull(1) ? 0 : statement.Get(1).AsDouble();
                    }
                  });
}

// Opens the report over every storage, as the menu does, until its rows are shown.
Read OpenReport(BenchMain& main, Query* query) {
  const auto start = Clock::now();
  auto* window = new warehouse::TfrmRpRestsNow;
  main.MdiArea()->AddChild(window);
  Read read;
  read.seconds = Seconds(start);
  const data::SqlDataSet& rows = window->fdsRests();
  read.rows = rows.RecordCount();
  const int out_summ = rows.FieldByName("OUT_SUMM").index();
  for (int row = 0; row < rows.RecordCount(); ++row) {
    const fb::Value& value = rows.ValueAt(row, out_summ);
    read.value += value.IsNull() ? 0 : value.AsDouble();
  }
  if (query != nullptr) {
    query->sql = rows.select_sql();
    for (const char* name : kParams) {
      query->params.push_back(rows.Param(name));
    }
  }
  window->close();
  delete window;
  return read;
}

}  // namespace

int main(int argc, char** argv) {
  const long goods = bench::GoodsArgument(argc, argv, "stock_now");
  if (goods == 0) {
    return 2;
  }
  bench::PrepareGuiEnvironment();
  QApplication app(argc, argv);
  try {
    bench::GeneratedShop shop("stock_now", goods);
    const std::string& path = shop.path();
    BenchMain& main = shop.main();

    // A first opening warms the page cache and gives the report's query; then the better of two runs
    // each.
    Query query;
    OpenReport(main, &query);
    Read raw = RawRead(path, query);
    const Read again = RawRead(path, query);
    raw.seconds = std::min(raw.seconds, again.seconds);
    Read counted = ServerCount(path, query);
    counted.seconds = std::min(counted.seconds, ServerCount(path, query).seconds);
    Read report = OpenReport(main, nullptr);
    report.seconds = std::min(report.seconds, OpenReport(main, nullptr).seconds);
    std::printf(
        "stock_now: counted on the server in %.3f s, raw read %ld rows in %.3f s, report opened with %ld "
        "rows in %.3f s, ratio to the raw read %.2f\n",
        counted.seconds, raw.rows, raw.seconds, report.rows, report.seconds, report.seconds / raw.seconds);
    if (goods == 100000) {
      std::printf("stock_now: goal 1.5 s on 100,000 goods %s\n", report.seconds <= 1.5 ? "met" : "not met");
    }
    // Nine in ten generated goods have stock.
    if (report.rows != raw.rows || counted.rows != raw.rows || std::abs(report.value - raw.value) > 0.005 ||
        raw.rows < goods * 9 / 10) {
      std::fprintf(stderr,
                   "stock_now: %ld rows worth %.2f in the report, %ld worth %.2f from the query, %ld goods "
                   "generated\n",
                   report.rows, report.value, raw.rows, raw.value, goods);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "stock_now: %s\n", e.what());
    return 1;
  }
  return 0;
}
