#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "block_fixture.h"
#include "fb/transaction.h"
#include "temp_database.h"

namespace qvs {
namespace {

using Rows = std::vector<std::string>;

// Blocks on a real embedded database: DEFAULT is bound to the test's attachment and transaction.
class BlockSql : public BlockTest {
 protected:
  void SetUp() override {
    BlockTest::SetUp();
    db_.Execute({"CREATE TABLE T (A INTEGER, B VARCHAR(40), N NUMERIC(15,2), D DATE, X BLOB SUB_TYPE TEXT)",
                 "CREATE PROCEDURE TWICE (V INTEGER) RETURNS (R INTEGER, S VARCHAR(10)) AS "
                 "BEGIN R = V * 2; S = 'r' || :R; SUSPEND; END"});
    db_.Execute({"INSERT INTO T (A, B, N) VALUES (1, 'one', 1.25)",
                 "INSERT INTO T (A, B, N) VALUES (2, 'two', 2.5)",
                 "INSERT INTO T (A, B, N) VALUES (3, 'three', NULL)"});
    transaction_ = std::make_unique<fb::Transaction>(db_.attachment());
  }

  void RunOnDb(const std::string& text) {
    block_.SetText(text);
    block_.Prepare();
    ASSERT_TRUE(block_.GetPrepared()) << block_.SyntaxErrorMessage();
    block_.GetDefaultConnection()->Bind(&db_.attachment(), transaction_.get());
    block_.Execute();
  }

  // Runs `text` as it runs and counted, when every statement takes the statement loop: both runs
  // must give `rows` and `errors`.
  void ExpectCountedRunToAgree(const std::string& text, const Rows& rows, const Rows& errors,
                               const std::string& trace) {
    for (const std::uint64_t step_limit : {0, 1000000}) {
      SCOPED_TRACE(trace + (step_limit != 0 ? ", counted" : ""));
      rows_.clear();
      errors_.clear();
      block_.Flow().step_limit = step_limit;
      RunOnDb(text);
      EXPECT_EQ(rows_, rows);
      EXPECT_EQ(ErrorTexts(), errors);
    }
    block_.Flow().step_limit = 0;
  }

  // Rows as this test's transaction sees them.
  Rows Query(const std::string& sql) {
    fb::Statement statement(*transaction_, sql);
    statement.Execute();
    Rows rows;
    while (statement.Fetch()) {
      std::string row;
      for (std::size_t i = 0; i < statement.ColumnCount(); ++i) {
        row +=
            (i > 0 ? "|" : "") + (statement.IsNull(i) ? std::string("<null>") : statement.Get(i).AsString());
      }
      rows.push_back(row);
    }
    return rows;
  }

  std::vector<std::string> ErrorTexts() const {
    std::vector<std::string> texts;
    for (const auto& error : errors_) {
      texts.push_back((error.handled_inside ? "!" : "") + error.message);
    }
    return texts;
  }

