// Pairs of databases built by scripts: the update script the comparer writes from their system tables
// turns the old database into the new one, and comparing again finds nothing left to do.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "database_helpers.h"
#include "dbcomparer/compare/comparer.h"
#include "dbcomparer/extract/ib_db_extract.h"
#include "temp_database.h"

namespace dbc {
namespace {

using Rows = std::vector<std::string>;

constexpr TCmpObjSetType kObjects = kDefaultObjectSet | CmpObjBit(TCmpObjType::coStoredFunction);

struct Pair {
  const char* name;
  Rows old_schema;
  Rows new_schema;
  bool charset_compare = false;  // the column character-set comparison on
  // The databases' default character set; each side is built and read over UTF8 whatever it is.
  const char* database_charset = "UTF8";
  // A query whose rows the script leaves as they were in the old database.
  const char* kept_rows = nullptr;
  // Descriptions as the script runners' DESCRIBE, as the block built-in writes them; no plain
  // statement.
  bool describe = false;
};

// Test names show the pair's name instead of its bytes.
void PrintTo(const Pair& pair, std::ostream* out) {
  *out << pair.name;
}

class Convergence : public ::testing::TestWithParam<Pair> {
 protected:
  // Reads a database into a structure; the master borrows the target's privilege names.
  void Extract(fb::Attachment& attachment, TDBStructure& structure, TDBStructure* names_from = nullptr) {
    Rows errors;
    ASSERT_TRUE(testing::ExtractInto(attachment, structure, names_from, kObjects, errors))
        << (errors.empty() ? "" : errors.front());
    EXPECT_EQ(errors, Rows{});
  }

  // Compares new (master) with old (target); returns the script.
  Rows Compare(TDBStructure& master, TDBStructure& target, TIBSQLExec& exec, bool with_connect = false) {
    TDBComparer comparer;
    comparer.DatabaseType = TDatabaseType::dbInterBase;
    comparer.IBServerOptions.SQLServerVersion = TIBSQLServerVersionType::st_Firebird_30;
    comparer.IBServerOptions.IBCompareOptions.NoConnect = !with_connect;
    comparer.IBServerOptions.IBCompareOptions.FldCharsetCompare = GetParam().charset_compare;
    if (GetParam().describe) {
      comparer.IBServerOptions.IBCompareOptions.UpdateDescriptionMode = TUpdateDescriptionType::udDescribe;
    }
    comparer.CompareObjects = kObjects;
    comparer.SetDBStructureMaster(&master);
    comparer.SetDBStructureTarget(&target);
    comparer.SetSQLExec(&exec);
    Rows errors;
    comparer.OnErrorMessage = [&](const std::string& text) { errors.push_back(text); };
    comparer.Compare();
    EXPECT_EQ(errors, Rows{});
    for (const TWarningData& warning : comparer.Warnings()) {
      ADD_FAILURE() << "warning: " << warning.Text;
    }
    Rows script;
    exec.GetScript(script, false);
    return script;
  }

  static std::string Joined(const Rows& lines) {
    std::string text;
    for (const std::string& line : lines) {
      text += line + "\n";
    }
    return text;
  }

  // Runs the statements over a connection in the character set the script names; without one, in
  // the comparer's own (its texts are UTF-8).
  void Apply(testsupport::TempDatabase& db, const TIBSQLExec& exec) {
    std::string names = "UTF8";
    for (const auto& statement : exec.Statements) {
      if (statement->Kind == TStatementKind::SetNames) {
        names = statement->ObjName;
      }
    }
    db.attachment().Detach();
    fb::Attachment attachment = db.Attach(names);
    for (const std::string& text : testing::StatementsToRun(exec)) {
      SCOPED_TRACE(text);
      fb::Transaction transaction(attachment);
      transaction.ExecuteImmediate(text);
      transaction.Commit();
    }
  }

  static void Build(testsupport::TempDatabase& db, const Rows& schema) {
    fb::Attachment attachment = db.Attach("UTF8");
    for (const std::string& sql : schema) {
      SCOPED_TRACE(sql);
      fb::Transaction transaction(attachment);
      transaction.ExecuteImmediate(sql);
      transaction.Commit();
    }
  }

