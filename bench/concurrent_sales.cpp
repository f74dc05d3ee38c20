// Cash desks selling at once on the loopback server: one desk alone, then 2, 4, 8 and 16, each a process
// of its own selling CHECKS checks of 1 to 20 lines of the same ten goods, while the back office
// delivers DELIVERY_LINES lines of them and counts them. Prints checks and lines per second and one
// line's post time (median, 99th percentile) for each, whether checks per second rose with every
// doubling, and the page fetches a line costs in the first and the last checks of the lone desk's day
// and, after it, in the first and the last lines of a check of LONG_CHECK_LINES lines. Fails when a sale
// failed or the day does not add up (the load test's own checks). Runs a server of its own.
//
//   concurrent_sales [CHECKS [DELIVERY_LINES [LONG_CHECK_LINES]]]   (2000, 2000 and 300 by default)

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include "idle_processors.h"
#include "private_server.h"
#include "sales_run.h"
#include "shop_database.h"

namespace {

constexpr int kDesks[] = {1, 2, 4, 8, 16};

double Fetches(const shop_concurrency::TSalesRunResult& run, const char* where) {
  const auto found = run.line_fetches.find(where);
  return found == run.line_fetches.end() ? 0 : found->second;
}

shop_concurrency::TSalesRunResult Run(const testsupport::ServerInfo& server, int desks, int checks, int lines,
                                      int long_check) {
  const testsupport::ServerShopDatabase shop(server,
                                             testsupport::ServerShopDatabase::Making::kCopiedFromTemplate);
  shop_concurrency::TSalesRunResult run =
      shop_concurrency::RunSales(server, shop,
                                 {.desks = desks,
                                  .checks = checks,
                                  .delivery_lines = lines,
                                  .long_check_lines = desks == 1 ? long_check : 0,
                                  // the lone desk's figures are the ones compared; reading them needs
                                  // monitoring snapshots, which would stall the desks selling at once
                                  .count_fetches = desks == 1});
  std::printf(
      "concurrent_sales: %d desk%s: %d checks, %d lines in %.2f s: %.1f checks/s, %.0f lines/s; "
      "one line's post: median %.1f ms, 99th percentile %.1f ms\n",
      desks, desks == 1 ? "" : "s", run.checks, run.lines, run.seconds, run.checks / run.seconds,
      run.lines / run.seconds, run.post_median_ms, run.post_p99_ms);
  for (const auto& [part, seconds] : run.desk_seconds) {
    std::printf("concurrent_sales:   a desk's time on %s: %.2f s\n", part.c_str(), seconds);
  }
  if (desks == 1) {
    std::printf(
        "concurrent_sales:   page fetches a line in the first checks of the day %.0f, in the last %.0f\n",
        Fetches(run, "first_checks"), Fetches(run, "last_checks"));
  }
  if (lines > 0) {
    std::printf(
        "concurrent_sales:   meanwhile the back office posted its delivery in %.2f s and its count in %.2f "
        "s\n",
        run.delivery_posting_seconds, run.count_seconds);
  }
  for (const std::string& fault : run.faults) {
    std::fprintf(stderr, "concurrent_sales: %s\n", fault.c_str());
  }
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  const int checks = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int lines = argc > 2 ? std::atoi(argv[2]) : 2000;
  const int long_check = argc > 3 ? std::atoi(argv[3]) : 300;
  if (checks <= 0 || lines < 0 || long_check < 0) {
    std::fprintf(stderr, "usage: concurrent_sales [CHECKS [DELIVERY_LINES [LONG_CHECK_LINES]]]\n");
    return 2;
  }
  try {
    std::printf("concurrent_sales: the machine's processors: %s\n", bench::IdleProcessors().c_str());
    const testsupport::PrivateServer server;
    std::vector<shop_concurrency::TSalesRunResult> runs;
    bool failed = false;
    for (const int desks : kDesks) {
      runs.push_back(Run(server.info(), desks, checks, lines, long_check));
      failed = failed || !runs.back().faults.empty();
    }
    bool rising = true;
    std::printf("concurrent_sales: checks per second by desks:");
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const double rate = runs[i].checks / runs[i].seconds;
      rising = rising && (i == 0 || rate > runs[i - 1].checks / runs[i - 1].seconds);
      std::printf(" %d: %.1f", kDesks[i], rate);
    }
    std::printf(" (%s with every doubling)\n", rising ? "rising" : "not rising");
    const auto& alone = runs.front();
    std::printf(
        "concurrent_sales: a line's page fetches, the lone desk: %.0f in the first checks of the day, %.0f "
        "in the "
        "last (%.2f times); %.0f in the first lines of a check of %d, %.0f in the last (%.2f times)\n",
        Fetches(alone, "first_checks"), Fetches(alone, "last_checks"),
        Fetches(alone, "last_checks") / Fetches(alone, "first_checks"), Fetches(alone, "first_lines"),
        long_check, Fetches(alone, "last_lines"),
        Fetches(alone, "last_lines") / Fetches(alone, "first_lines"));
    return failed ? 1 : 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "concurrent_sales: %s\n", e.what());
    return 1;
  }
}
