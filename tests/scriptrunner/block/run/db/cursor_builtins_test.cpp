/*
 * Runs script blocks that read result sets through the qvsc_cr_ built-ins and compares the rows
 * they emit. A block assigns R and calls SUSPEND, and the values gather in rows_, so an expected
 * list follows the control flow of its block. Cursors come from three sources: a handle returned
 * by qvsc_cr_OpenCursor, the name of a DECLARE CURSOR, and the name of a FOR SELECT loop. Misuse
 * is caught inside the block and emitted as text, which is why ErrorTexts() is expected to stay
 * empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_db_fixture.h"

namespace qvs {
namespace {

class CursorBuiltins : public BlockOnDatabase {
 protected:
  void SetUp() override {
    BlockOnDatabase::SetUp();
    db_.Execute({"CREATE TABLE T (A INTEGER, B VARCHAR(20), N NUMERIC(18,4), D DATE, X BLOB SUB_TYPE TEXT)"});
    // Row 2 holds NULLs and row 3 an empty text, so the expected rows can tell the two apart.
    db_.Execute({"INSERT INTO T VALUES (1, 'one', 1.5, '2024-02-29', 'Текст')",
                 "INSERT INTO T VALUES (2, 'two', NULL, NULL, NULL)",
                 "INSERT INTO T VALUES (3, 'three', -7, '2000-01-01', '')"});
  }
};

TEST_F(CursorBuiltins, WalksForwardFetchesIntoKeyedItemsAndCloses) {
  // OpenCursor leaves the cursor on the first row, so values are read before the first Next.
  // :MIN_A takes the block variable of that name. Field indexes count from 0: 1 is B, and 5 is
  // past the last field and gives NULL. Fetch(C, V, 1, 2) copies two fields starting at index 1,
  // so V[1] is N. Next returns the row number reached, 2 then 3, and 3 again at the end, where
  // Fetch still returns 5 but the items are NULL.
  RunBody("DECLARE VARIABLE C VARIANT; DECLARE VARIABLE V VARIANT; DECLARE VARIABLE MIN_A INTEGER = 1;",
          "C = qvsc_cr_OpenCursor(NULL, 'SELECT A, B, N, D, X FROM T WHERE A >= :MIN_A ORDER BY A');\n"
          "R = qvsc_cr_FieldCount(C) || ' ' || qvsc_cr_FieldName(C, 1) || ' ' || "
          "qvsc_Coalesce(qvsc_cr_FieldName(C, 5), 'none'); SUSPEND;\n"
          "WHILE (NOT qvsc_cr_Eof(C)) DO BEGIN\n"
          "  R = qvsc_cr_FieldValue(C, 'b') || ' ' || qvsc_Coalesce(qvsc_cr_FieldValue(C, 2), '<null>') || ' "
          "' || "
          "qvsc_Coalesce(qvsc_cr_FieldValue(C, 'X'), '<null>') || ' ' || qvsc_cr_Fetch(C, V, 1, 2) || ' ' || "
          "V['B'] || '/' || qvsc_Coalesce(V[1], '<null>');\n"
          "  SUSPEND; R = qvsc_cr_Next(C); SUSPEND; END\n"
          "R = qvsc_cr_Fetch(C, V, NULL, NULL) || ' ' || qvsc_Coalesce(V['A'], 'null'); SUSPEND;\n"
          "R = qvsc_Coalesce(qvsc_cr_CloseCursor(C), 'closed') || ' ' || qvsc_Coalesce(C, 'null'); SUSPEND;\n"
          "TRY qvsc_cr_Next(C); EXCEPT R = qvsc_GetLastError(); SUSPEND; END");
  ASSERT_EQ(ErrorTexts(), Rows{});
  EXPECT_EQ(rows_, (Rows{"5 B none", "one 1.5000 Текст 2 one/1.5000", "2", "two <null> <null> 2 two/<null>",
                         "3", "three -7.0000  2 three/-7.0000", "3", "5 null", "closed null",
                         "Wrong value specified as SQL cursor"}));
}

TEST_F(CursorBuiltins, DeclaredAndLoopCursorsAreReachedByName) {
  // OPEN leaves C before its first row, unlike OpenCursor, so the first Next returns 1. FETCH and
  // the built-ins move one shared position: after row 1 the FETCH puts 2 into X and FieldValue
  // reads 'two'. Once C is closed, Eof answers True while FieldCount raises.
  RunBody(
      "DECLARE C CURSOR FOR (SELECT A, B FROM T ORDER BY A);\n"
      "DECLARE VARIABLE V VARIANT; DECLARE VARIABLE X INTEGER;",
      "OPEN C;\n"
      "R = qvsc_cr_Eof('C') || ' ' || qvsc_cr_Next('C') || ' ' || qvsc_cr_FieldValue('c', 'B'); SUSPEND;\n"
      "FETCH C INTO :X;\n"
      "R = X || ' ' || qvsc_cr_FieldValue('C', 1) || ' ' || qvsc_cr_Fetch('C', V, 0, 2) || V['B']; "
      "SUSPEND;\n"
      "R = qvsc_cr_Next('C') || ' ' || qvsc_cr_Next('C') || ' ' || qvsc_cr_Eof('C'); SUSPEND;\n"
      "R = qvsc_Coalesce(qvsc_cr_CloseCursor('C'), 'closed') || ' ' || qvsc_cr_Eof('C'); SUSPEND;\n"
      "TRY qvsc_cr_FieldCount('C'); EXCEPT R = qvsc_GetLastError(); SUSPEND; END\n"
      "FOR SELECT A, B FROM T WHERE A < 3 ORDER BY A AS CURSOR L DO BEGIN\n"
      "  R = qvsc_cr_FieldValue('L', 'B') || ' ' || qvsc_cr_FieldCount('L') || ' ' || qvsc_cr_Eof('L'); "
      "SUSPEND;\n"
      "  TRY qvsc_cr_CloseCursor('L'); EXCEPT R = qvsc_GetLastError(); SUSPEND; END\n"
      "END\n"
      "TRY qvsc_cr_Eof('NOSUCH'); EXCEPT R = qvsc_GetLastError(); SUSPEND; END");
  ASSERT_EQ(ErrorTexts(), Rows{});
  // L reports Eof False on its last row too, and the refused close leaves the loop running to row
  // 2.
  EXPECT_EQ(rows_,
            (Rows{"False 1 one", "2 two 2two", "3 3 True", "closed True", "SQL cursor C is not open",
                  "one 2 False", "SQL cursor L closes with its FOR SELECT loop", "two 2 False",
                  "SQL cursor L closes with its FOR SELECT loop", "Wrong value specified as SQL cursor"}));
}

TEST_F(CursorBuiltins, RefusesForeignHandlesAndACursorWhoseConnectionClosed) {
  const std::string other = (dir_.path() / "other.fdb").string();
  // C is still recognised as a cursor after CN closes, so Next names the closed connection, while
  // 12345 gets the general refusal.
  RunBody("DECLARE VARIABLE C VARIANT; DECLARE VARIABLE CN VARIANT;",
          "CN = qvsc_CreateDatabase(2, 'dbname=" + other +
              ";user=SYSDBA;password=pw');\n"
              "C = qvsc_cr_OpenCursor(CN, 'SELECT 1 FROM RDB$DATABASE');\n"
              "qvsc_CloseConnection(CN);\n"
              "TRY qvsc_cr_Next(C); EXCEPT R = qvsc_GetLastError(); SUSPEND; END\n"
              "TRY qvsc_cr_Next(12345); EXCEPT R = qvsc_GetLastError(); SUSPEND; END\n"
              "TRY qvsc_cr_OpenCursor(CN, 'SELECT 1 FROM RDB$DATABASE'); EXCEPT R = qvsc_GetLastError(); "
              "SUSPEND; "
              "END");
  ASSERT_EQ(ErrorTexts(), Rows{});
  EXPECT_EQ(rows_, (Rows{"The connection of the SQL cursor is closed", "Wrong value specified as SQL cursor",
                         "Invalid connection."}));
}

}  // namespace
}  // namespace qvs