  testsupport::TempDatabase db_;
  std::unique_ptr<fb::Transaction> transaction_;
};

std::string Block(const std::string& declarations, const std::string& body) {
  return "EXECUTE QVSBLOCK\nRETURNS (R VARCHAR(300))\nAS\n" + declarations + "\nBEGIN\n  R = '';\n" + body +
         "\nEND";
}

TEST_F(BlockSql, ValuesOfEveryTypeRoundTripThroughInsertAndSelectInto) {
  RunOnDb(Block(
      "DECLARE VARIABLE A INTEGER = 7; DECLARE VARIABLE B VARCHAR(40) = 'it''s ? Привіт';\n"
      "DECLARE VARIABLE N NUMERIC(15,2) = 12345678901.23; DECLARE VARIABLE D DATE = '29.02.2024';\n"
      "DECLARE VARIABLE X BLOB SUB_TYPE TEXT = 'long text'; DECLARE VARIABLE Z VARCHAR(5) = NULL;\n"
      "DECLARE VARIABLE A2 INTEGER; DECLARE VARIABLE B2 VARCHAR(40); DECLARE VARIABLE N2 NUMERIC(15,2);\n"
      "DECLARE VARIABLE D2 DATE; DECLARE VARIABLE X2 BLOB SUB_TYPE TEXT; DECLARE VARIABLE Z2 VARCHAR(5) = "
      "'set';",
      "INSERT INTO T (A, B, N, D, X) VALUES (:A, :B, :N, :D, :X);\n"
      "INSERT INTO T (A, B) VALUES (8, :Z);\n"
      "SELECT A, B, N, D, X FROM T WHERE A = :A INTO :A2, :B2, :N2, :D2, :X2;\n"
      "SELECT B FROM T WHERE A = 8 INTO :Z2;\n"
      "IF (N2 = N AND D2 = D) THEN R = 'same|';\n"
      "R = R || A2 || '|' || B2 || '|' || N2 || '|' || X2 || '|' || COALESCE(Z2, 'null'); SUSPEND;"));
  EXPECT_EQ(ErrorTexts(), Rows{});
  EXPECT_EQ(rows_, Rows{"same|7|it's ? Привіт|12345678901.23|long text|null"});
  EXPECT_EQ(Query("SELECT A, B, N, D, X FROM T WHERE A = 7"),
            Rows{"7|it's ? Привіт|12345678901.23|2024-02-29|long text"});
}

TEST_F(BlockSql, SelectIntoEdgeCases) {
  RunOnDb(
      Block("DECLARE VARIABLE V VARIANT = 'kept'; DECLARE VARIABLE W VARIANT; DECLARE VARIABLE C INTEGER;",
            "SELECT B FROM T WHERE A = 99 INTO :V;\n"    // no row: unchanged
            "SELECT A, B FROM T WHERE A = 2 INTO :W;\n"  // one target: the row, keyed by column
            "SELECT COUNT(*) FROM T INTO :C;\n"
            "R = V || '/' || W[0] || W['B'] || '/' || C;\n"
            "WITH Q AS (SELECT MAX(A) M FROM T) SELECT M FROM Q INTO :C; R = R || '/' || C; SUSPEND;"));
  EXPECT_EQ(ErrorTexts(), Rows{});
  EXPECT_EQ(rows_, Rows{"kept/2two/3/3"});
}

TEST_F(BlockSql, ForSelectLoopsAndEmptyResultSkipsTheBody) {
  RunOnDb(
      Block("DECLARE VARIABLE A INTEGER; DECLARE VARIABLE B VARCHAR(40); DECLARE VARIABLE M INTEGER = 1;",
            "FOR SELECT A, B FROM T WHERE A >= :M ORDER BY A INTO :A, :B DO R = R || A || B || ';';\n"
            "FOR SELECT A FROM T WHERE A > 100 INTO :A DO R = 'ran';\n"
            "FOR SELECT A, B FROM T ORDER BY A DESC AS CURSOR c DO R = R || c.B;\n"
            "FOR EXECUTE STATEMENT 'SELECT A FROM T WHERE A > :M ORDER BY A' INTO :A DO R = R || '#' || A;\n"
            "SUSPEND;"));
  EXPECT_EQ(ErrorTexts(), Rows{});
  EXPECT_EQ(rows_, Rows{"1one;2two;3three;threetwoone#2#3"});
}

TEST_F(BlockSql, ErrorInsideForSelectKeepsEarlierWorkAndTheLoopStartsAfreshLater) {
  RunOnDb(Block("DECLARE VARIABLE A INTEGER; DECLARE VARIABLE K INTEGER = 0;",
                "WHILE (K < 2) DO BEGIN K = K + 1;\n"
                "  TRY\n"
                "    FOR SELECT A FROM T ORDER BY A INTO :A DO BEGIN\n"
                "      R = R || A;\n"
                "      IF (A = 2) THEN EXCEPTION E1 'stop at ' || A;\n"
                "      INSERT INTO T (A, B) VALUES (:A + 10 * :K, 'copy');\n"
                "    END\n"
                "  EXCEPT R = R || '!'; END\n"
                "END SUSPEND;"));
  EXPECT_EQ(rows_, Rows{"12!12!"});
  EXPECT_EQ(ErrorTexts(), (Rows{"!stop at 2", "!stop at 2"}));
  // The block neither commits nor rolls back: the rows before the error are in the transaction.
  EXPECT_EQ(Query("SELECT A FROM T WHERE B = 'copy' ORDER BY A"), (Rows{"11", "21"}));
}

// A loop whose body only computes runs its passes by itself: a stop and the step limit still end
// it before the next statement, the loop's own next pass counted as one.
TEST_F(BlockSql, AComputingLoopEndsAtAStopAndAtTheStepLimit) {
  const std::string text =
      Block("DECLARE VARIABLE A INTEGER;",
            "FOR SELECT T1.A FROM T T1, T T2, T T3, T T4, T T5 INTO :A DO R = R || 'x';\n"
            "SUSPEND;");
  const auto result = [this] { return block_.GetOutputVars().front()->Value().ToString(); };
  int asked = 0;
  block_.Events().stop_requested = [&asked] { return ++asked > 50; };
  RunOnDb(text);
  EXPECT_EQ(ErrorTexts(), Rows{});
  EXPECT_EQ(rows_, Rows{});
  // R = '' and the loop's first pass are the first two statements; then each pass asks twice.
  EXPECT_EQ(result(), std::string(24, 'x'));

  block_.Events().stop_requested = nullptr;
  block_.Flow().step_limit = 50;
  RunOnDb(text);
  EXPECT_EQ(ErrorTexts(), Rows{"The step limit of the block is reached"});
  EXPECT_EQ(result(), std::string(24, 'x'));
  block_.Flow().step_limit = 0;
  RunOnDb(text);
  EXPECT_EQ(result(), std::string(243, 'x'));
}

// A loop body of integer assignments runs outside the statement loop; whatever its values turn out
// to be (NULL, too large for the variable, beyond 64 bits, another type), each case must give what
// a counted run, which always takes the statement loop, gives.
TEST_F(BlockSql, AnIntegerLoopBodyGivesWhatTheStatementLoopGives) {
  db_.Execute({"CREATE TABLE NUMS (ID INTEGER, V INTEGER, W BIGINT)"});
  db_.Execute({"INSERT INTO NUMS VALUES (1, 1, 1)", "INSERT INTO NUMS VALUES (2, 2, 9223372036854775000)",
               "INSERT INTO NUMS VALUES (3, NULL, 5)", "INSERT INTO NUMS VALUES (4, 2147483000, -2)",
               "INSERT INTO NUMS VALUES (5, -5, 9223372036854775000)"});
  struct Case {
    std::string declarations;
    std::string body;
    std::string select;
    Rows rows;
    Rows errors = {};
  };
  const std::string integers = "DECLARE VARIABLE V INTEGER; DECLARE VARIABLE W BIGINT; ";
  const Case cases[] = {
      {integers + "DECLARE VARIABLE S INTEGER = 0; DECLARE VARIABLE N INTEGER = 0;",
       "N = N + 1; S = S - V * 2; S = S + 1;",
       "SELECT V, W FROM NUMS WHERE ID IN (1, 2, 5)",
       {"3|7"}},
      // The NULL stops the pass at its second assignment: the first is not done twice.
      {integers + "DECLARE VARIABLE S INTEGER = 0; DECLARE VARIABLE N INTEGER = 0;",
       "N = N + 1; S = S + V;",
       "SELECT V, W FROM NUMS ORDER BY ID",
       {"5|<null>"}},
      // A sum past 32 bits into an INTEGER, past 64 bits into a BIGINT: the server's errors.
      {integers + "DECLARE VARIABLE S INTEGER = 2147483000; DECLARE VARIABLE N INTEGER = 0;",
       "N = N + 1; S = S + V;",
       "SELECT V, W FROM NUMS WHERE ID IN (1, 2, 4) ORDER BY ID",
       {},
       {"arithmetic exception, numeric overflow, or string truncation\n-numeric value is out of range"}},
      {integers + "DECLARE VARIABLE S BIGINT = 0; DECLARE VARIABLE N INTEGER = 0;",
       "N = N + 1; S = S + W;",
       "SELECT V, W FROM NUMS WHERE ID IN (2, 5)",
       {},
       {"Integer overflow.  The result of an integer operation caused the most significant bit of the result "
        "to carry."}},
      // Kinds the variable converts to: a NUMERIC sum, a SMALLINT, a comparison into a BOOLEAN.
      {integers + "DECLARE VARIABLE S NUMERIC(15,2) = 0.5; DECLARE VARIABLE N SMALLINT = 0;",
       "N = N + 1; S = S + V;",
       "SELECT V, W FROM NUMS WHERE ID IN (1, 2, 5)",
       {"3|-1.50"}},
      {integers + "DECLARE VARIABLE S BOOLEAN = FALSE; DECLARE VARIABLE N BIGINT = 0;",
       "N = N + W; S = V < 2;",
       "SELECT V, W FROM NUMS WHERE ID IN (1, 4)",
       {"-1|False"}},
  };
  for (const Case& c : cases) {
    const std::string text = "EXECUTE QVSBLOCK RETURNS (C VARCHAR(30), R VARCHAR(60)) AS " + c.declarations +
                             " BEGIN FOR " + c.select + " INTO :V, :W DO BEGIN " + c.body +
                             " END C = N; R = S; SUSPEND; END";
    ExpectCountedRunToAgree(text, c.rows, c.errors, c.body + " " + c.select);
  }
}

// A loop body of plain assignments that are not all integer ones: text and floats are stored as
// the assignment stores them, and a value its variable refuses fails with that statement.
TEST_F(BlockSql, APlainLoopBodyOfTextAndFloatsGivesWhatTheStatementLoopGives) {
  db_.Execute({"CREATE TABLE WORDS (ID INTEGER, W VARCHAR(10), X DOUBLE PRECISION)"});
  db_.Execute({"INSERT INTO WORDS VALUES (1, 'ab', 0.5)", "INSERT INTO WORDS VALUES (2, 'cde', 2)",
               "INSERT INTO WORDS VALUES (3, 'f', 1)"});
  const struct {
    std::string declarations;
    std::string body;
    Rows rows;
    Rows errors;
  } cases[] = {
      {"DECLARE VARIABLE S VARCHAR(20) = ''; DECLARE VARIABLE N DOUBLE PRECISION = 0;",
       "S = S || W || ID; N = N + X * ID;",
       {"ab1cde2f3|7.5"},
       {}},
      {"DECLARE VARIABLE S VARCHAR(4) = ''; DECLARE VARIABLE N INTEGER = 0;",
       "N = N + ID; S = S || W;",
       {},
       {"arithmetic exception, numeric overflow, or string truncation\n-string "
        "right truncation\n-expected length 4, actual 5"}},
  };
  for (const auto& c : cases) {
    const std::string text =
        "EXECUTE QVSBLOCK RETURNS (R VARCHAR(60)) AS DECLARE VARIABLE ID INTEGER; "
        "DECLARE VARIABLE W VARCHAR(10); DECLARE VARIABLE X DOUBLE PRECISION; " +
        c.declarations + " BEGIN FOR SELECT ID, W, X FROM WORDS ORDER BY ID INTO :ID, :W, :X DO BEGIN " +
        c.body + " END R = S || '|' || N; SUSPEND; END";
    ExpectCountedRunToAgree(text, c.rows, c.errors, c.body);
  }
}

TEST_F(BlockSql, ExecuteStatementAndProcedure) {
  RunOnDb(
      Block("DECLARE VARIABLE V VARIANT; DECLARE VARIABLE I INTEGER = 21; DECLARE VARIABLE S VARCHAR(10);"
            "DECLARE VARIABLE Q VARCHAR(100);",
            "EXECUTE STATEMENT 'CREATE TABLE U (K INTEGER)';\n"  // DDL goes without parameter parsing
            "EXECUTE STATEMENT 'EXECUTE BLOCK AS DECLARE X INTEGER; BEGIN X = 1; END';\n"
            "Q = 'SELECT B FROM T WHERE A = :I';\n"
            "I = 3; EXECUTE STATEMENT Q INTO :V; R = V;\n"
            "I = 1; EXECUTE STATEMENT Q INTO :V; R = R || V;\n"
            "EXECUTE PROCEDURE TWICE :I RETURNING_VALUES :I, :S; R = R || '/' || I || S;\n"
            "SUSPEND;"));
  EXPECT_EQ(ErrorTexts(), Rows{});
  EXPECT_EQ(rows_, Rows{"threeone/2r2"});
}

// VALUES :A takes the values from the items of an array, for INSERT and EXECUTE STATEMENT alike;
// an EXECUTE STATEMENT whose parameters and items do not pair up is refused, not run with NULLs.
TEST_F(BlockSql, ValuesFromAnArray) {
  RunOnDb(Block("DECLARE VARIABLE REC VARIANT; DECLARE VARIABLE K VARIANT; DECLARE VARIABLE V VARIANT;",
                "REC = qvsc_Array(10, 'ten', 1.5);\n"
                "INSERT INTO T (A, B, N) VALUES :REC;\n"
                "REC[0] = 11; REC[1] = 'eleven'; REC[2] = NULL;\n"
                "INSERT INTO T (A, B, N) VALUES :REC;\n"
                "REC = qvsc_Array(12, 'twelve');\n"
                "EXECUTE STATEMENT 'INSERT INTO T (A, B) VALUES (?, ?)' VALUES :REC;\n"
                "K = qvsc_Array(11);\n"
                "EXECUTE STATEMENT 'SELECT B FROM T WHERE A = :X' VALUES :K INTO :V; R = V;\n"
                "TRY EXECUTE STATEMENT 'SELECT B FROM T WHERE A = ? AND B = ?' VALUES :K INTO :V;\n"
                "EXCEPT R = R || ' refused'; END SUSPEND;"));
  EXPECT_EQ(rows_, Rows{"eleven refused"});
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].message, "The array K has 1 values for 2 parameters of the statement");
  EXPECT_EQ(Query("SELECT A, B, N FROM T WHERE A >= 10 ORDER BY A"),
            (Rows{"10|ten|1.50", "11|eleven|<null>", "12|twelve|<null>"}));
}

