#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "block_db_fixture.h"

namespace qvs {
namespace {

class ConnectionBuiltins : public BlockOnDatabase {};

TEST_F(ConnectionBuiltins, TwoConnectionsAreUsedInTurnWithTheirProperties) {
  const std::string other = (dir_.path() / "other.fdb").string();
  db_.Execute({"CREATE TABLE T (A INTEGER)"});
  RunBody("DECLARE VARIABLE CN VARIANT; DECLARE VARIABLE CL VARIANT; DECLARE VARIABLE DEF VARIANT;",
          "CN = qvsc_CreateDatabase(2, 'dbname=" + other +
              ";user=SYSDBA;password=pw;PageSize=8192;DefaultCharset=UTF8');\n"
              "qvsc_CloseConnection(CN);\n"
              "CN = qvsc_CreateConnection(2, 'DBName=" +
              other +
              ";user=SYSDBA;password=pw;names=WIN1251');\n"
              "DEF = qvsc_GetDefaultConnection();\n"
              "qvsc_UseConnection(CN); EXECUTE STATEMENT 'CREATE TABLE T (A INTEGER)'; COMMIT;\n"
              "INSERT INTO T VALUES (10); INSERT INTO T VALUES (11); COMMIT;\n"
              "UPDATE T SET A = A + 1;\n"
              "R = qvsc_GetConnectionProp(CN, ' rows_affected ') || ' ' || "
              "qvsc_GetConnectionProp(CN, 'PageSize') || ' ' || qvsc_GetConnectionProp(CN, 'DBSQLDialect') "
              "|| ' ' || "
              "qvsc_GetConnectionProp(CN, 'user') || ' ' || qvsc_GetConnectionProp(CN, 'LC_CTYPE') || ' ' || "
              "(qvsc_GetConnectionProp(CN, 'DBNAME') = '" +
              other +
              "') || ' ' || (qvsc_GetConnectionProp(CN, 'ODSMajorVersion') >= 12); SUSPEND;\n"
              "qvsc_SetConnectionProp(CN, 'GetRowCount', FALSE); DELETE FROM T;\n"
              "R = qvsc_GetConnectionProp(CN, 'ROW_COUNT'); SUSPEND;\n"
              "qvsc_SetConnectionProp(CN, 'TRPARAMS', 'read_committed;rec_version,nowait');\n"
              "R = qvsc_GetConnectionProp(CN, 'TRParams'); SUSPEND;\n"
              "qvsc_UseConnection(DEF); INSERT INTO T VALUES (1); COMMIT;\n"
              // a clone is another attachment with the same login; what it commits the original sees
              "CL = qvsc_CloneConnection(CN); qvsc_UseConnection(CL); INSERT INTO T VALUES (20); COMMIT;\n"
              "R = qvsc_GetConnectionProp(CL, 'USER_NAME') || ' ' || (CL <> CN); SUSPEND;\n"
              "R = qvsc_CloseConnection(CL) || ' ' || qvsc_Coalesce(qvsc_CloseConnection(DEF), 'kept'); "
              "SUSPEND;\n"
              "qvsc_UseConnection(CN); SELECT COUNT(*) FROM T INTO :R; SUSPEND;\n"
              "qvsc_UseConnection(DEF); SELECT COUNT(*) FROM T INTO :R; SUSPEND;\n"
              "qvsc_CloseConnection(CN);\n"
              "TRY qvsc_GetConnectionProp(DEF, 'Colour'); EXCEPT R = qvsc_GetLastError(); SUSPEND; END\n"
              "TRY qvsc_UseConnection(CN); EXCEPT R = qvsc_GetLastError(); SUSPEND; END\n"
              "R = qvsc_Coalesce(qvsc_GetUserDBConnection(), 'no host'); SUSPEND;");
  ASSERT_EQ(ErrorTexts(), Rows{});
  EXPECT_EQ(rows_, (Rows{"2 8192 3 SYSDBA WIN1251 True True", "2", "read_committed,rec_version,nowait",
                         "SYSDBA True", "0 kept", "1", "1", "Unknown connection property: Colour",
                         "Invalid connection.", "no host"}));
}

// Type 0 against Debian's SQLite ODBC driver, reached through a data source name this test writes
// into an odbc.ini of its own.
class OdbcConnection : public BlockOnDatabase {
 protected:
  OdbcConnection() {
    const std::string ini = (dir_.path() / "odbc.ini").string();
    std::ofstream(ini) << "[tornel_shop]\nDriver=SQLite3\nDatabase=" << sqlite_ << "\n";
    setenv("ODBCINI", ini.c_str(), 1);
  }
  // The rows of the SQLite file as Python's own sqlite3 reads them.
  std::string Outside(const std::string& sql) const {
    const std::string out = (dir_.path() / "outside.txt").string();
    const std::string command =
        "/usr/bin/python3 -c \"import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); "
        "print(';'.join('|'.join(map(str, r)) for r in c.execute(sys.argv[2])))\" '" +
        sqlite_ + "' \"" + sql + "\" > '" + out + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    return line;
  }

