// Runs one generated script (DDL, a SET TERM procedure and N single-row INSERTs) with qvsscript and
// with isql-fb, each on a fresh embedded database, checks that both databases hold the same rows and
// prints the best time of each over a few rounds (in alternating order) and their ratio.
//
//   script_vs_isql [INSERTS [ROUNDS]]   (20000 and 3 by default)

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fb/fb.h"
#include "temp_database.h"
#include "timed_run.h"

namespace {

// for_qvsscript: without a terminal it would ask for the missing password; the embedded engine needs none.
std::string Script(const std::string& database, long inserts, bool for_qvsscript) {
  // The database path is written into CREATE DATABASE, so each program needs a script of its own.
  // SET TERM moves the terminator to ^ while the procedure is defined, because its body contains
  // semicolons that would otherwise end the statement early.
  std::string text = std::string(for_qvsscript ? "SET LOGINPROMPT OFF;\n" : "") +
                     "SET SQL DIALECT 3;\n"
                     "CREATE DATABASE '" +
                     database +
                     "' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;\n"
                     "CREATE TABLE BENCH_ROWS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(60), "
                     "PRICE NUMERIC(15, 2), CREATED DATE);\n"
                     "CREATE GENERATOR GEN_BENCH_ROWS;\n"
                     "SET TERM ^ ;\n"
                     "CREATE PROCEDURE BENCH_TOTAL RETURNS (N INTEGER, TOTAL NUMERIC(18, 2)) AS\n"
                     "BEGIN\n"
                     "  SELECT COUNT(*), SUM(PRICE) FROM BENCH_ROWS INTO :N, :TOTAL;\n"
                     "  SUSPEND;\n"
                     "END^\n"
                     "SET TERM ; ^\n";
  // Values follow from i alone, so both scripts insert identical rows. The cents run from 10 to
  // 99, always two digits, and the day stops at 28 so that it exists in every month: i = 100 gives
  // price 100.20 and date 2026-5-17.
  for (long i = 1; i <= inserts; ++i) {
    const std::string id = std::to_string(i);
    text += "INSERT INTO BENCH_ROWS (ID, NAME, PRICE, CREATED) VALUES (" + id + ", 'Goods item " + id +
            "', " + std::to_string(i % 100000) + "." + std::to_string(10 + i % 90) + ", '2026-" +
            std::to_string(1 + i % 12) + "-" + std::to_string(1 + i % 28) + "');\n";
  }
  // The inserts are committed before the total is taken, and Rows later reads them from another
  // attachment.
  text += "COMMIT;\nEXECUTE PROCEDURE BENCH_TOTAL;\nCOMMIT;\n";
  return text;
}

// Sorted by ID, so two results can be compared position by position.
std::vector<std::string> Rows(const std::string& database) {
  fb::Attachment attachment = fb::Attachment::Attach(database, testsupport::TempDatabase::Params("UTF8"));
  fb::Transaction transaction(attachment, fb::TransactionParams::ReadCommitted());
  fb::Statement select(transaction, "SELECT ID, NAME, PRICE, CREATED FROM BENCH_ROWS ORDER BY ID");
  select.Execute();
  std::vector<std::string> rows;
  while (select.Fetch()) {
    std::string row;
    // The bar after each value keeps neighbouring columns apart: 1 and 23 must not read the same
    // as 12 and 3.
    for (std::size_t i = 0; i < select.ColumnCount(); ++i) {
      row += select.Get(i).AsString() + "|";
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is no number parses as 0 and ends in the usage message below.
  const long inserts = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 20000;
  const long rounds = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 3;
  if (inserts <= 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: script_vs_isql [INSERTS [ROUNDS]]\n");
    return 2;
  }
  try {
    fb::PrepareEmbeddedEngine();
    const testsupport::TempDir dir;
    double qvs_best = 0;
    double isql_best = 0;
    std::size_t rows = 0;
    for (long round = 0; round < rounds; ++round) {
      // Each round gets new database names, since the scripts create their databases; the script
      // files themselves are overwritten.
      const std::string suffix = std::to_string(round);
      const std::string qvs_db = (dir.path() / ("qvsscript" + suffix + ".fdb")).string();
      const std::string isql_db = (dir.path() / ("isql" + suffix + ".fdb")).string();
      const std::string qvs_script = (dir.path() / "qvsscript.sql").string();
      const std::string isql_script = (dir.path() / "isql.sql").string();
      // Each stream is a temporary, closed at the end of its statement, so the script is fully
      // written before a program opens it.
      std::ofstream(qvs_script, std::ios::binary) << Script(qvs_db, inserts, true);
      std::ofstream(isql_script, std::ios::binary) << Script(isql_db, inserts, false);

      // Nothing runs here; the lambdas let the branch below choose the order. With -b isql stops
      // at the first error.
      const auto run_isql = [&] { return bench::TimedRun({"isql-fb", "-q", "-b", "-i", isql_script}); };
      const auto run_qvs = [&] { return bench::TimedRun({QVSSCRIPT_PROGRAM, qvs_script, "-S"}); };
      double qvs_seconds = 0;
      double isql_seconds = 0;
      // Even rounds start with isql-fb, odd ones with qvsscript, so neither always runs first.
      if (round % 2 == 0) {
        isql_seconds = run_isql();
        qvs_seconds = run_qvs();
      } else {
        qvs_seconds = run_qvs();
        isql_seconds = run_isql();
      }
      // Round 0 sets the best time, because the initial 0 would win every std::min.
      qvs_best = round == 0 ? qvs_seconds : std::min(qvs_best, qvs_seconds);
      isql_best = round == 0 ? isql_seconds : std::min(isql_best, isql_seconds);

      const auto qvs_rows = Rows(qvs_db);
      const auto isql_rows = Rows(isql_db);
      // The size check catches the case where both databases lack the same rows and so compare
      // equal.
      if (qvs_rows != isql_rows || static_cast<long>(qvs_rows.size()) != inserts) {
        std::fprintf(stderr, "the databases differ: qvsscript %zu rows, isql-fb %zu rows\n", qvs_rows.size(),
                     isql_rows.size());
        return 1;
      }
      rows = qvs_rows.size();
      // Dropped after each round, so databases do not pile up in the temporary folder.
      std::filesystem::remove(qvs_db);
      std::filesystem::remove(isql_db);
    }
    std::printf(
        "script of %ld INSERTs plus DDL and a SET TERM procedure; both databases hold the same %zu rows\n",
        inserts, rows);
    std::printf("best of %ld rounds in alternating order\n", rounds);
    std::printf("qvsscript: %.3f s\n", qvs_best);
    std::printf("isql-fb:   %.3f s\n", isql_best);
    // Below 1 means qvsscript was faster: 1.5 s against 2.0 s prints 0.75. The two bests may come
    // from different rounds.
    std::printf("ratio qvsscript/isql-fb: %.2f\n", qvs_best / isql_best);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "script_vs_isql: %s\n", failure.what());
    return 1;
  }
  return 0;
}
