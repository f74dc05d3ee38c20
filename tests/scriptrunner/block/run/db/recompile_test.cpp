/*
 * Checks that recompiling procedures, triggers and views refreshes them after a column has changed
 * its type, without losing behaviour or descriptions. The fixture builds the objects on a narrow
 * column, each test widens it and then calls the qvsc_Recompile functions from a block. Success
 * returns an empty string; a failure returns a report that names the object. The system tables are
 * read afterwards to confirm that the comments survived.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_db_fixture.h"

namespace qvs {
namespace {

class Recompile : public BlockOnDatabase {
 protected:
  void SetUp() override {
    BlockOnDatabase::SetUp();
    // The apostrophe in the description shows whether a comment is restored with its quotes
    // intact.
    db_.Execute({"CREATE TABLE T (A INTEGER, B VARCHAR(10))",
                 "CREATE PROCEDURE P (X INTEGER) RETURNS (Y VARCHAR(10)) AS BEGIN "
                 "SELECT B FROM T WHERE A = :X INTO :Y; SUSPEND; END",
                 "CREATE TRIGGER TR FOR T BEFORE INSERT AS BEGIN NEW.B = UPPER(NEW.B); END",
                 "COMMENT ON PROCEDURE P IS 'It''s the lookup'", "COMMENT ON PARAMETER P.X IS 'the key'"});
  }
};

TEST_F(Recompile, ProceduresAndTriggersAreAlteredToTheirSourceAndFailuresReported) {
  db_.Execute({"ALTER TABLE T ALTER B TYPE VARCHAR(20)"});
  // NULL and 0 are both accepted as the connection here. The names form a comma-separated list, so
  // P is handled along with the unknown NOPE, which gets the report. The final INSERT and SELECT
  // prove that the trigger still upper-cases and that P still returns a row.
  RunBody("",
          "R = qvsc_RecompileProcedure(NULL, ''); SUSPEND;\n"
          "R = qvsc_RecompileProcedure(0, 'P, NOPE'); SUSPEND;\n"
          "R = qvsc_RecompileTrigger(NULL, 'tr'); SUSPEND;\n"
          "R = qvsc_RecompileTrigger(NULL, ''); SUSPEND;\n"
          "INSERT INTO T VALUES (1, 'abc'); SELECT Y FROM P(1) INTO :R; SUSPEND;");
  ASSERT_EQ(ErrorTexts(), Rows{});
  ASSERT_EQ(rows_.size(), 5u);
  EXPECT_EQ(rows_[0], "");
  EXPECT_TRUE(rows_[1].starts_with(std::string(78, '=') + "\r\nProcedure: NOPE\r\nError message: \r\n"))
      << rows_[1];
  EXPECT_EQ(rows_[2], "");  // the stored name is upper case
  EXPECT_EQ(rows_[3], "");
  EXPECT_EQ(rows_[4], "ABC");
  EXPECT_EQ(testsupport::QueryRows(
                db_.path(),
                "SELECT TRIM(P.RDB$DESCRIPTION), TRIM(PP.RDB$DESCRIPTION) FROM RDB$PROCEDURES P "
                "JOIN RDB$PROCEDURE_PARAMETERS PP ON PP.RDB$PROCEDURE_NAME = P.RDB$PROCEDURE_NAME "
                "WHERE P.RDB$PROCEDURE_NAME = 'P' AND PP.RDB$PARAMETER_NAME = 'X'"),
            Rows{"It's the lookup|the key"});
}

// A view's expression column keeps the type it had when the view was compiled; a view over it
// takes the new type only when the view it reads was compiled first.
TEST_F(Recompile, ViewsAreAlteredAfterTheViewsTheyReadAndKeepTheirDescriptions) {
  // The names sort against the dependency: A_TOP comes first by alphabet but reads Z_BASE. With B
  // at 10 characters, BX holds 11 and BY2 holds 12. The inserted 15 characters become 17 in BY2,
  // so reading fails until Z_BASE and then A_TOP are compiled against the wider column.
  db_.Execute({"CREATE VIEW Z_BASE (A, BX) AS SELECT A, B || '!' FROM T",
               "CREATE VIEW A_TOP (A, BY2) AS SELECT A, BX || '?' FROM Z_BASE WHERE A > 0",
               "COMMENT ON VIEW A_TOP IS 'the top'", "COMMENT ON COLUMN A_TOP.BY2 IS 'marked'",
               "ALTER TABLE T ALTER B TYPE VARCHAR(20)", "INSERT INTO T VALUES (1, '123456789012345')"});
  RunBody("",
          "TRY SELECT BY2 FROM A_TOP INTO :R; EXCEPT R = 'too long'; END SUSPEND;\n"
          "R = qvsc_RecompileView(NULL, ''); SUSPEND;\n"
          "R = qvsc_RecompileView(NULL, 'NOPE, Z_BASE'); SUSPEND;");
  ASSERT_EQ(ErrorTexts(), Rows{});
  ASSERT_EQ(rows_.size(), 3u);
  EXPECT_EQ(rows_[0], "too long");
  EXPECT_EQ(rows_[1], "");
  // Z_BASE stands in the same list and adds no entry, so the report covers failures alone.
  EXPECT_EQ(rows_[2], std::string(78, '=') + "\r\nView: NOPE\r\nError message: \r\nThere is no view NOPE");
  EXPECT_EQ(testsupport::QueryRows(db_.path(), "SELECT BY2 FROM A_TOP"), Rows{"123456789012345!?"});
  EXPECT_EQ(
      testsupport::QueryRows(db_.path(),
                             "SELECT TRIM(R.RDB$DESCRIPTION), TRIM(F.RDB$DESCRIPTION) FROM RDB$RELATIONS R "
                             "JOIN RDB$RELATION_FIELDS F ON F.RDB$RELATION_NAME = R.RDB$RELATION_NAME "
                             "WHERE R.RDB$RELATION_NAME = 'A_TOP' AND F.RDB$FIELD_NAME = 'BY2'"),
      Rows{"the top|marked"});
}

}  // namespace
}  // namespace qvs