// AS DATASET gives the variable of the dataset's name a handle, which works wherever it is copied.
TEST_F(BlockSql, TheDatasetVariableHoldsItsHandle) {
  RunOnDb(Block(
      "DECLARE VARIABLE H VARIANT;",
      "SELECT A FROM T AS DATASET DS; H = DS;\n"
      "qvsc_SetUserProp(H, 'origin', 'T');\n"
      "R = (DS IS NOT NULL) || ' ' || qvsc_ds_RecordCount(H) || ' ' || qvsc_GetUserProp(DS, 'origin');\n"
      "EXECUTE STATEMENT 'SELECT B FROM T' AS DATASET D2;\n"
      "R = R || ' ' || (D2 <> DS) || ' ' || qvsc_ds_RecordCount(D2); SUSPEND;"));
  EXPECT_EQ(ErrorTexts(), Rows{});
  EXPECT_EQ(rows_, Rows{"True 3 T True 3"});
}

TEST_F(BlockSql, CursorsOpenFetchAndClose) {
  RunOnDb(
      Block("DECLARE VARIABLE A INTEGER; DECLARE VARIABLE B VARCHAR(40); DECLARE VARIABLE M INTEGER = 1;\n"
            "DECLARE VARIABLE K INTEGER; DECLARE c CURSOR FOR (SELECT A, B FROM T WHERE A > :M ORDER BY A);",
            "FETCH c INTO :A, :B; K = ROW_COUNT; R = 'closed:' || K || COALESCE(A, '-') || ';';\n"
            "OPEN c; WHILE (1 = 1) DO BEGIN FETCH c INTO :A, :B; IF (ROW_COUNT = 0) THEN BREAK; "
            "R = R || A || B; END CLOSE c;\n"
            "M = 2; OPEN c; FETCH c INTO :A, :B; R = R || ';again:' || A; CLOSE c; SUSPEND;"));
  EXPECT_EQ(ErrorTexts(), Rows{});
  EXPECT_EQ(rows_, Rows{"closed:0-;2two3three;again:3"});
}

