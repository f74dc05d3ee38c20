// The block language's run time against PSQL on the same embedded database: loops run by
// qvsscript as blocks and by isql-fb as EXECUTE BLOCK, each a whole process, best of a few rounds:
// integer arithmetic, text building, appends, and the server's SQL functions in a condition, in an
// assignment and seven of them in a pass. Prints each time and the ratio block/PSQL beside its goal;
// fails when a loop's result differs between the two.
//
//   block_vm [PASSES [ROUNDS]]   (1000000 and 3 by default; the append loop makes twice PASSES)
//   block_vm --scripts DIR [PASSES]
//                                writes the database and the loops' scripts into DIR and runs none,
//                                for an outside timer: DIR/loopN.block.sql is run with
//                                `qvsscript FILE -S`, DIR/loopN.psql.sql with `isql-fb -q -b -i FILE`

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

struct Loop {
  const char* name;
  const char* block;  // declarations, then the body; R is what the loop leaves
  const char* psql;   // the same in PSQL; empty where PSQL has nothing like it
};

// The most block/PSQL may be, loop by loop.
constexpr double kGoals[] = {1.0, 1.2, 0, 1.5, 1.5, 1.5};

// N passes: the placeholder @N@ stands for it.
const Loop kLoops[] = {
    {"N = N + I * 3 - 1; I = I + 1 in WHILE",
     "DECLARE VARIABLE N BIGINT = 0; DECLARE VARIABLE I INTEGER = 0; DECLARE VARIABLE R VARCHAR(100);\n"
     "BEGIN WHILE (I < @N@) DO BEGIN N = N + I * 3 - 1; I = I + 1; END R = N;",
     "DECLARE N BIGINT = 0; DECLARE I INTEGER = 0; DECLARE R VARCHAR(100);\n"
     "BEGIN WHILE (I < @N@) DO BEGIN N = N + I * 3 - 1; I = I + 1; END R = N;"},
    {"S = 'item-' || I || '-' || (I * 2)",
     "DECLARE VARIABLE S VARCHAR(100); DECLARE VARIABLE I INTEGER = 0; DECLARE VARIABLE R VARCHAR(100);\n"
     "BEGIN WHILE (I < @N@) DO BEGIN S = 'item-' || I || '-' || (I * 2); I = I + 1; END R = S;",
     "DECLARE S VARCHAR(100); DECLARE I INTEGER = 0; DECLARE R VARCHAR(100);\n"
     "BEGIN WHILE (I < @N@) DO BEGIN S = 'item-' || I || '-' || (I * 2); I = I + 1; END R = S;"},
    {"S .= 'x' twice as often",
     "DECLARE VARIABLE S BLOB SUB_TYPE TEXT = ''; DECLARE VARIABLE I INTEGER = 0; DECLARE VARIABLE R "
     "VARCHAR(100);\n"
     "BEGIN WHILE (I < 2 * @N@) DO BEGIN S .= 'x'; I = I + 1; END R = qvsc_Length(S);",
     ""},
    // SQL functions in block code: the block computes them as the server would.
    {"IF (MOD(I, 7) = 0) THEN C = C + 1",
     "DECLARE VARIABLE C INTEGER = 0; DECLARE VARIABLE I INTEGER = 0; DECLARE VARIABLE R VARCHAR(100);\n"
     "BEGIN WHILE (I < @N@) DO BEGIN IF (MOD(I, 7) = 0) THEN C = C + 1; I = I + 1; END R = C;",
     "DECLARE C INTEGER = 0; DECLARE I INTEGER = 0; DECLARE R VARCHAR(100);\n"
     "BEGIN WHILE (I < @N@) DO BEGIN IF (MOD(I, 7) = 0) THEN C = C + 1; I = I + 1; END R = C;"},
    {"UPPER(SUBSTRING(.. MOD ..)), CHAR_LENGTH",
     "DECLARE VARIABLE S VARCHAR(10); DECLARE VARIABLE L INTEGER = 0; DECLARE VARIABLE I INTEGER = 0;\n"
     "DECLARE VARIABLE R VARCHAR(100);\n"
     "BEGIN WHILE (I < @N@) DO BEGIN S = UPPER(SUBSTRING('abcdefghij' FROM MOD(I, 10) + 1 FOR 3));\n"
     "L = L + CHAR_LENGTH(S); I = I + 1; END R = L || S;",
     "DECLARE S VARCHAR(10); DECLARE L INTEGER = 0; DECLARE I INTEGER = 0; DECLARE R VARCHAR(100);\n"
     "BEGIN WHILE (I < @N@) DO BEGIN S = UPPER(SUBSTRING('abcdefghij' FROM MOD(I, 10) + 1 FOR 3));\n"
     "L = L + CHAR_LENGTH(S); I = I + 1; END R = L || S;"},
    {"LPAD RPAD TRIM REPLACE POSITION COALESCE IIF",
     "DECLARE VARIABLE S VARCHAR(10); DECLARE VARIABLE T VARCHAR(10); DECLARE VARIABLE L BIGINT = 0;\n"
     "DECLARE VARIABLE J INTEGER; DECLARE VARIABLE I INTEGER = 0; DECLARE VARIABLE R VARCHAR(100);\n"
     "BEGIN WHILE (I < @N@) DO BEGIN S = LPAD(I, 8, '0'); T = REPLACE(TRIM(RPAD(S, 10)), '0', 'o');\n"
     "J = I - 100000; L = L + POSITION('o', T) + COALESCE(J, 0) + IIF(J > 0, 1, 0); I = I + 1; END\n"
     "R = L || S || T;",
     "DECLARE S VARCHAR(10); DECLARE T VARCHAR(10); DECLARE L BIGINT = 0; DECLARE J INTEGER;\n"
     "DECLARE I INTEGER = 0; DECLARE R VARCHAR(100);\n"
     "BEGIN WHILE (I < @N@) DO BEGIN S = LPAD(I, 8, '0'); T = REPLACE(TRIM(RPAD(S, 10)), '0', 'o');\n"
     "J = I - 100000; L = L + POSITION('o', T) + COALESCE(J, 0) + IIF(J > 0, 1, 0); I = I + 1; END\n"
     "R = L || S || T;"},
};