  const std::string sqlite_ = (dir_.path() / "shop.sqlite").string();
};

TEST_F(OdbcConnection, StatementsLoopsAndClonesRunThroughTheDriver) {
  RunBody(
      "DECLARE VARIABLE C VARIANT; DECLARE VARIABLE CL VARIANT; DECLARE VARIABLE I INTEGER;"
      "DECLARE VARIABLE N VARCHAR(20); DECLARE VARIABLE P DOUBLE PRECISION;",
      "C = qvsc_CreateConnection(ctODBC, 'DSN=tornel_shop;UNIDIRECTIONAL=FALSE;CURSORTYPE=Static');\n"
      "qvsc_UseConnection(C);\n"
      "EXECUTE STATEMENT 'CREATE TABLE GOODS (ID INTEGER, NAME VARCHAR(20), PRICE DOUBLE)';\n"
      "I = 1; WHILE (I <= 3) DO BEGIN\n"
      "  N = 'Хліб ' || I; INSERT INTO GOODS VALUES (:I, :N, 1.5 * :I); I = I + 1; END\n"
      "COMMIT;\n"  // the driver commits by itself; COMMIT leaves it alone
      "UPDATE GOODS SET PRICE = PRICE + 1 WHERE ID > 1;\n"
      "R = ROW_COUNT || ' ' || "
      "qvsc_Coalesce(qvsc_GetConnectionProp(C, 'ROWS_AFFECTED'), 'null'); SUSPEND;\n"
      "R = ''; FOR SELECT ID, NAME, PRICE FROM GOODS WHERE ID >= :I - 3 ORDER BY ID INTO :I, :N, :P DO\n"
      "  R = R || I || '=' || N || '=' || P || ' ';\nSUSPEND;\n"
      "CL = qvsc_CloneConnection(C); qvsc_UseConnection(CL);\n"
      "DELETE FROM GOODS WHERE ID = 3; SELECT COUNT(*), MAX(NAME) FROM GOODS INTO :I, :N;\n"
      "R = I || ' ' || N; SUSPEND;\n"
      "qvsc_CloseConnection(CL); qvsc_CloseConnection(C);");
  ASSERT_EQ(ErrorTexts(), Rows{});
  EXPECT_EQ(rows_, (Rows{"2 null", "1=Хліб 1=1.5 2=Хліб 2=4 3=Хліб 3=5.5 ", "2 Хліб 2"}));
  EXPECT_EQ(Outside("SELECT ID, NAME, PRICE FROM GOODS ORDER BY ID"), "1|Хліб 1|1.5;2|Хліб 2|4.0");
}

TEST_F(OdbcConnection, DatasetsExportsAndDynamicStatementsRunThroughTheDriver) {
  const std::string csv = (dir_.path() / "goods.csv").string();
  RunBody(
      "DECLARE VARIABLE C VARIANT; DECLARE VARIABLE DS VARIANT; DECLARE VARIABLE N VARCHAR(20); "
      "DECLARE VARIABLE I INTEGER;",
      "C = qvsc_CreateConnection(0, 'DSN=tornel_shop'); qvsc_UseConnection(C);\n"
      "EXECUTE STATEMENT 'CREATE TABLE T (ID INTEGER, NAME VARCHAR(20))';\n"
      // values from an argument list, and from the block's variables of the markers' names
      "EXECUTE STATEMENT ('INSERT INTO T VALUES (:ID, :NAME)') (NAME := 'Сир', ID := 1);\n"
      "I = 2; N = 'Хліб ''свіжий'''; EXECUTE STATEMENT 'INSERT INTO T VALUES (:I, :N)';\n"
      "EXECUTE STATEMENT 'SELECT COUNT(*) FROM T WHERE NAME <> '':I''' INTO :I; R = I; SUSPEND;\n"
      "R = ''; FOR EXECUTE STATEMENT 'SELECT NAME FROM T ORDER BY ID' INTO :N DO R = R || N || ';';\n"
      "SUSPEND;\n"
      "SELECT ID, NAME FROM T ORDER BY ID AS DATASET DS;\n"
      "qvsc_ds_Last(DS); R = qvsc_ds_RecordCount(DS) || ' ' || qvsc_ds_GetField(DS, 1); SUSPEND;\n"
      "SELECT ID, NAME FROM T ORDER BY ID EXPORT AS CSV INTO '" +
          csv +
          "' OPTIONS '';\n"
          "TRY EXECUTE PROCEDURE P; EXCEPT R = qvsc_GetLastError(); SUSPEND; END");
  ASSERT_EQ(ErrorTexts(), Rows{});
  ASSERT_EQ(rows_.size(), 4u);
  EXPECT_EQ(rows_[0], "2");
  EXPECT_EQ(rows_[1], "Сир;Хліб 'свіжий';");
  EXPECT_EQ(rows_[2], "2 Хліб 'свіжий'");
  EXPECT_NE(rows_[3].find("syntax error"), std::string::npos) << "the driver says what it makes of the call";
  std::ifstream in(csv);
  const std::string exported((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(exported.find("Сир"), std::string::npos) << exported;
  EXPECT_EQ(Outside("SELECT ID, NAME FROM T ORDER BY ID"), "1|Сир;2|Хліб 'свіжий'");
}

TEST_F(OdbcConnection, FailuresOfTheDriverReachTheBlock) {
  RunBody(
      "DECLARE VARIABLE C VARIANT;",
      "TRY C = qvsc_CreateConnection(0, 'DSN=nowhere'); EXCEPT R = qvsc_GetLastError(); SUSPEND; END\n"
      "C = qvsc_CreateConnection(0, 'DSN=tornel_shop'); qvsc_UseConnection(C);\n"
      "TRY INSERT INTO MISSING VALUES (1); EXCEPT R = qvsc_GetLastError(); SUSPEND; END\n"
      "TRY C = qvsc_CreateConnection(3, 'DSN=tornel_shop'); EXCEPT R = qvsc_GetLastError(); SUSPEND; END");
  ASSERT_EQ(rows_.size(), 3u);
  EXPECT_NE(rows_[0].find("Cannot connect through ODBC: [IM002]"), std::string::npos) << rows_[0];
  EXPECT_NE(rows_[1].find("no such table: MISSING"), std::string::npos) << rows_[1];
  EXPECT_NE(rows_[2].find("Unsupported connection type 3"), std::string::npos) << rows_[2];
}

}  // namespace
}  // namespace qvs
