// Reads two copies of a generated schema (500 tables, 200 views, 300 procedures by default) from
// their system tables, compares them and prints the seconds each phase took and objects per second.
// Fails when the copies read differently or the comparison finds any difference.
//
//   compare_schemas [TABLES VIEWS PROCEDURES]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "dbcomparer/compare/comparer.h"
#include "dbcomparer/extract/ib_db_extract.h"
#include "fb/transaction.h"
#include "temp_database.h"

namespace {

// Each kind in one transaction: a view needs its table committed, a procedure its view.
void CreateSchema(testsupport::TempDatabase& db, long tables, long views, long procedures) {
  // Runs count rounds in a transaction of its own and commits once at the end, so the next batch
  // can refer to what this one created. The callable gets the object's number and a table number
  // wrapped by i % tables: with 500 tables, view 501 reads T1. The wrap needs tables above zero,
  // which main checks first.
  auto batch = [&](long count, const auto& statements_of) {
    fb::Transaction transaction(db.attachment());
    for (long i = 0; i < count; ++i) {
      for (const std::string& sql : statements_of(std::to_string(i), std::to_string(i % tables))) {
        transaction.ExecuteImmediate(sql);
      }
    }
    transaction.Commit();
  };
  batch(tables, [](const std::string& n, const std::string&) {
    return std::vector<std::string>{"CREATE TABLE T" + n +
                                    " (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), QTY NUMERIC(15,3) "
                                    "DEFAULT 0, NOTE BLOB SUB_TYPE 1)"};
  });
  // A second pass over the same numbers, because the index is built on a table that the batch
  // before has already committed.
  batch(tables, [](const std::string& n, const std::string&) {
    return std::vector<std::string>{"CREATE INDEX IX_T" + n + "_NAME ON T" + n + " (NAME)"};
  });
  batch(views, [](const std::string& n, const std::string& table) {
    return std::vector<std::string>{"CREATE VIEW V" + n + " (ID, NAME) AS SELECT ID, NAME FROM T" + table};
  });
  // The body sums straight from the table, the same one that the view of equal number selects
  // from.
  batch(procedures, [](const std::string& n, const std::string& table) {
    return std::vector<std::string>{
        "CREATE PROCEDURE P" + n +
        " (A INTEGER) RETURNS (TOTAL NUMERIC(15,3)) AS BEGIN SELECT SUM(QTY) FROM T" + table +
        " WHERE ID > :A INTO :TOTAL; SUSPEND; END"};
  });
}

// Fills the caller's structure from one database and returns how many objects it then holds. The
// connection and the extractor are locals that work through pointers, so db and structure must
// outlive the call. A failed read becomes an exception carrying the first logged message, which
// main prints before returning 1.
std::size_t Extract(testsupport::TempDatabase& db, dbc::TDBStructure& structure) {
  dbc::TDBCConnectionFb connection;
  connection.SetDatabase(&db.attachment());
  dbc::TIBDBExtract extract;
  extract.SetDBCConnection(&connection);
  extract.SetDBStructure(&structure);
  extract.ShowFullLog = false;
  if (!extract.ExtractDatabase()) {
    throw std::runtime_error(extract.GetMsgManager()->Messages().front().Text);
  }
  return structure.Container().Objects.size();
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const long tables = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 500;
  const long views = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 200;
  const long procedures = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 300;
  // Views and procedures may be zero, which leaves their batches empty; tables may not, as the
  // others pick theirs modulo that count.
  if (tables <= 0 || views < 0 || procedures < 0) {
    std::fprintf(stderr, "usage: compare_schemas [TABLES VIEWS PROCEDURES]\n");
    return 2;
  }
  try {
    testsupport::TempDatabase master_db("UTF8");
    testsupport::TempDatabase target_db("UTF8");
    CreateSchema(master_db, tables, views, procedures);
    CreateSchema(target_db, tables, views, procedures);

    dbc::TDBStructure master;
    dbc::TDBStructure target;
    // Started once both schemas exist, so the time covers the two reads and not the DDL.
    auto start = std::chrono::steady_clock::now();
    const std::size_t target_objects = Extract(target_db, target);
    const std::size_t master_objects = Extract(master_db, master);
    const std::size_t objects = target_objects + master_objects;
    const double read_seconds = Seconds(start);

    dbc::TIBSQLExec exec;
    dbc::TDBComparer comparer;
    comparer.IBServerOptions.IBCompareOptions.NoConnect = true;
    comparer.SetDBStructureMaster(&master);
    comparer.SetDBStructureTarget(&target);
    comparer.SetSQLExec(&exec);
    // Restarted after the comparer is wired up, so that only Compare is timed.
    start = std::chrono::steady_clock::now();
    comparer.Compare();
    const double compare_seconds = Seconds(start);

    std::printf("objects read: %zu (both copies: %zu and %zu)\n", objects, master_objects, target_objects);
    // The rate counts the objects of both copies: 2000 in 4 seconds print as 500 objects/s.
    std::printf("read:    %.3f s, %.0f objects/s\n", read_seconds, objects / read_seconds);
    std::printf("compare: %.3f s, %.0f objects/s\n", compare_seconds, objects / compare_seconds);
    std::printf("statements written: %zu (identical copies: 0 expected)\n", exec.Statements.size());
    // Both conditions are needed for exit code 0: no statement written, and equal object counts
    // from the two reads.
    return exec.Statements.empty() && master_objects == target_objects ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "compare_schemas: %s\n", error.what());
    return 1;
  }
}
