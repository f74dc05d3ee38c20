// qvsc_CompareMetadata run by the program: each side a database or a DDL script file; the update
// script it writes, run by qvsc_ExecSQLScript, leaves nothing to compare.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fb/embedded_engine.h"
#include "temp_database.h"

namespace qvs {
namespace {

using Rows = std::vector<std::string>;

// The old and the new schema of a shop: columns added, dropped and altered (one under a view and
// an index), a domain widened, a procedure body changed, a foreign key, a trigger and a Cyrillic
// description.
const Rows kOldSchema = {
    "CREATE DOMAIN D_NAME AS VARCHAR(20) CHARACTER SET UTF8",
    "CREATE TABLE GROUPS (ID INTEGER NOT NULL PRIMARY KEY, NAME D_NAME)",
    "CREATE TABLE GOODS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), OLD_CODE INTEGER, "
    "PRICE NUMERIC(9,2), GROUP_ID INTEGER)",
    "CREATE VIEW V_GOODS (ID, NAME) AS SELECT ID, NAME FROM GOODS",
    "CREATE PROCEDURE COUNT_GOODS RETURNS (N INTEGER) AS BEGIN SELECT COUNT(*) FROM GOODS INTO :N; SUSPEND; "
    "END",
};
// Statements run in this order, so each object comes after those it uses: both tables before the
// foreign key, NOTE before its description. Against the old schema, OLD_CODE is gone, NOTE is new
// and NAME grows from 20 to 60 while V_GOODS reads it. No statement ends with a terminator,
// because SchemaScript adds one.
const Rows kNewSchema = {
    "CREATE DOMAIN D_NAME AS VARCHAR(40) CHARACTER SET UTF8",
    "CREATE TABLE GROUPS (ID INTEGER NOT NULL PRIMARY KEY, NAME D_NAME)",
    "CREATE TABLE GOODS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(60), PRICE NUMERIC(9,2), "
    "GROUP_ID INTEGER, NOTE VARCHAR(30) CHARACTER SET UTF8)",
    "CREATE INDEX GOODS_NAME ON GOODS (NAME)",
    "ALTER TABLE GOODS ADD CONSTRAINT FK_GOODS_GROUP FOREIGN KEY (GROUP_ID) REFERENCES GROUPS (ID)",
    "CREATE VIEW V_GOODS (ID, NAME) AS SELECT ID, NAME FROM GOODS",
    "CREATE PROCEDURE COUNT_GOODS RETURNS (N INTEGER) AS BEGIN SELECT COUNT(*) FROM GOODS WHERE PRICE > 0 "
    "INTO :N; SUSPEND; END",
    "CREATE TRIGGER GOODS_BI FOR GOODS BEFORE INSERT AS BEGIN NEW.NAME = TRIM(NEW.NAME); END",
    "COMMENT ON TABLE GOODS IS 'Товары магазина'",
    "COMMENT ON COLUMN GOODS.NOTE IS 'Примечание'",
};

// Tests here drive the real script program as a child process and judge it by its exit code, its
// output and the files it leaves. Build turns a list of statements into a script and a database of
// the same name; RunBlock then opens new.fdb and old.fdb in one block, so both must be built
// first. Everything lives in one temporary directory, and output_ holds what the latest run
// printed.
class CompareMetadataBlock : public testing::Test {
 protected:
  // Needed in this process too, since some tests query the databases directly after the program
  // has ended.
  void SetUp() override { fb::PrepareEmbeddedEngine(); }

  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }

  static std::string SchemaScript(const Rows& statements) {
    // Procedure bodies contain semicolons, so "^" ends the statements. The closing SET TERM is
    // itself ended by "^", the terminator still in force at that point.
    std::string text = "SET SQL DIALECT 3;\nSET NAMES UTF8;\nSET TERM ^ ;\n";
    for (const std::string& statement : statements) {
      text += statement + "^\n";
    }
    return text + "SET TERM ; ^\n";
  }

  // Writes name.sql and builds name.fdb from it with the program.
  void Build(const std::string& name, const Rows& statements, const std::string& charset = "UTF8") {
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the program reads it.
    std::ofstream(Path(name + ".sql"), std::ios::binary) << SchemaScript(statements);
    // The character set applies to the new database only; the script that is read in stays UTF-8
    // through its own SET NAMES. A failed ASSERT leaves just this function, and the calling test
    // goes on.
    ASSERT_EQ(RunScript("SET SQL DIALECT 3;\nCREATE DATABASE '" + Path(name + ".fdb") +
                        "' USER 'SYSDBA' DEFAULT CHARACTER SET " + charset + ";\nINPUT '" +
                        Path(name + ".sql") + "';\nCOMMIT;\n"),
              0)
        << output_;
  }

