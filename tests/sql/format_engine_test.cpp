/*
 * Pins what holds across statements: letter case, spacing, empty lines, comments and terminators.
 * Each check calls Format, which builds a new formatter with the fixture's keyword list, so
 * options from one call do not reach the next. Expected text passed through Crlf has CR LF for
 * each \n; a bare literal is compared byte for byte.
 */
#include <gtest/gtest.h>

#include "format_fixture.h"

namespace qvs {
namespace {

using testing::Crlf;
using testing::Format;

// Text of nothing but blanks, tabs and line ends counts as empty: not even a line end comes out.
TEST(FormatEngine, EmptyTextStaysEmpty) {
  EXPECT_EQ(Format(""), "");
  EXPECT_EQ(Format("  \r\n\t"), "");
}

// By default keywords come out lower-case and identifiers upper-case. The second check uses code 3
// for keywords, so SELECT becomes Select, and code 1, all lower-case, for identifiers.
TEST(FormatEngine, CaseOfKeywordsAndIdentifiers) {
  EXPECT_EQ(Format("select a from t where b=1"), Crlf("select A\nfrom T\nwhere B = 1"));
  // Quoted names, strings and comments keep their case.
  EXPECT_EQ(
      Format("SELECT \"Mixed\", 'Text' /* Note */ FROM t", "[General]\nKeywordCharCase=3\nIdentCharCase=1"),
      Crlf("Select \"Mixed\", 'Text' /* Note */\nFrom t"));
}

// These statements stay on one line each, with single blanks between tokens, and a new line starts
// after each semicolon even where the input has none. KEY and GRANT keep upper case as identifiers
// do, while PRIMARY, which the fixture adds to the keyword list, becomes lower-case.
TEST(FormatEngine, TopLevelStatementsGetSingleSpaces) {
  EXPECT_EQ(
      Format("CREATE TABLE T (ID INTEGER NOT NULL,AMOUNT NUMERIC(15, 2),CONSTRAINT PK PRIMARY KEY (ID));"
             "ALTER TABLE T ADD X VARCHAR(10);GRANT SELECT ON T TO PUBLIC;"),
      Crlf("create table T (ID integer not null, AMOUNT numeric (15, 2), constraint PK primary KEY (ID));\n"
           "alter table T add X varchar (10);\n"
           "GRANT select on T to PUBLIC;"));
  EXPECT_EQ(Format("COMMENT ON COLUMN T.X IS 'x';"), "comment on column T . X is 'x';");
}

// Six line ends in the input make five empty lines. The default reduces them to one,
// EmptyLinesNumber=0 removes them, and KeepEmptyLines=1 keeps all five.
TEST(FormatEngine, EmptyLinesBetweenStatements) {
  const std::string text = "create table a (x integer);\r\n\r\n\r\n\r\n\r\n\r\ncreate table b (y integer);";
  EXPECT_EQ(Format(text), Crlf("create table A (X integer);\n\ncreate table B (Y integer);"));
  EXPECT_EQ(Format(text, "[General]\nEmptyLinesNumber=0"),
            Crlf("create table A (X integer);\ncreate table B (Y integer);"));
  EXPECT_EQ(Format(text, "[General]\nKeepEmptyLines=1"),
            Crlf("create table A (X integer);\n\n\n\n\n\ncreate table B (Y integer);"));
}

// With this option both results end with a line end that the input lacks. The last expectation is
// not passed through Crlf because the line end inside the literal must stay a bare \n, while those
// the formatter writes are CR LF.
TEST(FormatEngine, LineCommentsFromFirstColumn) {
  const char* options = "[General]\nStartSingleLineCommentsFromFirstColumn=1";
  EXPECT_EQ(Format("select 1 from t;\n    -- indented\ndrop table t;", options),
            Crlf("select 1\nfrom T;\n-- indented\ndrop table T;\n"));
  // A line of a string literal that looks like a comment is part of the literal and stays.
  EXPECT_EQ(Format("select 'a\n  -- not a comment' from t;", options),
            "select 'a\n  -- not a comment'\r\nfrom T;\r\n");
}

// A minus after an operand is binary and gets a blank on both sides, even if written as
// "current_date -r"; after =, (, * or RETURN it is a sign and joins its operand. Being a keyword
// does not decide it, since CURRENT_DATE and RETURN are treated differently. Without the blank, "-
// -1" would turn into a line comment.
TEST(FormatEngine, MinusSpacing) {
  EXPECT_EQ(Format("execute block returns (r integer) as begin r = -1; r = r - 1; "
                   "r = current_date -r; r = (-r) * -2; return -r; end"),
            Crlf("execute block\nreturns (\n    R integer)\nas\nbegin\n  R = -1;\n  R = R - 1;\n"
                 "  R = current_date - R;\n  R = (-R) * -2;\n  return -R;\nend"));
  // Two signs stay two tokens.
  EXPECT_EQ(Format("select - -1 from t"), Crlf("select - -1\nfrom T"));
}

// Only the commas between parameters break the line. The one inside numeric(15, 2) must not be
// taken for a separator, and it loses its blank here.
TEST(FormatEngine, DatatypeCommasInsideParameterLists) {
  EXPECT_EQ(Format("create procedure p (a numeric(15, 2), b decimal(18, 4)) as begin end"),
            Crlf("create procedure P (\n    A numeric(15,2),\n    B decimal(18,4))\nas\nbegin\nend"));
}

// Each comment stays between the same two tokens. A line end has to follow "-- params", or the
// comment would swallow RETURNS.
TEST(FormatEngine, CommentsWhereNoRuleExpectsThemAreKept) {
  EXPECT_EQ(Format("create procedure p /* name */ (a integer) -- params\n"
                   "returns (b integer) /* before as */\nas\nbegin\n  b = a;\nend"),
            Crlf("create procedure P /* name */ (\n    A integer) -- params\nreturns (\n"
                 "    B integer) /* before as */\nas\nbegin\n  B = A;\nend"));
}

// A comment behind a statement stays on that line and one on its own line keeps its own. The two
// empty lines before the last assignment shrink to one.
TEST(FormatEngine, CommentsAndEmptyLinesInBlocksStayWhereTheyStand) {
  EXPECT_EQ(
      Format("execute block as\nbegin\n  -- first\n  i = 0; /* c */\n  /* own line */\n  j = 1; -- d\n\n\n"
             "  k = 2;\nend"),
      Crlf("execute block\nas\nbegin\n  -- first\n  I = 0; /* c */\n  /* own line */\n  J = 1; -- d\n\n"
           "  K = 2;\nend"));
}

TEST(FormatEngine, TokensThatWouldMergeKeepASpace) {
  // A line comment or an open quoted name owns the rest of its line.
  EXPECT_EQ(Format("select a -- c\n, b from t"), Crlf("select A -- c\n       , B\nfrom T"));
  // The unclosed name ends with its line, so the words after it are still tokens of their own and
  // T is upper-cased.
  EXPECT_EQ(Format("select \"a\nfrom t"), Crlf("select \"a\nfrom T"));
}

}  // namespace
}  // namespace qvs

