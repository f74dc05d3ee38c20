// The executor runs a loaded script on a database: failures are reported with their script line
// and make the run fail, data statements keep what succeeded, blob parameters come from the blob file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dbcomparer/engine/connection.h"
#include "dbcomparer/script/sql_exec.h"
#include "temp_database.h"

namespace dbc {
namespace {

using Rows = std::vector<std::string>;

// db_ is declared before connection_, so the connection, which points at the database's
// attachment, is destroyed first.
class UpdateScriptRun : public ::testing::Test {
 protected:
  void SetUp() override { connection_.SetDatabase(&db_.attachment()); }

  // Loads the text as a script file beside the database and runs it.
  bool Run(const std::string& text, bool break_on_error = false) {
    const std::string path = db_.path() + ".sql";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // LoadScript reads it. Binary mode keeps the line ends as written.
    std::ofstream(path, std::ios::binary) << text;
    TIBSQLExec exec;
    // The callbacks are set before loading, so messages from LoadScript would be collected as
    // well.
    exec.OnErrorMessage = [this](const std::string& message) { errors_.push_back(message); };
    exec.OnLogNextLine = [this](const std::string& line) { log_.push_back(line); };
    exec.LoadScript(path);
    exec.DBCConnection = &connection_;
    exec.BreakOnError = break_on_error;
    const bool ok = exec.Execute();
    // The executor is new in each call while errors_ keeps growing, so this holds only if errors_
    // was empty before the call.
    EXPECT_EQ(exec.ErrorCount, static_cast<int>(errors_.size()));
    return ok;
  }

  Rows Query(const std::string& sql) const { return testsupport::QueryRows(db_.path(), sql); }

  testsupport::TempDatabase db_;
  TDBCConnectionFb connection_;
  Rows errors_;
  Rows log_;
};

constexpr const char* kScriptWithTwoFailures =
    "SET SQL DIALECT 3;\n"
    "CREATE TABLE A (X INTEGER);\n"
    "INSERT INTO A VALUES (1);\n"
    "CREATE TABLE A (Y INTEGER);\n"
    "INSERT INTO A VALUES (2);\n"
    "\n"
    "INSERT INTO A VALUES ('not a number');\n"
    "INSERT INTO A VALUES (3);\n";

TEST_F(UpdateScriptRun, FailedStatementsAreReportedWithTheirLinesAndTheRunIsNoSuccess) {
  EXPECT_FALSE(Run(kScriptWithTwoFailures));
  ASSERT_EQ(errors_.size(), 2u);
  // Only the start of the message is compared, since the rest is the error's own text.
  EXPECT_EQ(errors_[0].rfind("Line 4: ", 0), 0u) << errors_[0];
  EXPECT_EQ(errors_[1].rfind("Line 7: ", 0), 0u) << errors_[1];
  EXPECT_EQ(log_.back(), "< Script executed: 2 errors... >");
  // The rows before and after each failure stay.
  EXPECT_EQ(Query("SELECT X FROM A ORDER BY X"), (Rows{"1", "2", "3"}));
}

TEST_F(UpdateScriptRun, BreakOnErrorStopsAtTheFirstFailure) {
  EXPECT_FALSE(Run(kScriptWithTwoFailures, true));
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_NE(std::find(log_.begin(), log_.end(), "< Break on Error! >"), log_.end());
  EXPECT_EQ(Query("SELECT X FROM A ORDER BY X"), Rows{"1"});
}

TEST_F(UpdateScriptRun, AnEmptyScriptSucceedsWithoutTouchingTheDatabase) {
  EXPECT_TRUE(Run("/* nothing to do */\n"));
  EXPECT_EQ(log_.back(), "Update script is empty.");
}

TEST_F(UpdateScriptRun, BlobParametersComeFromTheBlobFile) {
  std::ofstream(db_.path() + ".lob", std::ios::binary) << "abcdefghij";
  // The script names the blob file without a directory; the file itself lies beside the script.
  const std::string blob_file = std::filesystem::path(db_.path() + ".lob").filename().string();
  EXPECT_FALSE(
      Run("SET SQL DIALECT 3;\n"
          "CREATE TABLE B (ID INTEGER, V BLOB SUB_TYPE TEXT);\n"
          "SET BLOBFILE '" +
          blob_file +
          "';\n"
          "INSERT INTO B VALUES (1, :H00000002_00000003);\n"
          "INSERT INTO B VALUES (2, :H0000000A_00000000);\n"
          "INSERT INTO B VALUES (3, :H00000008_00000005);\n"));
  // The third reaches past the end of the file: it is reported, not stored as NULL.
  ASSERT_EQ(errors_.size(), 1u) << testing::PrintToString(errors_);
  EXPECT_EQ(errors_[0].rfind("Line 6: ", 0), 0u) << errors_[0];
  // The parameter names hold an offset and a length in hex. 2 and 3 pick "cde" out of the ten
  // bytes, and 0A with length 0 gives an empty text that is not NULL. 8 and 5 would need 13 bytes,
  // so row 3 is missing.
  EXPECT_EQ(Query("SELECT ID, V, V IS NULL FROM B ORDER BY ID"), (Rows{"1|cde|false", "2||false"}));
}

TEST_F(UpdateScriptRun, DescribeStatementsOfTheComparerRunAsDescriptions) {
  db_.Execute({"CREATE TABLE A (X INTEGER)"});
  TIBSQLExec exec;
  exec.OnErrorMessage = [this](const std::string& message) { errors_.push_back(message); };
  // Added as an ordinary statement, so it has to be recognised as a description by its text. The
  // doubled quotes inside the literal are stored as single ones.
  exec.AddStatement("DESCRIBE TABLE A\r\n'Товары ''шт'''", TStatementKind::Statement);
  exec.AddStatement("DESCRIBE FIELD X TABLE A\r\n'Количество'", TStatementKind::Statement);
  exec.DBCConnection = &connection_;
  EXPECT_TRUE(exec.Execute());
  EXPECT_EQ(errors_, Rows{});
  EXPECT_EQ(Query("SELECT RDB$DESCRIPTION FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'A'"),
            Rows{"Товары 'шт'"});
  EXPECT_EQ(Query("SELECT RDB$DESCRIPTION FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'A'"),
            Rows{"Количество"});
}

TEST(ConnectStatement, ValuesAreReadAsLiterals) {
  const struct {
    const char* text;
    Rows fields;  // database, user, password, role
  } kCases[] = {
      {"connect 'srv:/db/shop.fdb' user 'SYSDBA' password 'pw' role 'CLERK'",
       {"srv:/db/shop.fdb", "SYSDBA", "pw", "CLERK"}},
      {"CONNECT '/db/shop.fdb' USER 'ANNA' PASSWORD 'x'", {"/db/shop.fdb", "ANNA", "x", ""}},
      {"Connect '/db/o''brien.fdb' User 'O''BRIEN'", {"/db/o'brien.fdb", "O'BRIEN", "", ""}},
  };
  for (const auto& [text, fields] : kCases) {
    TIBSQLExec exec;
    // A role from an earlier connection must not survive: the cases without a ROLE clause expect
    // it to be empty.
    exec.ConnectionOptions.RoleName = "LEFT OVER";
    exec.ParseConnectStatement(text);
    const TConnectionOptions& options = exec.ConnectionOptions;
    // The fields are compared with quotes removed and doubled quotes joined, so 'O''BRIEN' gives
    // O'BRIEN. The keywords are written in different cases on purpose.
    EXPECT_EQ((Rows{options.DatabaseName, options.UserName, options.Password, options.RoleName}), fields)
        << text;
  }
}

}  // namespace
}  // namespace dbc