std::string WithPasses(std::string text, long passes) {
  for (std::size_t at = text.find("@N@"); at != std::string::npos; at = text.find("@N@")) {
    text.replace(at, 3, std::to_string(passes));
  }
  return text;
}

std::string Script(const std::string& database, const std::string& loop, const std::string& name,
                   bool block) {
  return std::string(block ? "SET LOGINPROMPT OFF;\n" : "") + "SET SQL DIALECT 3;\nCONNECT '" + database +
         "' USER 'SYSDBA';\nSET TERM ^ ;\n" + (block ? "EXECUTE QVSBLOCK AS\n" : "EXECUTE BLOCK AS\n") +
         loop + "\nINSERT INTO RESULTS (LOOP_NAME, VALUE_TEXT) VALUES ('" + name +
         "', :R);\nEND^\nSET TERM ; ^\nCOMMIT;\n";
}

std::vector<std::string> Results(const std::string& database, const std::string& name) {
  fb::Attachment attachment = fb::Attachment::Attach(database, testsupport::TempDatabase::Params("UTF8"));
  fb::Transaction transaction(attachment, fb::TransactionParams::ReadCommitted());
  fb::Statement select(transaction, "SELECT VALUE_TEXT FROM RESULTS WHERE LOOP_NAME = ?");
  select.SetParam(0, fb::Value(name));
  select.Execute();
  std::vector<std::string> values;
  while (select.Fetch()) {
    values.push_back(select.Get(0).AsString());
  }
  return values;
}

