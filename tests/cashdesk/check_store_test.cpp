/*
 * Checks what the check store reads and writes on a demo shop database: whether a check's storno
 * is confirmed, whether the check awaits a fiscal answer, how a return is filled from its sale,
 * and what a caption holds. The tests prepare rows with plain SQL through Run, which commits them
 * before the store is asked, since no other transaction could see them earlier. Within a test the
 * rows pile up, so the order of the steps and of the table cases matters.
 */
#include <gtest/gtest.h>

#include "cashdesk/sale/check/check_store.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "shop_database.h"
#include "temp_database.h"

namespace cashdesk {
namespace {

// The demo shop: check 1 sells two goods by weight, check 2 one item by its serial number.
class CheckStoreTest : public ::testing::Test {
 protected:
  // The statements of one call share a transaction and run in the order given, so a register can
  // precede the shift that names it. If one throws, the commit is not reached.
  void Run(std::initializer_list<std::string> statements) {
    fb::Transaction tx(db_);
    tx.Start();
    for (const std::string& sql : statements) {
      db_.ExecuteImmediate(tx, sql);
    }
    tx.Commit();
  }

  // Reads in a transaction of its own, started after the store's work. A check that does not exist
  // gives an empty text.
  std::string Note(int check_id) {
    fb::Transaction tx(db_);
    tx.Start();
    fb::Statement statement(tx, "select note from out_check where id = " + std::to_string(check_id));
    statement.Execute();
    const std::string note = statement.Fetch() ? statement.Get(std::size_t{0}).AsString() : "";
    tx.Commit();
    return note;
  }

