/*
 * Checks how a TIBSQLExec turns its list of statements into script lines, without any database. A
 * test adds statements, comments, captions or reconnects, has GetScript write them out and
 * compares the result line by line, blank lines included. Writing the script also stores in each
 * written statement the index of its first line, which some tests check afterwards. The last test
 * covers the log text of a single statement instead.
 */
#include <gtest/gtest.h>

#include "dbcomparer/script/sql_exec.h"

namespace dbc {
namespace {

// GetScript appends to the list it is given, so starting from an empty one makes ScriptLine count
// from 0.
std::vector<std::string> Render(TIBSQLExec& exec) {
  std::vector<std::string> lines;
  exec.GetScript(lines, true);
  return lines;
}

using Lines = std::vector<std::string>;

TEST(ScriptText, BodiesShareOneSetTermBlockThatATableStatementCloses) {
  TIBSQLExec exec;
  exec.AddStatement("CREATE PROCEDURE P\r\nAS\r\nBEGIN\r\n  EXIT;\r\nEND", TStatementKind::Procedure, "P", 2,
                    1);
  // This comment becomes one more blank line between the two bodies and does not end the SET TERM
  // block.
  exec.AddComment("\r\n");
  exec.AddStatement("CREATE TRIGGER T FOR X\r\nAS BEGIN END", TStatementKind::Trigger, "T", 3, 1);
  exec.AddStatement("CREATE TABLE Y (A INTEGER)", TStatementKind::Statement, "Y", 1, 1);
  EXPECT_EQ(Render(exec), (Lines{"SET TERM ^ ;", "", "CREATE PROCEDURE P", "AS", "BEGIN", "  EXIT;", "END",
                                 "^", "", "", "CREATE TRIGGER T FOR X", "AS BEGIN END", "^", "",
                                 "SET TERM ; ^", "", "CREATE TABLE Y (A INTEGER);", ""}));
  // Counted from 0: SET TERM and a blank line come first, so the procedure starts at 2. The table
  // is the fourth statement, as the comment counts as one, and starts at 16 after the block has
  // been closed at 14.
  EXPECT_EQ(exec.Statements[0]->ScriptLine, 2);
  EXPECT_EQ(exec.Statements[3]->ScriptLine, 16);
}

TEST(ScriptText, CommitLinesFollowTheTerminatorInForce) {
  TIBSQLExec exec;
  exec.IBServerOptions.IBCompareOptions.GenerateCOMMIT = true;
  exec.AddStatement("CREATE TRIGGER T FOR X\r\nAS BEGIN END", TStatementKind::Trigger);
  exec.AddStatement("CREATE OR ALTER PACKAGE K AS BEGIN END", TStatementKind::Package);
  exec.AddStatement("DROP TABLE Y", TStatementKind::Statement);
  // The first commit stands inside the block and so ends with ^, the last one follows SET TERM ; ^
  // and ends with a semicolon. No commit line is expected after the package.
  EXPECT_EQ(Render(exec), (Lines{"SET TERM ^ ;", "", "CREATE TRIGGER T FOR X", "AS BEGIN END", "^", "",
                                 "COMMIT WORK ^", "CREATE OR ALTER PACKAGE K AS BEGIN END", "^", "",
                                 "SET TERM ; ^", "", "DROP TABLE Y;", "", "COMMIT WORK;"}));
}

// A semicolon put right behind the line comment would become part of it and leave the statement
// open. The second view has no such comment and keeps its semicolon on the same line.
TEST(ScriptText, ViewWithTrailingLineCommentGetsItsSemicolonOnANewLine) {
  TIBSQLExec exec;
  exec.AddStatement("CREATE VIEW V AS\r\nSELECT 1 FROM RDB$DATABASE -- one row\r\n",
                    TStatementKind::Statement, "V", kObjTypeView, 1);
  exec.AddStatement("CREATE VIEW W AS SELECT 1 FROM RDB$DATABASE", TStatementKind::Statement, "W",
                    kObjTypeView, 1);
  EXPECT_EQ(Render(exec), (Lines{"CREATE VIEW V AS", "SELECT 1 FROM RDB$DATABASE -- one row", ";", "",
                                 "CREATE VIEW W AS SELECT 1 FROM RDB$DATABASE;", ""}));
}

TEST(ScriptText, EmptyStatementsAndRefusedOnesAreNotAdded) {
  TIBSQLExec exec;
  EXPECT_EQ(exec.AddStatement("", TStatementKind::Statement), nullptr);
  ASSERT_NE(exec.AddStatement("", TStatementKind::Comment), nullptr);
  // Returning false refuses the statement. The callback already sees the object name, so it can
  // choose by it.
  exec.OnStatementAdd = [](TStatement& statement) { return statement.ObjName != "SKIP"; };
  EXPECT_EQ(exec.AddStatement("DROP TABLE A", TStatementKind::Statement, "SKIP"), nullptr);
  // Only the empty comment was kept, and it is written as a single blank line.
  EXPECT_EQ(exec.Statements.size(), 1u);
  EXPECT_EQ(Render(exec), (Lines{""}));
}

TEST(ScriptText, CaptionBlocksAreWrittenOncePerFlagAndFramedTo80Columns) {
  TIBSQLExec exec;
  bool done = false;
  exec.AddCaptionOnce("Altering tables", done);
  // The first call has set the flag, so this one adds nothing.
  exec.AddCaptionOnce("Altering tables", done);
  EXPECT_EQ(exec.Statements.size(), 1u);
  const Lines lines = Render(exec);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].size(), 80u);
  // The frame takes 5 characters on each side and leaves 70. The caption has 15, so 55 blanks
  // remain, 27 before it and 28 after: the odd one goes to the right.
  EXPECT_EQ(lines[1], "/****" + std::string(27, ' ') + "Altering tables" + std::string(28, ' ') + "****/");
  const std::string block70 = CaptionBlock(std::string(70, 'x'));
  EXPECT_NE(block70.find("/****" + std::string(70, 'x') + "****/\r\n"), std::string::npos);
  // A caption of 71 characters is neither cut nor wrapped; its line simply grows to 81 columns.
  EXPECT_NE(CaptionBlock(std::string(71, 'x')).find("/****" + std::string(71, 'x') + "****/"),
            std::string::npos);
}