// A SCROLL cursor moves both ways; ROW_COUNT tells whether a FETCH found a row, and a FETCH that
// finds none leaves the INTO variables as they were.
TEST_F(BlockSql, ScrollCursorsMoveEveryWay) {
  RunOnDb(
      Block("DECLARE VARIABLE A INTEGER; DECLARE VARIABLE K INTEGER;\n"
            "DECLARE c SCROLL CURSOR FOR (SELECT A FROM T ORDER BY A);",
            "UPDATE T SET B = B WHERE A < 3; A = 0;\n"
            "FETCH NEXT FROM c INTO :A; R = 'closed:' || A || ROW_COUNT;\n"
            "OPEN c;\n"
            "FETCH NEXT FROM c INTO :A; R = R || ' next:' || A;\n"
            "FETCH NEXT FROM c INTO :A; R = R || A;\n"
            "FETCH PRIOR FROM c INTO :A; R = R || ' prior:' || A;\n"
            "FETCH PRIOR FROM c INTO :A; R = R || A || ROW_COUNT;\n"
            "FETCH LAST FROM c INTO :A; R = R || ' last:' || A;\n"
            "FETCH FIRST FROM c INTO :A; R = R || ' first:' || A;\n"
            "FETCH ABSOLUTE -1 FROM c INTO :A; R = R || ' absolute:' || A;\n"
            "FETCH ABSOLUTE 1 FROM c INTO :A; R = R || A;\n"
            "K = 2; FETCH ABSOLUTE K + 1 FROM c INTO :A; R = R || A;\n"
            "FETCH ABSOLUTE 4 FROM c INTO :A; R = R || A || ROW_COUNT;\n"
            "FETCH RELATIVE -1 FROM c INTO :A; R = R || ' relative:' || A;\n"
            "FETCH RELATIVE 1 FROM c INTO :A; R = R || A || ROW_COUNT;\n"
            "CLOSE c; OPEN c; FETCH c INTO :A; R = R || ' again:' || A; CLOSE c; SUSPEND;"));
  EXPECT_EQ(ErrorTexts(), Rows{});
  EXPECT_EQ(rows_, Rows{"closed:02 next:12 prior:110 last:3 first:1 absolute:31330 relative:231 again:1"});
}

