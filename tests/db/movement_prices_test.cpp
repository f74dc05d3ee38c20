#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fb/transaction.h"
#include "shop_database.h"

// A movement booked without its money takes its code's prices, so the stock at sale prices never falls
// below the stock at cost only because rows carry no sale price.
namespace {

TEST(MovementPricesTest, AMovementWithoutPricesTakesItsCodesPrices) {
  const testsupport::ShopDatabase shop;
  const auto rows = [&](const std::string& sql) { return testsupport::QueryRows(shop.path(), sql); };
  EXPECT_EQ(
      rows("select count(*) from m_tovar where doc_type = 4 and (sll_price is null or inc_price is null)"),
      std::vector<std::string>{"0"})
      << "the demo's opening rows";

  fb::Attachment db = shop.Attach();
  fb::Transaction write(db, fb::TransactionParams::WriteReadCommitted());
  write.ExecuteImmediate(
      "insert into m_tovar (id, doc_type, doc_id, tovar_id, tovar_code, rcv_storage, amount) "
      "select 880001, 4, 880, tovar_id, tovar_code, 1, 2 from c_aggrtovar where tovar_id = 11");
  write.ExecuteImmediate(
      "insert into m_tovar (id, doc_type, doc_id, tovar_id, tovar_code, rcv_storage, amount, inc_price, "
      "sll_price) "
      "select 880002, 4, 880, tovar_id, tovar_code, 1, 2, 1.5, 2.5 from c_aggrtovar where tovar_id = 11");
  write.Commit();
  EXPECT_EQ(rows("select m.inc_price || ' ' || m.sll_price from m_tovar m where m.id = 880001"),
            rows("select inc_price || ' ' || sll_price from c_aggrtovar where tovar_id = 11"));
  EXPECT_EQ(rows("select inc_price || ' ' || sll_price from m_tovar where id = 880002"),
            std::vector<std::string>{"1.5000 2.5000"})
      << "prices given stay";
}

// A new line of a supplier's price list came with its "Поточна закупка" and "Ціна продажу" empty.
TEST(MovementPricesTest, ANewPriceListLineShowsItsCodesCurrentPrices) {
  const testsupport::ShopDatabase shop;
  const auto rows = [&](const std::string& sql) { return testsupport::QueryRows(shop.path(), sql); };
  fb::Attachment db = shop.Attach();
  fb::Transaction write(db, fb::TransactionParams::WriteReadCommitted());
  write.ExecuteImmediate("insert into inc_price (id, ext_contragent) values (880, 10)");
  write.ExecuteImmediate("insert into inc_pricebody (id, price_id, tovar_id) values (881, 880, 11)");
  write.ExecuteImmediate(
      "insert into inc_pricebody (id, price_id, tovar_id, price_inc, price_out) values (882, 880, 11, 1.5, 2.5)");
  write.Commit();
  EXPECT_EQ(rows("select tovar_code || ' ' || price_inc || ' ' || price_out from inc_pricebody where id = 881"),
            rows("select tovar_code || ' ' || inc_price || ' ' || sll_price from c_aggrtovar where tovar_id = 11"));
  EXPECT_EQ(rows("select price_inc || ' ' || price_out from inc_pricebody where id = 882"),
            std::vector<std::string>{"1.5000 2.5000"})
      << "prices given stay";
}

}  // namespace