namespace qvs {
namespace {

// Directives stand as written, and a statement under another terminator ends with it on its own:
// formatted, the script still runs in isql.
TEST(FormatEngine, ScriptDirectivesAndTerminatorsPassThrough) {
  // Procedure Q has a line comment between END and its terminator, so !! must stay on the next
  // line; pulled up, it would become part of the comment and Q would never end.
  const std::string formatted = Format(
      "set term !! ;\ncreate procedure p as begin exit; end!!\nselect 1 from rdb$database!!\n"
      "create procedure q as begin exit; end -- note\n!!\nSET TERM ; !!\nset sql dialect 3;\n"
      "connect 'x.fdb' user 'SYSDBA';\nselect 2 from rdb$database;");
  EXPECT_EQ(formatted, Crlf("set term !! ;\ncreate procedure P\nas\nbegin\n  exit;\nend!!\nselect 1\n"
                            "from RDB$DATABASE!!\ncreate procedure Q\nas\nbegin\n  exit;\nend -- note\n!!\n"
                            "SET TERM ; !!\nset sql dialect 3;\nconnect 'x.fdb' user 'SYSDBA';\nselect 2\n"
                            "from RDB$DATABASE;\n"));
}

// Each nesting level adds 2: IF at 2, IN at 4, INSERT at 6. The semicolon after the first INSERT
// closes both the transaction clause and the IF, so the second IN is back at 2. A BEGIN after DO
// stands in the column of its IN.
TEST(FormatEngine, AutonomousTransactionIsIndentedInItsBlockUnderAnotherTerminator) {
  EXPECT_EQ(Format("SET TERM ^ ;\ncreate trigger t for x after insert as begin\n"
                   "if (1=1) then in autonomous transaction do insert into l values (1);\n"
                   "in autonomous transaction do begin insert into l values (2); end end^\nSET TERM ; ^"),
            Crlf("SET TERM ^ ;\ncreate trigger T for X after insert\nas\nbegin\n  if (1 = 1) then\n"
                 "    in autonomous transaction do\n      insert into L\n      values (1);\n"
                 "  in autonomous transaction do\n  begin\n    insert into L\n    values (2);\n  end\nend^\n"
                 "SET TERM ; ^\n"));
}

}  // namespace
}  // namespace qvs
