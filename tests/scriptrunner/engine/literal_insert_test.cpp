// Literal INSERTs run through kept prepared statements: the rows and the errors must be the ones the
// server gives for the statement text itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fb/error.h"
#include "fb/transaction.h"
#include "scriptrunner/engine/execution/script_engine.h"
#include "scriptrunner/engine/state/insert_statement_cache.h"
#include "scriptrunner/engine/state/literal_insert.h"
#include "temp_database.h"

namespace qvs {
namespace {

using Rows = std::vector<std::string>;

// The statement is split into its values and the text around them, so six values leave seven
// pieces. The first piece keeps the column list as written, doubled quotes included. Inside a
// string the comma and brackets separate nothing, and a doubled quote becomes one.
TEST(SplitLiteralInsert, LiteralsComeOutWithTheTypesTheServerGivesThem) {
  const auto insert = SplitLiteralInsert(
      "insert into \"Goods list\" (ID, \"Na\"\"me\", P, Q, R, S)\n values (-5, 'it''s (1, 2)', "
      "2147483648, 12.50, -.5, null)");
  ASSERT_TRUE(insert);
  EXPECT_EQ(insert->pieces,
            (std::vector<std::string>{"insert into \"Goods list\" (ID, \"Na\"\"me\", P, Q, R, S)\n values (",
                                      ", ", ", ", ", ", ", ", ", ", ")"}));
  // The smallest fitting type is taken: -5 fits 32 bits, while 2147483648 is one above their
  // maximum and needs 64. Decimals are stored as digits and a power of ten, so 12.50 is 1250 with
  // -2 and keeps its last zero.
  const std::vector<fb::Value> expected{fb::Value(std::int32_t{-5}),         fb::Value("it's (1, 2)"),
                                        fb::Value(std::int64_t{2147483648}), fb::Value(fb::Numeric{1250, -2}),
                                        fb::Value(fb::Numeric{-5, -1}),      fb::Value()};
  EXPECT_EQ(insert->values, expected);
}

// Refusal is the answer to whatever isn't a bare literal, even where the meaning is plain, as in 1
// + 2 or a trailing comment. 9223372036854775808 is one above the 64-bit maximum. The digits of
// 0.1234567890123456789 would fit 64 bits, yet its 19 decimal places are refused.
TEST(SplitLiteralInsert, AnythingButPlainLiteralsRunsAsWritten) {
  for (const char* sql : {
           "INSERT INTO T VALUES (1 + 2)",
           "INSERT INTO T VALUES (1e3)",
           "INSERT INTO T VALUES (0x1F)",
           "INSERT INTO T VALUES (5.)",
           "INSERT INTO T VALUES (- 5)",
           "INSERT INTO T VALUES (9223372036854775808)",
           "INSERT INTO T VALUES (0.1234567890123456789)",
           "INSERT INTO T VALUES (DATE '2026-01-01')",
           "INSERT INTO T VALUES (_UTF8 'x')",
           "INSERT INTO T VALUES (x'41')",
           "INSERT INTO T VALUES (TRUE)",
           "INSERT INTO T VALUES (CURRENT_DATE)",
           "INSERT INTO T VALUES (?)",
           "INSERT INTO T VALUES (:A)",
           "INSERT INTO T VALUES ('open)",
           "INSERT INTO T VALUES (1) RETURNING A",
           "INSERT INTO T VALUES (1) -- note",
           "INSERT INTO T /* note */ VALUES (1)",
           "INSERT INTO T DEFAULT VALUES",
           "INSERT INTO T SELECT 1 FROM RDB$DATABASE",
           "INSERT INTO T (A + 1) VALUES (1)",
           "UPDATE OR INSERT INTO T VALUES (1)",
       }) {
    EXPECT_FALSE(SplitLiteralInsert(sql)) << sql;
  }
}

// Holds two databases for comparison: the engine fills the one at Path() through a script, and
// RunAsText sends statements straight to reference_. Members are destroyed in reverse order, so
// engine_ goes before dir_, the folder its database lies in.
class LiteralInsertRun : public testing::Test {
 protected:
  void SetUp() override {
    fb::PrepareEmbeddedEngine();
    // Message and codes are stored together, so the same index in errors_ and codes_ means the
    // same failure.
    engine_.Events().OnError = [this](TpFIBScript&, EScriptError& error) {
      errors_.push_back(error.what());
      codes_.push_back(std::to_string(error.ErrorCode) + " " + std::to_string(error.SqlCode));
    };
  }

  std::string Path() const { return (dir_.path() / "literals.fdb").string(); }

