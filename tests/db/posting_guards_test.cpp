#include <gtest/gtest.h>

#include <map>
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

// A payment of its own is posted to someone and for a sum above zero: its kind says whether money comes
// in or goes out. Cash put into or taken out of a desk may name nobody, and an opening debt is booked
// as typed. Each write is rolled back.
TEST_F(PostingGuardsTest, APaymentIsPostedOnlyToACounterpartyAndForASumAboveZero) {
  constexpr const char* kNobody = "Платіж без контрагента";
  constexpr const char* kNotAboveZero = "Сума платежу має бути більшою за нуль";
  const std::string columns =
      "insert into m_money (id, pay_summ, pay_form, pay_type, ext_contragent, commited) ";
  struct Case {
    const char* what;
    std::string sql;
    const char* refusal;  // the start of the database's reason; empty: it goes through
  };
  const Case cases[] = {
      {"a bank payment of -500 to nobody", columns + "values (990, -500, 2, 1, null, 1)", kNobody},
      {"a payment order to nobody", columns + "values (990, 500, 2, 1, null, 1)", kNobody},
      {"a payment order of nothing", columns + "values (990, 0, 2, 1, 11, 1)", kNotAboveZero},
      {"cash expenses of -500", columns + "values (990, -500, 1, 2, 11, 1)", kNotAboveZero},
      {"cash received of nothing", columns + "values (990, 0, 1, 3, null, 1)", kNotAboveZero},
      {"cash expenses paid by transfer to nobody", columns + "values (990, 500, 2, 2, null, 1)", kNobody},
      {"a debt obligation of nobody", columns + "values (990, 500, 2, 4, null, 1)", kNobody},
      {"a payment of no kind of -500", columns + "values (990, -500, 1, null, null, 1)", kNotAboveZero},
      {"a stored payment of -500 posted later",
       "execute block as begin " + columns + "values (990, -500, 2, 3, 11, 0); " +
           "update m_money set commited = 1 where id = 990; end",
       kNotAboveZero},
      {"a posted payment turned to -500",
       "execute block as begin " + columns + "values (990, 500, 2, 1, 11, 1); " +
           "update m_money set pay_summ = -500 where id = 990; end",
       kNotAboveZero},
      {"a posted payment's counterparty taken away",
       "execute block as begin " + columns + "values (990, 500, 2, 1, 11, 1); " +
           "update m_money set ext_contragent = null where id = 990; end",
       kNobody},
      {"a payment order of 500", columns + "values (990, 500, 2, 1, 11, 1)", ""},
      {"a draft of -500 to nobody, not posted", columns + "values (990, -500, 2, 1, null, 0)", ""},
      {"cash taken out of the desk for nobody", columns + "values (990, 100, 1, 2, null, 1)", ""},
      {"cash put into the desk by nobody", columns + "values (990, 100, 1, 3, null, 1)", ""},
      {"a deposit for an order",
       "insert into m_money (pay_summ, incoming, pay_type, destination, commited, storage, cachedesk) "
       "values (200, 1, 2, 'Завдаток з замовлення.', 1, 1, 1)",
       ""},
      {"an opening debt the firm owes", columns + "values (990, -150, 2, 4, 11, 1)", ""},
      {"a check's part paid by card",
       "insert into m_money (pay_summ, pay_form, doc_type, doc_id, commited) values (18.37, 3, 3, 1, 1)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    std::string refused = "<booked>";
    try {
      write.ExecuteImmediate(c.sql);
    } catch (const fb::Error& error) {
      refused = common::DatabaseErrorText(error.what());
    }
    write.Rollback();
    if (*c.refusal == '\0') {
      EXPECT_EQ(refused, "<booked>");
    } else {
      EXPECT_TRUE(refused.starts_with(c.refusal)) << refused;
    }
  }
}

// A supplier return made with "<Всі>" chosen went to the retail customer: a document with a supplier
// (a return to one, a return from one, an order to one) is posted only with a supplier, and it stays
// so while posted.
TEST_F(PostingGuardsTest, ADocumentWithASupplierIsPostedOnlyWithASupplier) {
  constexpr const char* kChoose = "Потрібно вибрати контрагента для роботи з документом.";
  constexpr int kRetail = 3;
  constexpr int kSupplier = 2;
  struct Document {
    const char* head;
    const char* view;  // the window's, where it writes through one
    const char* body;
    const char* link;
    int doc_type;
    bool books;  // an order to a supplier moves no stock
  };
  const Document documents[] = {
      {"out_return", "vw_out_return", "out_returnbody", "return_id", 12, true},
      {"inc_returng", "inc_returng", "inc_returngbody", "return_id", 20, true},
      {"out_order", "vw_out_order", "out_orderbody", "order_id", 6, false},
  };
  struct Case {
    const char* what;
    std::string counterparty;  // of the document when it is made
    std::string post;          // {head} and {view} are the document's tables, {id} the document
    const char* refusal;       // empty: posted
  };
  const std::string retail = std::to_string(kRetail);
  const Case cases[] = {
      {"to nobody", "null", "update {head} set commited = 1 where id = {id}", kChoose},
      {"to the retail customer", retail, "update {head} set commited = 1 where id = {id}", kChoose},
      {"to the retail customer through the window's view", retail,
       "update {view} set commited = 1 where id = {id}", kChoose},
      {"posted and then moved to the retail customer", std::to_string(kSupplier),
       "execute block as begin update {head} set commited = 1 where id = {id}; "
       "update {head} set ext_contragent = " +
           retail + " where id = {id}; end",
       kChoose},
      {"made posted for the retail customer", "",
       "insert into {head} (id, int_contragent, ext_contragent, storage, commited) values ({id}, 1, " +
           retail + ", 1, 1)",
       kChoose},
      {"to a supplier", std::to_string(kSupplier), "update {head} set commited = 1 where id = {id}", ""},
  };
  const auto fill = [](std::string text, const std::map<std::string, std::string>& names) {
    for (const auto& [name, value] : names) {
      for (auto at = text.find(name); at != std::string::npos; at = text.find(name)) {
        text.replace(at, name.size(), value);
      }
    }
    return text;
  };
  int id = 980;
  for (const Document& document : documents) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(document.head) + ": " + c.what);
      const std::string head = std::to_string(++id);
      const std::map<std::string, std::string> names = {
          {"{head}", document.head}, {"{view}", document.view}, {"{id}", head}};
      if (!c.counterparty.empty()) {
        Run(db_, fill("insert into {head} (id, int_contragent, ext_contragent, storage) values ({id}, 1, " +
                          c.counterparty + ", 1)",
                      names));
        Run(db_, fill(std::string("insert into ") + document.body + " (" + document.link +
                          ", tovar_code, amount, price) values ({id}, '" + kKefir + "', 1, 40)",
                      names));
      }
      std::string refused = "<posted>";
      try {
        Run(db_, fill(c.post, names));
      } catch (const fb::Error& error) {
        refused = common::DatabaseErrorText(error.what());
      }
      const std::string booked =
          Value("select count(*) from m_tovar where doc_type = " + std::to_string(document.doc_type) +
                " and doc_id = " + head);
      const std::string posted = Value(fill("select commited from {head} where id = {id}", names));
      if (*c.refusal == '\0') {
        EXPECT_EQ(refused, "<posted>");
        EXPECT_EQ(posted, "1");
        EXPECT_EQ(booked != "0", document.books);
      } else {
        EXPECT_EQ(refused, c.refusal);
        EXPECT_EQ(booked, "0");
        EXPECT_NE(posted, "1");
      }
    }
  }
}

}  // namespace
