#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fb/statement.h"
#include "fb/transaction.h"
#include "page_fetches.h"
#include "shop_database.h"

// A goods item's stock is read code by code through the stock slots' key. Joined to the goods' codes
// or behind a list of them, the stock view sums up every code of the shop first: the read then grows
// with the shop, not with the goods item.
namespace {

// The reads of the shop's procedures that sum a goods item's stock over its codes, each in a
// transaction that is rolled back (the menu writes its rows).
const char* const kReads[] = {
    "select amount from tovar_stock(10)",
    "select count(*), sum(tovar_amount) from get_sales_by_prov(10, '2024-01-01', 0)",
    "execute procedure cbr_makemenu(null, 1)",
};

std::int64_t FetchesOf(fb::Attachment& db, const std::string& sql, std::vector<std::string>& values) {
  return testsupport::PageFetchesOf(db, [&] {
    fb::Transaction write(db, fb::TransactionParams::WriteReadCommitted());
    fb::Statement statement(write, sql);
    statement.Execute();
    while (statement.HasCursor() && statement.Fetch()) {
      for (std::size_t i = 0; i < statement.ColumnCount(); ++i) {
        values.push_back(statement.IsNull(i) ? "<null>" : statement.Get(i).AsString());
      }
    }
    write.Rollback();
  });
}

TEST(GoodsStockReadsTest, AGoodsItemsStockCostsTheSameOnAShopOfManyStockedCodes) {
  testsupport::ShopDatabase shop;
  fb::Attachment db = shop.Attach("UTF8");
  std::vector<std::int64_t> few;
  std::vector<std::vector<std::string>> values(std::size(kReads));
  for (std::size_t i = 0; i < std::size(kReads); ++i) {
    FetchesOf(db, kReads[i], values[i]);  // the statements' first preparing reads the metadata
    values[i].clear();
    few.push_back(FetchesOf(db, kReads[i], values[i]));
  }
  fb::Transaction write(db, fb::TransactionParams::WriteReadCommitted());
  write.ExecuteImmediate(
      "execute block as declare i integer = 0; begin while (i < 3000) do begin insert into m_tovar_agg_slot "
      "(tovar_code, storage_id, slot, tovar_amount) values ('29' || lpad(:i, 11, '0'), 1, 0, 1); i = i + 1; "
      "end end");
  write.Commit();
  for (std::size_t i = 0; i < std::size(kReads); ++i) {
    std::vector<std::string> then;
    const std::int64_t many = FetchesOf(db, kReads[i], then);
    // the slots' key a level deeper costs each lookup a fetch more; a walk of them costs thousands
    EXPECT_LE(many, few[i] + few[i] / 5 + 300) << kReads[i] << ": page fetches beside the demo's stock "
                                               << few[i] << ", beside 3,000 more stocked codes " << many;
    EXPECT_EQ(then, values[i]) << kReads[i];
  }
}

}  // namespace
