// Cash desks selling at once on the loopback server: one desk alone, then eight, each a process of its
// own selling CHECKS checks of 1 to 20 lines of the same ten goods, while the back office delivers
// DELIVERY_LINES lines of them and counts them. Prints checks and lines per second and one line's post
// time (median, 99th percentile) for both, and how much more eight desks sell than one. Fails when a
// sale failed or the day does not add up (the load test's own checks). Runs a server of its own.
//
//   concurrent_sales [CHECKS [DELIVERY_LINES]]   (200 and 2000 by default)

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "private_server.h"
#include "sales_run.h"
#include "shop_database.h"

namespace {

shop_concurrency::TSalesRunResult Run(const testsupport::ServerInfo& server, int desks, int checks,
                                      int lines) {
  const testsupport::ServerShopDatabase shop(server,
                                             testsupport::ServerShopDatabase::Making::kCopiedFromTemplate);
  shop_concurrency::TSalesRunResult run =
      shop_concurrency::RunSales(server, shop, {.desks = desks, .checks = checks, .delivery_lines = lines});
  std::printf(
      "concurrent_sales: %d desk%s: %d checks, %d lines in %.2f s: %.1f checks/s, %.0f lines/s; "
      "one line's post: median %.1f ms, 99th percentile %.1f ms\n",
      desks, desks == 1 ? "" : "s", run.checks, run.lines, run.seconds, run.checks / run.seconds,
      run.lines / run.seconds, run.post_median_ms, run.post_p99_ms);
  for (const auto& [part, seconds] : run.desk_seconds) {
    std::printf("concurrent_sales:   a desk's time on %s: %.2f s\n", part.c_str(), seconds);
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
  const int checks = argc > 1 ? std::atoi(argv[1]) : 200;
  const int lines = argc > 2 ? std::atoi(argv[2]) : 2000;
  if (checks <= 0 || lines < 0) {
    std::fprintf(stderr, "usage: concurrent_sales [CHECKS [DELIVERY_LINES]]\n");
    return 2;
  }
  try {
    const testsupport::PrivateServer server;
    const auto one = Run(server.info(), 1, checks, lines);
    const auto eight = Run(server.info(), 8, checks, lines);
    std::printf("concurrent_sales: eight desks sell %.2f times as many checks per second as one\n",
                (eight.checks / eight.seconds) / (one.checks / one.seconds));
    return one.faults.empty() && eight.faults.empty() ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "concurrent_sales: %s\n", e.what());
    return 1;
  }
}