  // The order of these members matters: each is built from those above it and destroyed before
  // them, so the store goes first and the shop database last.
  testsupport::ShopDatabase shop_;
  fb::Attachment db_ = shop_.Attach();
  fb::Transaction write_{db_, fb::TransactionParams::WriteReadCommitted()};
  TCheckStore store_{db_, write_};
};

TEST_F(CheckStoreTest, OnlyAConfirmedStornoOfTheCheckCounts) {
  Run({"insert into r_rro (id, orgnm, cashregisternum) values (1, 'Затишок', '4000123456')",
       "insert into rro_shifts (id, rro_id, shift_start) values (1, 1, current_timestamp)"});
  // An unfinished statement: each case adds the check, type, subtype and status and closes the
  // bracket. "2, 0, 5, 1" is a document of check 2 with subtype 5 and status 1.
  const std::string insert =
      "insert into rro_docs (rro_id, shift_id, check_id, doc_type, doc_subtype, doc_status) values (1, 1, ";
  struct Case {
    std::string statement;
    bool counts;
  };
  // The cases run in order on the same rows. The last one inserts nothing: it raises the status of
  // the storno left by the third from 0 to 1, and that alone turns the answer to true.
  const Case cases[] = {
      {insert + "2, 0, 5, 1)", false},  // another check's storno
      {insert + "1, 0, 0, 1)", false},  // the sale itself
      {insert + "1, 0, 5, 0)", false},  // a storno without its answer
      {"update rro_docs set doc_status = 1 where check_id = 1 and doc_subtype = 5", true},
  };
  EXPECT_FALSE(store_.StornoConfirmed(1));
  for (const Case& c : cases) {
    Run({c.statement});
    EXPECT_EQ(store_.StornoConfirmed(1), c.counts) << c.statement;
  }
}

TEST_F(CheckStoreTest, ACheckAwaitsItsAnswerOnlyWhileItsSaleOrReturnIsSent) {
  Run({"insert into r_rro (id, orgnm, cashregisternum) values (1, 'Затишок', '4000123456')",
       "insert into rro_shifts (id, rro_id, shift_start) values (1, 1, current_timestamp)"});
  const std::string insert =
      "insert into rro_docs (rro_id, shift_id, check_id, doc_type, doc_subtype, doc_status) values (1, 1, ";
  struct Case {
    std::string statement;
    bool awaits;
  };
  // Here status 0 is the one that counts, and only on the sale's own document: the storno with the
  // same status changes nothing. Once the sale's status becomes 1, the check no longer waits.
  const Case cases[] = {
      {insert + "2, 0, 0, 0)", false},  // another check's sale
      {insert + "1, 0, 5, 0)", false},  // a storno is not the check's content
      {insert + "1, 0, 0, 0)", true},   // the sale sent
      {"update rro_docs set doc_status = 1 where check_id = 1 and doc_subtype = 0", false},
  };
  EXPECT_FALSE(store_.AwaitsFiscalAnswer(1));
  for (const Case& c : cases) {
    Run({c.statement});
    EXPECT_EQ(store_.AwaitsFiscalAnswer(1), c.awaits) << c.statement;
  }
}

TEST_F(CheckStoreTest, AReturnTakesTheLiveLinesNegatedAndTheSalesFiscalNumber) {
  // Checks 10 and 11 start as heads without lines, to be filled from checks 1 and 2. Only check 1
  // gets a fiscal number, so the two returns show both cases of the note.
  Run(
      {"insert into out_check (id, int_contragent, doc_date, doc_time, operator, storage, cachedesk, "
       "pay_form) values (10, 1, '2026-12-02', '09:00:00', 2, 1, 1, 1)",
       "insert into out_check (id, int_contragent, doc_date, doc_time, operator, storage, cachedesk, "
       "pay_form) values (11, 1, '2026-12-02', '09:05:00', 2, 1, 1, 1)",
       "update out_check set ordertaxnum = 'TN-77' where id = 1"});
  store_.FillReturnOf(1, 10);
  const std::vector<std::string> columns = {"TOVAR_CODE", "AMOUNT"};
  const auto sold = store_.LineTexts(1, columns);
  const auto returned = store_.LineTexts(10, columns);
  ASSERT_EQ(sold.size(), 2u);
  ASSERT_EQ(returned.size(), sold.size());
  // Amounts are compared as text: the return must show the same digits as the sale with a minus in
  // front, line by line in the same order.
  for (std::size_t i = 0; i < sold.size(); ++i) {
    EXPECT_EQ(returned[i][0], sold[i][0]);
    EXPECT_EQ(returned[i][1], "-" + sold[i][1]);
  }
  // Numbers read as the cashier writes them, not as the database stores them.
  const auto priced = store_.LineTexts(1, {"AMOUNT", "SLL_PRICE"});
  // An empty result would pass the loop below without checking anything.
  ASSERT_FALSE(priced.empty());
  for (const auto& line : priced) {
    EXPECT_EQ(line[0].find('.'), std::string::npos) << line[0];
    EXPECT_EQ(line[1].find('.'), std::string::npos) << line[1];
    // Counts the comma and what follows it: in "38,50" the comma is at 2 and the size is 5, which
    // gives 3, so two decimals.
    EXPECT_EQ(line[1].size() - line[1].find(','), 3u) << line[1];
  }
  // The fiscal return is refused without the sale's number in the note.
  EXPECT_EQ(Note(10), "TN-77");
  // A sale that was never fiscalised leaves the note alone.
  Run({"update out_check set note = 'своя примітка' where id = 11"});
  // The note was filled beforehand; an empty one could not show whether it was kept or overwritten
  // with an empty number.
  store_.FillReturnOf(2, 11);
  EXPECT_EQ(Note(11), "своя примітка");

  // The caption takes its fiscal number from the ordertaxnum set above. An id with no check gives
  // an empty optional, not a blank caption.
  const std::optional<TCheckCaption> caption = store_.Caption(1);
  ASSERT_TRUE(caption.has_value());
  EXPECT_EQ(caption->fiscal_number, "TN-77");
  EXPECT_FALSE(caption->number.empty());
  EXPECT_FALSE(store_.Caption(99).has_value());
}

}  // namespace
}  // namespace cashdesk