  int RunScript(const std::string& script) {
    // run.sql is overwritten by every run. With the login prompt off and input from /dev/null, the
    // program cannot stop to wait for an answer.
    std::ofstream(Path("run.sql"), std::ios::binary) << "SET LOGINPROMPT OFF;\n" << script;
    // Settings are looked up under the test directory, not in the user's own configuration, and
    // error output joins standard output so that output_ shows both.
    const std::string command = "XDG_CONFIG_HOME='" + Path("config") + "' '" + QVSSCRIPT_PROGRAM + "' '" +
                                Path("run.sql") + "' </dev/null 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    output_.clear();
    char buffer[4096];
    // Reading goes on to the end of the output before pclose, so the program cannot get stuck on a
    // full pipe.
    for (std::size_t read = 0; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      output_.append(buffer, read);
    }
    const int status = pclose(pipe);
    // A program killed by a signal has no exit code; -1 keeps that apart from success, which is 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Runs block statements with M connected to new.fdb and T to old.fdb; every SUSPEND of R is a
  // line of the result.
  Rows RunBlock(const std::string& statements) {
    // Removed first, so that a run which fails early cannot pass off the rows of the one before.
    std::filesystem::remove(Path("rows.txt"));
    const int code = RunScript("OUTPUT '" + Path("rows.txt") +
                               "';\nEXECUTE QVSBLOCK RETURNS (R VARCHAR(8000)) AS\n"
                               "DECLARE VARIABLE M VARIANT;\nDECLARE VARIABLE T VARIANT;\nBEGIN\n"
                               "CREATE CONNECTION M DBNAME '" +
                               Path("new.fdb") + "' USER 'SYSDBA' NAMES UTF8;\nCREATE CONNECTION T DBNAME '" +
                               Path("old.fdb") + "' USER 'SYSDBA' NAMES UTF8;\n" + statements +
                               "\nCLOSE CONNECTION M;\nCLOSE CONNECTION T;\nEND;\nOUTPUT;\n");
    // The rows are still read after a failure, so the caller can show what was written.
    EXPECT_EQ(code, 0) << output_;
    Rows rows;
    std::ifstream in(Path("rows.txt"), std::ios::binary);
    // A value that holds line breaks comes back as several rows, and spaces at the end of a value
    // are lost with the padding.
    for (std::string line; std::getline(in, line);) {
      // The output pads the column to its width.
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
      }
      rows.push_back(line);
    }
    return rows;
  }

