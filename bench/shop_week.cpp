// A shop's week on one server database with forced writes on, as a shop's database has them: DAYS
// days back to back, each of DESKS cash desks selling CHECKS checks of 1 to 20 lines of the same ten
// goods while the back office posts a delivery of DELIVERY_LINES lines and a stock count of them,
// with no restart and no sweep between the days. Each day has cash desks of its own, as a day's list
// of checks at a desk holds that day's. Prints for every day its checks a second, a line's post (median,
// 99th percentile, and the medians of the first and the last eighth of each desk's lines), the
// server's page fetches and back-version reads a line (from MON$IO_STATS and MON$RECORD_STATS, read
// once before and after the desks' and the back office's work; the desks compare the stock with its
// ledger at their last check alone, as that reads the whole ledger) and the tables with the most
// back-version reads; then the last day
// against the first, with the goals: fetches a line and the 99th percentile within 1.1 times day 1's,
// and no day's last eighth slower than its first (within 5 %, the spread of a median of them). Fails
// when a sale failed or a day does not add up (the load test's own checks). Runs a server of its own.
//
//   shop_week [DAYS [DESKS [CHECKS [DELIVERY_LINES]]]]   (5, 8, 2000 and 2000 by default)

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "fb/statement.h"
#include "fb/transaction.h"
#include "private_server.h"
#include "sales_run.h"
#include "shop_database.h"

namespace {

// The tables read back most through their older record versions since the server started.
std::string MostBackVersionReads(fb::Attachment& db) {
  fb::Transaction read(db, fb::TransactionParams::Parse("read, concurrency, nowait"));
  fb::Statement statement(
      read,
      "select first 3 trim(t.mon$table_name), r.mon$backversion_reads from mon$table_stats t "
      "join mon$record_stats r on r.mon$stat_id = t.mon$record_stat_id where "
      "t.mon$stat_group = 0 and r.mon$backversion_reads > 0 order by 2 desc");
  statement.Execute();
  std::string tables;
  while (statement.Fetch()) {
    tables += (tables.empty() ? "" : ", ") + statement.Get(std::size_t{0}).AsString() + " " +
              statement.Get(1).AsString();
  }
  read.Commit();
  return tables.empty() ? "none" : tables;
}

struct Day {
  shop_concurrency::TSalesRunResult run;
  double fetches_a_line = 0;
  double back_versions_a_line = 0;
};

bool Within(double value, double reference, double times) {
  return reference > 0 && value <= reference * times;
}

}  // namespace

int main(int argc, char** argv) {
  const int days = argc > 1 ? std::atoi(argv[1]) : 5;
  const int desks = argc > 2 ? std::atoi(argv[2]) : 8;
  const int checks = argc > 3 ? std::atoi(argv[3]) : 2000;
  const int lines = argc > 4 ? std::atoi(argv[4]) : 2000;
  if (days < 2 || desks <= 0 || desks > 9 || checks <= 0 || lines < 0) {
    std::fprintf(
        stderr, "usage: shop_week [DAYS [DESKS [CHECKS [DELIVERY_LINES]]]] (2 days or more, 1 to 9 desks)\n");
    return 2;
  }
  try {
    const testsupport::PrivateServer server;
    const testsupport::ServerShopDatabase shop(server.info(),
                                               testsupport::ServerShopDatabase::Making::kCopiedFromTemplate);
    {
      // The template is made without forced writes; the first attachment turns them on.
      fb::ConnectionParams params;
      params.SetUserName("SYSDBA").SetPassword(server.info().sysdba_password).SetCharset("UTF8");
      params.Set("force_write", "1");
      fb::Attachment::Attach(shop.address(), params);
    }
    fb::Attachment db = shop.Attach("UTF8");
    {
      fb::Transaction read(db, fb::TransactionParams::ReadCommitted());
      fb::Statement forced(read, "select mon$forced_writes from mon$database");
      forced.Execute();
      forced.Fetch();
      if (forced.Get(std::size_t{0}).AsInt64() != 1) {
        std::fprintf(stderr, "shop_week: forced writes could not be turned on\n");
        return 1;
      }
    }
    std::vector<Day> week;
    bool failed = false;
    for (int day = 1; day <= days; ++day) {
      Day figures;
      figures.run = shop_concurrency::RunSales(server.info(), shop,
                                               {.desks = desks,
                                                .checks = checks,
                                                .delivery_lines = lines,
                                                .first_desk = 100 + 10 * day + 1,
                                                .compare_often = false});
      const auto& run = figures.run;
      figures.fetches_a_line = run.server_fetches / std::max(1, run.lines);
      figures.back_versions_a_line = run.server_back_versions / std::max(1, run.lines);
      std::printf(
          "shop_week: day %d: %d checks, %d lines in %.1f s: %.1f checks/s; a line's post median %.1f ms, "
          "99th "
          "percentile %.1f ms, first eighth %.1f ms, last eighth %.1f ms (%.2f times); %.0f page fetches and "
          "%.1f back-version reads a line; most back-version reads so far: %s\n",
          day, run.checks, run.lines, run.seconds, run.checks / run.seconds, run.post_median_ms,
          run.post_p99_ms, run.first_eighth_median_ms, run.last_eighth_median_ms,
          run.last_eighth_median_ms / run.first_eighth_median_ms, figures.fetches_a_line,
          figures.back_versions_a_line, MostBackVersionReads(db).c_str());
      std::fflush(stdout);
      for (const std::string& fault : run.faults) {
        std::fprintf(stderr, "shop_week: day %d: %s\n", day, fault.c_str());
      }
      failed = failed || !run.faults.empty();
      week.push_back(figures);
    }
    const Day& first = week.front();
    const Day& last = week.back();
    const bool fetches_held = Within(last.fetches_a_line, first.fetches_a_line, 1.1);
    const bool tail_held = Within(last.run.post_p99_ms, first.run.post_p99_ms, 1.1);
    int slower_ends = 0;
    for (const Day& day : week) {
      slower_ends += Within(day.run.last_eighth_median_ms, day.run.first_eighth_median_ms, 1.05) ? 0 : 1;
    }
    std::printf(
        "shop_week: day %d against day 1: %.0f against %.0f page fetches a line (%.2f times, goal 1.1: %s), "
        "99th percentile %.1f against %.1f ms (%.2f times, goal 1.1: %s); days whose last eighth was "
        "slower than their first: %d of %d (goal none: %s)\n",
        days, last.fetches_a_line, first.fetches_a_line, last.fetches_a_line / first.fetches_a_line,
        fetches_held ? "met" : "not met", last.run.post_p99_ms, first.run.post_p99_ms,
        last.run.post_p99_ms / first.run.post_p99_ms, tail_held ? "met" : "not met", slower_ends, days,
        slower_ends == 0 ? "met" : "not met");
    return failed ? 1 : 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "shop_week: %s\n", e.what());
    return 1;
  }
}