void CreateDatabase(const std::string& database, const std::string& script) {
  std::ofstream(script, std::ios::binary)
      << "SET SQL DIALECT 3;\nCREATE DATABASE '" + database +
             "' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\n"
             "CREATE TABLE RESULTS (LOOP_NAME VARCHAR(20), VALUE_TEXT VARCHAR(100));\nCOMMIT;\n";
  bench::TimedRun({"isql-fb", "-q", "-b", "-i", script});
}

int WriteScripts(const std::filesystem::path& dir, long passes) {
  std::filesystem::create_directories(dir);
  const std::string database = (dir / "loops.fdb").string();
  std::filesystem::remove(database);
  CreateDatabase(database, (dir / "create.sql").string());
  int index = 0;
  for (const Loop& loop : kLoops) {
    const std::string name = "loop" + std::to_string(++index);
    std::ofstream(dir / (name + ".block.sql"), std::ios::binary)
        << Script(database, WithPasses(loop.block, passes), name, true);
    if (*loop.psql != '\0') {
      std::ofstream(dir / (name + ".psql.sql"), std::ios::binary)
          << Script(database, WithPasses(loop.psql, passes), name, false);
    }
  }
  std::printf("%s: loops.fdb and the scripts of %d loops, %ld passes\n", dir.c_str(), index, passes);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool scripts_only = argc > 2 && std::string(argv[1]) == "--scripts";
  const int first_number = scripts_only ? 3 : 1;
  const long passes = argc > first_number ? std::strtol(argv[first_number], nullptr, 10) : 1000000;
  const long rounds = !scripts_only && argc > 2 ? std::strtol(argv[2], nullptr, 10) : 3;
  if (passes <= 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: block_vm [PASSES [ROUNDS]] | block_vm --scripts DIR [PASSES]\n");
    return 2;
  }
  try {
    fb::PrepareEmbeddedEngine();
    if (scripts_only) {
      return WriteScripts(argv[2], passes);
    }
    const testsupport::TempDir dir;
    const std::string database = (dir.path() / "loops.fdb").string();
    const std::string script = (dir.path() / "loop.sql").string();
    // One process at a time holds the database: the embedded engine may lock it for itself.
    CreateDatabase(database, script);
    std::printf("%ld passes, best of %ld rounds, whole processes\n", passes, rounds);
    int index = 0;
    for (const Loop& loop : kLoops) {
      const std::string name = "loop" + std::to_string(++index);
      double block_best = 0;
      double psql_best = 0;
      for (long round = 0; round < rounds; ++round) {
        std::ofstream(script, std::ios::binary)
            << Script(database, WithPasses(loop.block, passes), name, true);
        const double block_seconds = bench::TimedRun({QVSSCRIPT_PROGRAM, script, "-S"});
        block_best = round == 0 ? block_seconds : std::min(block_best, block_seconds);
        if (*loop.psql != '\0') {
          std::ofstream(script, std::ios::binary)
              << Script(database, WithPasses(loop.psql, passes), name, false);
          const double psql_seconds = bench::TimedRun({"isql-fb", "-q", "-b", "-i", script});
          psql_best = round == 0 ? psql_seconds : std::min(psql_best, psql_seconds);
        }
      }
      std::vector<std::string> values = Results(database, name);
      std::sort(values.begin(), values.end());
      values.erase(std::unique(values.begin(), values.end()), values.end());
      if (values.size() != 1) {
        std::fprintf(stderr, "%s: the block and PSQL left different results\n", loop.name);
        return 1;
      }
      if (*loop.psql != '\0') {
        const double ratio = block_best / psql_best;
        const double goal = kGoals[index - 1];
        std::printf("%-40s block %.3f s, PSQL %.3f s, ratio %.2f, goal %.1f %s (result %s)\n", loop.name,
                    block_best, psql_best, ratio, goal, ratio <= goal ? "met" : "not met",
                    values.front().c_str());
      } else {
        std::printf("%-40s block %.3f s (result %s)\n", loop.name, block_best, values.front().c_str());
      }
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "block_vm: %s\n", failure.what());
    return 1;
  }
  return 0;
}