  std::string FileText(const std::string& name) const {
    // A missing file reads as empty text. A check that something is absent therefore proves little
    // unless another check finds something in the same file.
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string Quoted(const std::string& name) const { return "'" + Path(name) + "'"; }

  testsupport::TempDir dir_;
  std::string output_;
};

// A pair is compared by pasting both sides into the call, so each is either a block variable or
// the name of a file in the test directory.
struct SidePair {
  const char* name;
  const char* master;      // M, or a file name
  const char* subscriber;  // T, or a file name
};

// One update script must be enough: after it has run, a comparison of the databases and one of the
// new script with the old database must both find nothing to do.
TEST_F(CompareMetadataBlock, EveryPairOfSidesBringsTheSubscriberLevelInOneRun) {
  const SidePair kPairs[] = {
      {"database with database", "M", "T"},
      {"script with database", "new.sql", "T"},
      {"script with script", "new.sql", "old.sql"},
  };
  for (const SidePair& pair : kPairs) {
    SCOPED_TRACE(pair.name);
    // Each pair starts from databases built anew, because the round before has already updated
    // old.fdb.
    for (const char* file : {"old.fdb", "new.fdb", "update.sql", "rows.txt"}) {
      std::filesystem::remove(Path(file));
    }
    Build("old", kOldSchema);
    Build("new", kNewSchema);
    // A text of one character is taken as a block variable and passed as it is; "new.sql" becomes
    // a quoted full path.
    const auto side = [this](const std::string& value) { return value.size() == 1 ? value : Quoted(value); };
    // Four rows come back: the action count, the result of running the update, and two repeated
    // counts. The script is applied to T even when both sides were files, which works because
    // old.fdb was built from old.sql.
    const Rows rows = RunBlock("R = qvsc_CompareMetadata(" + side(pair.master) + ", " +
                               side(pair.subscriber) + ", " + Quoted("update.sql") +
                               ", 'NoConnect; Return=ActionCount', NULL); SUSPEND;\n"
                               "R = qvsc_Coalesce(qvsc_ExecSQLScript(T, qvsc_LoadFromFile(" +
                               Quoted("update.sql") +
                               "), '', NULL), 'applied'); SUSPEND;\n"
                               "R = qvsc_CompareMetadata(M, T, " +
                               Quoted("again.sql") +
                               ", 'NoConnect; Return=ActionCount', NULL); SUSPEND;\n"
                               "R = qvsc_CompareMetadata(" +
                               Quoted("new.sql") + ", T, " + Quoted("again-script.sql") +
                               ", 'NoConnect; Return=ActionCount', NULL); SUSPEND;\n");
    const std::string script = FileText("update.sql");
    SCOPED_TRACE(script);
    ASSERT_EQ(rows.size(), 4u);
    // Only a count other than zero is required, since the number of actions is not what this test
    // is about.
    EXPECT_NE(rows[0], "0");
    EXPECT_EQ(rows[1], "applied");
    EXPECT_EQ(rows[2], "0") << FileText("again.sql");
    EXPECT_EQ(rows[3], "0") << FileText("again-script.sql");
    // The description has to survive twice: as UTF-8 text in the script and, in the next check, as
    // data in the updated database.
    EXPECT_NE(script.find("Товары магазина"), std::string::npos);
    EXPECT_EQ(
        testsupport::QueryRows(Path("old.fdb"),
                               "SELECT RDB$DESCRIPTION FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'GOODS'"),
        Rows{"Товары магазина"});
  }
}

// Two WIN1251 databases: the new one has a UTF8 column, a role with a grant, a package and a
// description more.
class CompareMetadataOptions : public CompareMetadataBlock {
 protected:
  void SetUp() override {
    // The base part prepares the engine first.
    CompareMetadataBlock::SetUp();
    Build("old", {"CREATE TABLE GOODS (ID INTEGER NOT NULL PRIMARY KEY)"}, "WIN1251");
    Build("new",
          {"CREATE TABLE GOODS (ID INTEGER NOT NULL PRIMARY KEY, NOTE VARCHAR(30) CHARACTER SET UTF8)",
           "CREATE ROLE CLERK", "GRANT SELECT ON GOODS TO CLERK", "COMMENT ON TABLE GOODS IS 'Товары'",
           "CREATE PACKAGE STOCK AS BEGIN FUNCTION QTY RETURNS INTEGER; END",
           "CREATE PACKAGE BODY STOCK AS BEGIN FUNCTION QTY RETURNS INTEGER AS BEGIN RETURN 1; END END"},
          "WIN1251");
  }