  // Runs the script text with the script runner on the database (which this process lets go of).
  void ApplyWithScriptRunner(testsupport::TempDatabase& db, const Rows& script) {
    const std::string path = db.path() + ".update.sql";
    {
      std::ofstream file(path, std::ios::binary);
      file << "SET LOGINPROMPT OFF;\r\n";  // the embedded engine needs no password
      for (const std::string& line : script) {
        file << line << "\r\n";
      }
    }
    db.attachment().Detach();
    const std::string command = std::string("'") + QVSSCRIPT_PROGRAM + "' '" + path + "' </dev/null 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    for (std::size_t read = 0; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      output.append(buffer, read);
    }
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  }

  // The metadata as isql-fb -x writes it, without what differs between any two databases: the file
  // name, the numbers in names the server generates, blank lines, the grants heading, which isql-fb
  // also writes for the owner's own rights that it then leaves out, and the line ends of sources
  // (the update script's are CR LF).
  static std::string IsqlMetadata(const std::string& path) {
    std::string output;
    FILE* pipe = popen(("isql-fb -x '" + path + "' -user SYSDBA 2>&1").c_str(), "r");
    char buffer[4096];
    for (std::size_t read = 0; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      output.append(buffer, read);
    }
    pclose(pipe);
    std::istringstream lines(output);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.find("CREATE DATABASE") == std::string::npos &&
          line.find("/* Grant permissions for this database */") == std::string::npos) {
        kept += line + "\n";
      }
    }
    std::erase(kept, '\r');
    static const std::regex generated(R"((INTEG_|RDB\$PRIMARY|RDB\$FOREIGN|RDB\$)\d+)");
    return std::regex_replace(kept, generated, "$1#");
  }

  // Loads the script text into the comparer's own executor and runs it on the database.
  void ApplyWithExecutor(testsupport::TempDatabase& db, const Rows& script) {
    const std::string path = db.path() + ".update.sql";
    {
      std::ofstream file(path, std::ios::binary);
      for (const std::string& line : script) {
        file << line << "\r\n";
      }
    }
    TIBSQLExec exec;
    Rows errors;
    Rows log;
    exec.OnErrorMessage = [&](const std::string& text) { errors.push_back(text); };
    exec.OnLogNextLine = [&](const std::string& text) { log.push_back(text); };
    exec.LoadScript(path);
    ASSERT_EQ(errors, Rows{});
    TDBCConnectionFb connection;
    connection.SetDatabase(&db.attachment());
    exec.DBCConnection = &connection;
    EXPECT_TRUE(exec.Execute());
    EXPECT_EQ(errors, Rows{});
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "< Script executed successfully! >");
  }

  // Runs the comparer's own statement list on the database.
  void ApplyComparersStatements(testsupport::TempDatabase& db, TIBSQLExec& exec) {
    Rows errors;
    exec.OnErrorMessage = [&](const std::string& text) { errors.push_back(text); };
    TDBCConnectionFb connection;
    connection.SetDatabase(&db.attachment());
    exec.DBCConnection = &connection;
    EXPECT_TRUE(exec.Execute());
    EXPECT_EQ(errors, Rows{});
  }

  enum class Applied { kStatementByStatement, kByTheScriptRunner, kByTheExecutor, kByTheComparersExecutor };

  void Converge(Applied how) {
    const bool with_script_runner = how != Applied::kStatementByStatement;
    const Pair& pair = GetParam();
    if (pair.describe && !with_script_runner) {
      GTEST_SKIP() << "DESCRIBE is a statement of the script runners, not of the server";
    }
    testsupport::TempDatabase old_db(pair.database_charset);
    testsupport::TempDatabase new_db(pair.database_charset);
    new_db.attachment().Detach();
    Build(old_db, pair.old_schema);
    Build(new_db, pair.new_schema);
    fb::Attachment new_reader = new_db.Attach("UTF8");
    const Rows rows_before =
        pair.kept_rows != nullptr ? testsupport::QueryRows(old_db.path(), pair.kept_rows) : Rows{};
    {
      TDBStructure target;
      TDBStructure master;
      {
        fb::Attachment old_reader = old_db.Attach("UTF8");
        Extract(old_reader, target);
      }
      Extract(new_reader, master, &target);
      TIBSQLExec exec;
      const Rows script = Compare(master, target, exec, with_script_runner);
      ASSERT_FALSE(script.empty());
      SCOPED_TRACE(Joined(script));
      if (how == Applied::kByTheComparersExecutor) {
        ApplyComparersStatements(old_db, exec);
      } else if (how == Applied::kByTheExecutor) {
        ApplyWithExecutor(old_db, script);
      } else if (how == Applied::kByTheScriptRunner) {
        ApplyWithScriptRunner(old_db, script);
      } else {
        Apply(old_db, exec);
      }
      if (HasFailure()) {
        return;
      }
    }
    {
      fb::Attachment old_again = old_db.Attach();
      TDBStructure target;
      TDBStructure master;
      Extract(old_again, target);
      Extract(new_reader, master, &target);
      TIBSQLExec exec;
      EXPECT_EQ(Joined(Compare(master, target, exec)), "");
    }
    if (pair.kept_rows != nullptr) {
      EXPECT_EQ(testsupport::QueryRows(old_db.path(), pair.kept_rows), rows_before);
    }
    // An independent view of the result: the server's own tool writes both databases alike.
    if (old_db.attachment().IsConnected()) {
      old_db.attachment().Detach();
    }
    new_reader.Detach();
    EXPECT_EQ(IsqlMetadata(old_db.path()), IsqlMetadata(new_db.path()));
  }
};