TEST_F(BlockSql, BlockCopiesRowsBetweenTwoConnections) {
  testsupport::TempDir dir;
  const std::string other = (dir.path() / "other.fdb").string();
  RunOnDb(Block(
      "DECLARE VARIABLE CN VARIANT; DECLARE VARIABLE A INTEGER; DECLARE VARIABLE B VARCHAR(40);",
      "CREATE DATABASE '" + other +
          "' USER 'SYSDBA' PASSWORD 'pw' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;\n"
          "CREATE CONNECTION cn DBNAME '" +
          other +
          "' USER 'SYSDBA' PASSWORD 'pw' NAMES UTF8;\n"
          "USE cn; EXECUTE STATEMENT 'CREATE TABLE COPY (A INTEGER, B VARCHAR(40))'; COMMIT; USE DEFAULT;\n"
          "FOR SELECT A, B FROM T ORDER BY A INTO :A, :B DO INSERT INTO cn.COPY VALUES (:A, :B);\n"
          "R = ROW_COUNT; USE cn; COMMIT; INSERT INTO COPY VALUES (0, 'rolled back');\n"
          "CLOSE CONNECTION cn; R = R || '/' || COALESCE(CN, 'closed');\n"
          "INSERT INTO T (A) VALUES (100); SUSPEND;"));
  EXPECT_EQ(ErrorTexts(), Rows{});
  // After USE cn, the DEFAULT connection is active again once cn is closed.
  EXPECT_EQ(rows_, Rows{"0/closed"});
  EXPECT_EQ(testsupport::QueryRows(other, "SELECT A, B FROM COPY ORDER BY A"),
            (Rows{"1|one", "2|two", "3|three"}));
  EXPECT_EQ(Query("SELECT COUNT(*) FROM T WHERE A = 100"), Rows{"1"});

  rows_.clear();
  RunOnDb(Block("DECLARE VARIABLE CN VARIANT;",
                "TRY USE CN; EXCEPT R = 'no such connection'; SUSPEND; END\n"
                "DROP DATABASE '" +
                    other + "' USER 'SYSDBA' PASSWORD 'pw';"));
  EXPECT_EQ(rows_, Rows{"no such connection"});
  EXPECT_FALSE(std::filesystem::exists(other));
}

