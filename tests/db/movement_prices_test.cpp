#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fb/statement.h"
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

namespace {

// The café's own movements (production sheets, container returns) were written without a sale price,
// so the stock at sale prices of the kitchen's storage read less in the movement report than in the
// stock report.
TEST(MovementPricesTest, CafeMovementsCarryTheirCodesSalePrices) {
  const testsupport::ShopDatabase shop;
  const auto rows = [&](const std::string& sql) { return testsupport::QueryRows(shop.path(), sql); };
  EXPECT_EQ(rows("select count(*) from m_tovar where doc_type in (24, 41, 46) and sll_price is null"),
            std::vector<std::string>{"0"})
      << "the demo's production sheets";
  EXPECT_EQ(rows("select count(*) from m_tovar where 1 in (rcv_storage, snd_storage) and sll_price is null"),
            std::vector<std::string>{"0"})
      << "every movement of the kitchen's storage, the cash desk's demo goods too";
  EXPECT_EQ(rows("select count(*) from m_tovar m join c_aggrtovar c on c.tovar_code = m.tovar_code "
                 "where m.doc_type = 24 and m.sll_price <> c.sll_price"),
            std::vector<std::string>{"0"});
}

// VAT of a check line is a sixth of its sum rounded to the kopeck; dividing a NUMERIC(18, 2) by 6 kept
// two decimals and cut the third before ROUND saw it (38,50 gave 6,41).
TEST(CheckVatTest, ALinesVatIsItsSumOverSixRoundedToTheKopeck) {
  const testsupport::ShopDatabase shop;
  fb::Attachment db = shop.Attach();
  fb::Transaction write(db, fb::TransactionParams::WriteReadCommitted());
  write.ExecuteImmediate("insert into vw_out_check (id, storage, cachedesk) values (880001, 1, 1)");
  const int kopecks[] = {3850, 1, 3, 9, 100, 1001, 4999, 12345, 99999, 105079062};
  for (std::size_t i = 0; i < std::size(kopecks); ++i) {
    const std::string price = std::to_string(kopecks[i] / 100) + "." + std::to_string(kopecks[i] % 100 / 10) +
                              std::to_string(kopecks[i] % 10);
    write.ExecuteImmediate("insert into vw_out_checkbody (id, check_id, tovar_id, amount) values (" +
                           std::to_string(880100 + i) + ", 880001, 11, 1)");
    write.ExecuteImmediate("update out_checkbody set sll_price = " + price +
                           " where id = " + std::to_string(880100 + i));
  }
  fb::Statement lines(write,
                      "select sll_summ * 100, pdv_summ * 100 from out_checkbody where check_id = 880001 "
                      "order by id");
  lines.Execute();
  std::size_t i = 0;
  while (lines.Fetch()) {
    ASSERT_LT(i, std::size(kopecks));
    const std::int64_t summ = std::llround(std::stod(lines.Get(0).AsString()));
    EXPECT_EQ(summ, kopecks[i]);
    EXPECT_EQ(std::llround(std::stod(lines.Get(1).AsString())), (summ + 3) / 6) << "sum " << summ;
    ++i;
  }
  EXPECT_EQ(i, std::size(kopecks));
}

}  // namespace
