#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fb/statement.h"
#include "fb/transaction.h"
#include "page_fetches.h"
#include "shop_database.h"
#include "temp_database.h"

// The stock now walks a code's first goods item, the goods item and its first group beside the codes
// instead of looking each up by its key for every row: on a shop of generated goods, whose codes follow
// their goods items, that is about 16.7 page fetches a row, where the lookups cost about 21.5 and the
// walk of the codes alone about 19.7.
namespace {

TEST(StockNowReadsTest, EveryRowCostsAStepOfEachWalkNotALookup) {
  testsupport::TempDir dir;
  const std::string path = (dir.path() / "shop.fdb").string();
  testsupport::CreateShopDatabase(path, true, 3000, false);
  fb::Attachment db = fb::Attachment::Attach(path, testsupport::TempDatabase::Params("UTF8"));
  const auto count = [&db](std::int64_t& rows) {
    return testsupport::PageFetchesOf(db, [&] {
      fb::Transaction read(db, fb::TransactionParams::ReadCommitted());
      fb::Statement statement(read, "select count(*) from select_rests_ondate(0, null, 0, null)");
      statement.Execute();
      statement.Fetch();
      rows = statement.Get(0).AsInt64();
      read.Commit();
    });
  };
  std::int64_t rows = 0;
  count(rows);  // the statement's first preparing reads the metadata
  const std::int64_t fetches = count(rows);
  ASSERT_GT(rows, 2700);
  EXPECT_LE(fetches, rows * 18) << fetches << " page fetches for " << rows << " rows";
}

}  // namespace
