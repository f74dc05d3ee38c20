#include <gtest/gtest.h>

#include "sales_run.h"
#include "shop_database.h"

namespace shop_concurrency {
namespace {

// Eight cash desks, each a process of its own on the loopback server, sell 50 checks of 1 to 20 lines
// of the same ten goods while the back office posts a delivery of 2,000 lines of them and counts them
// (bench/concurrent_sales sells 200 checks a desk). No sale fails or waits past its time, what a desk
// reads of the stock always agrees with the movements, and the day adds up.
TEST(ShopConcurrency, EightDesksAndTheBackOfficeNeverBlockEachOther) {
  const auto server = testsupport::LoopbackServer();
  ASSERT_TRUE(server) << "the fbserver fixture is not running";
  const testsupport::ServerShopDatabase shop(*server,
                                             testsupport::ServerShopDatabase::Making::kCopiedFromTemplate);
  const TSalesRunResult run = RunSales(*server, shop, {.desks = 8, .checks = 50, .delivery_lines = 2000});
  EXPECT_EQ(run.checks, 8 * 50);
  EXPECT_EQ(run.faults, std::vector<std::string>{}) << run.faults.size() << " faults";
}

}  // namespace
}  // namespace shop_concurrency