// A value or condition the server computes is prepared once and run again: every run takes the
// pass's values, DDL on what it reads commits and is seen, and another connection runs its own.
TEST_F(BlockSql, ServerExpressionsTakeEachPassValuesAndFollowDdlAndConnections) {
  testsupport::TempDir dir;
  const std::string other = (dir.path() / "other.fdb").string();
  RunOnDb(Block(
      "DECLARE VARIABLE I INTEGER = 0; DECLARE VARIABLE N INTEGER; DECLARE VARIABLE V VARIANT;",
      "WHILE (I < 4) DO BEGIN\n"
      "  N = (SELECT COUNT(*) FROM T WHERE A <= :I);\n"
      "  IF ((SELECT COUNT(*) FROM T WHERE A < :I) > 1) THEN R = R || '+';\n"
      "  R = R || N; I = I + 1;\n"
      "END\n"
      "V = 2; R = R || ' ' || LPAD(V, 3, '0'); V = 'ab'; R = R || LPAD(V, 3, '0');\n"
      "EXECUTE STATEMENT 'DROP TABLE T'; COMMIT;\n"
      "EXECUTE STATEMENT 'CREATE TABLE T (A INTEGER)'; COMMIT; INSERT INTO T VALUES (0);\n"
      "N = (SELECT COUNT(*) FROM T WHERE A <= :I); R = R || ' ' || N;\n"
      "CREATE DATABASE '" +
          other + "' USER 'SYSDBA' PASSWORD 'pw' DEFAULT CHARACTER SET UTF8;\n" +
          "CREATE CONNECTION cn DBNAME '" + other +
          "' USER 'SYSDBA' PASSWORD 'pw' NAMES UTF8;\n"
          "USE cn; EXECUTE STATEMENT 'CREATE TABLE T (A INTEGER)'; COMMIT;\n"
          "INSERT INTO T VALUES (1); INSERT INTO T VALUES (2);\n"
          "N = (SELECT COUNT(*) FROM T WHERE A <= :I); R = R || ' ' || N; USE DEFAULT;\n"
          "N = (SELECT COUNT(*) FROM T WHERE A <= :I); R = R || ' ' || N; CLOSE CONNECTION cn; SUSPEND;"));
  EXPECT_EQ(ErrorTexts(), Rows{});
  EXPECT_EQ(rows_, Rows{"012+3 0020ab 1 2 1"});
}

