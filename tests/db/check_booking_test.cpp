#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fb/error.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "page_fetches.h"
#include "shop_database.h"

// A check's stock is booked by the change of each line: one line's post moves that line's goods
// and nothing else, so it costs the same on a long check as on a short one, and two desks never
// wait for each other's goods. A posted delivery's corrected line is booked the same way.
namespace {

constexpr int kStorage = 1;
constexpr int kGoods[] = {10, 11, 12, 13, 14, 15, 16};

std::vector<std::string> Rows(fb::Transaction& tx, const std::string& sql) {
  fb::Statement statement(tx, sql);
  statement.Execute();
  std::vector<std::string> rows;
  while (statement.Fetch()) {
    std::string row;
    for (std::size_t i = 0; i < statement.ColumnCount(); ++i) {
      row += (i ? "|" : "") + (statement.IsNull(i) ? std::string("<null>") : statement.Get(i).AsString());
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> Rows(fb::Attachment& db, const std::string& sql) {
  fb::Transaction read(db, fb::TransactionParams::Parse("read, concurrency, nowait"));
  return Rows(read, sql);
}

std::int64_t Number(fb::Attachment& db, const std::string& sql) {
  return std::stoll(Rows(db, sql).at(0));
}

// Runs one statement in a write transaction of its own, as a program's post does.
void Post(fb::Attachment& db, const std::string& sql) {
  fb::Transaction write(db, fb::TransactionParams::WriteReadCommitted());
  write.ExecuteImmediate(sql);
  write.Commit();
}

// A check as the sale window makes one: its id from the generator, then the head posted.
int NewCheck(fb::Attachment& db, int desk = 1) {
  fb::Transaction write(db, fb::TransactionParams::WriteReadCommitted());
  const int id = std::stoi(Rows(write, "select gen_id(gen_out_check_id, 1) from rdb$database").at(0));
  write.ExecuteImmediate("insert into vw_out_check (id, storage, cachedesk) values (" + std::to_string(id) +
                         ", " + std::to_string(kStorage) + ", " + std::to_string(desk) + ")");
  write.Commit();
  return id;
}

std::string LineInsert(int check, int goods, int amount = 1) {
  return "insert into vw_out_checkbody (check_id, tovar_id, amount) values (" + std::to_string(check) + ", " +
         std::to_string(goods) + ", " + std::to_string(amount) + ")";
}

// Stock rows that differ from the sum of their movements, as "code@storage: stock <> moved".
constexpr const char* kStockTruth =
    "select tovar_code || '@' || storage_id || ': ' || tovar_amount || ' <> ' || moved from ("
    " select a.tovar_code, a.storage_id, a.tovar_amount, coalesce((select sum(iif(m.rcv_storage = "
    "a.storage_id,"
    " m.amount, 0) - iif(m.snd_storage = a.storage_id, m.amount, 0)) from m_tovar m where m.tovar_code ="
    " a.tovar_code and (m.rcv_storage = a.storage_id or m.snd_storage = a.storage_id)), 0) as moved"
    " from m_tovar_agg a) where tovar_amount <> moved";

class CheckBookingTest : public testing::Test {
 protected:
  testsupport::ShopDatabase shop_;
  fb::Attachment db_ = shop_.Attach("UTF8");
};

// Page fetches of one line's post (its statement and commit), as the engine counts them for the
// attachment.
std::int64_t PostFetches(fb::Attachment& db, const std::string& sql) {
  return testsupport::PageFetchesOf(db, [&] { Post(db, sql); });
}

TEST_F(CheckBookingTest, OneMoreLineCostsAboutTheSameOnALongCheckAsOnAShortOne) {
  const auto next_line_after = [this](int lines) {
    const int check = NewCheck(db_);
    for (int i = 0; i < lines; ++i) {
      Post(db_, LineInsert(check, kGoods[i % std::size(kGoods)]));
    }
    return PostFetches(db_, LineInsert(check, kGoods[0]));
  };
  next_line_after(10);  // the first posts warm the metadata and the page cache
  const std::int64_t short_check = next_line_after(10);
  const std::int64_t long_check = next_line_after(300);
  EXPECT_LE(long_check, 3 * short_check)
      << "page fetches of the 11th line: " << short_check << ", of the 301st: " << long_check;
}

// The ledger's ids count the lines written, not the lines times the check's length; they are 64-bit.
TEST_F(CheckBookingTest, LedgerIdsGrowByTheLinesWritten) {
  EXPECT_EQ(Rows(db_,
                 "select f.rdb$field_type from rdb$relation_fields r join rdb$fields f on f.rdb$field_name = "
                 "r.rdb$field_source where r.rdb$relation_name = 'M_TOVAR' and r.rdb$field_name = 'ID'"),
            std::vector<std::string>{"16"});
  const std::int64_t first = Number(db_, "select gen_id(gen_m_tovar_id, 0) from rdb$database");
  const int check = NewCheck(db_);
  constexpr int kLines = 40;
  for (int i = 0; i < kLines; ++i) {
    Post(db_, LineInsert(check, kGoods[i % std::size(kGoods)]));
  }
  // a changed amount moves the line's own row
  Post(db_, "update vw_out_checkbody set amount = 3 where check_id = " + std::to_string(check) +
                " and paper_pos = 5");
  EXPECT_EQ(Number(db_, "select gen_id(gen_m_tovar_id, 0) from rdb$database") - first, kLines);
  EXPECT_EQ(
      Number(db_, "select count(*) from m_tovar where doc_type = 3 and doc_id = " + std::to_string(check)),
      kLines);
}

// Desk 1 holds a line in its open transaction while desk 2 posts: with other goods, and with the very
// same goods. Both checks already sell goods 10. Neither post waits or fails, and the stock stays the
// sum of the movements, one row per goods and storage.
TEST_F(CheckBookingTest, TwoDesksPostAtOnceWithoutAConflict) {
  fb::Attachment desk1 = shop_.Attach("UTF8");
  fb::Attachment desk2 = shop_.Attach("UTF8");
  const int check1 = NewCheck(desk1, 1);
  const int check2 = NewCheck(desk2, 2);
  Post(desk1, LineInsert(check1, 10));
  Post(desk2, LineInsert(check2, 10));
  struct Case {
    const char* what;
    int goods1;
    int goods2;
  };
  for (const Case& c : {Case{"other goods", 11, 12}, Case{"the same goods", 10, 10}}) {
    SCOPED_TRACE(c.what);
    fb::Transaction open1(desk1, fb::TransactionParams::WriteReadCommitted());
    open1.ExecuteImmediate(LineInsert(check1, c.goods1));
    fb::Transaction post2(desk2, fb::TransactionParams::WriteReadCommitted());
    try {
      post2.ExecuteImmediate(LineInsert(check2, c.goods2));
      post2.Commit();
    } catch (const fb::Error& error) {
      ADD_FAILURE() << "desk 2 waited for desk 1: " << error.what();
    }
    open1.Commit();
  }
  EXPECT_EQ(Rows(db_, kStockTruth), std::vector<std::string>{});
  EXPECT_EQ(Rows(db_, "select tovar_code, storage_id from m_tovar_agg group by 1, 2 having count(*) > 1"),
            std::vector<std::string>{});
  EXPECT_EQ(Rows(db_,
                 "select tovar_amount from m_tovar_agg a join c_aggrtovar c on c.tovar_code = a.tovar_code "
                 "where c.tovar_id = 10 and a.storage_id = 1"),
            Rows(db_,
                 "select sum(iif(rcv_storage = 1, amount, 0) - iif(snd_storage = 1, amount, 0)) from m_tovar "
                 "where tovar_id = 10 and (rcv_storage = 1 or snd_storage = 1)"));
}

// Correcting one line of a posted delivery books that line again; the other lines' ledger rows stay.
TEST_F(CheckBookingTest, ACorrectedDeliveryLineRewritesOnlyItsOwnLedgerRow) {
  fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
  const std::string id = Rows(write, "select gen_id(gen_inc_delivery_id, 1) from rdb$database").at(0);
  write.ExecuteImmediate(
      "insert into vw_inc_delivery (id, int_contragent, ext_contragent, storage, operator, "
      "commited) values (" +
      id + ", 1, 2, 1, 1, 0)");
  for (const int goods : {10, 11, 12}) {
    write.ExecuteImmediate("insert into vw_inc_deliverybody (delivery_id, tovar_id, amount, price) values (" +
                           id + ", " + std::to_string(goods) + ", 5, 20)");
  }
  write.Commit();
  Post(db_, "update vw_inc_delivery set commited = 1 where id = " + id);
  const std::string ledger =
      "select id, tovar_id, amount from m_tovar where doc_type = 1 and doc_id = " + id + " order by tovar_id";
  const auto before = Rows(db_, ledger);
  ASSERT_EQ(before.size(), 3u);
  Post(db_, "update vw_inc_deliverybody set fld_service = 1, amount = 3 where delivery_id = " + id +
                " and tovar_id = 11");
  const auto after = Rows(db_, ledger);
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_TRUE(after[1].ends_with("|11|3.000")) << after[1];
  EXPECT_EQ(after[2], before[2]);
  EXPECT_EQ(Rows(db_, kStockTruth), std::vector<std::string>{});
}

// Random edits of a few checks: lines added by goods or code, amounts changed (returns too), codes
// swapped, lines deleted, marked deleted and moved to another check, reductions, buyers, whole checks
// deleted and restored, checks closed. After every step each check's ledger rows are exactly its live
// lines with its head's values, its totals are the sums of those lines, the stock is the sum of the
// movements, and a step on one line rewrote at most that line's ledger row.
class CheckTruth {
 public:
  CheckTruth(fb::Attachment& db, unsigned seed) : db_(db), random_(seed) {}
  std::string Step();

 private:
  int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
  // A random id of the query's rows, 0 when there is none.
  int Any(const std::string& sql);
  std::set<std::string> LedgerIds(int check) {
    const auto ids =
        Rows(db_, "select id from m_tovar where doc_type = 3 and doc_id = " + std::to_string(check));
    return {ids.begin(), ids.end()};
  }
  std::string Mismatch(int check);

  fb::Attachment& db_;
  std::mt19937 random_;
  std::vector<int> checks_;
};

int CheckTruth::Any(const std::string& sql) {
  const auto ids = Rows(db_, sql);
  return ids.empty() ? 0 : std::stoi(ids[static_cast<std::size_t>(Pick(static_cast<int>(ids.size())))]);
}

std::string CheckTruth::Mismatch(int check) {
  const std::string id = std::to_string(check);
  auto lines =
      Rows(db_,
           "select b.tovar_id, b.tovar_code, c.storage, b.amount, cast(b.inc_price as numeric(18, 4)), "
           "cast(b.out_price as numeric(18, 4)), b.sll_price, b.ser_numb, c.int_contragent, "
           "c.ext_contragent, c.operator, c.doc_date from out_checkbody b join out_check c on c.id = "
           "b.check_id where b.check_id = " +
               id +
               " and b.deleted = 0 and c.deleted = 0 and b.tovar_id is not null and b.tovar_code is not "
               "null and c.storage is not null");
  auto ledger =
      Rows(db_,
           "select tovar_id, tovar_code, snd_storage, amount, inc_price, out_price, sll_price, ser_numb, "
           "int_cagent, ext_cagent, operator, cast(doc_date as date) from m_tovar where doc_type = 3 and "
           "doc_id = " +
               id + " and rcv_storage is null");
  std::sort(lines.begin(), lines.end());
  std::sort(ledger.begin(), ledger.end());
  if (lines != ledger) {
    const auto [line, row] = std::mismatch(lines.begin(), lines.end(), ledger.begin(), ledger.end());
    return "check " + id + ": " + std::to_string(lines.size()) + " live lines, " +
           std::to_string(ledger.size()) + " ledger rows, line " + (line == lines.end() ? "-" : *line) +
           " against row " + (row == ledger.end() ? "-" : *row);
  }
  const auto totals =
      Rows(db_,
           "select c.amount - coalesce(sum(b.amount), 0), c.inc_summ - coalesce(sum(b.inc_summ), 0), "
           "c.out_summ - coalesce(sum(b.out_summ), 0), c.sll_summ - coalesce(sum(b.sll_summ), 0), "
           "c.pdv - coalesce(sum(b.pdv_summ), 0) from out_check c left join out_checkbody b on "
           "b.check_id = c.id and b.deleted = 0 where c.id = " +
               id + " group by c.amount, c.inc_summ, c.out_summ, c.sll_summ, c.pdv");
  if (totals != std::vector<std::string>{"0.000|0.00|0.00|0.00|0.00"}) {
    return "check " + id + ": head totals less the lines' sums are " + totals.at(0);
  }
  return {};
}

std::string CheckTruth::Step() {
  if (checks_.size() < 3 || Pick(12) == 0) {
    checks_.push_back(NewCheck(db_, 1 + Pick(2)));
  }
  const int check = checks_[static_cast<std::size_t>(Pick(static_cast<int>(checks_.size())))];
  const std::string id = std::to_string(check);
  const std::string open_line =
      "select b.id from out_checkbody b join out_check c on c.id = b.check_id where "
      "c.commited = 0 and b.check_id = " +
      id;
  const int goods = kGoods[Pick(std::size(kGoods))];
  const std::set<std::string> before = LedgerIds(check);
  bool one_line = true;
  std::string what;
  std::vector<int> touched{check};
  try {
    switch (Pick(11)) {
      case 0:
      case 1:
        what = "a line added";
        Post(db_, LineInsert(check, goods, Pick(4) == 0 ? -1 : 1 + Pick(3)));
        break;
      case 2:
        what = "a line added by its code";
        Post(db_, "insert into vw_out_checkbody (check_id, tovar_code, amount) select " + id +
                      ", min(tovar_code), 2 from c_aggrtovar where tovar_id = " + std::to_string(goods));
        break;
      case 3:
        if (const int line = Any(open_line)) {
          what = "an amount changed";
          Post(db_, "update vw_out_checkbody set amount = " + std::to_string(Pick(5) - 1) +
                        " where id = " + std::to_string(line));
        }
        break;
      case 4:
        if (const int line = Any(open_line)) {
          what = "a code changed";
          Post(db_,
               "update vw_out_checkbody set tovar_id = null, tovar_code = (select min(tovar_code) from "
               "c_aggrtovar where tovar_id = " +
                   std::to_string(goods) + ") where id = " + std::to_string(line));
        }
        break;
      case 5:
        if (const int line = Any(open_line)) {
          what = "a line marked deleted or back";
          Post(db_, "update vw_out_checkbody set deleted = 1 - deleted where id = " + std::to_string(line));
        }
        break;
      case 6:
        if (const int line = Any(open_line)) {
          what = "a line deleted";
          Post(db_, "delete from vw_out_checkbody where id = " + std::to_string(line));
        }
        break;
      case 7:
        if (const int line = Any(open_line)) {
          const int other = checks_[static_cast<std::size_t>(Pick(static_cast<int>(checks_.size())))];
          what = "a line moved to check " + std::to_string(other);
          touched.push_back(other);
          Post(db_, "update vw_out_checkbody set check_id = " + std::to_string(other) +
                        " where id = " + std::to_string(line));
          one_line = false;  // the other check takes the row
        }
        break;
      case 8:
        one_line = false;
        if (Pick(2) == 0) {
          what = "a reduction";
          Post(db_, "update vw_out_check set rdc_summ = " + std::to_string(Pick(10)) +
                        ", avgreduce = null where id = " + id);
        } else {
          what = "another buyer";
          Post(db_,
               "update vw_out_check set ext_contragent = (select first 1 id from r_contragents where id <> "
               "coalesce((select ext_contragent from out_check where id = " +
                   id + "), 0) order by id + " + std::to_string(Pick(5)) + ") where id = " + id);
        }
        break;
      case 9:
        one_line = false;
        what = "the check deleted or restored";
        Post(db_, "update vw_out_check set deleted = 1 - deleted where id = " + id);
        break;
      default:
        one_line = false;
        what = "the check closed";
        Post(db_, "update vw_out_check set commited = 1, operator = 1 where id = " + id);
        break;
    }
  } catch (const fb::Error&) {
    // a closed check refuses changes; that refusal is its own test's business
  }
  if (one_line) {
    const std::set<std::string> after = LedgerIds(check);
    std::vector<std::string> changed;
    std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(),
                                  std::back_inserter(changed));
    if (changed.size() > 2) {
      return what + " on check " + id + " rewrote " + std::to_string(changed.size()) + " ledger rows";
    }
  }
  for (const int each : touched) {
    if (std::string fault = Mismatch(each); !fault.empty()) {
      return "after " + what + ": " + fault;
    }
  }
  const auto broken = Rows(db_, kStockTruth);
  return broken.empty() ? std::string() : "after " + what + ": stock without its movements: " + broken[0];
}

TEST_F(CheckBookingTest, LedgerRowsAreTheLiveLinesAndTotalsTheirSumsAfterEveryEdit) {
  const char* seed_text = std::getenv("TORNEL_STOCK_SEED");
  const unsigned seed =
      seed_text != nullptr ? static_cast<unsigned>(std::stoul(seed_text)) : std::random_device{}();
  CheckTruth truth(db_, seed);
  for (int step = 1; step <= 400; ++step) {
    const std::string fault = truth.Step();
    ASSERT_EQ(fault, "") << "seed " << seed << " (TORNEL_STOCK_SEED), step " << step;
  }
}

}  // namespace
