/*
 * Checks the queue of labels and price tags without a window: the text that sums it up, the rows
 * it expands to for printing, and saving, loading, adding and converting it. The text is a plain
 * function tested from a table; the rest works on a shop database that each test gets for itself.
 * Changes go through committed transactions on one attachment, while the results are read by
 * database path, so a change must be committed before it can be checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fb/transaction.h"
#include "shop_database.h"
#include "warehouse/labels/labels_queue.h"

namespace warehouse {
namespace {

TEST(LabelsTotalTextTest, SheetsOfTheFormatAndOfTwentyPriceTags) {
  struct Case {
    int labels, per_sheet, tags;
    const char* text;
  };
  // Sheets are rounded up: 131 labels at 65 a sheet make 3 sheets with 131 - 2 * 65 = 1 on the
  // last, while 130 fill 2 and leave 65 there, not 0. Where 12 labels fit one sheet, the part
  // about the last sheet is absent. Price tags go 20 to a sheet, so 21 need 2. A sheet size of 0
  // counts as one label a sheet.
  const Case cases[] = {
      {130, 65, 0, "В черзі 130 етикеток на 2 листах; 65 етикеток на останньому листі."},
      {131, 65, 0, "В черзі 131 етикеток на 3 листах; 1 етикеток на останньому листі."},
      {0, 65, 0, "В черзі 0 етикеток на 0 листах; 0 етикеток на останньому листі."},
      {12, 65, 20, "В черзі 12 етикеток на 1 листі; 20 цінників на 1 листі"},
      {12, 65, 21, "В черзі 12 етикеток на 1 листі; 21 цінників на 2 листах"},
      {3, 0, 0, "В черзі 3 етикеток на 3 листах; 1 етикеток на останньому листі."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LabelsTotalText(c.labels, c.per_sheet, c.tags), c.text) << c.labels << "/" << c.per_sheet;
  }
}

class LabelsQueueTest : public ::testing::Test {
 protected:
  void Execute(const std::string& sql) {
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    write.ExecuteImmediate(sql);
    write.Commit();
  }
  template <typename Change>
  void Write(Change change) {
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    // The change receives a transaction that is already started. If it throws, the commit is
    // skipped and the exception reaches the test, which the check of the blank name needs.
    write.Start();
    change(write);
    write.Commit();
  }
  std::vector<std::string> Rows(const std::string& sql) { return testsupport::QueryRows(shop_.path(), sql); }

  // Must stay declared before db_: members are initialised in this order and db_ attaches through
  // shop_. They are destroyed in reverse, so the attachment goes first.
  testsupport::ShopDatabase shop_;
  fb::Attachment db_ = shop_.Attach();
};

// One row a copy; the labels start after the skipped ones and, with gaps allowed, one empty label
// parts the goods. Price tags have neither.
TEST_F(LabelsQueueTest, PrintedRowsAreTheCopiesAfterTheSkippedLabels) {
  Execute("insert into s_printing (tovar_code, print_id, amount) values ('2000000000015', 1, 2)");
  Execute("insert into s_printing (tovar_id, print_id, amount) values (3, 1, 1)");
  Execute("insert into s_printing (tovar_code, print_id, amount) values ('2000000000022', 2, 3)");
  // The arguments are the print type, the number of labels to skip and whether gaps are wanted. An
  // empty label has neither code nor price and reads "- -".
  const auto labels = [&](const std::string& args) {
    return Rows(
        "select coalesce(tovar_code, '-') || ' ' || coalesce(cast(tovar_price as varchar(20)), '-') from "
        "select_printlabels(" +
        args + ")");
  };
  EXPECT_EQ(
      labels("1, null, null"),
      (std::vector<std::string>{"2000000000015 38.5000", "2000000000015 38.5000", "2000000000039 189.0000"}))
      << "a line of goods id only takes its code and price";
  // Two skipped, two copies of the first goods, one gap, one copy of the second: 6 rows. No gap
  // follows the last goods.
  EXPECT_EQ(labels("1, 2, true"),
            (std::vector<std::string>{"- -", "- -", "2000000000015 38.5000", "2000000000015 38.5000", "- -",
                                      "2000000000039 189.0000"}));
  EXPECT_EQ(labels("2, 2, true").size(), 3u);
  Write([](fb::Transaction& read) {
    // Copies are summed, not lines: two label lines of 2 and 1 give 3.
    const TQueuedCopies copies = QueuedCopies(read);
    EXPECT_EQ(copies.labels, 3);
    EXPECT_EQ(copies.price_tags, 3);
  });
}

// A saved queue comes back at today's prices when loaded, at its own when added; a name saved again
// replaces its queue.
TEST_F(LabelsQueueTest, SavedQueuesLoadAtTodaysPricesAndAddAtTheirOwn) {
  Execute("insert into s_printing (tovar_code, print_id, amount) values ('2000000000015', 1, 4)");
  int saved = 0;
  Write([&](fb::Transaction& write) { saved = SaveCurrentQueue(write, "Молочка", 1, 1, 1); });
  Execute("insert into s_printing (tovar_code, print_id, amount) values ('2000000000022', 2, 1)");
  int again = 0;
  // Saved under the same name with one more line. The count of 1 and the new id below show that
  // the earlier queue was replaced, so an id kept from before is no longer the current one.
  Write([&](fb::Transaction& write) { again = SaveCurrentQueue(write, "Молочка", 1, 1, 1); });
  Write([](fb::Transaction& read) {
    const std::vector<TSavedQueue> queues = SavedQueues(read);
    EXPECT_EQ(
        std::count_if(queues.begin(), queues.end(), [](const TSavedQueue& q) { return q.name == "Молочка"; }),
        1);
  });
  EXPECT_NE(again, saved);

  // Changed after saving, so the saved 38.5000 and today's 41.0000 can be told apart below.
  Execute("update c_aggrtovar set sll_price = 41 where tovar_code = '2000000000015'");
  Write([&](fb::Transaction& write) {
    // Emptied first, so the rows read afterwards come from the loaded queue alone.
    ClearQueue(write);
    LoadSavedQueue(write, again);
  });
  EXPECT_EQ(Rows("select tovar_code || ' ' || print_id || ' ' || amount || ' ' || price from s_printing "
                 "order by id"),
            (std::vector<std::string>{"2000000000015 1 4 41.0000", "2000000000022 2 1 29.9000"}));
  // Added to the loaded queue without clearing, so the same code now stands there twice, at
  // 41.0000 and at its saved 38.5000.
  Write([&](fb::Transaction& write) { AppendSavedQueue(write, again); });
  EXPECT_EQ(Rows("select price from s_printing where tovar_code = '2000000000015' order by id"),
            (std::vector<std::string>{"41.0000", "38.5000"}));

  Write([](fb::Transaction& write) { ConvertQueue(write, TPrintType::kPriceTag); });
  EXPECT_EQ(Rows("select distinct print_id from s_printing"), std::vector<std::string>{"2"});
  // A name of blanks only is refused as well, not just an empty one.
  EXPECT_THROW(Write([](fb::Transaction& write) { SaveCurrentQueue(write, " ", 1, 1, 1); }), std::exception);
}

}  // namespace
}  // namespace warehouse