// The SQL functions the block computes itself give what the server would on the connection: UTF8
// text in characters, the server's own error where it refuses a call, and the database's function
// where it declares one of the same name.
TEST_F(BlockSql, SqlFunctionsTheBlockComputesAreTheServersOnTheConnection) {
  RunOnDb(Block("DECLARE VARIABLE S VARCHAR(20) = 'ґанок';",
                "R = UPPER(S) || CHAR_LENGTH(S) || OCTET_LENGTH(S) || SUBSTRING(S FROM 2 FOR 2) || "
                "POSITION('н', S) || POSITION('к' IN S) || TRIM(LEADING 'ґ' FROM S); SUSPEND;"));
  EXPECT_EQ(ErrorTexts(), Rows{});
  EXPECT_EQ(rows_, Rows{"ҐАНОК510ан35анок"});

  rows_.clear();
  RunOnDb(Block("DECLARE VARIABLE I INTEGER = 0;", "R = MOD(7, I); SUSPEND;"));
  ASSERT_EQ(ErrorTexts().size(), 1u);
  EXPECT_NE(ErrorTexts().front().find("Integer divide by zero"), std::string::npos) << ErrorTexts().front();

  errors_.clear();
  rows_.clear();
  db_.Execute({"CREATE FUNCTION MOD (A INTEGER, B INTEGER) RETURNS INTEGER AS BEGIN RETURN 42; END"});
  transaction_->Commit();  // the next one sees the function, as the server's lookup in it does
  RunOnDb(Block("DECLARE VARIABLE I INTEGER = 3;", "R = MOD(7, I) || ABS(-2); SUSPEND;"));
  EXPECT_EQ(ErrorTexts(), Rows{});
  EXPECT_EQ(rows_, Rows{"422"});
}

// COALESCE and IIF compute only the value they take: where one they pass over could fail, or
// where the server pads literal texts to one length, the server computes the statement. What the
// block computes, verified, is what the server gives; a call the server refuses stays its error.
TEST_F(BlockSql, ChoosingFunctionsKeepTheServersLazinessAndTypes) {
  block_.SetVerifyFastRoads(true);
  RunOnDb(Block(
      "DECLARE VARIABLE I INTEGER = 0; DECLARE VARIABLE N INTEGER; DECLARE VARIABLE S VARCHAR(10) = "
      "'ab'; DECLARE VARIABLE D TIMESTAMP = '2026-12-27 10:00';",
      "R = IIF(I = 0, 0, 10 / I) || '/' || COALESCE(N, I, 1 / I) || '|' || IIF(I = 0, 'a', 'bcd') || '|' ||\n"
      "  IIF(I = 0, S, 'bcd') || COALESCE(N, 5) || COALESCE(NULLIF(I, 0), 9) || COALESCE(NULLIF(S, ''), "
      "'-');\n"
      "R = R || '|' || LPAD(S, 5, '.') || RPAD(I, 3, 'ї') || REPLACE(S, 'b', 'ґ') || LEFT(S, 1) ||\n"
      "  RIGHT(S, 1) || REVERSE(S) || '|' || EXTRACT(WEEKDAY FROM D) || EXTRACT(YEARDAY FROM D); SUSPEND;"));
  EXPECT_EQ(ErrorTexts(), Rows{});
  // The exact division makes the server's IIF a NUMERIC; an integer padded with a letter beyond
  // ASCII is the server's too (RPAD(0, 3, 'ї') is '0ї' there).
  EXPECT_EQ(rows_, Rows{"0.000000000000000/0|a  |ab59ab|...ab0їaґabba|0360"});

  rows_.clear();
  RunOnDb(Block("DECLARE VARIABLE S VARCHAR(10) = 'ab';", "R = LPAD(S, 1, 2, 3); SUSPEND;"));
  EXPECT_EQ(ErrorTexts().size(), 1u);
  EXPECT_EQ(rows_, Rows{});
}

