// Fills a stock count of a whole storage on a shop database with many generated goods and posts it;
// prints the time and the page fetches of each step and per line. Fails when the count has not one
// line per code in stock, or a line's difference or the ledger rows of the posting are not what the
// counted amounts make.
//
//   stock_count_post [GOODS]   (100000 by default; the database is made with scripts/shopdb --goods)

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "fb/fb.h"
#include "page_fetches.h"
#include "shop_database.h"
#include "temp_database.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCountId = 900001;

std::int64_t Number(fb::Attachment& db, const std::string& sql) {
  fb::Transaction read(db, fb::TransactionParams::ReadCommitted());
  fb::Statement statement(read, sql);
  statement.Execute();
  statement.Fetch();
  return statement.IsNull(0) ? 0 : statement.Get(0).AsInt64();
}

struct Step {
  double seconds = 0;
  std::int64_t fetches = 0;
};

// One statement in a write transaction of its own, as the window's post does.
Step Run(fb::Attachment& db, const std::string& sql) {
  Step step;
  const auto start = Clock::now();
  step.fetches = testsupport::PageFetchesOf(db, [&] {
    fb::Transaction write(db, fb::TransactionParams::WriteReadCommitted());
    write.ExecuteImmediate(sql);
    write.Commit();
  });
  step.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return step;
}

void Print(const char* what, const Step& step, std::int64_t lines) {
  std::printf("stock_count_post: %s %.3f s, %lld page fetches, %.1f per line\n", what, step.seconds,
              static_cast<long long>(step.fetches), static_cast<double>(step.fetches) / lines);
}

}  // namespace

int main(int argc, char** argv) {
  const long goods = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
  if (goods <= 0) {
    std::fprintf(stderr, "usage: stock_count_post [GOODS]\n");
    return 2;
  }
  try {
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "shop.fdb").string();
    std::printf("stock_count_post: creating a shop with %ld generated goods...\n", goods);
    std::fflush(stdout);
    testsupport::CreateShopDatabase(path, true, static_cast<int>(goods));
    fb::Attachment db = fb::Attachment::Attach(path, testsupport::TempDatabase::Params("UTF8"));
    const std::string count = std::to_string(kCountId);
    Run(db, "insert into int_revision (id, storage, int_contragent) values (" + count + ", 1, 1)");
    // Every code in stock counted one more than the book says, numbered as the window numbers them (a
    // code sold below zero is not counted: nothing is counted below zero).
    const Step fill =
        Run(db, "insert into int_revisionbody (revision_id, paper_pos, tovar_code, amount) select " + count +
                    ", row_number() over (order by tovar_code), tovar_code, tovar_amount + 1 "
                    "from m_tovar_agg where storage_id = 1 and tovar_amount >= 0");
    const std::int64_t lines =
        Number(db, "select count(*) from int_revisionbody where revision_id = " + count);
    const Step post = Run(db, "update int_revision set commited = 1 where id = " + count);
    Print("filled", fill, lines);
    Print("posted", post, lines);
    const std::int64_t in_stock =
        Number(db, "select count(*) from m_tovar_agg where storage_id = 1 and tovar_amount >= 0");
    const std::int64_t off = Number(db, "select count(*) from int_revisionbody where revision_id = " + count +
                                            " and offset_amount is distinct from 1");
    const std::int64_t booked =
        Number(db, "select count(*) from m_tovar where doc_type = 4 and doc_id = " + count +
                       " and rcv_storage = 1 and amount = 1");
    if (lines != in_stock || lines < goods * 9 / 10 || off != 0 || booked != lines) {
      std::fprintf(
          stderr,
          "stock_count_post: %lld lines for %lld codes in stock, %lld lines with another difference, "
          "%lld ledger rows\n",
          static_cast<long long>(lines), static_cast<long long>(in_stock), static_cast<long long>(off),
          static_cast<long long>(booked));
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "stock_count_post: %s\n", e.what());
    return 1;
  }
  return 0;
}