TEST(ScriptText, ReconnectOrConnectWithoutPassword) {
  TIBSQLExec exec;
  exec.AddReconnect();
  exec.IBServerOptions.IBCompareOptions.UseRECONNECT = false;
  exec.AddReconnect();  // no database name: nothing
  exec.ConnectionOptions.DatabaseName = "shop.fdb";
  exec.ConnectionOptions.UserName = "SYSDBA";
  // Set so that the expected CONNECT line proves the password is left out.
  exec.ConnectionOptions.Password = "masterkey";
  exec.AddReconnect();
  EXPECT_EQ(Render(exec), (Lines{"RECONNECT;", "", "CONNECT 'shop.fdb' USER 'SYSDBA';", ""}));
}

TEST(ScriptText, ExistingLinesAreKeptAndExecutedStatementsLeftOut) {
  TIBSQLExec exec;
  exec.AddStatement("DROP TABLE A", TStatementKind::Statement);
  exec.AddStatement("DROP TABLE B", TStatementKind::Statement)->Executed = true;
  Lines lines{"-- head"};
  exec.GetScript(lines, true);
  EXPECT_EQ(lines, (Lines{"-- head", "DROP TABLE A;", ""}));
  // The line already in the list holds index 0, so the first statement starts at 1.
  EXPECT_EQ(exec.Statements[0]->ScriptLine, 1);
}

TEST(ScriptText, LogTexts) {
  TStatement statement(nullptr);
  statement.ObjName = "GOODS";
  statement.Action = action::kDrop;
  EXPECT_EQ(statement.GetLogText(), "GOODS: drop");
  // For a column the text names the table first with the column in brackets, and dropping the
  // column reads as altering its table.
  statement.ObjType = kObjTypeColumn;
  statement.ParentName = "GOODS";
  statement.ObjName = "PRICE";
  EXPECT_EQ(statement.GetLogText(), "GOODS (PRICE): alter");
}

}  // namespace
}  // namespace dbc
