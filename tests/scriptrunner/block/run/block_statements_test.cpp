// Statements that the block accepts and must carry out as a user porting PSQL expects.
#include <gtest/gtest.h>

#include <string>

#include "block_server_fixture.h"

namespace qvs {
namespace {

class BlockStatements : public BlockServerTest {};

// Each case is wrapped into a whole block whose answer is left in R. A failing run is compared the
// same way, as a row that starts with "error: ", so refusals and results share one table.
TEST_F(BlockStatements, RunAsTheirPsqlCounterpartsDo) {
  struct Case {
    const char* declarations;
    const char* body;
    Rows expected;
  };
  const Case cases[] = {
      {"", "R = 'try'; TRY FINALLY R = 'finally'; END", {"finally"}},
      {"DECLARE VARIABLE B BIGINT = 10000000000;",
       "R = qvsc_div(B, 3) || ' ' || qvsc_mod(B, 3);",
       {"3333333333 1"}},
      // The argument list of EXECUTE STATEMENT binds by position and by name.
      {"DECLARE VARIABLE I INTEGER = 5; DECLARE VARIABLE N INTEGER;",
       "EXECUTE STATEMENT ('SELECT CAST(? AS INTEGER) * 2 FROM RDB$DATABASE') (I) INTO :N; R = N;",
       {"10"}},
      {"DECLARE VARIABLE I INTEGER = 5; DECLARE VARIABLE N INTEGER;",
       "EXECUTE STATEMENT ('SELECT CAST(:P AS INTEGER) - CAST(:Q AS INTEGER) FROM RDB$DATABASE') (Q := 1, P "
       ":= I) INTO :N; R = N;",
       {"4"}},
      {"DECLARE VARIABLE I INTEGER = 5; DECLARE VARIABLE N INTEGER = 0;",
       "FOR EXECUTE STATEMENT ('SELECT CAST(? AS INTEGER) FROM RDB$DATABASE') (I) INTO :N DO R = N;",
       {"5"}},
      {"DECLARE VARIABLE N INTEGER;",
       "EXECUTE STATEMENT ('SELECT CAST(? AS INTEGER) + CAST(? AS INTEGER) FROM RDB$DATABASE') (1) INTO :N;",
       {"error: The statement has more parameters than the argument list gives"}},
      {"DECLARE VARIABLE N INTEGER;",
       "EXECUTE STATEMENT ('SELECT CAST(:A AS INTEGER) FROM RDB$DATABASE') (B := 1) INTO :N;",
       {"error: The argument list gives no value for the parameter A"}},
      {"DECLARE VARIABLE N INTEGER;",
       "EXECUTE STATEMENT ('SELECT 1 FROM RDB$DATABASE') (1) INTO :N;",
       {"error: An argument of the list matches no parameter of the statement"}},
      // What only the server computes cannot be handed to a built-in there.
      {"DECLARE VARIABLE V VARCHAR(20) = 'abc';",
       "qvsc_Progress('u=' || SQRT(V));",
       {"error: qvsc_Progress: an argument holds what only the server computes (an SQL function or a "
        "subquery), and the server cannot call a built-in function; assign the value to a variable first"}},
      {"DECLARE VARIABLE V VARCHAR(20) = 'abc';", "R = 'u=' || UPPER(V); qvsc_Progress(R);", {"u=ABC"}},
      // The SQL functions the block computes itself are its own values there.
      {"DECLARE VARIABLE V VARCHAR(20) = 'abc';", "R = qvsc_Length('u=' || UPPER(V)) || UPPER(V);", {"5ABC"}},
      {"DECLARE VARIABLE I INTEGER;",
       "DELETE FROM M; INSERT INTO M (N) VALUES (1); SAVEPOINT S1; INSERT INTO M (N) VALUES (2);\n"
       "ROLLBACK TO SAVEPOINT S1; RELEASE SAVEPOINT S1; SELECT COUNT(*) FROM M INTO :I; R = I;",
       {"1"}},
      // A loop reads the rows its query had when it began, whatever its body does to the table.
      {"DECLARE VARIABLE N NUMERIC(18,2); DECLARE VARIABLE I INTEGER = 0;",
       "DELETE FROM M; WHILE (I < 3000) DO BEGIN INSERT INTO M (N) VALUES (:I); I = I + 1; END\n"
       "FOR SELECT N FROM M INTO :N DO INSERT INTO M (N) VALUES (:N + 10000);\n"
       "SELECT COUNT(*) FROM M INTO :I; R = I;",
       {"6000"}},
      // A body that only computes reads the rows as they come; BREAK leaves them, and the next
      // loop and statement find the transaction as before.
      {"DECLARE VARIABLE N NUMERIC(18,2); DECLARE VARIABLE S NUMERIC(18,2) = 0; DECLARE VARIABLE I INTEGER = "
       "0; "
       "DECLARE VARIABLE K INTEGER = 0;",
       "DELETE FROM M; WHILE (I < 3000) DO BEGIN INSERT INTO M (N) VALUES (:I); I = I + 1; END\n"
       "FOR SELECT N FROM M ORDER BY N INTO :N DO BEGIN IF (N > 2) THEN BREAK; S = S + N; END\n"
       "FOR SELECT N FROM M INTO :N DO BEGIN K = K + 1; I = I + N * 2; END\n"
       "INSERT INTO M (N) VALUES (-1); SELECT COUNT(*) FROM M INTO :N; R = S || ' ' || K || ' ' || I || ' ' "
       "|| N;",
       {"3.00 3000 9000000 3001.00"}},
      // A COMMIT or DDL in the body ends no loop.
      {"DECLARE VARIABLE N NUMERIC(18,2); DECLARE VARIABLE S NUMERIC(18,2) = 0; DECLARE VARIABLE I INTEGER = "
       "0;",
       "DELETE FROM M; WHILE (I < 1000) DO BEGIN INSERT INTO M (N) VALUES (:I); I = I + 1; END\n"
       "FOR SELECT N FROM M INTO :N DO BEGIN IF (N = 500) THEN COMMIT; S = S + N; END R = S;",
       {"499500.00"}},
      {"DECLARE VARIABLE N NUMERIC(18,2); DECLARE VARIABLE S NUMERIC(18,2) = 0;",
       "FOR SELECT N FROM M INTO :N DO BEGIN\n"
       "  IF (N = 500) THEN EXECUTE STATEMENT 'CREATE TABLE X500 (A INTEGER)';\n"
       "  S = S + N;\n"
       "END\n"
       "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'X500' INTO :N; R = S || ' ' || N;",
       {"499500.00 1.00"}},
  };
  // The order of the cases matters at the end. The last one, which creates X500, inserts nothing
  // into M and sums the 1000 rows left by the case before it, so it fails if run alone, moved or
  // preceded by a case that changes M. The other cases that use M begin with DELETE FROM M and
  // don't depend on what ran earlier.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.declarations) + " " + c.body);
    EXPECT_EQ(RunBlock(Wrapped("EXECUTE QVSBLOCK", c.declarations, c.body)), c.expected);
  }
}

// A property belongs to the object it was set on, and its name is matched without regard to case:
// 'Shop' is read back as 'SHOP'. 'Rows' is set on the dataset only, so asking the connection for
// it gives NULL, which the Coalesce turns into 'none'. 'Till' is set through DEF but read through
// a new qvsc_GetDefaultConnection call, which shows that the value stays with the connection and
// not with the variable. R is built before CLOSE CONNECTION, while CN is still open.
TEST_F(BlockStatements, UserPropertiesStayOnConnectionsAndDatasets) {
  EXPECT_EQ(RunBlock(Wrapped(
                "EXECUTE QVSBLOCK", "DECLARE VARIABLE CN VARIANT; DECLARE VARIABLE DEF VARIANT;",
                "CREATE CONNECTION CN DBNAME '" + db_.path() +
                    "' USER 'SYSDBA';\n"
                    "SELECT 1 FROM RDB$DATABASE AS DATASET DS;\n"
                    "qvsc_SetUserProp(CN, 'Shop', 'Kyiv'); qvsc_SetUserProp(DS, 'Rows', 1);\n"
                    "DEF = qvsc_GetDefaultConnection(); qvsc_SetUserProp(DEF, 'Till', 3);\n"
                    "R = qvsc_GetUserProp(CN, 'SHOP') || ' ' || qvsc_GetUserProp(DS, 'rows') || ' ' ||\n"
                    "    qvsc_Coalesce(qvsc_GetUserProp(CN, 'rows'), 'none') || ' ' ||\n"
                    "    qvsc_GetUserProp(qvsc_GetDefaultConnection(), 'till');\n"
                    "CLOSE CONNECTION CN;")),
            Rows{"Kyiv 1 none 3"});
}

// The refused statement follows an INSERT that is valid by itself, and the block is only prepared,
// never run. The refusal therefore has to come from Prepare, not from reaching SET during
// execution.
TEST_F(BlockStatements, WhatTheBlockCannotRunIsRefusedBeforeAnythingRuns) {
  block_.SetText("EXECUTE QVSBLOCK AS\nBEGIN\n  INSERT INTO M (N) VALUES (1);\n  SET ROLE R;\nEND");
  block_.Prepare();
  // Failure is read from the block's state: an exception thrown by Prepare would fail the test
  // before this check.
  EXPECT_FALSE(block_.GetPrepared());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test;
  // whatever the message says after the statement's first word is left open.
  EXPECT_EQ(block_.SyntaxErrorMessage().rfind(
                "At line 3, column 3:\r\nThe block cannot execute this statement: SET", 0),
            0u)
      << block_.SyntaxErrorMessage();
}

}  // namespace
}  // namespace qvs
