#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fb/statement.h"
#include "fb/transaction.h"
#include "page_fetches.h"
#include "shop_database.h"
#include "temp_database.h"

// A back office keeps documents of tens of thousands of lines (a stock count of the whole shop): one
// more line, and the posting of each line, cost the same on a long document as on a short one.
namespace {

constexpr int kStorage = 1;

std::vector<std::string> Rows(const testsupport::ShopDatabase& shop, const std::string& sql) {
  return testsupport::QueryRows(shop.path(), sql);
}

void Post(fb::Attachment& db, const std::string& sql) {
  fb::Transaction write(db, fb::TransactionParams::WriteReadCommitted());
  write.ExecuteImmediate(sql);
  write.Commit();
}

struct LineTable {
  const char* head;
  const char* lines;
  const char* link;
};

// A new header of the kind, on the storage where the kind has one.
std::string NewHead(const testsupport::ShopDatabase& shop, fb::Attachment& db, const LineTable& table) {
  const std::string id =
      Rows(shop, std::string("select gen_id(gen_") + table.head + "_id, 1) from rdb$database").at(0);
  const bool has_storage =
      !Rows(shop, std::string("select 1 from rdb$relation_fields where rdb$relation_name = "
                              "upper('") +
                      table.head + "') and rdb$field_name = 'STORAGE'")
           .empty();
  Post(db, std::string("insert into ") + table.head + " (id" + (has_storage ? ", storage" : "") +
               ") values (" + id + (has_storage ? ", " + std::to_string(kStorage) : "") + ")");
  return id;
}

// `count` lines of the demo's goods in turn, in one statement, as a filled-in document brings them.
void AddLines(fb::Attachment& db, const LineTable& table, const std::string& head, int count) {
  Post(db, std::string("execute block as declare i integer = 0; declare t integer; begin while (i < ") +
               std::to_string(count) +
               ") do for select tovar_id from c_aggrtovar where tovar_id is not null order by id into :t do "
               "begin if (i < " +
               std::to_string(count) + ") then insert into " + table.lines + " (" + table.link +
               ", tovar_id, amount) values (" + head + ", :t, 1); i = i + 1; end end");
}

std::string OneLine(const LineTable& table, const std::string& head) {
  return std::string("insert into ") + table.lines + " (" + table.link + ", tovar_id, amount) values (" +
         head + ", 10, 1)";
}

class StockDocumentLinesTest : public testing::Test {
 protected:
  testsupport::ShopDatabase shop_;
  fb::Attachment db_ = shop_.Attach("UTF8");
};

TEST_F(StockDocumentLinesTest, OneMoreLineCostsAboutTheSameOnALongDocumentAsOnAShortOne) {
  for (const LineTable& table :
       {LineTable{"int_revision", "int_revisionbody", "revision_id"},
        LineTable{"int_move", "int_movebody", "move_id"}, LineTable{"int_off", "int_offbody", "off_id"},
        LineTable{"inc_return", "inc_returnbody", "return_id"},
        LineTable{"out_return", "out_returnbody", "return_id"},
        LineTable{"out_order", "out_orderbody", "order_id"},
        LineTable{"inc_order", "inc_orderbody", "order_id"},
        LineTable{"out_bill", "out_billbody", "bill_id"}}) {
    SCOPED_TRACE(table.lines);
    const auto next_line_after = [&](int lines) {
      const std::string head = NewHead(shop_, db_, table);
      AddLines(db_, table, head, lines);
      return testsupport::PageFetchesOf(db_, [&] { Post(db_, OneLine(table, head)); });
    };
    next_line_after(10);  // the first posts warm the metadata and the page cache
    const std::int64_t short_document = next_line_after(100);
    const std::int64_t long_document = next_line_after(3000);
    EXPECT_LE(long_document, 2 * short_document)
        << "page fetches of the 101st line: " << short_document << ", of the 3001st: " << long_document;
  }
}

TEST_F(StockDocumentLinesTest, PostingAStockCountCostsTheSamePerLineOnALongCountAsOnAShortOne) {
  const LineTable count{"int_revision", "int_revisionbody", "revision_id"};
  const auto fetches_per_line = [&](int lines) {
    const std::string head = NewHead(shop_, db_, count);
    AddLines(db_, count, head, lines);
    return testsupport::PageFetchesOf(
               db_, [&] { Post(db_, "update int_revision set commited = 1 where id = " + head); }) /
           lines;
  };
  fetches_per_line(10);
  const std::int64_t short_count = fetches_per_line(100);
  const std::int64_t long_count = fetches_per_line(3000);
  EXPECT_LE(long_count, 2 * short_count)
      << "page fetches per line posting 100 lines: " << short_count << ", 3000 lines: " << long_count;
}

// A counted code is compared with its book stock on its first live line; its further lines count in
// full; deleted lines are left alone.
TEST_F(StockDocumentLinesTest, AStockCountComparesEachCodeOnceWithItsBookStock) {
  const LineTable count{"int_revision", "int_revisionbody", "revision_id"};
  const std::string head = NewHead(shop_, db_, count);
  const auto stock = [&](int goods) {
    return std::stoll(Rows(shop_,
                           "select cast(coalesce(sum(a.tovar_amount), 0) as integer) from m_tovar_agg a join "
                           "c_aggrtovar c on c.tovar_code = a.tovar_code where c.tovar_id = " +
                               std::to_string(goods) + " and a.storage_id = " + std::to_string(kStorage))
                          .at(0));
  };
  const std::int64_t stock10 = stock(10);
  const std::int64_t stock11 = stock(11);
  ASSERT_NE(stock10, 0);
  struct Line {
    const char* goods;
    int amount;
    int deleted;
  };
  // goods 11 first on a deleted line, so that its live line is its first
  const Line lines[] = {{"tovar_id, 11", 4, 1},
                        {"tovar_id, 10", 7, 0},
                        {"tovar_id, 11", 5, 0},
                        {"tovar_id, 10", 2, 0},
                        {"tovar_id, 10", 3, 1}};
  for (const Line& line : lines) {
    const std::string goods = line.goods;
    const std::size_t comma = goods.find(',');
    Post(db_, "insert into int_revisionbody (revision_id, " + goods.substr(0, comma) +
                  ", amount, deleted) values (" + head + "," + goods.substr(comma + 1) + ", " +
                  std::to_string(line.amount) + ", " + std::to_string(line.deleted) + ")");
  }
  Post(db_, "update int_revision set commited = 1 where id = " + head);
  EXPECT_EQ(Rows(shop_, "select cast(offset_amount as integer) from int_revisionbody where revision_id = " +
                            head + " order by id"),
            (std::vector<std::string>{"<null>", std::to_string(7 - stock10), std::to_string(5 - stock11), "2",
                                      "<null>"}));
}

}  // namespace
