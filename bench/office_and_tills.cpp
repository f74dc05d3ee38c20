// The office and the tills at once on one server database with GOODS generated goods: Tarvo's
// movement report ("Рух і залишок товару" over every goods item) and stock-now report (every code
// of every storage) run alone, then 8 cash desks sell CHECKS checks each twice: once alone, once while
// the back office posts a delivery of DELIVERY_LINES lines and a stock count and the two reports run
// over and over. Prints a line's post at the desks (median, 99th percentile) on both days and each
// report's median time alone and beside the desks, with the goals: the 99th percentile within 2
// times the desks' alone, each report within 1.5 times its time alone. Fails when a sale failed, a
// day does not add up, or a report's rows differ beside the desks from alone (nothing was posted to
// the goods they list). Runs a server of its own.
//
//   office_and_tills [GOODS [CHECKS [DELIVERY_LINES]]]   (100000, 1000 and 2000 by default)

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "fb/statement.h"
#include "fb/transaction.h"
#include "private_server.h"
#include "sales_run.h"
#include "shop_database.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kDesks = 8;

struct Report {
  const char* name;
  const char* sql;
};

// The reports' rows over the network to the office, as their windows fetch them: their generated
// goods' rows, which no desk sells, so that they are the same beside the desks.
const Report kReports[] = {
    {"movement report",
     "select fin_amount from getinfo_by_moves(0, 0, null, '2024-01-01', '2030-12-31', 2, 0) "
     "where t_name starting 'Товар '"},
    {"stock now",
     "select tovar_amount from select_rests_ondate(0, null, 0, current_timestamp) where tovar_name starting "
     "'Товар '"},
};

struct Timed {
  std::string values;
  double seconds = 0;
};

Timed RunReport(fb::Attachment& db, const Report& report) {
  const auto start = Clock::now();
  fb::Transaction read(db, fb::TransactionParams::ReadCommitted());
  fb::Statement statement(read, report.sql);
  statement.Execute();
  long rows = 0;
  fb::Numeric sum{0, -3};
  while (statement.Fetch()) {
    ++rows;
    if (!statement.IsNull(0)) {
      sum.value += statement.Get(std::size_t{0}).AsNumeric().Rescaled(-3).value;
    }
  }
  Timed timed{std::to_string(rows) + " rows, " + sum.ToString(),
              std::chrono::duration<double>(Clock::now() - start).count()};
  read.Commit();
  return timed;
}

