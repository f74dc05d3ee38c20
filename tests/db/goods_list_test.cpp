#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fb/transaction.h"
#include "shop_database.h"
#include "temp_database.h"

// The goods list of the pickers reads the whole shop in one pass and sums up each goods item's rows
// there; one goods item (FOR_TOVAR) is read by its keys. Both give the same row for every goods item.
namespace {

constexpr const char* kColumns =
    "tovar_id, tovar_name, cgroup_id, group_path, group_name, tovar_code, inc_price, out_price, inc_date, "
    "price_date, total_amount, term_good, term_warn";

// Goods past the demo's: in several groups written out of their order, with two codes of which the
// older one is written last, with stock in several slots and storages, with odd codes and names alike.
constexpr const char* kGoods[] = {
    "insert into r_tovar (id, name, ttype, term_good, term_warn) values (9001, 'Edge groups', 1, 10, 5)",
    "insert into c_grouptovar (group_id, tovar_id) values (9, 9001)",
    "insert into c_grouptovar (group_id, tovar_id) values (3, 9001)",
    "insert into c_grouptovar (group_id, tovar_id) values (18, 9001)",
    "insert into c_aggrtovar (id, tovar_id, tovar_code, sll_price, inc_price, inc_date) "
    "values (900101, 9001, '2000000090011', 12.3456, 10.005, timestamp '2024-05-01 13:00:00')",
    "insert into c_aggrtovar (id, tovar_id, tovar_code, sll_price) values (900100, 9001, '2000000090028', "
    "1.1)",
    "insert into m_tovar_agg_slot (tovar_code, storage_id, slot, tovar_amount) values ('2000000090011', 1, "
    "0, 5)",
    "insert into m_tovar_agg_slot (tovar_code, storage_id, slot, tovar_amount) values ('2000000090028', 2, "
    "0, 7)",

    "insert into r_tovar (id, name, ttype, term_good) values (9002, 'Edge codes', 1, 3)",
    "insert into c_grouptovar (group_id, tovar_id) values (7, 9002)",
    "insert into c_aggrtovar (id, tovar_id, tovar_code, sll_price, inc_price, inc_date, price_date) values "
    "(900202, 9002, '482000900202', 5.555, 4.444, timestamp '2024-06-01 10:00:00', timestamp '2024-06-02 "
    "10:00:00')",
    "insert into c_aggrtovar (id, tovar_id, tovar_code, sll_price, inc_price, inc_date) "
    "values (900201, 9002, '0000123', 6.666, 5.555, timestamp '2023-01-31 23:59:59')",
    "insert into m_tovar_agg_slot (tovar_code, storage_id, slot, tovar_amount) values ('482000900202', 1, 0, "
    "1.5)",
    "insert into m_tovar_agg_slot (tovar_code, storage_id, slot, tovar_amount) values ('482000900202', 1, 1, "
    "2.25)",
    "insert into m_tovar_agg_slot (tovar_code, storage_id, slot, tovar_amount) values ('482000900202', 2, 0, "
    "-4)",
    "insert into m_tovar_agg_slot (tovar_code, storage_id, slot, tovar_amount) values ('0000123', 1, 3, 10)",

    "insert into r_tovar (id, name, ttype) values (9003, 'Edge archived', 3)",
    "insert into c_grouptovar (group_id, tovar_id) values (7, 9003)",
    "insert into r_tovar (id, name, ttype) values (9005, 'Edge tie', 1)",
    "insert into r_tovar (id, name, ttype) values (9004, 'Edge tie', 2)",
    // the same code twice on one goods item: its stock counts twice, as on two goods items
    "insert into c_aggrtovar (id, tovar_id, tovar_code) values (900401, 9004, '482000900202')",
    "insert into c_aggrtovar (id, tovar_id, tovar_code) values (900402, 9004, '482000900202')",

    // paths that do not fit into the 1024 signs of the list: skipped, the next one that fits is joined
    "update r_groups set group_path = '~1~~14~' || lpad('', 600, 'x') where id = 14",
    "update r_groups set group_path = '~1~~16~' || lpad('', 500, 'y') where id = 16",
    "update r_groups set group_path = '~21~' || lpad('', 1100, 'z') where id = 21",
    "insert into r_tovar (id, name, ttype) values (9006, 'Edge long paths', 1)",
    "insert into c_grouptovar (group_id, tovar_id) values (16, 9006)",
    "insert into c_grouptovar (group_id, tovar_id) values (14, 9006)",
    "insert into c_grouptovar (group_id, tovar_id) values (2, 9006)",
    "insert into r_tovar (id, name, ttype) values (9007, 'Edge path over the cap', 1)",
    "insert into c_grouptovar (group_id, tovar_id) values (21, 9007)",
    "insert into c_grouptovar (group_id, tovar_id) values (5, 9007)",
};

class GoodsListTest : public testing::Test {
 protected:
  void SetUp() override {
    fb::Attachment db = shop_.Attach("UTF8");
    fb::Transaction write(db, fb::TransactionParams::WriteReadCommitted());
    for (const char* sql : kGoods) {
      write.ExecuteImmediate(sql);
    }
    write.Commit();
  }
  std::vector<std::string> Rows(const std::string& sql) const {
    return testsupport::QueryRows(shop_.path(), sql);
  }
  // The list's rows of the goods above, in the list's order.
  std::vector<std::string> EdgeRows(const std::string& args) const {
    return Rows(std::string("select ") + kColumns + " from generate_grouptovar(" + args +
                ") where tovar_id > 9000");
  }

