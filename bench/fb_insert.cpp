// Inserts rows through one prepared statement in one transaction on a fresh embedded database and
// prints rows per second: the reference figure for the data-access benchmarks. Fails when the table
// does not hold every row afterwards.
//
//   fb_insert [ROWS]   (100000 by default)

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "fb/fb.h"
#include "temp_database.h"

// One parameterized insert is executed again for each row inside a single write transaction, and
// the clock covers binding, executing and the commit. A second transaction then reads the table
// back, and a wrong total or an exception ends the program with 1.
int main(int argc, char** argv) {
  const long rows = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
  // strtol gives 0 for text that is no number, so such an argument ends here too.
  if (rows <= 0) {
    std::fprintf(stderr, "usage: fb_insert [ROWS]\n");
    return 2;
  }
  try {
    testsupport::TempDatabase db("UTF8");
    db.Execute(
        {"create table bench_goods (id integer not null primary key, name varchar(60), "
         "price numeric(15,2), amount numeric(15,3), created timestamp)"});
    fb::Transaction tx(db.attachment(), fb::TransactionParams::WriteReadCommitted());
    fb::Statement insert(tx,
                         "insert into bench_goods (id, name, price, amount, created) "
                         "values (:id, :name, :price, :amount, :created)");
    // Creating the database, the table and the statement stays outside the measured time.
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < rows; ++i) {
      insert.SetParam(0, static_cast<std::int32_t>(i));
      insert.SetParam(1, "Товар №" + std::to_string(i));
      // The value is unscaled beside its exponent: 12345 with -2 is 123.45, matching the column's
      // two decimals.
      insert.SetParam(2, fb::Numeric{i % 100000, -2});
      insert.SetParam(3, fb::Numeric{i % 7919, -3});
      // The day stops at 28 so that it exists in every month: row 30 gets month 7, day 3.
      insert.SetParam(4, fb::Timestamp{{2024, 1 + static_cast<int>(i % 12), 1 + static_cast<int>(i % 28)},
                                       {12, 0, 0, static_cast<int>(i % 10000)}});
      insert.Execute();
    }
    // The commit counts towards the time, and it has to precede the check, whose own transaction
    // reads committed rows.
    tx.Commit();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("fb_insert: %ld rows in %.3f s, %.0f rows/s\n", rows, seconds, rows / seconds);

    fb::Transaction check(db.attachment(), fb::TransactionParams::ReadCommitted());
    fb::Statement totals(check, "select count(*), sum(id) from bench_goods");
    totals.Execute();
    totals.Fetch();
    const std::int64_t stored = totals.Get(0).AsInt64();
    const std::int64_t id_sum = totals.Get(1).AsInt64();
    // The ids run from 0 to rows - 1, so 100000 rows sum to 4999950000. That exceeds 32 bits,
    // hence the widening before the multiplication.
    if (stored != rows || id_sum != static_cast<std::int64_t>(rows) * (rows - 1) / 2) {
      std::fprintf(stderr, "fb_insert: the table holds %lld rows with id sum %lld, %ld rows inserted\n",
                   static_cast<long long>(stored), static_cast<long long>(id_sum), rows);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fb_insert: %s\n", e.what());
    return 1;
  }
  return 0;
}
