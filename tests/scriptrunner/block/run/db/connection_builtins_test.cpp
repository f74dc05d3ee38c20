/*
 * Runs blocks over several connections, first between two Firebird databases and then through ODBC
 * to an SQLite file. A script opens a connection, makes it current with qvsc_UseConnection, and
 * from then on its plain statements, loops, cursors and datasets go there. Results come back as
 * rows of text, and for ODBC a separate Python process also reads the file, so the data is checked
 * without the code under test. One test drives the C++ connection and query classes directly to
 * compare two ways of scrolling.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "block_db_fixture.h"
#include "scriptrunner/block/run/block_connection.h"
#include "scriptrunner/block/run/block_query.h"
#include "scriptrunner/odbc/odbc_database.h"

namespace qvs {
namespace {

class ConnectionBuiltins : public BlockOnDatabase {};

TEST_F(ConnectionBuiltins, TwoConnectionsAreUsedInTurnWithTheirProperties) {
  // The second database lies in the fixture's temporary directory. It is created, closed and
  // connected again, so the connection's character set WIN1251 differs from the database's default
  // UTF8. Both databases have a table T, and only the current connection decides which one a
  // statement reaches.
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
  // The property name ' rows_affected ' is found in spite of its spaces and lower case, and the
  // semicolon given in TRPARAMS comes back as a comma. Closing the default connection answers
  // NULL, shown as 'kept', and it goes on working. Both counts are 1 for different reasons: CN
  // lost its two rows to the DELETE and sees the 20 its clone committed, while DEF has only its
  // own row. Once closed, CN can no longer be made current.
  EXPECT_EQ(rows_, (Rows{"2 8192 3 SYSDBA WIN1251 True True", "2", "read_committed,rec_version,nowait",
                         "SYSDBA True", "0 kept", "1", "1", "Unknown connection property: Colour",
                         "Invalid connection.", "no host"}));
}

// Type 0 against Debian's SQLite ODBC driver, reached through a data source name this test writes
// into an odbc.ini of its own.
class OdbcConnection : public BlockOnDatabase {
 protected:
  // dir_ belongs to the base class and sqlite_ is initialised before this body runs, so both paths
  // are ready here although sqlite_ is declared further down.
  OdbcConnection() {
    const std::string ini = (dir_.path() / "odbc.ini").string();
    // Driver=SQLite3 is the name the driver is registered under on the machine, so the tests need
    // it installed. The stream is closed at the end of the statement, before a connection reads
    // the file.
    std::ofstream(ini) << "[tornel_shop]\nDriver=SQLite3\nDatabase=" << sqlite_ << "\n";
    // The ODBC driver manager looks here for the user's data sources, so this has to be set before
    // the first connection. The last argument replaces a value left by an earlier test, whose
    // directory was another one.
    setenv("ODBCINI", ini.c_str(), 1);
  }
  // The rows of the SQLite file as Python's own sqlite3 reads them.
  std::string Outside(const std::string& sql) const {
    const std::string out = (dir_.path() / "outside.txt").string();
    // Columns are joined by | and rows by ;, so the whole result is one line and a single getline
    // takes it. The SQL stands in double quotes for the shell, so it may hold single quotes but no
    // double quotes, dollar signs or backticks.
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
  // One row for each SUSPEND; the fourth appears only if EXECUTE PROCEDURE raises an error.
  // Stopping here keeps the indexes below in range.
  ASSERT_EQ(rows_.size(), 4u);
  // The ':I' inside the inner quotes is plain text and not a parameter, so neither name equals it
  // and both rows count.
  EXPECT_EQ(rows_[0], "2");
  // The doubled quotes in the script are one quote each in N, and the value passes through the
  // parameter unchanged.
  EXPECT_EQ(rows_[1], "Сир;Хліб 'свіжий';");
  EXPECT_EQ(rows_[2], "2 Хліб 'свіжий'");
  EXPECT_NE(rows_[3].find("syntax error"), std::string::npos) << "the driver says what it makes of the call";
  std::ifstream in(csv);
  const std::string exported((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(exported.find("Сир"), std::string::npos) << exported;
  EXPECT_EQ(Outside("SELECT ID, NAME FROM T ORDER BY ID"), "1|Сир;2|Хліб 'свіжий'");
}

// Cursors on a connection through the driver move as on a Firebird connection: declared ones by
// OPEN, FETCH and CLOSE (a SCROLL one every way), the qvsc_cr_ ones by handle and by name.
TEST_F(OdbcConnection, CursorsRunThroughTheDriver) {
  // The first row is built by printing A after each fetch. A fetch that finds no row leaves A as
  // it was, so ROW_COUNT is added where a move runs off either end: "10" after the second PRIOR is
  // the old A of 1 and a count of 0.
  RunBody(
      "DECLARE VARIABLE C VARIANT; DECLARE VARIABLE H VARIANT; DECLARE VARIABLE V VARIANT;\n"
      "DECLARE VARIABLE A INTEGER; DECLARE VARIABLE K INTEGER; DECLARE VARIABLE MIN_A INTEGER = 2;\n"
      "DECLARE S SCROLL CURSOR FOR (SELECT A FROM T ORDER BY A);\n"
      "DECLARE F CURSOR FOR (SELECT A, B FROM T WHERE A >= :MIN_A ORDER BY A);",
      "C = qvsc_CreateConnection(ctODBC, 'DSN=tornel_shop'); qvsc_UseConnection(C);\n"
      "EXECUTE STATEMENT 'CREATE TABLE T (A INTEGER, B VARCHAR(20))';\n"
      "INSERT INTO T VALUES (1, 'один'); INSERT INTO T VALUES (2, 'two'); INSERT INTO T VALUES (3, NULL);\n"
      "UPDATE T SET B = B WHERE A < 3; A = 0;\n"
      "FETCH NEXT FROM S INTO :A; R = 'closed:' || A || ROW_COUNT;\n"
      "OPEN S;\n"
      "FETCH NEXT FROM S INTO :A; R = R || ' next:' || A;\n"
      "FETCH NEXT FROM S INTO :A; R = R || A;\n"
      "FETCH PRIOR FROM S INTO :A; R = R || ' prior:' || A;\n"
      "FETCH PRIOR FROM S INTO :A; R = R || A || ROW_COUNT;\n"
      "FETCH LAST FROM S INTO :A; R = R || ' last:' || A;\n"
      "FETCH FIRST FROM S INTO :A; R = R || ' first:' || A;\n"
      "FETCH ABSOLUTE -1 FROM S INTO :A; R = R || ' absolute:' || A;\n"
      "FETCH ABSOLUTE 1 FROM S INTO :A; R = R || A;\n"
      "K = 2; FETCH ABSOLUTE K + 1 FROM S INTO :A; R = R || A;\n"
      "FETCH ABSOLUTE 4 FROM S INTO :A; R = R || A || ROW_COUNT;\n"
      "FETCH RELATIVE -1 FROM S INTO :A; R = R || ' relative:' || A;\n"
      "FETCH RELATIVE 1 FROM S INTO :A; R = R || A || ROW_COUNT;\n"
      "CLOSE S; OPEN S; FETCH S INTO :A; R = R || ' again:' || A; CLOSE S; SUSPEND;\n"
      // a forward cursor with a parameter, read by FETCH and by name
      "OPEN F; FETCH F INTO :A; R = A || ' ' || qvsc_cr_FieldValue('F', 'B') || ' ' || qvsc_cr_Next('F') || "
      "' ' "
      "|| qvsc_cr_Eof('F') || ' ' || qvsc_cr_Next('F') || ' ' || qvsc_cr_Eof('F'); CLOSE F; SUSPEND;\n"
      // by handle
      "H = qvsc_cr_OpenCursor(C, 'SELECT A, B FROM T WHERE A <= :MIN_A ORDER BY A');\n"
      "R = qvsc_cr_FieldCount(H) || ' ' || qvsc_cr_FieldName(H, 1) || ':';\n"
      "WHILE (NOT qvsc_cr_Eof(H)) DO BEGIN\n"
      "  R = R || ' ' || qvsc_cr_FieldValue(H, 0) || '=' || qvsc_cr_FieldValue(H, 'b') || '/' || "
      "qvsc_cr_Fetch(H, V, 1, 1) || V['B']; qvsc_cr_Next(H); END\n"
      "R = R || ' ' || qvsc_Coalesce(qvsc_cr_CloseCursor(H), 'closed'); SUSPEND;\n"
      // a loop's cursor by name
      "R = ''; FOR SELECT A, B FROM T WHERE A > 1 ORDER BY A AS CURSOR L DO\n"
      "  R = R || qvsc_cr_FieldValue('L', 'A') || qvsc_Coalesce(qvsc_cr_FieldValue('L', 1), '-') || "
      "qvsc_cr_FieldCount('L') || ' ';\n"
      "SUSPEND;\n"
      "qvsc_CloseConnection(C);");
  ASSERT_EQ(ErrorTexts(), Rows{});
  // Fetching from S before OPEN changes nothing: A stays 0 and ROW_COUNT stays 2 from the UPDATE.
  // ABSOLUTE gives 3, 1, 3, then the missing row 4 leaves A at 3 with count 0. That miss counts as
  // standing on row 3, so RELATIVE -1 reads 2. For F, Eof turns True only when qvsc_cr_Next finds
  // no further row, not on reading the last one. The handle cursor stands on its first row once
  // opened, so its loop reads before it moves.
  EXPECT_EQ(rows_, (Rows{"closed:02 next:12 prior:110 last:3 first:1 absolute:31330 relative:231 again:1",
                         "2 two 2 False 2 True", "2 B: 1=один/1один 2=two/1two closed", "2two2 3-2 "}));
}

// Where the driver gives only a forward cursor, a scrollable query reads the rows into memory once
// and moves over them as the driver's scrollable cursor moves.
TEST_F(OdbcConnection, ScrollableQueriesMoveInMemoryWhereTheDriverCannotScroll) {
  TQVSBlockConnection connection("ODBC", 1);
  connection.OpenOdbc("DSN=tornel_shop");
  connection.ExecuteStatement("CREATE TABLE T (A INTEGER)", {});
  connection.ExecuteStatement("INSERT INTO T VALUES (1), (2), (3)", {});
  const std::string sql = "SELECT A FROM T ORDER BY A";
  const std::unique_ptr<odbc::OdbcStatement> forward_only = connection.PrepareOdbc(sql, {});
  forward_only->Execute();
  // The premise of the test: without the third argument of PrepareOdbc the driver's cursor only
  // goes forward. If that changed, the second walk below would no longer show the rows being held
  // in memory.
  ASSERT_FALSE(forward_only->Scrollable());
  const struct {
    fb::FetchMove move;
    long offset;
  } moves[] = {{fb::FetchMove::kNext, 0},      {fb::FetchMove::kNext, 0},      {fb::FetchMove::kPrior, 0},
               {fb::FetchMove::kPrior, 0},     {fb::FetchMove::kLast, 0},      {fb::FetchMove::kNext, 0},
               {fb::FetchMove::kFirst, 0},     {fb::FetchMove::kAbsolute, -1}, {fb::FetchMove::kAbsolute, 4},
               {fb::FetchMove::kRelative, -2}, {fb::FetchMove::kRelative, 5}};
  std::vector<std::string> walks;
  // True asks the driver for a scrollable cursor and false leaves it with a forward one;
  // TBlockQuery gets the same mode and the same moves in both rounds.
  for (const bool driver_scrolls : {true, false}) {
    TBlockQuery query(connection, connection.PrepareOdbc(sql, {}, driver_scrolls), {},
                      QueryMode::kScrollable);
    query.Open();
    std::string walk;
    for (const auto& [move, offset] : moves) {
      // The position is taken after every move, found or not. Each step is written as
      // value@position, with "-" in place of the value when no row was there.
      const bool found = query.Scroll(move, offset);
      walk += (found ? std::to_string(query.Get(0).AsInt64()) : std::string("-")) + "@" +
              std::to_string(query.RecNo()) + " ";
    }
    walks.push_back(walk);
  }
  // A miss leaves the position on the nearest end. PRIOR from row 1 gives -@1, and absolute 4 of
  // three rows gives -@3, from where relative -2 lands on row 1 and relative 5 misses again.
  EXPECT_EQ(walks[0], "1@1 2@2 1@1 -@1 3@3 -@3 1@1 3@3 -@3 1@1 -@3 ");
  EXPECT_EQ(walks[1], walks[0]);
}

// A connection closed while one of its declared cursors is open lets go of the database: the cursor
// is closed first, so that the driver takes the disconnect, and reads nothing more.
TEST_F(OdbcConnection, ClosingAConnectionClosesItsOpenCursorsFirst) {
  RunBody(
      "DECLARE VARIABLE C VARIANT; DECLARE VARIABLE A INTEGER;\n"
      "DECLARE S CURSOR FOR (SELECT A FROM T ORDER BY A);",
      "C = qvsc_CreateConnection(ctODBC, 'DSN=tornel_shop'); qvsc_UseConnection(C);\n"
      "EXECUTE STATEMENT 'CREATE TABLE T (A INTEGER)';\n"
      "INSERT INTO T VALUES (1); INSERT INTO T VALUES (2); INSERT INTO T VALUES (3);\n"
      "OPEN S; FETCH S INTO :A; R = 'first:' || A;\n"
      "qvsc_CloseConnection(C); R = R || ' closed'; SUSPEND;\n"
      "TRY FETCH S INTO :A; R = 'fetched ' || A; EXCEPT R = 'no fetch'; END SUSPEND;");
  ASSERT_EQ(ErrorTexts(), Rows{});
  // The second row shows that a fetch after its connection is closed raises an error and does not
  // return a leftover row.
  EXPECT_EQ(rows_, (Rows{"first:1 closed", "no fetch"}));
  // The file is free: another writer takes it at once.
  EXPECT_EQ(Outside("INSERT INTO T VALUES (4) RETURNING A"), "4");
}

TEST_F(OdbcConnection, FailuresOfTheDriverReachTheBlock) {
  RunBody(
      "DECLARE VARIABLE C VARIANT;",
      "TRY C = qvsc_CreateConnection(0, 'DSN=nowhere'); EXCEPT R = qvsc_GetLastError(); SUSPEND; END\n"
      "C = qvsc_CreateConnection(0, 'DSN=tornel_shop'); qvsc_UseConnection(C);\n"
      "TRY INSERT INTO MISSING VALUES (1); EXCEPT R = qvsc_GetLastError(); SUSPEND; END\n"
      "TRY C = qvsc_CreateConnection(3, 'DSN=tornel_shop'); EXCEPT R = qvsc_GetLastError(); SUSPEND; END");
  // Each TRY suspends only in its EXCEPT part, so three rows mean that all three statements failed
  // and that the block went on after each.
  ASSERT_EQ(rows_.size(), 3u);
  // IM002 is the state the driver manager reports for a data source name it does not know, so no
  // database has been reached yet.
  EXPECT_NE(rows_[0].find("Cannot connect through ODBC: [IM002]"), std::string::npos) << rows_[0];
  // This text comes from SQLite itself, which shows that the driver's message is carried through
  // to qvsc_GetLastError.
  EXPECT_NE(rows_[1].find("no such table: MISSING"), std::string::npos) << rows_[1];
  // The type is refused although the data source named in the string exists.
  EXPECT_NE(rows_[2].find("Unsupported connection type 3"), std::string::npos) << rows_[2];
}

}  // namespace
}  // namespace qvs