  testsupport::ShopDatabase shop_;
};

TEST_F(GoodsListTest, SumsUpEachGoodsItemsGroupsCodesAndSlots) {
  const std::string groups =
      "9001|Edge groups|3|~1~~3~~1~~2~~9~~5~~18~|Хлібобулочні вироби|2000000090028|<null>|1.10|";
  const std::string codes = "9002|Edge codes|7|~1~~2~~7~|Молоко та вершки|123|5.56|6.67|2023-01-31|<null>|";
  const std::string paths = "9006|Edge long paths|2|~1~~2~~1~~14~" + std::string(600, 'x') +
                            "|Молочні продукти|<null>|<null>|<null>|";
  const std::string over =
      "9007|Edge path over the cap|5|~5~|Побутова хімія|<null>|<null>|<null>|<null>|<null>|";
  struct Case {
    const char* args;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"0, null, 1",
       {codes + "13.750|2023-02-03|<null>", groups + "<null>|<null>|5.000|<null>|<null>",
        paths + "<null>|<null>|0.000|<null>|<null>", over + "0.000|<null>|<null>",
        "9005|Edge tie|<null>||<null>|<null>|<null>|<null>|<null>|<null>|0.000|<null>|<null>",
        "9004|Edge tie|<null>||<null>|482000900202|<null>|<null>|<null>|<null>|7.500|<null>|<null>"}},
      {"0, null, 0",
       {codes + "9.750|2023-02-03|<null>", groups + "<null>|<null>|12.000|<null>|<null>",
        paths + "<null>|<null>|0.000|<null>|<null>", over + "0.000|<null>|<null>",
        "9005|Edge tie|<null>||<null>|<null>|<null>|<null>|<null>|<null>|0.000|<null>|<null>",
        "9004|Edge tie|<null>||<null>|482000900202|<null>|<null>|<null>|<null>|-0.500|<null>|<null>"}},
      // no storage: no stock
      {"0, null, null",
       {codes + "0.000|2023-02-03|<null>", groups + "<null>|<null>|0.000|<null>|<null>",
        paths + "<null>|<null>|0.000|<null>|<null>", over + "0.000|<null>|<null>",
        "9005|Edge tie|<null>||<null>|<null>|<null>|<null>|<null>|<null>|0.000|<null>|<null>",
        "9004|Edge tie|<null>||<null>|482000900202|<null>|<null>|<null>|<null>|0.000|<null>|<null>"}},
      // a group filters by the whole path, its subgroups and the goods' later groups included
      {"18, null, 2", {groups + "<null>|<null>|7.000|<null>|<null>"}},
      {"2, null, 1",
       {codes + "13.750|2023-02-03|<null>", groups + "<null>|<null>|5.000|<null>|<null>",
        paths + "<null>|<null>|0.000|<null>|<null>"}},
      {"0, 9001, 0", {groups + "<null>|<null>|12.000|<null>|<null>"}},
      {"0, 9002, 1", {codes + "13.750|2023-02-03|<null>"}},
      {"9, 9002, 1", {}},
      {"0, 9003, 0", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EdgeRows(c.args), c.rows) << c.args;
  }
}

TEST_F(GoodsListTest, ShowsACodeAsANumberOnlyWhenItIsDigits) {
  const struct {
    const char* code;
    const char* number;
  } cases[] = {
      {"0000123", "123"},  {"00", "0"},       {"9999999999999", "9999999999999"},
      {"12A45", "<null>"}, {"-12", "<null>"}, {"-0", "<null>"},
      {" 12", "<null>"},   {"12 ", "<null>"}, {"+7", "<null>"},
      {"1.5", "<null>"},   {"1e3", "<null>"}, {"", "<null>"},
  };
  fb::Attachment db = shop_.Attach("UTF8");
  fb::Transaction write(db, fb::TransactionParams::WriteReadCommitted());
  write.ExecuteImmediate("insert into r_tovar (id, name, ttype) values (9100, 'Edge code', 1)");
  write.ExecuteImmediate("insert into c_aggrtovar (id, tovar_id, tovar_code) values (910000, 9100, '')");
  write.Commit();
  for (const auto& c : cases) {
    fb::Transaction change(db, fb::TransactionParams::WriteReadCommitted());
    change.ExecuteImmediate(std::string("update c_aggrtovar set tovar_code = '") + c.code +
                            "' where id = 910000");
    change.Commit();
    EXPECT_EQ(Rows("select tovar_code from generate_grouptovar(0, null, 1) where tovar_id = 9100"),
              std::vector<std::string>{c.number})
        << "'" << c.code << "'";
  }
}

// Every goods item of the demo shop is the same in the list as read alone by its keys, and the list is
// in the order of the names, goods of one name in the order they were written.
TEST_F(GoodsListTest, TheListAgreesWithEachGoodsItemReadAlone) {
  std::string columns =
      std::string(kColumns) + ", ttype, tovar_secname, tovar_shortdesc, min_amount, opt_amount";
  std::string alone_columns = "g." + columns;
  for (std::size_t at = alone_columns.find(", "); at != std::string::npos;
       at = alone_columns.find(", ", at + 1)) {
    alone_columns.insert(at + 2, "g.");
  }
  for (const char* storage : {"0", "1", "2", "null"}) {
    const std::vector<std::string> list =
        Rows("select " + columns + " from generate_grouptovar(0, null, " + storage + ")");
    EXPECT_GT(list.size(), 250u);
    EXPECT_EQ(Rows("select " + alone_columns + " from r_tovar t, generate_grouptovar(0, t.id, " + storage +
                   ") g order by t.name, t.rdb$db_key"),
              list)
        << storage;
  }
}

}  // namespace
