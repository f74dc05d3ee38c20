#include <gtest/gtest.h>

#include <string>

#include "common/core/program/main_services.h"
#include "common/core/shop/document_posting.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "shop_database.h"

// The database books a post only as its poster was shown it, whatever the window: two attachments
// stand for two workstations.
namespace {

constexpr int kWriteOff = 16;
constexpr const char* kKefir = "4824866030201";

class PostingGuardsTest : public testing::Test {
 protected:
  std::string Value(const std::string& sql) {
    fb::Transaction read(db_, fb::TransactionParams::ReadCommitted());
    fb::Statement statement(read, sql);
    statement.Execute();
    return statement.Fetch() && !statement.IsNull(0) ? statement.Get(0).AsString() : "<none>";
  }
  void Run(fb::Attachment& db, const std::string& sql) {
    fb::Transaction write(db, fb::TransactionParams::WriteReadCommitted());
    write.ExecuteImmediate(sql);
    write.Commit();
  }
  double Stock() {
    return std::stod(
        Value(std::string("select coalesce(sum(tovar_amount), 0) from m_tovar_agg where tovar_code = '") +
              kKefir + "' and storage_id = 1"));
  }
  // A write-off of the kefir from the sales floor.
  int WriteOff(int id, double amount) {
    Run(db_, "insert into int_off (id, int_contragent, storage) values (" + std::to_string(id) + ", 1, 1)");
    Run(db_, "insert into int_offbody (off_id, tovar_code, amount) values (" + std::to_string(id) + ", '" +
                 kKefir + "', " + std::to_string(amount) + ")");
    return id;
  }
  common::TPostingView Shown(fb::Attachment& db, int id) {
    fb::Transaction read(db, fb::TransactionParams::ReadCommitted());
    return common::ReadPostingView(read, kWriteOff, id, common::DocumentStamp(read, kWriteOff, id));
  }
  // The post of a workstation that showed `view`, left open in `write`.
  static void Post(fb::Transaction& write, int id, const common::TPostingView& view) {
    write.Start();
    common::StateWhatWasShown(write, kWriteOff, id, view);
    write.ExecuteImmediate("update int_off set commited = 1 where id = " + std::to_string(id));
  }
  static std::string Refusal(const std::function<void()>& post) {
    try {
      post();
    } catch (const fb::Error& error) {
      return common::DatabaseExceptionName(error.what());
    }
    return "<booked>";
  }

  testsupport::ShopDatabase shop_;
  fb::Attachment db_ = shop_.Attach("UTF8");
};

// Two workstations post the last goods at once, each shown enough stock: the second waits for the
// first's lock and then finds the stock gone, instead of taking it below zero unasked.
TEST_F(PostingGuardsTest, TheSecondOfTwoPostsOfTheLastGoodsFindsThemGone) {
  const double stock = Stock();
  ASSERT_GT(stock, 0);
  const int first = WriteOff(970, stock);
  const int second = WriteOff(971, stock);
  fb::Attachment a = shop_.Attach("UTF8");
  fb::Attachment b = shop_.Attach("UTF8");
  const common::TPostingView seen_a = Shown(a, first);
  const common::TPostingView seen_b = Shown(b, second);
  EXPECT_TRUE(seen_a.shortages.empty());
  EXPECT_TRUE(seen_b.shortages.empty());

  fb::Transaction post_a(a, fb::TransactionParams::WriteReadCommitted());
  Post(post_a, first, seen_a);
  {
    fb::Transaction post_b(b, fb::TransactionParams::WriteReadCommitted());
    try {
      Post(post_b, second, seen_b);
      ADD_FAILURE() << "the second post did not wait for the first";
    } catch (const fb::Error& error) {
      EXPECT_TRUE(fb::IsLockConflict(error)) << error.what();
    }
  }
  post_a.Commit();
  fb::Transaction again(b, fb::TransactionParams::WriteReadCommitted());
  EXPECT_EQ(Refusal([&] { Post(again, second, seen_b); }), "E_STOCK_CHANGED");
  again.Rollback();
  EXPECT_DOUBLE_EQ(Stock(), 0);

  // Shown the shortage, the poster may still book it.
  const common::TPostingView short_now = Shown(b, second);
  ASSERT_EQ(short_now.shortages.size(), 1u);
  EXPECT_DOUBLE_EQ(short_now.shortages[0].stock, 0);
  fb::Transaction agreed(b, fb::TransactionParams::WriteReadCommitted());
  Post(agreed, second, short_now);
  agreed.Commit();
  EXPECT_DOUBLE_EQ(Stock(), -stock);
}

// A line changed while the question was open: the post of what was shown is refused, and nothing is
// booked; shown again, it books what is there.
TEST_F(PostingGuardsTest, APostOfADocumentChangedSinceItWasShownIsRefused) {
  const int id = WriteOff(972, 6);
  const common::TPostingView shown = Shown(db_, id);
  fb::Attachment other = shop_.Attach("UTF8");
  Run(other, "update int_offbody set amount = 9 where off_id = 972");
  fb::Transaction post(db_, fb::TransactionParams::WriteReadCommitted());
  EXPECT_EQ(Refusal([&] { Post(post, id, shown); }), "E_DOC_CHANGED");
  post.Rollback();
  EXPECT_EQ(Value("select count(*) from m_tovar where doc_type = 16 and doc_id = 972"), "0");

  fb::Transaction again(db_, fb::TransactionParams::WriteReadCommitted());
  Post(again, id, Shown(db_, id));
  again.Commit();
  EXPECT_EQ(Value("select sum(amount) from m_tovar where doc_type = 16 and doc_id = 972"), "9.000");
}

// A document another workstation deleted takes no more lines, edits or posts.
TEST_F(PostingGuardsTest, ADeletedDocumentIsNotWrittenAgain) {
  const int id = WriteOff(973, 2);
  const common::TPostingView shown = Shown(db_, id);
  Run(db_, "update int_off set deleted = 1 where id = 973");
  for (const char* sql : {"update int_offbody set amount = 3 where off_id = 973",
                          "insert into int_offbody (off_id, tovar_id, amount) values (973, 10, 1)",
                          "update int_off set note = 'x' where id = 973"}) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(Refusal([&] { Run(db_, sql); }), "E_DOC_DELETED");
  }
  fb::Transaction post(db_, fb::TransactionParams::WriteReadCommitted());
  EXPECT_EQ(Refusal([&] { Post(post, id, shown); }), "E_DOC_DELETED");
  post.Rollback();
  EXPECT_EQ(Value("select commited || ' ' || deleted from int_off where id = 973"), "0 1");
  EXPECT_EQ(Value("select count(*) from m_tovar where doc_type = 16 and doc_id = 973"), "0");
}

}  // namespace