  // The script starts with CREATE DATABASE on a fixed path, so a test can call this just once. The
  // UTF8 default gives text columns without a character set of their own the same one in every
  // test.
  void Run(const std::string& body) {
    engine_.ScriptLines() = {"SET SQL DIALECT 3;\nSET LOGINPROMPT OFF;\nCREATE DATABASE '" + Path() +
                             "' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\n" + body};
    engine_.ExecuteScript();
  }

  // What the server makes of each text, on a database of its own: the errors it gives, and their
  // codes in text_codes_.
  std::vector<std::string> RunAsText(const std::vector<std::string>& statements) {
    std::vector<std::string> failures;
    for (const std::string& sql : statements) {
      // Each statement has its own transaction: a failure leaves the earlier rows committed, and
      // the table exists before the first INSERT needs it.
      fb::Transaction transaction(reference_.attachment());
      try {
        transaction.ExecuteImmediate(sql);
        transaction.Commit();
      } catch (const fb::Error& error) {
        failures.push_back(error.what());
        // Written in the same form as codes_, GDS code, space, SQL code, so the two lists compare
        // directly.
        text_codes_.push_back(std::to_string(error.GdsCode()) + " " + std::to_string(error.SqlCode()));
      }
    }
    return failures;
  }

  testsupport::TempDir dir_;
  testsupport::TempDatabase reference_;
  TpFIBScript engine_;
  std::vector<std::string> errors_;
  std::vector<std::string> codes_;
  std::vector<std::string> text_codes_;
};

TEST_F(LiteralInsertRun, RowsAndErrorsAreTheServersOwnReadingOfTheText) {
  const std::string columns =
      " (K INTEGER NOT NULL, N INTEGER, B BIGINT, M NUMERIC(15, 2), D DATE, TS TIMESTAMP, C CHAR(5), "
      "V VARCHAR(10), F DOUBLE PRECISION, S SMALLINT, O BOOLEAN, X VARCHAR(4) CHARACTER SET OCTETS, "
      "W VARCHAR(10) CHARACTER SET WIN1251, L BLOB SUB_TYPE TEXT)";
  // The first four rows must go in although many literals don't match their column type: strings
  // for numbers, 007 for text, 12.5 for an INTEGER. The other ten must fail. Rows 10 and 13 each
  // hold two bad values, so they also check which error is raised first. In row 14 the value needs
  // two decimals, 12345678901234567890 as digits, which is beyond 64 bits.
  const std::vector<std::string> values{
      "(1, 12, 2147483648, 12.345, '2026-1-2', '2026-01-02 10:11:12.5', 'ab', 'Ключ', 1.5, -7, 'true', 'ab', "
      "'Ключ', 'text')",
      "(2, 12.5, -9, 7, '2026-02-28', '2026-02-28', '', 007, 2, 0, 'false', NULL, 'abc', NULL)",
      "(3, -2147483648, 9223372036854775807, -0.005, '28.02.2026', '2026-2-28 1:2', 'Ключ', 1.50, -0.25, "
      "'12', 'TRUE', 'ab''c', '', 'Ключ')",
      "(4, '42', '3000000000', '1.255', NULL, NULL, NULL, 'it''s', '1.5', -32768, NULL, 'Ы', NULL, '')",
      // failures: conversion, overflow, truncation, NULL into NOT NULL, an unknown date, a bad boolean
      "(5, 'x', 1, 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
      "(6, 99999999999, 1, 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
      "(7, 1, 1, 1, NULL, NULL, NULL, 'abcdefghijk', NULL, NULL, NULL, NULL, NULL, NULL)",
      "(NULL, 1, 1, 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
      "(9, 1, 1, 1, '2026-02-30', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
      "(10, 1, 1, 1, NULL, NULL, NULL, NULL, NULL, 32768, 'maybe', NULL, NULL, NULL)",
      "(11, 1, 1, 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'abcde', 'Ї', NULL)",
      "(12, 1, 1, 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, '漢', NULL)",
      "(13, 1, 1, 1, NULL, NULL, 'Ключ ой', NULL, NULL, NULL, NULL, NULL, 'abcdefghijk', NULL)",
      "(14, 1, 1, 123456789012345678.9, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
  };
  // Both scripts are built from the same row texts in the same order, which lets the failures be
  // compared by index.
  std::string script = "CREATE TABLE T" + columns + ";\n";
  std::vector<std::string> as_text{"CREATE TABLE T" + columns};
  for (const std::string& row : values) {
    script += "INSERT INTO T VALUES " + row + ";\n";
    as_text.push_back("INSERT INTO T VALUES " + row);
  }
  Run(script + "COMMIT;\n");
  const std::vector<std::string> text_failures = RunAsText(as_text);

  const std::string select = "SELECT K, N, B, M, D, TS, C, V, F, S, O, X, W, L FROM T ORDER BY K";
  const Rows rows = testsupport::QueryRows(Path(), select);
  // A fixed count is needed as well: if both databases had lost every row, the comparison below
  // would still pass.
  EXPECT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows, testsupport::QueryRows(reference_.path(), select));
  ASSERT_EQ(errors_.size(), text_failures.size());
  EXPECT_EQ(errors_.size(), 10u);
  EXPECT_EQ(codes_, text_codes_);
  for (std::size_t i = 0; i < errors_.size(); ++i) {
    // The engine may add its own text around the server's message, so the message only has to be
    // contained.
    EXPECT_NE(errors_[i].find(text_failures[i]), std::string::npos) << errors_[i] << "\n" << text_failures[i];
  }
}

// The third INSERT repeats the text shape prepared before ALTER TABLE and must still pick up the
// default, giving 3|5. A prepared statement left on U could keep DROP TABLE from going through,
// and after the table is created again the same INSERT has to store into a VARCHAR.
TEST_F(LiteralInsertRun, DdlMeetsNoKeptStatement) {
  Run("CREATE TABLE T (A INTEGER);\n"
      "INSERT INTO T (A) VALUES (1);\n"
      "INSERT INTO T (A) VALUES (2);\n"
      "ALTER TABLE T ADD B INTEGER DEFAULT 5;\n"
      "INSERT INTO T (A) VALUES (3);\n"
      "COMMIT;\n"
      "CREATE TABLE U (A INTEGER);\n"
      "INSERT INTO U (A) VALUES (1);\n"
      "COMMIT;\n"
      "DROP TABLE U;\n"
      "CREATE TABLE U (A VARCHAR(5));\n"
      "INSERT INTO U (A) VALUES (1);\n"
      "COMMIT;\n");
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(testsupport::QueryRows(Path(), "SELECT A, B FROM T ORDER BY A"),
            (Rows{"1|<null>", "2|<null>", "3|5"}));
  EXPECT_EQ(testsupport::QueryRows(Path(), "SELECT A FROM U"), Rows{"1"});
}

TEST(InsertStatementCache, KeepsLiteralInsertsAndLeavesTheRestToTheText) {
  testsupport::TempDatabase db;
  db.Execute(
      {"CREATE TABLE T (A INTEGER, V VARCHAR(10), W VARCHAR(10) CHARACTER SET WIN1251, "
       "L BLOB SUB_TYPE TEXT)"});
  // Declared after db and before the transaction, so at the end the transaction goes first and the
  // cache is gone before the database.
  InsertStatementCache cache;
  fb::Transaction transaction(db.attachment());
  // The target is a BLOB, so the 9000 characters would fit the column; it is the parameter that is
  // too short.
  const std::string long_text = "INSERT INTO T (A, L) VALUES (8, '" + std::string(9000, 'x') + "')";
  const struct {
    std::string sql;
    bool kept;
  } cases[] = {
      {"INSERT INTO T (A, V) VALUES (1, 'Ключ')", true},
      {"INSERT INTO T (A, V) VALUES (2, 'two')", true},
      {"INSERT INTO T (A, W) VALUES (3, 'abc')", true},
      {"INSERT INTO T (A, W) VALUES (4, 'Ключ')", true},
      {"INSERT INTO T (A, L) VALUES (5, 'text')", true},
      {"INSERT INTO T (A, V) VALUES (6, 1 + 1)", false},
      {"INSERT INTO NOPE (A) VALUES (7)", false},  // the text gets the server's error
      {long_text, false},                          // longer than a text parameter holds
  };
  for (const auto& test_case : cases) {
    // True means the row was inserted here; false leaves the statement to the caller, who has to
    // run its text.
    EXPECT_EQ(cache.TryExecute(db.attachment(), transaction, test_case.sql), test_case.kept) << test_case.sql;
  }
  // QueryRows is given only the path and not this transaction, so the rows must be committed
  // before it can see them.
  transaction.Commit();
  // Rows 6, 7 and 8 are absent: a false result must leave nothing behind, or running the text
  // afterwards would insert the row twice.
  EXPECT_EQ(testsupport::QueryRows(db.path(), "SELECT A, V, W, L FROM T ORDER BY A"),
            (Rows{"1|Ключ|<null>|<null>", "2|two|<null>|<null>", "3|<null>|abc|<null>",
                  "4|<null>|Ключ|<null>", "5|<null>|<null>|text"}));
}

}  // namespace
}  // namespace qvs
