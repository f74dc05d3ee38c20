// qvsc_CompareTables from a block: the master is the block's DEFAULT connection, the target a
// connection the block opens.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fb/transaction.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "temp_database.h"

namespace qvs {
namespace {

using Rows = std::vector<std::string>;

// Each test runs a block on two databases with the same tables but different rows. Event handlers
// collect what the block delivers in rows_ and errors_, which keep growing over several runs
// unless a test clears them.
class CompareTablesBlock : public ::testing::Test {
 protected:
  void SetUp() override {
    // U has a unique constraint but no primary key, which decides whether it can be compared at
    // all.
    for (testsupport::TempDatabase* db : {&master_, &target_}) {
      db->Execute({"CREATE TABLE A (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(10))",
                   "CREATE TABLE B (ID INTEGER NOT NULL PRIMARY KEY, A_ID INTEGER REFERENCES A (ID))",
                   "CREATE TABLE U (CODE VARCHAR(5), CONSTRAINT UQ_U UNIQUE (CODE))"});
    }
    // The rows fix the counts used below. In A, keys 2 to 1200 are missing from the target (1199
    // inserts), key 1 differs (1 update) and key 5000 exists only there (1 delete). In B each side
    // has one row of its own, which makes an insert and a delete.
    master_.Execute(
        {"EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 1200) DO BEGIN "
         "INSERT INTO A VALUES (:I, 'v' || :I); I = I + 1; END END",
         "INSERT INTO B VALUES (1, 1)", "INSERT INTO U VALUES ('x')"});
    // Row 5000 of A must go in before the row of B that references it. That reference later makes
    // deleting it from A alone fail.
    target_.Execute({"INSERT INTO A VALUES (1, 'old')", "INSERT INTO A VALUES (5000, 'gone')",
                     "INSERT INTO B VALUES (2, 5000)"});
    // Only the first output variable is recorded, which is R in the blocks that Run builds.
    block_.Events().on_suspend = [this](TQVSBlock& running) {
      rows_.push_back(running.GetOutputVars().front()->Value().ToString());
    };
    block_.Events().on_error = [this](TQVSBlock&, const TQVSProcStatement&, const std::exception& error,
                                      bool dont_raise) {
      // Errors reported with dont_raise set are left out, so errors_ holds just those that are
      // raised.
      if (!dont_raise) {
        errors_.push_back(error.what());
      }
    };
    block_.Events().on_progress = [this](TQVSBlock&, const std::string& message) {
      progress_.push_back(message);
    };
  }

  // Runs statements with CN connected to the target and R as the output.
  void Run(const std::string& statements) {
    block_.SetText(
        "EXECUTE QVSBLOCK RETURNS (R VARCHAR(1000))\nAS\nDECLARE VARIABLE CN VARIANT;\n"
        "DECLARE VARIABLE M VARIANT;\nBEGIN\nCREATE CONNECTION CN DBNAME '" +
        target_.path() + "' USER 'SYSDBA' NAMES UTF8;\nM = qvsc_GetDefaultConnection();\n" + statements +
        "\nCLOSE CONNECTION CN;\nEND");
    block_.Prepare();
    ASSERT_TRUE(block_.GetPrepared()) << block_.SyntaxErrorMessage();
    block_.GetDefaultConnection()->Bind(&master_.attachment(), &transaction_);
    block_.Execute();
  }