  bool Has(const std::string& file, const std::string& text) const {
    // Matches any part of the text, so a short word also matches inside a longer one.
    return FileText(file).find(text) != std::string::npos;
  }
};

TEST_F(CompareMetadataOptions, OptionWordsChooseWhatIsComparedAndHowTheScriptIsWritten) {
  // Each call writes its own file, so options can be checked one set at a time. The five
  // differences give 5; leaving out grants and packages gives 3; leaving out roles, packages and
  // descriptions gives 2, the column and the grant. Comparing M with itself gives Null, or 0 when
  // the count is asked for. The last three calls have no SUSPEND and add no rows.
  const Rows rows = RunBlock(
      "R = qvsc_CompareMetadata(M, T, " + Quoted("default.sql") +
      ", 'Return=ActionCount', NULL); SUSPEND;\n" + "R = qvsc_CompareMetadata(M, T, " + Quoted("words.sql") +
      ", 'IgnoreCharsets; DescriptionMode=comment; OmitGrants; ServerVersion=FB15; NoConnect; "
      "Return=actioncount', NULL); SUSPEND;\n" +
      "R = qvsc_CompareMetadata(M, T, " + Quoted("keys.sql") +
      ", 'Roles=0; Packages=0; Descriptions=0; NoConnect; Return=ActionCount', NULL); SUSPEND;\n" +
      "R = qvsc_Coalesce(qvsc_CompareMetadata(M, M, " + Quoted("same.sql") +
      ", '', NULL), 'null'); SUSPEND;\n" + "R = qvsc_CompareMetadata(M, M, " + Quoted("same.sql") +
      ", 'Return=ActionCount', NULL); SUSPEND;\n" + "R = qvsc_CompareMetadata(M, T, " + Quoted("twice.sql") +
      ", 'NoConnect', NULL);\n" + "R = qvsc_CompareMetadata(M, T, " + Quoted("twice.sql") +
      ", 'NoConnect; AppendMode', NULL);\n" + "R = qvsc_CompareMetadata(M, T, " + Quoted("created.sql") +
      ", 'NoConnect; AppendMode', NULL);\n");
  // Column, role, grant, package and description.
  EXPECT_EQ(rows, (Rows{"5", "3", "2", "null", "0"})) << FileText("default.sql") << FileText("keys.sql");

  // Defaults: character sets compared, DESCRIBE, the header for the subscriber's connection, and
  // packages for the server the databases come from.
  EXPECT_TRUE(Has("default.sql", "ADD NOTE /* COLLATE UTF8 - default */ VARCHAR(30) CHARACTER SET UTF8"))
      << FileText("default.sql");
  EXPECT_TRUE(Has("default.sql", "DESCRIBE TABLE GOODS"));
  EXPECT_TRUE(Has("default.sql", "GRANT SELECT ON GOODS TO ROLE CLERK"));
  EXPECT_TRUE(Has("default.sql", "CREATE OR ALTER PACKAGE STOCK"));
  EXPECT_TRUE(Has("default.sql", "SET NAMES UTF8"));
  // This is the one call of the M and T pair without NoConnect, so its script opens the subscriber
  // by itself.
  EXPECT_TRUE(Has("default.sql", "CONNECT '" + Path("old.fdb") + "'"));

  EXPECT_FALSE(Has("words.sql", "CHARACTER SET UTF8")) << FileText("words.sql");
  // With DescriptionMode=comment the description is written in this form, where the default script
  // has DESCRIBE. Finding it also shows that the file is not empty, which gives the absence checks
  // around it their meaning.
  EXPECT_TRUE(Has("words.sql", "COMMENT ON TABLE GOODS IS"));
  EXPECT_FALSE(Has("words.sql", "GRANT"));
  EXPECT_FALSE(Has("words.sql", "PACKAGE"));
  // The search would also find RECONNECT, so neither word may occur.
  EXPECT_FALSE(Has("words.sql", "CONNECT"));

  // The column is not affected by the three keys, so it has to remain.
  EXPECT_TRUE(Has("keys.sql", "ADD NOTE"));
  EXPECT_FALSE(Has("keys.sql", "CREATE ROLE"));
  EXPECT_FALSE(Has("keys.sql", "PACKAGE"));
  EXPECT_FALSE(Has("keys.sql", "DESCRIBE"));

  // created.sql was first written in append mode, so that mode must also create a missing file.
  // twice.sql was written once normally and once appended, so it has to hold the same text two
  // times, which also requires equal output from equal input.
  const std::string once = FileText("created.sql");
  EXPECT_FALSE(once.empty());
  EXPECT_EQ(FileText("twice.sql"), once + once);
}

TEST_F(CompareMetadataOptions, CallbackBlockHearsTheLogAndLeavesObjectsOut) {
  // The block is passed as a string literal, hence the doubled quotes. It counts calls that bring
  // a log line, and sets O to FALSE for GOODS of the master side only; the subscriber's GOODS
  // stays in the comparison.
  const std::string log_and_filter =
      "'EXECUTE QVSBLOCK (L VARIANT, O VARIANT) AS BEGIN "
      "IF (L IS NOT NULL) THEN qvsc_SetGlobalVar(''LINES'', qvsc_GetGlobalVar(''LINES'', 0) + 1); "
      "IF (O[''OBJECTNAME''] = ''GOODS'' AND O[''DATABASE''] = __dbcMasterDB) THEN O = FALSE; END'";
  const Rows rows =
      RunBlock("R = qvsc_CompareMetadata(M, T, " + Quoted("filtered.sql") + ", 'FilterObjects; NoConnect', " +
               log_and_filter +
               ");\n"
               "R = 'silent'; IF (qvsc_GetGlobalVar('LINES', 0) > 10) THEN R = 'logged'; SUSPEND;\n");
  EXPECT_EQ(rows, Rows{"logged"});
  // GOODS left out of the master: the subscriber's copy is dropped.
  EXPECT_TRUE(Has("filtered.sql", "DROP TABLE GOODS")) << FileText("filtered.sql");
  // The role was not filtered, so the rest of the comparison still has to take place.
  EXPECT_TRUE(Has("filtered.sql", "CREATE ROLE CLERK"));
}

// The update script holds a RECONNECT before its keys. Run on the block's own attachment, it commits
// and stays there: a second attachment would find the procedure that the view loaded in use.
TEST_F(CompareMetadataBlock, AReconnectOnTheBlocksConnectionCommitsAndStaysOnIt) {
  // The table already holds a row, so the key is added to a table with data, and the row must
  // still be there at the end.
  Build("old", {"CREATE TABLE GOODS (ID INTEGER NOT NULL)", "INSERT INTO GOODS VALUES (7)"});
  Build("new", {"CREATE TABLE GOODS (ID INTEGER NOT NULL PRIMARY KEY)",
                "CREATE PROCEDURE P RETURNS (N INTEGER) AS BEGIN SELECT COUNT(*) FROM GOODS INTO :N; SUSPEND; "
                "END",
                "CREATE VIEW V_COUNT (N) AS SELECT N FROM P"});
  const Rows rows = RunBlock("R = qvsc_CompareMetadata(M, T, " + Quoted("update.sql") +
                             ", 'NoConnect; Return=ActionCount', NULL); SUSPEND;\n"
                             "R = qvsc_Coalesce(qvsc_ExecSQLScript(T, qvsc_LoadFromFile(" +
                             Quoted("update.sql") +
                             "), '', NULL), 'applied'); SUSPEND;\n"
                             "R = qvsc_CompareMetadata(M, T, " +
                             Quoted("again.sql") + ", 'NoConnect; Return=ActionCount', NULL); SUSPEND;\n");
  const std::string script = FileText("update.sql");
  // If the script had no RECONNECT, the run would not exercise the case this test is for, so it
  // stops here.
  ASSERT_NE(script.find("RECONNECT"), std::string::npos) << script;
  ASSERT_EQ(rows.size(), 3u) << testing::PrintToString(rows);
  EXPECT_EQ(rows[1], "applied") << script;
  EXPECT_EQ(rows[2], "0") << FileText("again.sql");
  // The view reads the procedure, which counts GOODS: 1 is the row inserted before the update.
  EXPECT_EQ(testsupport::QueryRows(Path("old.fdb"), "SELECT N FROM V_COUNT"), Rows{"1"});
}

TEST_F(CompareMetadataBlock, ASideThatCannotBeReadFailsTheCallAndWritesNoScript) {
  Build("old", {"CREATE TABLE GOODS (ID INTEGER)"});
  Build("new", {"CREATE TABLE GOODS (ID INTEGER)"});
  // The faulty statement is on the fourth line, counting the empty one, which is the number the
  // message has to name. A valid statement follows it.
  std::ofstream(Path("bad.sql"), std::ios::binary)
      << "SET SQL DIALECT 3;\nCREATE TABLE GOODS (ID INTEGER);\n\nCREATE TABLE (X INTEGER);\n"
         "CREATE TABLE MORE (Y INTEGER);\n";
  // A script with an error, a file that does not exist and a number that is not a connection: one
  // unreadable side each.
  const struct {
    std::string call;
    std::string message;
  } kCases[] = {
      {"qvsc_CompareMetadata(" + Quoted("bad.sql") + ", T, " + Quoted("out.sql") + ", '', NULL)",
       "bad.sql Line:4"},
      {"qvsc_CompareMetadata(M, " + Quoted("nowhere.sql") + ", " + Quoted("out.sql") + ", '', NULL)",
       "The subscriber script file does not exist: " + Path("nowhere.sql")},
      {"qvsc_CompareMetadata(M, 12345, " + Quoted("out.sql") + ", '', NULL)",
       "Invalid subscriber connection."},
  };
  for (const auto& [call, message] : kCases) {
    SCOPED_TRACE(call);
    // 'succeeded' is reached only when the call raises nothing; otherwise R takes the error text.
    const Rows rows =
        RunBlock("TRY R = " + call + "; R = 'succeeded'; EXCEPT R = qvsc_GetLastError(); END SUSPEND;");
    std::string text;
    // An error text may span several lines and so arrive as several rows; they are joined before
    // the search.
    for (const std::string& row : rows) {
      text += row + "\n";
    }
    EXPECT_NE(text.find(message), std::string::npos) << text;
    // All cases name the same output file, so a script written by any of them would be noticed.
    EXPECT_FALSE(std::filesystem::exists(Path("out.sql")));
  }
}

}  // namespace
}  // namespace qvs