double Median(std::vector<double> values) {
  if (values.empty()) {
    return 0;
  }
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Each report in turn while `running` holds, counting only runs that ended before it stopped.
class ReportLoop {
 public:
  ReportLoop(const testsupport::ServerShopDatabase& shop, int first_desk) : db_(shop.Attach("WIN1251")) {
    thread_ = std::thread([this, first_desk] { Loop(first_desk); });
  }
  ~ReportLoop() { Stop(); }

  void Stop() {
    running_ = false;
    if (thread_.joinable()) {
      thread_.join();
    }
  }
  const std::vector<double>& Seconds(std::size_t report) const { return seconds_[report]; }
  const std::vector<std::string>& Values(std::size_t report) const { return values_[report]; }
  const std::string& Error() const { return error_; }

 private:
  // From the desks' first check on.
  void Loop(int first_desk) {
    try {
      while (running_ && !Selling(first_desk)) {
        std::this_thread::sleep_for(20ms);
      }
      for (std::size_t next = 0; running_; next = (next + 1) % std::size(kReports)) {
        const Timed timed = RunReport(db_, kReports[next]);
        if (running_) {
          seconds_[next].push_back(timed.seconds);
          values_[next].push_back(timed.values);
        }
      }
    } catch (const std::exception& e) {
      error_ = e.what();
    }
  }

  bool Selling(int first_desk) {
    fb::Transaction read(db_, fb::TransactionParams::ReadCommitted());
    fb::Statement statement(read, "select count(*) from out_check where cachedesk between " +
                                      std::to_string(first_desk) + " and " +
                                      std::to_string(first_desk + kDesks - 1));
    statement.Execute();
    statement.Fetch();
    return statement.Get(std::size_t{0}).AsInt64() > 0;
  }

  fb::Attachment db_;
  std::atomic<bool> running_{true};
  std::vector<double> seconds_[std::size(kReports)];
  std::vector<std::string> values_[std::size(kReports)];
  std::string error_;
  std::thread thread_;
};

void PrintDay(const char* what, const shop_concurrency::TSalesRunResult& run) {
  std::printf(
      "office_and_tills: 8 desks %s: %d checks, %d lines in %.1f s: %.1f checks/s; a line's post median %.1f "
      "ms, 99th percentile %.1f ms\n",
      what, run.checks, run.lines, run.seconds, run.checks / run.seconds, run.post_median_ms,
      run.post_p99_ms);
  std::fflush(stdout);
  for (const std::string& fault : run.faults) {
    std::fprintf(stderr, "office_and_tills: %s: %s\n", what, fault.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int goods = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int checks = argc > 2 ? std::atoi(argv[2]) : 1000;
  const int lines = argc > 3 ? std::atoi(argv[3]) : 2000;
  if (goods <= 0 || checks <= 0 || lines < 0) {
    std::fprintf(stderr, "usage: office_and_tills [GOODS [CHECKS [DELIVERY_LINES]]]\n");
    return 2;
  }
  try {
    const testsupport::PrivateServer server;
    std::printf("office_and_tills: creating a shop with %d generated goods...\n", goods);
    std::fflush(stdout);
    const testsupport::ServerShopDatabase shop(server.info(), goods);
    bool failed = false;

    fb::Attachment office = shop.Attach("WIN1251");
    std::vector<double> alone[std::size(kReports)];
    std::string alone_values[std::size(kReports)];
    for (int round = 0; round < 4; ++round) {
      for (std::size_t r = 0; r < std::size(kReports); ++r) {
        const Timed timed = RunReport(office, kReports[r]);
        // The first round warms the server's page cache.
        if (round > 0) {
          alone[r].push_back(timed.seconds);
        }
        alone_values[r] = timed.values;
      }
    }

    const shop_concurrency::TSalesRunResult quiet = shop_concurrency::RunSales(
        server.info(), shop, {.desks = kDesks, .checks = checks, .first_desk = 101});
    PrintDay("alone", quiet);
    failed = failed || !quiet.faults.empty();

    ReportLoop reports(shop, 111);
    const shop_concurrency::TSalesRunResult busy = shop_concurrency::RunSales(
        server.info(), shop, {.desks = kDesks, .checks = checks, .delivery_lines = lines, .first_desk = 111});
    reports.Stop();
    PrintDay("beside the office", busy);
    failed = failed || !busy.faults.empty();
    if (!reports.Error().empty()) {
      std::fprintf(stderr, "office_and_tills: a report failed beside the desks: %s\n",
                   reports.Error().c_str());
      failed = true;
    }
    std::printf(
        "office_and_tills: meanwhile the back office posted its delivery of %d lines in %.2f s and its count "
        "in "
        "%.2f s\n",
        lines, busy.delivery_posting_seconds, busy.count_seconds);

    const double tail = busy.post_p99_ms / quiet.post_p99_ms;
    std::printf(
        "office_and_tills: a line's post, 99th percentile, beside the office against alone: %.1f against "
        "%.1f ms, %.2f times (goal 2: %s)\n",
        busy.post_p99_ms, quiet.post_p99_ms, tail, tail <= 2 ? "met" : "not met");
    for (std::size_t r = 0; r < std::size(kReports); ++r) {
      const double beside = Median(reports.Seconds(r));
      const double by_itself = Median(alone[r]);
      std::printf(
          "office_and_tills: %s on %d goods: %.2f s beside the desks (median of %zu) against %.2f s alone "
          "(median "
          "of %zu), %.2f times (goal 1.5: %s)\n",
          kReports[r].name, goods, beside, reports.Seconds(r).size(), by_itself, alone[r].size(),
          beside / by_itself, !reports.Seconds(r).empty() && beside <= 1.5 * by_itself ? "met" : "not met");
      for (const std::string& values : reports.Values(r)) {
        if (values != alone_values[r]) {
          std::fprintf(stderr, "office_and_tills: the %s gave %s beside the desks, %s alone\n",
                       kReports[r].name, values.c_str(), alone_values[r].c_str());
          failed = true;
        }
      }
    }
    return failed ? 1 : 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "office_and_tills: %s\n", e.what());
    return 1;
  }
}