TEST_F(BlockSql, NamedDatasetsAndSelectResultsExportAsSeparatedValues) {
  testsupport::TempDir dir;
  const std::string kept = (dir.path() / "kept.csv").string();
  const std::string direct = (dir.path() / "direct.csv").string();
  const std::string named = (dir.path() / "named.csv").string();
  RunOnDb(Block(
      "DECLARE VARIABLE DS VARIANT; DECLARE VARIABLE M INTEGER = 1; DECLARE VARIABLE F VARCHAR(200) = '" +
          named + "'; DECLARE VARIABLE O VARCHAR(100) = 'Delimiter=,;OmitCaptions';",
      "SELECT A, B FROM T WHERE A > 2 AS DATASET ds;\n"
      "SELECT A, B, N FROM T WHERE A > :M ORDER BY A AS DATASET ds;\n"  // refilled under its name
      "INSERT INTO T (A, B) VALUES (4, 'say \"hi\"; bye');\n"
      "qvsc_ds_Export(DS, 2, '" +
          kept +
          "', 'QuoteStrings');\n"
          "SELECT A, B, N FROM T WHERE A >= :M ORDER BY A EXPORT AS csv INTO '" +
          direct +
          "' OPTIONS 'Delimiter=,;OmitCaptions';\n"
          "SELECT A, B, N FROM T WHERE A >= :M ORDER BY A EXPORT AS csv INTO F OPTIONS O;\n"
          "R = qvsc_ds_Close(DS) || qvsc_ds_Close(DS); SUSPEND;\n"
          "SELECT A FROM T EXPORT AS nosuch INTO '" +
          direct + "' OPTIONS '';"));
  EXPECT_EQ(rows_, Rows{"TrueFalse"});
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].message, "Unsupported export format: NOSUCH");
  const auto text = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // The dataset was read before the INSERT; NULL is an empty value; numbers take the float pattern.
  EXPECT_EQ(text(kept), "A;B;N\r\n2;\"two\";2.50\r\n3;\"three\";\r\n");
  EXPECT_EQ(text(direct), "1,one,1.25\r\n2,two,2.50\r\n3,three,\r\n4,\"say \"\"hi\"\"; bye\",\r\n");
  EXPECT_EQ(text(named), text(direct));  // the file name and the options from variables
}

// One source of date texts: a JSON export, a date turned into text and a formatted day name all
// follow the program's settings.
TEST_F(BlockSql, DatesAreWrittenInOneFormEverywhere) {
  testsupport::TempDir dir;
  const std::string json = (dir.path() / "dates.json").string();
  RunOnDb(Block("DECLARE VARIABLE D DATE = '09.03.2026';",
                "SELECT DATE '2026-03-09' AS D FROM RDB$DATABASE EXPORT AS json INTO '" + json +
                    "' OPTIONS '';\n"
                    "R = D || ' ' || qvsc_FormatDateTime('dddd dd.mm.yyyy', D); SUSPEND;"));
  EXPECT_EQ(ErrorTexts(), Rows{});
  EXPECT_EQ(rows_, Rows{"09.03.2026 понеділок 09.03.2026"});
  std::ifstream in(json, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("\"09.03.2026\""), std::string::npos) << text;
}

TEST_F(BlockSql, CommitAndRollbackEndTheActiveTransaction) {
  RunOnDb(Block("", "INSERT INTO T (A) VALUES (50); COMMIT; INSERT INTO T (A) VALUES (51); ROLLBACK;"));
  EXPECT_EQ(ErrorTexts(), Rows{});
  EXPECT_EQ(testsupport::QueryRows(db_.path(), "SELECT A FROM T WHERE A >= 50"), Rows{"50"});
}

TEST_F(BlockSql, ServerErrorsGoToTheBlocksHandlers) {
  RunOnDb(Block("DECLARE VARIABLE V VARIANT;",
                "TRY SELECT NOSUCH FROM T INTO :V; EXCEPT R = R || 'select;'; END\n"
                "TRY DELETE FROM NOSUCH; EXCEPT R = R || 'delete;'; END\n"
                "TRY INSERT INTO nowhere.T (A) VALUES (1); EXCEPT R = R || 'connection;'; END\n"
                "SUSPEND; SELECT NOSUCH FROM T INTO :V; R = 'not reached'; SUSPEND;"));
  EXPECT_EQ(rows_, Rows{"select;delete;connection;"});
  ASSERT_EQ(errors_.size(), 4u);
  EXPECT_NE(errors_[2].message.find("There is no connection with name NOWHERE"), std::string::npos);
  EXPECT_FALSE(errors_[3].handled_inside);
}

}  // namespace
}  // namespace qvs