  testsupport::TempDatabase master_;
  testsupport::TempDatabase target_;
  // Initialised from the master's attachment, so it must be declared after master_. The block
  // comes later still and is destroyed before the transaction and databases it was bound to.
  fb::Transaction transaction_{master_.attachment()};
  TQVSBlock block_;
  Rows rows_;
  Rows errors_;
  Rows progress_;
};

TEST_F(CompareTablesBlock, SynchronisesOnlineAndReturnsTheDifferences) {
  // The table lists use a comma on one side and a semicolon on the other, as both separators are
  // accepted. The callback is itself a block inside a string literal, hence the doubled
  // apostrophes, and it passes its findings out through global variables. The last call compares
  // again and must find 0 differences, which proves the first one really changed the target.
  Run("R = qvsc_CompareTables(M, CN, 'B,A', 'B;A', '', 'SyncOnline; CommitAfter=500; Return=DiffCount', "
      "'EXECUTE QVSBLOCK (P VARIANT, Q VARIANT) RETURNS (WAIT INTEGER) AS BEGIN "
      "qvsc_SetGlobalVar(''STEPS'', qvsc_GetGlobalVar(''STEPS'', 0) + 1); "
      "qvsc_SetGlobalVar(''SEEN'', P[''MasterTable''] || '' '' || Q[''TotalRecordsProcessed'']); WAIT = 0; "
      "END');\n"
      "SUSPEND;\n"
      "R = qvsc_GetGlobalVar('STEPS', 0) || ' ' || qvsc_GetGlobalVar('SEEN', ''); SUSPEND;\n"
      "R = qvsc_CompareTables(M, CN, 'A;B', 'A;B', NULL, 'Return=DiffCount', NULL); SUSPEND;");
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  // 1199 inserts, 1 update and 1 delete in A; 1 insert and 1 delete in B. The callback ran on every
  // step (A before B, which references it) and saw 1202 + 2 rows read.
  EXPECT_EQ(rows_, (Rows{"1203", "1203 B 1204", "0"}));
  // Row 1 held 'old' in the target, so v1 shows that the update arrived as well as the inserts.
  EXPECT_EQ(testsupport::QueryRows(target_.path(), "SELECT COUNT(*), MAX(V) FROM A WHERE ID = 1"),
            Rows{"1|v1"});
}

TEST_F(CompareTablesBlock, OptionWordsReachTheComparer) {
  // Leaving out the delete and the update of A turns 1201 differences into 1199. U gives its
  // single insert only because UseUniques lets the unique constraint serve as the key.
  Run("R = qvsc_CompareTables(M, CN, 'A', 'A', '', 'OmitDeletes; OmitUpdates; Return=DiffCount', NULL); "
      "SUSPEND;\n"
      "R = qvsc_CompareTables(M, CN, 'U', 'U', '', 'UseUniques; Return=DiffCount', NULL); SUSPEND;");
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(rows_, (Rows{"1199", "1"}));
}

// A count of differences that leaves a table out would read as "equal": the call fails, naming the
// table, after comparing the others.
TEST_F(CompareTablesBlock, ATableLeftOutFailsTheCall) {
  // OmitDeletes is needed here: U fails by design, but deleting row 5000 of A would fail too,
  // since B still references it.
  Run("TRY R = qvsc_CompareTables(M, CN, 'A,U', 'A,U', '', 'SyncOnline; OmitDeletes; Return=DiffCount', "
      "NULL); "
      "EXCEPT R = 'failed: ' || qvsc_GetLastError(); END SUSPEND;");
  ASSERT_EQ(rows_.size(), 1u);
  EXPECT_NE(
      rows_.front().find("failed: Table U has no unique record key. It was left out of the comparison."),
      std::string::npos)
      << rows_.front();
  // The target's two rows stay and 1199 are inserted, which makes 1201.
  EXPECT_EQ(testsupport::QueryRows(target_.path(), "SELECT COUNT(*) FROM A"), Rows{"1201"})
      << "the other tables are compared";
}

TEST_F(CompareTablesBlock, IncludeMillisecondsShortensWholeMillisecondsOnly) {
  for (testsupport::TempDatabase* db : {&master_, &target_}) {
    db->Execute({"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, AT_TIME TIME, AT_STAMP TIMESTAMP)"});
  }
  // The first row's fraction ends in a zero and can be written with three digits; the second needs
  // all four.
  master_.Execute({"INSERT INTO T VALUES (1, '10:11:12.3450', '2024-03-05 10:11:12.3450')",
                   "INSERT INTO T VALUES (2, '10:11:12.3456', NULL)"});
  const testsupport::TempDir dir;
  // Each call writes its own file. Nothing is synchronised online, so T stays empty in the target
  // and all three scripts contain the same inserts to compare.
  const auto script = [&](const std::string& name, const std::string& options) {
    const std::string file = (dir.path() / name).string();
    Run("qvsc_CompareTables(M, CN, 'T', 'T', '" + file + "', 'NoConnect; " + options + "', NULL);");
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string plain = script("plain.sql", "");
  EXPECT_NE(plain.find("'10:11:12.3450', '5-MAR-2024 10:11:12.3450'"), std::string::npos) << plain;
  for (const std::string word : {"IncludeMilliseconds", "IncludeMsecs"}) {
    const std::string short_form = script(word + ".sql", word);
    EXPECT_NE(short_form.find("'10:11:12.345', '5-MAR-2024 10:11:12.345'"), std::string::npos) << short_form;
    // A fraction finer than a millisecond is not cut.
    EXPECT_NE(short_form.find("'10:11:12.3456'"), std::string::npos) << short_form;
  }
  ASSERT_TRUE(errors_.empty()) << errors_.front();
}

TEST_F(CompareTablesBlock, FailuresReachTheBlock) {
  // The first three calls are refused for their arguments: two tables against three, a number
  // instead of a connection, and an unknown table. The last one shows that an exception raised in
  // the callback leaves the comparison and reaches the calling block.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"qvsc_CompareTables(M, CN, 'A,B', 'A;B;C', '', '', NULL)",
       "Number of master and target tables doesn't match"},
      {"qvsc_CompareTables(M, 12345, 'A', 'A', '', '', NULL)", "Invalid master or target database"},
      {"qvsc_CompareTables(M, CN, 'A,NOWHERE', 'A,NOWHERE', '', '', NULL)",
       "Table NOWHERE does not exist in the master database"},
      // Deleting A's row 5000 alone breaks B's reference to it.
      {"qvsc_CompareTables(M, CN, 'A', 'A', '', 'SyncOnline', NULL)",
       "The target database refused a statement: violation of FOREIGN KEY constraint"},
      {"qvsc_CompareTables(M, CN, 'A', 'A', '', '', 'EXECUTE QVSBLOCK AS BEGIN EXCEPTION E1 ''stop here''; "
       "END')",
       "stop here"},
  };
  for (const auto& [call, message] : cases) {
    // Exactly one error is expected per call, so those of the previous case must go first.
    errors_.clear();
    Run("R = " + call + ";");
    ASSERT_EQ(errors_.size(), 1u) << call;
    // Only part of the text is looked for, as the server may add details to its message.
    EXPECT_NE(errors_.front().find(message), std::string::npos) << errors_.front();
  }
  rows_.clear();
  // The same kind of failure can be caught by TRY, after which the block continues to SUSPEND.
  Run("TRY R = qvsc_CompareTables(M, CN, 'NOWHERE', 'NOWHERE', '', '', NULL); EXCEPT R = 'caught'; END "
      "SUSPEND;");
  EXPECT_EQ(rows_, Rows{"caught"});
}

}  // namespace
}  // namespace qvs
