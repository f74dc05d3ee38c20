#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cashdesk/sale/check/sale_lookups.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "shop_database.h"

namespace cashdesk {
namespace {

std::vector<std::vector<fb::Value>> Rows(fb::Attachment& db, const std::string& sql) {
  fb::Transaction read(db, fb::TransactionParams::ReadCommitted());
  fb::Statement statement(read, sql);
  statement.Execute();
  std::vector<std::vector<fb::Value>> rows;
  while (statement.Fetch()) {
    auto& row = rows.emplace_back();
    for (std::size_t i = 0; i < statement.ColumnCount(); ++i) {
      row.push_back(statement.Get(i));
    }
  }
  return rows;
}

void Execute(fb::Attachment& db, std::initializer_list<std::string> statements) {
  fb::Transaction write(db, fb::TransactionParams::WriteReadCommitted());
  for (const std::string& sql : statements) {
    write.ExecuteImmediate(sql);
  }
  write.Commit();
}

// The stock hint read from the stock slots equals the sum of the goods' movements in the storage, as
// the sale window first read it, for every goods item and storage of the demo shop (deliveries,
// transfers, outgoing deliveries, returns both ways, write-offs, checks; goods 12 under two codes)
// once the day adds a sale, a return of it, a posted count and a posted transfer.
TEST(SaleLookupsTest, TheStockHintFromTheSlotsEqualsTheSumOfTheMovements) {
  testsupport::ShopDatabase shop;
  fb::Attachment db = shop.Attach("UTF8");
  Execute(db, {"insert into vw_out_check (id, storage, cachedesk, int_contragent) values (9001, 1, 1, 1)",
               "insert into vw_out_checkbody (check_id, tovar_id, amount) values (9001, 10, 3)",
               "insert into vw_out_checkbody (check_id, tovar_id, amount) values (9001, 12, 2)",
               "insert into vw_out_checkbody (check_id, tovar_id, amount) values (9001, 1234, 0.75)",
               "insert into vw_out_check (id, storage, cachedesk, int_contragent) values (9002, 1, 1, 1)",
               "insert into out_checkbody (check_id, tovar_id, tovar_code, amount) select 9002, tovar_id, "
               "tovar_code, -amount from out_checkbody where check_id = 9001 and tovar_id <> 1234",
               "update int_revision set commited = 1 where id = 3",
               "update int_move set commited = 1 where id = 2"});
  // Every kind of movement is there to be summed.
  EXPECT_EQ(Rows(db, "select count(distinct doc_type) from m_tovar")[0][0].AsInt64(), 10);
  EXPECT_FALSE(Rows(db, "select first 1 1 from m_tovar where doc_type = 3 and amount < 0").empty());

  fb::Transaction read(db, fb::TransactionParams::ReadCommitted());
  fb::Transaction write(db, fb::TransactionParams::WriteReadCommitted());
  TSaleLookups lookups(db, read, write);
  int compared = 0;
  for (const auto& goods : Rows(db, "select id from r_tovar order by id")) {
    for (const auto& storage : Rows(db, "select id from r_storages order by id")) {
      const std::string id = goods[0].AsString();
      const std::string s = storage[0].AsString();
      const double moved =
          Rows(db, "select coalesce(sum(case when snd_storage = " + s + " then -amount when " +
                       "rcv_storage = " + s + " then amount end), 0) from m_tovar where " +
                       "tovar_id = " + id)[0][0]
              .AsDouble();
      EXPECT_DOUBLE_EQ(lookups.StockAt(goods[0], static_cast<int>(storage[0].AsInt64())), moved)
          << "goods " << id << " in storage " << s;
      compared += moved != 0;
    }
  }
  EXPECT_GT(compared, 100);
}

}  // namespace
}  // namespace cashdesk
