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
// The order matters: D_NAME comes before the table that uses it, and GROUPS before the foreign key
// that refers to it.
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

// Files have fixed names inside a temporary directory that belongs to one test. Build makes a
// script and a database from a list of statements, and RunBlock connects to both new.fdb and
// old.fdb, so both must be built before it is called. Both go through RunScript, which starts the
// real program as a separate process.
class CompareMetadataBlock : public testing::Test {
 protected:
  void SetUp() override { fb::PrepareEmbeddedEngine(); }

  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }

  // Procedure and trigger bodies contain semicolons, so the terminator is ^ while the statements
  // are read. The last line puts the semicolon back for the script that takes this one in by
  // INPUT.
  static std::string SchemaScript(const Rows& statements) {
    std::string text = "SET SQL DIALECT 3;\nSET NAMES UTF8;\nSET TERM ^ ;\n";
    for (const std::string& statement : statements) {
      text += statement + "^\n";
    }
    return text + "SET TERM ; ^\n";
  }

  // Writes name.sql and builds name.fdb from it with the program.
  void Build(const std::string& name, const Rows& statements) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the program reads it.
    std::ofstream(Path(name + ".sql"), std::ios::binary) << SchemaScript(statements);
    // ASSERT_EQ returns from the function it stands in, which is why Build returns void. The
    // message is put together only on failure, after RunScript has filled output_.
    ASSERT_EQ(RunScript("SET SQL DIALECT 3;\nCREATE DATABASE '" + Path(name + ".fdb") +
                        "' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\nINPUT '" + Path(name + ".sql") +
                        "';\nCOMMIT;\n"),
              0)
        << output_;
  }

  // Returns the exit code, or -1 when the command did not exit normally. Each call overwrites
  // run.sql and output_.
  int RunScript(const std::string& script) {
    std::ofstream(Path("run.sql"), std::ios::binary) << "SET LOGINPROMPT OFF;\n" << script;
    // The configuration directory lies in the temporary one, so settings from the user's home stay
    // out of the run. With standard input at /dev/null a prompt meets the end of input and cannot
    // hang the test.
    const std::string command = "XDG_CONFIG_HOME='" + Path("config") + "' '" + QVSSCRIPT_PROGRAM + "' '" +
                                Path("run.sql") + "' </dev/null 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    output_.clear();
    char buffer[4096];
    // The pipe is read to its end before pclose, otherwise the program could block on a full pipe
    // while the test waits for it.
    for (std::size_t read = 0; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      output_.append(buffer, read);
    }
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Runs block statements with M connected to new.fdb and T to old.fdb; every SUSPEND of R is a
  // line of the result.
  Rows RunBlock(const std::string& statements) {
    // The first OUTPUT sends the rows to rows.txt and the bare one at the end stops that. Both
    // connections are open around the statements, so these can use M and T without connecting.
    const int code = RunScript("OUTPUT '" + Path("rows.txt") +
                               "';\nEXECUTE QVSBLOCK RETURNS (R VARCHAR(8000)) AS\n"
                               "DECLARE VARIABLE M VARIANT;\nDECLARE VARIABLE T VARIANT;\nBEGIN\n"
                               "CREATE CONNECTION M DBNAME '" +
                               Path("new.fdb") + "' USER 'SYSDBA' NAMES UTF8;\nCREATE CONNECTION T DBNAME '" +
                               Path("old.fdb") + "' USER 'SYSDBA' NAMES UTF8;\n" + statements +
                               "\nCLOSE CONNECTION M;\nCLOSE CONNECTION T;\nEND;\nOUTPUT;\n");
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(code, 0) << output_;
    Rows rows;
    std::ifstream in(Path("rows.txt"), std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      // The output pads the column to its width.
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        // Spaces that belong to the value go with the padding. A line of nothing but spaces
        // becomes an empty string and still counts as a row.
        line.pop_back();
      }
      rows.push_back(line);
    }
    return rows;
  }

  // A file that cannot be opened gives an empty string.
  std::string FileText(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string Quoted(const std::string& name) const { return "'" + Path(name) + "'"; }

  testsupport::TempDir dir_;
  // What the last RunScript printed, standard output and errors together.
  std::string output_;
};

struct SidePair {
  const char* name;
  const char* master;      // M, or a file name
  const char* subscriber;  // T, or a file name
};

TEST_F(CompareMetadataBlock, EveryPairOfSidesBringsTheSubscriberLevelInOneRun) {
  const SidePair kPairs[] = {
      {"database with database", "M", "T"},
      {"script with database", "new.sql", "T"},
      {"script with script", "new.sql", "old.sql"},
  };
  for (const SidePair& pair : kPairs) {
    SCOPED_TRACE(pair.name);
    // The databases are created anew under the same names in each round, and CREATE DATABASE does
    // not replace an existing file. Removing a file that is absent, as in the first round, is no
    // error.
    for (const char* file : {"old.fdb", "new.fdb", "update.sql", "rows.txt"}) {
      std::filesystem::remove(Path(file));
    }
    Build("old", kOldSchema);
    Build("new", kNewSchema);
    // A value of one letter is a variable of the block and goes in bare, a longer one is a file
    // name: "T" stays T, while "new.sql" becomes its quoted full path.
    const auto side = [this](const std::string& value) { return value.size() == 1 ? value : Quoted(value); };
    // The four rows are the number of actions found, the result of running the update script on T
    // with NULL shown as 'applied', and two recounts, one against the database M and one against
    // new.sql. When both sides are scripts, the update is worked out from old.sql but still run on
    // old.fdb, which Build made from that same script.
    const Rows rows = RunBlock(
        "R = qvsc_CompareMetadata(" + side(pair.master) + ", " + side(pair.subscriber) + ", " +
        Quoted("update.sql") +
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
    // Without this check, a comparison that finds no differences at all would also pass the two
    // checks for "0" below.
    EXPECT_NE(rows[0], "0");
    EXPECT_EQ(rows[1], "applied");
    EXPECT_EQ(rows[2], "0") << FileText("again.sql");
    EXPECT_EQ(rows[3], "0") << FileText("again-script.sql");
    EXPECT_NE(script.find("Товары магазина"), std::string::npos);
    // Read from the database itself after the block has closed its connections, so it does not
    // rest on what the comparison reports.
    EXPECT_EQ(testsupport::QueryRows(Path("old.fdb"),
                                     "SELECT RDB$DESCRIPTION FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'GOODS'"),
              Rows{"Товары магазина"});
  }
}

}  // namespace
}  // namespace qvs
