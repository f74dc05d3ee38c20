// The table data comparer on two copies of a table with 1 % of the rows changed, against reading
// both tables through the client layer alone. Prints the times, their ratio and the peak memory of
// each run; a quarter of the table is compared too, to show that memory does not grow with the rows.
// Exits with 1 when the differences found are not the ones made.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fb/statement.h"
#include "fb/transaction.h"
#include "peak_memory.h"
#include "scriptrunner/datacompare/data_comparer.h"
#include "temp_database.h"

namespace {

using bench::PeakMb;

double Seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

constexpr const char* kColumns = "ID, NAME, PRICE, QTY, MADE";

void Fill(testsupport::TempDatabase& db, int rows) {
  db.Execute(
      {"CREATE TABLE GOODS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), PRICE NUMERIC(18,4), "
       "QTY INTEGER, MADE TIMESTAMP)"});
  db.Execute({"EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(rows) +
              ") DO BEGIN INSERT INTO GOODS VALUES (:I, 'goods number ' || :I, :I * 1.2345, MOD(:I, 1000), "
              "DATEADD(:I SECOND TO TIMESTAMP '2024-01-01 00:00:00')); I = I + 1; END END"});
}

// Every column of every row, in key order, through the client layer alone.
std::int64_t ReadAll(testsupport::TempDatabase& db) {
  fb::Transaction transaction(db.attachment(), fb::TransactionParams{"read", "concurrency"});
  fb::Statement statement(transaction, std::string("SELECT ") + kColumns + " FROM GOODS ORDER BY ID");
  statement.Execute();
  std::int64_t cells = 0;
  while (statement.Fetch()) {
    for (std::size_t i = 0; i < statement.ColumnCount(); ++i) {
      cells += statement.Get(i).IsNull() ? 0 : 1;
    }
  }
  return cells;
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
  testsupport::TempDatabase master;
  testsupport::TempDatabase target;
  testsupport::TempDir dir;
  Fill(master, rows);
  Fill(target, rows);
  // 1 %: half of it changed rows, a quarter missing and a quarter extra in the target.
  target.Execute({"UPDATE GOODS SET QTY = QTY + 1 WHERE MOD(ID, 200) = 0",
                  "DELETE FROM GOODS WHERE MOD(ID, 400) = 1",
                  "INSERT INTO GOODS (ID, NAME) SELECT ID + " + std::to_string(rows) +
                      ", 'extra' FROM GOODS WHERE MOD(ID, 400) = 2"});
  const std::int64_t expected = rows / 200 + (rows + 399) / 400 + (rows + 398) / 400;

  double read_time = 1e9;
  double read_mb = 0;
  std::int64_t cells = 0;
  for (int run = 0; run < 2; ++run) {
    const auto start = std::chrono::steady_clock::now();
    read_mb = PeakMb([&] { cells = ReadAll(master) + ReadAll(target); });
    read_time = std::min(read_time, Seconds(start));
  }

  auto compare = [&](const std::string& script, const std::string& where) {
    qvs::TxQVSDataComparer comparer;
    comparer.SetMasterDatabase(&master.attachment());
    comparer.SetTargetDatabase(&target.attachment());
    comparer.SetFileName(script);
    comparer.SetWhereClause(where);
    comparer.AddJob("GOODS", "GOODS", false, comparer.WhereClause());
    comparer.Execute();
    return comparer.DiffCount();
  };
  double compare_time = 1e9;
  double compare_mb = 0;
  std::int64_t found = 0;
  for (int run = 0; run < 2; ++run) {
    const auto start = std::chrono::steady_clock::now();
    compare_mb = PeakMb([&] { found = compare({}, {}); });
    compare_time = std::min(compare_time, Seconds(start));
  }
  std::int64_t scripted = 0;
  auto start = std::chrono::steady_clock::now();
  const double script_mb = PeakMb([&] { scripted = compare((dir.path() / "sync.sql").string(), {}); });
  const double script_time = Seconds(start);
  std::int64_t quarter = 0;
  const double quarter_mb = PeakMb([&] { quarter = compare({}, "ID <= " + std::to_string(rows / 4)); });

  std::printf("rows: %d per table, %lld cells read, differences made %lld, found %lld (script %lld)\n", rows,
              static_cast<long long>(cells), static_cast<long long>(expected), static_cast<long long>(found),
              static_cast<long long>(scripted));
  std::printf("read both tables: %.3f s, peak %.1f MB\n", read_time, read_mb);
  std::printf("compare: %.3f s, peak %.1f MB, ratio %.2f\n", compare_time, compare_mb,
              compare_time / read_time);
  std::printf("compare writing the script: %.3f s, peak %.1f MB, ratio %.2f\n", script_time, script_mb,
              script_time / read_time);
  std::printf("compare a quarter of the rows: peak %.1f MB (%lld differences)\n", quarter_mb,
              static_cast<long long>(quarter));
  return found == expected && scripted == expected ? 0 : 1;
}
