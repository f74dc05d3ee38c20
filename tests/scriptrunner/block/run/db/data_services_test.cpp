/*
 * Drives qvsc_CopyData and the script extraction built-ins from blocks that hold two connections,
 * the default one and CN. The fixture fills table T and opens a transaction; RunCopy wraps a
 * test's statements in a complete block, binds the default connection to that transaction and
 * executes it. The block closes CN before it ends, and Copied then reads the second database from
 * outside. Results arrive in rows_ and failures in errors_, both of which gather over several
 * RunCopy calls until a test clears them.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "block_fixture.h"
#include "fb/transaction.h"
#include "temp_database.h"

namespace qvs {
namespace {

using Rows = std::vector<std::string>;

// qvsc_CopyData and the extraction built-ins on the DEFAULT connection (the test's database); the
// copies go into a second database the block creates and connects to.
class BlockDataServices : public BlockTest {
 protected:
  void SetUp() override {
    BlockTest::SetUp();
    db_.Execute({"CREATE TABLE T (A INTEGER, B VARCHAR(20), N NUMERIC(18,4), X BLOB SUB_TYPE TEXT)"});
    db_.Execute({"INSERT INTO T VALUES (1, 'one', 922337203685477.5807, 'text one')",
                 "INSERT INTO T VALUES (2, 'two', NULL, NULL)",
                 "INSERT INTO T VALUES (3, 'three', -1.5, 'x')", "INSERT INTO T VALUES (4, 'four', 0, '')",
                 "INSERT INTO T VALUES (5, 'five', 5, 'y')"});
    transaction_ = std::make_unique<fb::Transaction>(db_.attachment());
  }

  // Runs the statements after a connection CN to the copy's database (created when missing).
  void RunCopy(const std::string& statements, const std::string& target_ddl = {}) {
    // The statement is put into the block only while created_ is false, so a second RunCopy in the
    // same test connects to the existing database and finds the tables the first one left.
    const std::string create =
        "CREATE DATABASE '" + other_ + "' USER 'SYSDBA' PASSWORD 'pw' DEFAULT CHARACTER SET UTF8;\n";
    // target_ddl lands inside a quoted literal, so it must hold no single quotes. It runs with CN
    // as the current connection and is committed there before the block switches back to the
    // default one, so the copy finds the table. MIN_A is declared here for queries that name
    // :MIN_A.
    block_.SetText(
        "EXECUTE QVSBLOCK RETURNS (R VARCHAR(4000))\nAS\nDECLARE VARIABLE CN VARIANT;\n"
        "DECLARE VARIABLE SRC VARIANT;\nDECLARE VARIABLE MIN_A INTEGER = 2;\nBEGIN\n" +
        (created_ ? std::string() : create) + "CREATE CONNECTION CN DBNAME '" + other_ +
        "' USER 'SYSDBA' PASSWORD 'pw' NAMES UTF8;\n" +
        (target_ddl.empty() ? std::string()
                            : "USE CN; EXECUTE STATEMENT '" + target_ddl + "'; COMMIT; USE DEFAULT;\n") +
        "SRC = qvsc_GetDefaultConnection();\n" + statements + "\nCLOSE CONNECTION CN;\nEND");
    created_ = true;
    block_.Prepare();
    ASSERT_TRUE(block_.GetPrepared()) << block_.SyntaxErrorMessage();
    // The default connection is bound after Prepare and before Execute, because the statements
    // fetch it through qvsc_GetDefaultConnection.
    block_.GetDefaultConnection()->Bind(&db_.attachment(), transaction_.get());
    block_.Execute();
  }

  Rows Copied(const std::string& sql) const { return testsupport::QueryRows(other_, sql); }

  // Declaration order matters: other_ is built from dir_, and transaction_ is destroyed before the
  // db_ whose attachment it uses.
  testsupport::TempDatabase db_;
  testsupport::TempDir dir_;
  std::string other_ = (dir_.path() / "copy.fdb").string();
  bool created_ = false;
  std::unique_ptr<fb::Transaction> transaction_;
};

TEST_F(BlockDataServices, CreatesTheTableAndCommitsEveryFewRowsWithParametersFromVariables) {
  // MIN_A is 2, so rows 2 to 5 are copied and the function returns 4. The last argument is itself
  // a block, called with the running count; its quotes are doubled because it sits in a literal.
  // It keeps the last count in a global variable, which gives the second 4 of "4/4".
  RunCopy(
      "R = qvsc_CopyData(SRC, CN, 'COPY', 'SELECT A, B, N, X FROM T WHERE A >= :MIN_A ORDER BY A', "
      "'CommitAfter=2; CreateTable', "
      "'EXECUTE QVSBLOCK (N INTEGER) AS BEGIN qvsc_SetGlobalVar(''LAST'', N); END');\n"
      "R = R || '/' || qvsc_GetGlobalVar('LAST', 0); SUSPEND;");
  ASSERT_TRUE(errors_.empty()) << errors_.front().message;
  EXPECT_EQ(rows_, Rows{"4/4"});
  EXPECT_EQ(Copied("SELECT A, B, N, X FROM COPY ORDER BY A"),
            (Rows{"2|two|<null>|<null>", "3|three|-1.5000|x", "4|four|0.0000|", "5|five|5.0000|y"}));
}

TEST_F(BlockDataServices, FillsTheLeadingColumnsAndCanEmptyTheTableFirst) {
  // The unquoted name 'wide' finds the table WIDE. Two selected fields fill A and B, so C takes
  // its default 7 and the computed D is left alone.
  RunCopy("R = qvsc_CopyData(SRC, CN, 'wide', 'SELECT A, B FROM T WHERE A < 3', '', NULL); SUSPEND;",
          "CREATE TABLE WIDE (A INTEGER, B VARCHAR(20), C INTEGER DEFAULT 7, D COMPUTED BY (A * 2))");
  // EmptyTable removes the two rows of the first run, so one row remains: 5, 'five', the default 7
  // and 5 * 2 = 10. rows_ was not cleared and holds the results of both runs, "2" and "1".
  RunCopy(
      "R = qvsc_CopyData(SRC, CN, '\"WIDE\"', 'SELECT A, B FROM T WHERE A = 5', 'EmptyTable', NULL); "
      "SUSPEND;");
  ASSERT_TRUE(errors_.empty()) << errors_.front().message;
  EXPECT_EQ(rows_, (Rows{"2", "1"}));
  EXPECT_EQ(Copied("SELECT A, B, C, D FROM WIDE"), Rows{"5|five|7|10"});
}

TEST_F(BlockDataServices, ExtractionBuiltinsWorkOnTheBlocksConnections) {
  db_.Execute({"CREATE VIEW V1 (A) AS SELECT A FROM T", "CREATE VIEW V2 (A) AS SELECT A FROM V1",
               "CREATE PROCEDURE P (X INTEGER) RETURNS (Y INTEGER) AS BEGIN Y = X; SUSPEND; END"});
  // V2 reads V1, so recreating V1 has to drop V2 first. The callback appends item 1 of its
  // argument to the global STAGES, which turns the order of the stages into one comparable string.
  RunCopy(
      "R = qvsc_GetObjectScript(SRC, 'P', 3, ''); SUSPEND;\n"
      "R = qvsc_GetObjectScript(SRC, 'P', 3, 'SuppressComments'); SUSPEND;\n"
      "R = qvsc_GetViewRecreateScript(SRC, 'V1', '', 'EXECUTE QVSBLOCK (M VARCHAR(200)) AS BEGIN "
      "qvsc_SetGlobalVar(''STAGES'', qvsc_GetGlobalVar(''STAGES'', '''') || M[1] || '' ''); END'); SUSPEND;\n"
      "R = qvsc_GetGlobalVar('STAGES', ''); SUSPEND;");
  ASSERT_TRUE(errors_.empty()) << errors_.front().message;
  ASSERT_EQ(rows_.size(), 4u);
  EXPECT_EQ(rows_[0],
            "CREATE PROCEDURE P (\r\n    X INTEGER)\r\nRETURNS (\r\n    Y INTEGER)\r\nAS\r\nBEGIN Y = X; "
            "SUSPEND; END;");
  // With options the procedure comes in two passes, each ended by the caret SET TERM made the terminator.
  const std::string& passes = rows_[1];
  EXPECT_LT(passes.find("SET TERM ^ ;"), passes.find("CREATE PROCEDURE P")) << passes;
  // The second search starts at the CREATE, so it finds the SET TERM that opens the second pass
  // instead of the first one again.
  EXPECT_LT(passes.find("SET TERM ^ ;", passes.find("CREATE PROCEDURE P")), passes.find("ALTER PROCEDURE P"))
      << passes;
  EXPECT_LT(rows_[2].find("DROP VIEW V2;"), rows_[2].find("DROP VIEW V1;")) << rows_[2];
  EXPECT_TRUE(rows_[3].starts_with("100 101 101 102 101 103 101 106 ")) << rows_[3];
}

TEST_F(BlockDataServices, ExtractionRefusesAnUnknownServerAndAFolderItCannotMake) {
  // A plain file stands where the parent folder would have to be, so creating "sub" below it must
  // fail.
  std::ofstream((dir_.path() / "file").string()) << "x";
  const std::string folder = (dir_.path() / "file" / "sub").string();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"qvsc_ExtractMetadata(SRC, '" + (dir_.path() / "s.sql").string() + "', 'ServerVersion=FB99', NULL)",
       "Unknown server version: FB99. Known versions are: IB5X, IB61, IB65, IB70, IB71, IB75, IB2007, FB10, "
       "FB15, FB20, FB21, FB25, FB30, YA10."},
      {"qvsc_ExtractMetadata(SRC, '" + folder + "', 'SeparateFiles', NULL)",
       "Cannot create directory \"" + folder + "\""},
  };
  for (const auto& [call, message] : cases) {
    // The first error is the one compared, so those of the previous case have to go before the
    // run.
    errors_.clear();
    RunCopy("R = " + call + ";");
    ASSERT_FALSE(errors_.empty()) << call;
    EXPECT_NE(errors_.front().message.find(message), std::string::npos) << errors_.front().message;
  }
}

TEST_F(BlockDataServices, RefusesWhatItCannotCopy) {
  // The copy's database has no table T either, yet the third case reports the statement: the
  // SELECT check comes before the search for the table. Its leading comment must not hide the
  // DELETE.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"qvsc_CopyData(0, CN, 'T', 'SELECT A FROM T', '', NULL)", "Invalid source connection."},
      {"qvsc_CopyData(SRC, 12345, 'T', 'SELECT A FROM T', '', NULL)", "Invalid destination connection."},
      {"qvsc_CopyData(SRC, CN, 'T', '/* x */ DELETE FROM T', '', NULL)", "Invalid SELECT statement."},
      {"qvsc_CopyData(SRC, CN, 'MISSING', 'SELECT A FROM T', '', NULL)",
       "There is no MISSING table in the destination database."},
  };
  for (const auto& [call, message] : cases) {
    errors_.clear();
    RunCopy("R = " + call + ";");
    ASSERT_FALSE(errors_.empty()) << call;
    EXPECT_NE(errors_.front().message.find(message), std::string::npos) << errors_.front().message;
  }
  // Nothing was written to the source on the way.
  EXPECT_EQ(testsupport::QueryRows(db_.path(), "SELECT COUNT(*) FROM T"), Rows{"5"});
}

}  // namespace
}  // namespace qvs