TEST_P(Convergence, TheScriptMakesOldEqualToNew) {
  Converge(Applied::kStatementByStatement);
}

TEST_P(Convergence, TheScriptTextRunByTheScriptRunnerMakesOldEqualToNew) {
  Converge(Applied::kByTheScriptRunner);
}

TEST_P(Convergence, TheScriptTextLoadedAndRunByTheExecutorMakesOldEqualToNew) {
  Converge(Applied::kByTheExecutor);
}

TEST_P(Convergence, TheComparersStatementsRunByItsExecutorMakeOldEqualToNew) {
  Converge(Applied::kByTheComparersExecutor);
}

const Pair kPairs[] = {
    {"ColumnWidened",
     {"CREATE TABLE GOODS (ID INTEGER NOT NULL, NAME VARCHAR(10), QTY SMALLINT)"},
     {"CREATE TABLE GOODS (ID INTEGER NOT NULL, NAME VARCHAR(20), QTY BIGINT)"}},
    {"ColumnDroppedThatAViewAndAProcedureUse",
     {"CREATE TABLE GOODS (ID INTEGER NOT NULL, QTY INTEGER)",
      "CREATE VIEW V_GOODS (ID, QTY) AS SELECT ID, QTY FROM GOODS",
      "CREATE PROCEDURE TOTAL RETURNS (N INTEGER) AS BEGIN SELECT SUM(QTY) FROM GOODS INTO :N; SUSPEND; END"},
     {"CREATE TABLE GOODS (ID INTEGER NOT NULL)", "CREATE VIEW V_GOODS (ID) AS SELECT ID FROM GOODS",
      "CREATE PROCEDURE TOTAL RETURNS (N INTEGER) AS BEGIN SELECT COUNT(ID) FROM GOODS INTO :N; SUSPEND; "
      "END"}},
    {"DomainChangedUnderTables",
     {"CREATE DOMAIN D_NAME AS VARCHAR(10) CHECK (VALUE <> '')", "CREATE TABLE A (NAME D_NAME)",
      "CREATE TABLE B (NAME D_NAME NOT NULL)"},
     {"CREATE DOMAIN D_NAME AS VARCHAR(30) DEFAULT 'x' CHECK (VALUE > '')", "CREATE TABLE A (NAME D_NAME)",
      "CREATE TABLE B (NAME D_NAME NOT NULL)"}},
    // A CHECK that reads a table, a view or a sequence waits for them; one that read a table dropped
    // goes first.
    {"DomainsWhoseChecksReadOtherObjects",
     {"CREATE DOMAIN D_CODE AS INTEGER CHECK (VALUE > 0)", "CREATE TABLE OLD_CODES (ID INTEGER)",
      "CREATE DOMAIN D_OLD AS INTEGER CHECK (VALUE IN (SELECT ID FROM OLD_CODES))",
      "CREATE TABLE USES (A D_CODE, O D_OLD)"},
     {"CREATE SEQUENCE G_LIMIT", "CREATE TABLE CODES (ID INTEGER)",
      "CREATE VIEW V_CODES AS SELECT ID FROM CODES",
      "CREATE DOMAIN D_CODE AS INTEGER CHECK (VALUE IN (SELECT ID FROM CODES))",
      "CREATE DOMAIN D_VIEWED AS INTEGER CHECK (VALUE IN (SELECT ID FROM V_CODES))",
      "CREATE DOMAIN D_COUNTED AS INTEGER CHECK (VALUE <= GEN_ID(G_LIMIT, 0))",
      "CREATE DOMAIN D_OLD AS INTEGER CHECK (VALUE > 0)",
      "CREATE TABLE USES (A D_CODE, O D_OLD, B D_VIEWED, C D_COUNTED)"}},
    {"ViewChainChangedInTheMiddle",
     {"CREATE TABLE T (A INTEGER, B INTEGER)", "CREATE VIEW V1 (A, B) AS SELECT A, B FROM T",
      "CREATE VIEW V2 (A) AS SELECT A FROM V1", "CREATE VIEW V3 (A) AS SELECT A FROM V2"},
     {"CREATE TABLE T (A INTEGER, B INTEGER)", "CREATE VIEW V1 (A, B) AS SELECT A, B FROM T",
      "CREATE VIEW V2 (A) AS SELECT B FROM V1", "CREATE VIEW V3 (A) AS SELECT A FROM V2"}},
    {"ProcedureSignatureChangedWithCallers",
     {"CREATE PROCEDURE P1 (A INTEGER) RETURNS (R INTEGER) AS BEGIN R = A; SUSPEND; END",
      "CREATE PROCEDURE P2 RETURNS (R INTEGER) AS BEGIN SELECT R FROM P1(1) INTO :R; SUSPEND; END"},
     {"CREATE PROCEDURE P1 (A INTEGER, B INTEGER) RETURNS (R INTEGER) AS BEGIN R = A + B; SUSPEND; END",
      "CREATE PROCEDURE P2 RETURNS (R INTEGER) AS BEGIN SELECT R FROM P1(1, 2) INTO :R; SUSPEND; END"}},
    {"TriggerMovedBetweenPositions",
     {"CREATE TABLE T (A INTEGER)",
      "CREATE TRIGGER T_BI FOR T BEFORE INSERT POSITION 0 AS BEGIN NEW.A = 1; END"},
     {"CREATE TABLE T (A INTEGER)",
      "CREATE TRIGGER T_BI FOR T INACTIVE BEFORE INSERT OR UPDATE POSITION 5 AS BEGIN NEW.A = 2; END"}},
    {"ConstraintsRenamed",
     {"CREATE TABLE C (ID INTEGER NOT NULL, CONSTRAINT PK_C PRIMARY KEY (ID))",
      "CREATE TABLE S (ID INTEGER NOT NULL, C_ID INTEGER, CONSTRAINT FK_S FOREIGN KEY (C_ID) REFERENCES C "
      "(ID))"},
     {"CREATE TABLE C (ID INTEGER NOT NULL, CONSTRAINT PK_CUSTOMER PRIMARY KEY (ID))",
      "CREATE TABLE S (ID INTEGER NOT NULL, C_ID INTEGER, CONSTRAINT FK_SALE_CUSTOMER FOREIGN KEY (C_ID) "
      "REFERENCES C (ID) ON DELETE CASCADE)"}},
    {"IndexMadeDescending",
     {"CREATE TABLE T (A INTEGER)", "CREATE INDEX IX_A ON T (A)"},
     {"CREATE TABLE T (A INTEGER)", "CREATE DESCENDING INDEX IX_A ON T (A)"}},
    {"PackageBodyChanged",
     {"CREATE PACKAGE PK AS BEGIN FUNCTION F RETURNS INTEGER; END",
      "CREATE PACKAGE BODY PK AS BEGIN FUNCTION F RETURNS INTEGER AS BEGIN RETURN 1; END END"},
     {"CREATE PACKAGE PK AS BEGIN FUNCTION F RETURNS INTEGER; END",
      "CREATE PACKAGE BODY PK AS BEGIN FUNCTION F RETURNS INTEGER AS BEGIN RETURN 2; END END"}},
    // New, changed and dropped packages, one without a body and one whose body goes; routines typed by
    // domains and columns, a private routine, callers outside the package, and descriptions of
    // packaged routines and their parameters.
    {"Packages",
     {"CREATE TABLE T (A INTEGER, B VARCHAR(10))",
      "CREATE PACKAGE PK_OLD AS BEGIN FUNCTION F(A INTEGER) RETURNS INTEGER; END",
      "CREATE PACKAGE BODY PK_OLD AS BEGIN FUNCTION F(A INTEGER) RETURNS INTEGER AS BEGIN RETURN A; END END",
      "CREATE VIEW V (A, F) AS SELECT A, PK_OLD.F(A) FROM T",
      "CREATE PROCEDURE CALLER RETURNS (R INTEGER) AS BEGIN R = PK_OLD.F(1); SUSPEND; END",
      "CREATE PACKAGE PK_GONE AS BEGIN PROCEDURE P; END", "CREATE PACKAGE PK_BARE AS BEGIN PROCEDURE P; END",
      "CREATE PACKAGE BODY PK_BARE AS BEGIN PROCEDURE P AS BEGIN END END"},
     {"CREATE DOMAIN D_QTY AS NUMERIC(15,3) DEFAULT 0",
      "CREATE TABLE T (A INTEGER, B VARCHAR(20))",
      "CREATE PACKAGE PK_OLD AS BEGIN FUNCTION F(A INTEGER, B INTEGER = 0) RETURNS INTEGER; "
      "PROCEDURE P (X INTEGER) RETURNS (Y INTEGER); END",
      "CREATE PACKAGE BODY PK_OLD AS BEGIN FUNCTION HIDDEN(X INTEGER) RETURNS INTEGER AS BEGIN RETURN -X; "
      "END "
      "FUNCTION F(A INTEGER, B INTEGER) RETURNS INTEGER AS BEGIN RETURN HIDDEN(A) + B; END "
      "PROCEDURE P (X INTEGER) RETURNS (Y INTEGER) AS BEGIN Y = X; SUSPEND; END END",
      "CREATE VIEW V (A, F) AS SELECT A, PK_OLD.F(A, 1) FROM T",
      "CREATE PROCEDURE CALLER RETURNS (R INTEGER) AS BEGIN R = PK_OLD.F(1, 2); SUSPEND; END",
      "CREATE PACKAGE PK_BARE AS BEGIN PROCEDURE P; END",
      "CREATE PACKAGE PK_HEAD AS BEGIN FUNCTION H RETURNS INTEGER; END",
      "CREATE PACKAGE PK_TYPED AS BEGIN PROCEDURE ADD_QTY (Q D_QTY, N TYPE OF COLUMN T.B) RETURNS (R TYPE OF "
      "D_QTY); FUNCTION NAME_OF (A TYPE OF COLUMN T.A) RETURNS TYPE OF COLUMN T.B; END",
      "CREATE PACKAGE BODY PK_TYPED AS BEGIN PROCEDURE ADD_QTY (Q D_QTY, N TYPE OF COLUMN T.B) RETURNS (R "
      "TYPE "
      "OF D_QTY) AS BEGIN R = Q + 1; SUSPEND; END FUNCTION NAME_OF (A TYPE OF COLUMN T.A) RETURNS TYPE OF "
      "COLUMN T.B AS BEGIN RETURN (SELECT B FROM T WHERE A = :A); END END",
      "CREATE TRIGGER T_BI FOR T BEFORE INSERT AS BEGIN NEW.B = PK_TYPED.NAME_OF(NEW.A); END",
      "CREATE FUNCTION ALONE (N INTEGER) RETURNS INTEGER AS BEGIN RETURN N; END",
      "CREATE PROCEDURE P_ALONE (N INTEGER) AS BEGIN END",
      "COMMENT ON PACKAGE PK_TYPED IS 'typed'",
      "COMMENT ON FUNCTION PK_TYPED.NAME_OF IS 'names'",
      "COMMENT ON PROCEDURE PK_OLD.P IS 'echo'",
      "COMMENT ON PROCEDURE PARAMETER PK_OLD.P.X IS 'in'",
      "COMMENT ON FUNCTION PARAMETER PK_OLD.F.B IS 'second'",
      "COMMENT ON FUNCTION PARAMETER ALONE.N IS 'number'",
      "COMMENT ON PROCEDURE PARAMETER P_ALONE.N IS 'number'"},
     false,
     "UTF8",
     nullptr,
     true},
    // The master's header changed after its body: the server holds that body invalid and would refuse
    // it. The target gets the header, which leaves its own body invalid too; nothing drops it.
    {"PackageBodyOlderThanItsHeader",
     {"CREATE PACKAGE PK AS BEGIN FUNCTION F(A INTEGER) RETURNS INTEGER; END",
      "CREATE PACKAGE BODY PK AS BEGIN FUNCTION F(A INTEGER) RETURNS INTEGER AS BEGIN RETURN A; END END"},
     {"CREATE PACKAGE PK AS BEGIN FUNCTION F(A INTEGER) RETURNS INTEGER; END",
      "CREATE PACKAGE BODY PK AS BEGIN FUNCTION F(A INTEGER) RETURNS INTEGER AS BEGIN RETURN A; END END",
      "ALTER PACKAGE PK AS BEGIN FUNCTION F(A INTEGER, B INTEGER) RETURNS INTEGER; END"},
     false,
     "UTF8",
     "SELECT RDB$PACKAGE_BODY_SOURCE FROM RDB$PACKAGES"},
    {"PrivilegesGrantedAndRevoked",
     {"CREATE TABLE T (A INTEGER)", "GRANT SELECT ON T TO KEEP", "GRANT UPDATE ON T TO GONE"},
     {"CREATE TABLE T (A INTEGER)", "GRANT SELECT ON T TO KEEP", "GRANT INSERT ON T TO COMES",
      "GRANT CREATE ROLE TO USER COMES"}},
    {"CommentsChanged",
     {"CREATE TABLE T (A INTEGER)", "COMMENT ON TABLE T IS 'old'"},
     {"CREATE TABLE T (A INTEGER)", "COMMENT ON TABLE T IS 'new'", "COMMENT ON COLUMN T.A IS 'it''s a'"}},
    // The default collation noted in a comment must not end up in the stored DEFAULT.
    {"ColumnsWithDefaultsAddedWithCharsets",
     {"CREATE TABLE T (A INTEGER)"},
     {"CREATE TABLE T (A INTEGER, S VARCHAR(10) CHARACTER SET WIN1251 DEFAULT 'x' NOT NULL, "
      "U VARCHAR(5) CHARACTER SET UTF8 DEFAULT 'y')"},
     true},
    // A declared type stays; a column over a view waits for the view.
    {"ComputedColumnsWithATypeAndOverAView",
     {"CREATE TABLE T (A INTEGER, PRICE NUMERIC(15,2))"},
     {"CREATE TABLE T (A INTEGER, PRICE NUMERIC(15,2), TAX NUMERIC(15,2) COMPUTED BY (PRICE * 6 / 5))",
      "CREATE VIEW V (A) AS SELECT A FROM T",
      "CREATE TABLE S (ID INTEGER, N COMPUTED BY ((SELECT COUNT(*) FROM V)))"}},
    // What the script writes after a stored source stays out of the source's last line comment.
    {"SourcesThatEndInLineComments",
     {"CREATE TABLE T (A INTEGER)"},
     {"CREATE DOMAIN D AS INTEGER DEFAULT 1 CHECK (VALUE > 0) -- positive\n",
      "CREATE DOMAIN D_NOTE AS VARCHAR(10) DEFAULT 'x' -- note\n",
      "CREATE TABLE T (A INTEGER DEFAULT 0 -- zero\n, B COMPUTED BY (A + 1) -- next\n, C D, "
      "E INTEGER CHECK (E > 0) -- e\n)",
      "CREATE INDEX IX_T ON T COMPUTED BY (A * 2) -- twice\n",
      "CREATE PROCEDURE P (X INTEGER = 1 -- x\n) AS BEGIN END -- end\n"}},
    // Types no expression gives: a date from a text, an INTEGER from an integer division.
    {"ComputedColumnsTakeTheirDeclaredTypes",
     {"CREATE TABLE T (A INTEGER, STAMP COMPUTED BY ('2024-02-29 10:00:00'), HALF COMPUTED BY (A / 2))"},
     {"CREATE TABLE T (A INTEGER, STAMP TIMESTAMP COMPUTED BY ('2024-02-29 10:00:00'), "
      "HALF INTEGER COMPUTED BY (A / 2))",
      "CREATE TABLE DAYS (A INTEGER, A_DAY DATE COMPUTED BY ('2024-02-29'), TOTAL COMPUTED BY (A * 1.5))",
      "CREATE VIEW NEXT_DAYS AS SELECT A_DAY + 1 AS NEXT_DAY FROM DAYS"}},
    // The view goes only after the table whose computed column reads it.
    {"TableWithAComputedColumnOverAViewDroppedWithTheView",
     {"CREATE TABLE T (A INTEGER)", "CREATE VIEW V (A) AS SELECT A FROM T",
      "CREATE TABLE S (ID INTEGER, N COMPUTED BY ((SELECT COUNT(*) FROM V)))"},
     {"CREATE TABLE T (A INTEGER)"}},
    {"ComputedColumnOverAViewDroppedWithTheView",
     {"CREATE TABLE T (A INTEGER)", "CREATE VIEW V (A) AS SELECT A FROM T",
      "CREATE TABLE S (ID INTEGER, N COMPUTED BY ((SELECT COUNT(*) FROM V)))"},
     {"CREATE TABLE T (A INTEGER)", "CREATE TABLE S (ID INTEGER)"}},
    {"ViewChangedUnderAComputedColumnThatReadsIt",
     {"CREATE TABLE T (A INTEGER, B INTEGER)", "CREATE VIEW V (A) AS SELECT A FROM T",
      "CREATE TABLE S (ID INTEGER, N COMPUTED BY ((SELECT COUNT(*) FROM V)))"},
     {"CREATE TABLE T (A INTEGER, B INTEGER)", "CREATE VIEW V (A, B) AS SELECT A, B FROM T",
      "CREATE TABLE S (ID INTEGER, N COMPUTED BY ((SELECT COUNT(*) FROM V)))"}},
    // Texts read over UTF8 from a database without a character set go back the same way.
    {"CyrillicCommentsOnADatabaseWithoutACharacterSet",
     {"CREATE TABLE T (A INTEGER)"},
     {"CREATE TABLE T (A INTEGER)", "COMMENT ON TABLE T IS 'Товари на складі'",
      "COMMENT ON COLUMN T.A IS 'Кількість'"},
     false,
     "NONE"},
    // Narrowed types the server does not change in place: the values move through a helper column,
    // with no trigger firing, and everything that uses the column comes back.
    {"TypesNarrowedUnderEverythingThatUsesThem",
     {"CREATE TABLE GOODS (ID INTEGER NOT NULL, PRICE NUMERIC(18,4) DEFAULT 0 NOT NULL, QTY INTEGER, "
      "CODE VARCHAR(20), CHANGED INTEGER DEFAULT 0, CONSTRAINT PK_GOODS PRIMARY KEY (ID))",
      "CREATE INDEX IX_PRICE ON GOODS (PRICE)",
      "ALTER TABLE GOODS ADD CONSTRAINT CHK_PRICE CHECK (PRICE >= 0)",
      "CREATE VIEW V_PRICES (ID, PRICE) AS SELECT ID, PRICE FROM GOODS",
      "CREATE PROCEDURE P_PRICE (A_ID INTEGER) RETURNS (P NUMERIC(18,4)) AS BEGIN "
      "SELECT PRICE FROM GOODS WHERE ID = :A_ID INTO :P; SUSPEND; END",
      "CREATE TRIGGER GOODS_BU FOR GOODS BEFORE UPDATE AS BEGIN NEW.CHANGED = OLD.CHANGED + 1; END",
      "ALTER TABLE GOODS ADD TOTAL COMPUTED BY (PRICE * QTY)",
      "INSERT INTO GOODS (ID, PRICE, QTY, CODE) VALUES (1, 12.5, 3, 'Чай')",
      "INSERT INTO GOODS (ID, PRICE, QTY, CODE) VALUES (2, 0.25, NULL, NULL)"},
     {"CREATE TABLE GOODS (ID INTEGER NOT NULL, PRICE NUMERIC(9,2) DEFAULT 0 NOT NULL, QTY INTEGER, "
      "CODE VARCHAR(10), CHANGED INTEGER DEFAULT 0, CONSTRAINT PK_GOODS PRIMARY KEY (ID))",
      "CREATE INDEX IX_PRICE ON GOODS (PRICE)",
      "ALTER TABLE GOODS ADD CONSTRAINT CHK_PRICE CHECK (PRICE >= 0)",
      "CREATE VIEW V_PRICES (ID, PRICE) AS SELECT ID, PRICE FROM GOODS",
      "CREATE PROCEDURE P_PRICE (A_ID INTEGER) RETURNS (P NUMERIC(18,4)) AS BEGIN "
      "SELECT PRICE FROM GOODS WHERE ID = :A_ID INTO :P; SUSPEND; END",
      "CREATE TRIGGER GOODS_BU FOR GOODS BEFORE UPDATE AS BEGIN NEW.CHANGED = OLD.CHANGED + 1; END",
      "ALTER TABLE GOODS ADD TOTAL COMPUTED BY (PRICE * QTY)"},
     false,
     "UTF8",
     "SELECT ID, CAST(PRICE AS DOUBLE PRECISION), QTY, CODE, CHANGED FROM GOODS ORDER BY ID"},
    // Array domains stay arrays, and the bounds of an exact number follow its precision.
    {"ArraysOnDomainsAndOfExactNumbers",
     {"CREATE TABLE T (ID INTEGER)", "INSERT INTO T VALUES (1)"},
     {"CREATE DOMAIN D_VECTOR DOUBLE PRECISION[7]", "CREATE DOMAIN D_AMOUNTS NUMERIC(18,4)[3]",
      "CREATE TABLE T (ID INTEGER, V D_VECTOR, A D_AMOUNTS, B DECIMAL(9,2)[2:5])"},
     false,
     "UTF8",
     "SELECT ID FROM T"},
    {"ProcedureParameterWithACollation",
     {},
     {"CREATE PROCEDURE P (A VARCHAR(20) CHARACTER SET ISO8859_1 COLLATE FR_FR) RETURNS (R VARCHAR(20)) "
      "AS BEGIN R = A; SUSPEND; END"},
     true},
    // Each reads the computed column of the table before it, whose name sorts after its own.
    {"ComputedColumnsOverComputedColumnsOfOtherTables",
     {},
     {"CREATE TABLE B_SRC (ID INTEGER, X INTEGER)",
      "CREATE TABLE B_MID (ID INTEGER, CX COMPUTED BY ((SELECT SUM(X) FROM B_SRC)))",
      "CREATE TABLE A_TOP (ID INTEGER, CX COMPUTED BY ((SELECT SUM(CX) FROM B_MID)))"}},
    // The script's line ends are CR LF; the new database keeps the LF it was built with.
    {"MultiLineComputedColumnAdded",
     {"CREATE TABLE T (A INTEGER)", "INSERT INTO T VALUES (2)"},
     {"CREATE TABLE T (A INTEGER, C COMPUTED BY (A\n  + 1))"},
     false,
     "UTF8",
     "SELECT A FROM T"},
    {"NewObjectsOfEveryKind",
     {},
     {"CREATE DOMAIN D_QTY AS NUMERIC(15,3) DEFAULT 0 NOT NULL", "CREATE SEQUENCE G_ID",
      "CREATE EXCEPTION E_STOCK 'no stock'", "CREATE ROLE CLERK",
      "CREATE TABLE GOODS (ID INTEGER NOT NULL PRIMARY KEY, QTY D_QTY, NAME VARCHAR(40) CHARACTER SET UTF8, "
      "TOTAL COMPUTED BY (QTY * 2))",
      "CREATE UNIQUE INDEX IX_NAME ON GOODS (NAME)",
      "CREATE TRIGGER GOODS_BI FOR GOODS BEFORE INSERT AS BEGIN IF (NEW.ID IS NULL) THEN NEW.ID = "
      "GEN_ID(G_ID, 1); "
      "END",
      "CREATE FUNCTION TWICE (X INTEGER) RETURNS INTEGER AS BEGIN RETURN X * 2; END",
      "CREATE VIEW V_GOODS AS SELECT ID, TWICE(ID) AS T2 FROM GOODS"}},
};

INSTANTIATE_TEST_SUITE_P(Pairs, Convergence, ::testing::ValuesIn(kPairs),
                         [](const ::testing::TestParamInfo<Pair>& test) {
                           return std::string(test.param.name);
                         });

}  // namespace
}  // namespace dbc
