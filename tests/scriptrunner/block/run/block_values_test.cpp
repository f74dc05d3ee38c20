// What blocks compute, held against what the server computes for the same PSQL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_server_fixture.h"

namespace qvs {
namespace {

class BlockValues : public BlockServerTest {};

constexpr const char* kIntegerOverflow =
    "error: Integer overflow.  The result of an integer operation caused the most significant bit of the "
    "result to carry.";
constexpr const char* kOutOfRange = "error: arithmetic exception, numeric overflow, or string truncation";

TEST_F(BlockValues, NumbersAndTypedVariablesAgreeWithTheServer) {
  struct Case {
    const char* declarations;
    const char* body;
    const char* expected;
  };
  const Case cases[] = {
      {"DECLARE VARIABLE S NUMERIC(15,2) = 0; DECLARE VARIABLE I INTEGER = 0;",
       "WHILE (I < 100000) DO BEGIN S = S + 0.01; I = I + 1; END R = S;", "1000.00"},
      {"DECLARE VARIABLE A NUMERIC(15,2) = 0.1; DECLARE VARIABLE B NUMERIC(15,2) = 0.2;",
       "IF (A + B = 0.3) THEN R = 'equal'; ELSE R = 'differ';", "equal"},
      {"", "IF (0.1 + 0.2 = 0.3) THEN R = 'equal'; ELSE R = 'differ';", "equal"},
      {"DECLARE VARIABLE C NUMERIC(18,2) = 9999999999999999.99;", "R = C;", "9999999999999999.99"},
      {"DECLARE VARIABLE C NUMERIC(15,2);",
       "C = 1.005; R = C; C = 2.675; R = R || ' ' || C; C = -1.005; R = R || ' ' || C;", "1.01 2.68 -1.01"},
      {"DECLARE VARIABLE C NUMERIC(15,2); DECLARE VARIABLE D DOUBLE PRECISION = 2.675;", "C = D; R = C;",
       "2.68"},
      {"DECLARE VARIABLE P NUMERIC(15,2) = 19.99; DECLARE VARIABLE Q NUMERIC(15,3) = 3.5;", "R = P * Q;",
       "69.96500"},
      {"DECLARE VARIABLE P NUMERIC(15,2) = 10.5;", "R = P - 0.25 + 1;", "11.25"},
      {"DECLARE VARIABLE I INTEGER;", "I = 2.5; R = I; I = -2.5; R = R || ' ' || I;", "3 -3"},
      {"", "R = -9223372036854775808;", "-9223372036854775808"},
      // Overflow is an error, never a wrapped or floating result.
      {"DECLARE VARIABLE B BIGINT = 9223372036854775807;", "B = B + 1; R = B;", kIntegerOverflow},
      {"", "R = 9223372036854775807 + 1;", kIntegerOverflow},
      {"DECLARE VARIABLE B BIGINT = 4611686018427387904;", "B = B * 2; R = B;", kIntegerOverflow},
      {"DECLARE VARIABLE C NUMERIC(18,2) = 9999999999999999.99;", "C = C * 10; R = C;", kIntegerOverflow},
      {"DECLARE VARIABLE C NUMERIC(18,10) = 1.1234567891;", "R = C * C;", kIntegerOverflow},
      // Typed variables refuse what their type cannot hold.
      {"DECLARE VARIABLE I INTEGER = 2147483647;", "I = I + 1; R = I;", kOutOfRange},
      {"DECLARE VARIABLE I SMALLINT;", "I = 40000; R = I;", kOutOfRange},
      {"DECLARE VARIABLE N NUMERIC(4,2);", "N = 327.67; R = N; N = 327.68;", kOutOfRange},
      {"DECLARE VARIABLE B BIGINT;", "B = 1e19; R = B;", kOutOfRange},
      {"DECLARE VARIABLE V VARCHAR(5);", "V = 'Приві'; R = V; V = 'abcdef';", kOutOfRange},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.declarations) + " " + c.body);
    const Rows expected{c.expected};
    EXPECT_EQ(RunOnServer(Wrapped("EXECUTE BLOCK", c.declarations, c.body)), expected);
    EXPECT_EQ(RunBlock(Wrapped("EXECUTE QVSBLOCK", c.declarations, c.body)), expected);
  }
}

// Integer columns go into the loop's variables as plain integers when the body only computes: the
// copy must still convert, range-check and take NULL as the server's loop does.
TEST_F(BlockValues, ForSelectLoopsCopyTheirColumnsAsTheServersLoopsDo) {
  const std::string rows =
      "DELETE FROM M; INSERT INTO M (N) VALUES (0); INSERT INTO M (N) VALUES (1); INSERT INTO M (N) VALUES "
      "(2);\n";
  struct Case {
    const char* declarations;
    std::string body;
    const char* expected;
  };
  const Case cases[] = {
      {"DECLARE VARIABLE S SMALLINT; DECLARE VARIABLE I INTEGER; DECLARE VARIABLE B BIGINT; "
       "DECLARE VARIABLE D NUMERIC(9,2); DECLARE VARIABLE T VARCHAR(12); DECLARE VARIABLE K BIGINT = 0;",
       rows +
           "INSERT INTO M (N) VALUES (NULL); R = '';\n"
           "FOR SELECT CAST(N AS SMALLINT), CAST(N AS INTEGER), CAST(N AS BIGINT) * 10000000000, "
           "CAST(N AS INTEGER), CAST(N AS BIGINT) FROM M ORDER BY N NULLS LAST INTO :S, :I, :B, :D, :T DO\n"
           "  IF (S IS NULL) THEN R = R || 'null'; ELSE BEGIN K = K + S + I + B; R = R || S || I || ' ' || D "
           "|| "
           "' ' || T || ';'; END\n"
           "R = R || K || COALESCE(I, '-');",
       "00 0.00 0;11 1.00 1;22 2.00 2;null30000000006-"},
      {"DECLARE VARIABLE I INTEGER;",
       rows + "FOR SELECT CAST(N AS BIGINT) * 2000000000 FROM M ORDER BY N INTO :I DO R = I;", kOutOfRange},
      {"DECLARE VARIABLE I INTEGER; DECLARE VARIABLE J INTEGER; DECLARE VARIABLE K INTEGER = 0;",
       rows + "FOR SELECT CAST(N AS INTEGER) FROM M ORDER BY N INTO :I DO BEGIN\n"
              "  IF (I = 1) THEN CONTINUE;\n"
              "  J = 0; WHILE (1 = 1) DO BEGIN J = J + 1; IF (J > I) THEN LEAVE; K = K + 10; END\n"
              "  K = K + 1;\n"
              "END\n"
              "FOR SELECT CAST(N AS INTEGER) FROM M INTO :I DO\n"
              "  FOR SELECT CAST(N AS INTEGER) FROM M INTO :J DO K = K + I * J;\n"
              "R = K;",
       "31"},
      {"DECLARE VARIABLE K BIGINT = 0;",
       rows + "FOR SELECT CAST(N AS INTEGER) AS A, CAST(N AS BIGINT) AS B FROM M AS CURSOR C DO\n"
              "  K = K + C.A * 10 + C.B;\n"
              "R = K;",
       "33"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const Rows expected{c.expected};
    EXPECT_EQ(RunOnServer(Wrapped("EXECUTE BLOCK", c.declarations, c.body)), expected);
    EXPECT_EQ(RunBlock(Wrapped("EXECUTE QVSBLOCK", c.declarations, c.body)), expected);
  }
}

TEST_F(BlockValues, ExactNumbersKeepTheirDigitsThroughVariablesAndTheDatabase) {
  EXPECT_EQ(
      RunBlock(Wrapped("EXECUTE QVSBLOCK",
                       "DECLARE VARIABLE C NUMERIC(18,2) = 9999999999999999.99; DECLARE VARIABLE V VARIANT;"
                       "DECLARE VARIABLE N NUMERIC(18,2); DECLARE VARIABLE K INTEGER;",
                       "INSERT INTO M (N, S) VALUES (:C, 'max');\n"
                       "SELECT N FROM M WHERE N = :C INTO :V;\n"  // found again by its own value
                       "SELECT N FROM M INTO :N;\n"
                       "SELECT COUNT(*) FROM M WHERE N = :V INTO :K;\n"
                       "R = V || ' ' || N || ' ' || K;\n"
                       "V = 1.25; V = V * 2; R = R || ' ' || V;")),
      Rows{"9999999999999999.99 9999999999999999.99 1 2.50"});
}

// The block's own rule: NULL equals NULL, differs from every value and orders below it, and "/"
// divides exactly.
// A subquery makes the server compute the condition; the result must stay the block's.
TEST_F(BlockValues, ConditionsFollowTheBlocksRuleWhereverTheyAreComputed) {
  const struct {
    const char* condition;
    const char* expected;
  } cases[] = {
      {"N = N", "yes"},
      {"N <> 1", "yes"},
      {"NOT (N = 1)", "yes"},
      {"N = 1", "no"},
      {"N <> N", "no"},
      {"N = NULL", "yes"},
      {"1 = 1", "yes"},
      {"7 / 2 = 3.5", "yes"},
      {"N / 2 = N", "yes"},
      {"10 - 7 / 2 * 2 = 3", "yes"},
      // NULL orders below every value.
      {"N < 1", "yes"},
      {"N <= N", "yes"},
      {"N > -5", "no"},
      {"1 > N", "yes"},
      {"N >= N", "yes"},
      {"NOT (N < 1)", "no"},
      {"N < N", "no"},
      {"2 < 3 AND 3 >= 3", "yes"},
      // IN compares as "=" does.
      {"N IN (1, 2, NULL)", "yes"},
      {"N IN (1, 2)", "no"},
      {"3 NOT IN (1, 2, NULL)", "yes"},
      {"N NOT IN (1, NULL)", "no"},
      {"2 IN (N, 1 + 1)", "yes"},
      {"NOT (N IN (1))", "yes"},
  };
  for (const auto& c : cases) {
    const std::string local = std::string("IF (") + c.condition + ") THEN R = 'yes'; ELSE R = 'no';";
    const std::string on_server = std::string("IF ((") + c.condition +
                                  ") AND EXISTS (SELECT 1 FROM RDB$DATABASE)) THEN R = 'yes'; ELSE R = 'no';";
    EXPECT_EQ(RunBlock(Wrapped("EXECUTE QVSBLOCK", "DECLARE VARIABLE N INTEGER;", local)), Rows{c.expected})
        << c.condition;
    EXPECT_EQ(RunBlock(Wrapped("EXECUTE QVSBLOCK", "DECLARE VARIABLE N INTEGER;", on_server)),
              Rows{c.expected})
        << c.condition << " on the server";
  }
  EXPECT_EQ(RunBlock(Wrapped("EXECUTE QVSBLOCK", "", "R = 7 / 2 + (SELECT 0 FROM RDB$DATABASE);")),
            Rows{"3.5"});
}

// The value of a typed variable obeys its type however it is stored: an item store at index 0, the
// outputs of a called block and the variables a built-in writes into.
TEST_F(BlockValues, TypedVariablesRefuseWhatTheirTypeCannotHoldOnEveryPath) {
  const std::string big = "DECLARE VARIABLE BIG VARIANT = 'x'; DECLARE VARIABLE J INTEGER = 0;";
  const std::string grow = "WHILE (J < 15) DO BEGIN BIG = BIG || BIG; J = J + 1; END ";  // 32 KB
  const std::string callee =
      "DECLARE VARIABLE F VARCHAR(200) = 'EXECUTE QVSBLOCK (B VARIANT) RETURNS (D VARIANT) AS BEGIN D = B; "
      "END';";
  const struct {
    std::string declarations;
    std::string body;
    const char* expected;
  } cases[] = {
      {"DECLARE VARIABLE V VARCHAR(10);" + big, grow + "V[0] = BIG; R = qvsc_Length(V);", kOutOfRange},
      {"DECLARE VARIABLE V VARCHAR(10);" + big + callee,
       grow + "EXECUTE QVSBLOCK F (BIG) RETURNING_VALUES V; R = qvsc_Length(V);", kOutOfRange},
      {"DECLARE VARIABLE V VARCHAR(10);" + big, grow + "qvsc_preg_Match('(x+)', BIG, V); R = qvsc_Length(V);",
       kOutOfRange},
      {"DECLARE VARIABLE I SMALLINT;", "I[0] = 100000; R = I;", kOutOfRange},
      {"DECLARE VARIABLE I SMALLINT;" + callee, "EXECUTE QVSBLOCK F (70000) RETURNING_VALUES I; R = I;",
       kOutOfRange},
      {"DECLARE VARIABLE Y VARCHAR(2); DECLARE VARIABLE M INTEGER; DECLARE VARIABLE D INTEGER;",
       "qvsc_DecodeDate(qvsc_EncodeDate(2026, 3, 9), Y, M, D); R = Y;", kOutOfRange},
      {"DECLARE VARIABLE V VARCHAR(10) = 'kept';" + big + callee,
       grow + "TRY EXECUTE QVSBLOCK F (BIG) RETURNING_VALUES V; EXCEPT END R = V;", "kept"},
      // What fits is stored converted to the type, and the other items stay as they are given.
      {"DECLARE VARIABLE N NUMERIC(15,2);" + callee,
       "EXECUTE QVSBLOCK F (1.005) RETURNING_VALUES N; N[1] = 'note'; R = N || ' ' || N[1];", "1.01 note"},
      {"DECLARE VARIABLE I INTEGER;", "I[0] = '42'; R = I + 1;", "43"},
      {"DECLARE VARIABLE Y VARCHAR(4); DECLARE VARIABLE M SMALLINT; DECLARE VARIABLE D INTEGER;",
       "qvsc_DecodeDate(qvsc_EncodeDate(2026, 3, 9), Y, M, D); R = Y || '-' || M || '-' || D;", "2026-3-9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(RunBlock(Wrapped("EXECUTE QVSBLOCK", c.declarations, c.body)), Rows{c.expected});
  }
}

// A typed literal as a variable's default gives the variable its value.
TEST_F(BlockValues, TypedLiteralDefaultsKeepTheirValue) {
  const struct {
    const char* declaration;
    const char* format;
    const char* expected;
  } cases[] = {
      {"DECLARE VARIABLE V DATE = DATE '2024-03-01';", "yyyy-mm-dd", "2024-03-01"},
      {"DECLARE VARIABLE V TIME = TIME '10:20:30';", "hh:nn:ss", "10:20:30"},
      {"DECLARE VARIABLE V TIMESTAMP = TIMESTAMP '2024-03-01 10:20:30.125';", "yyyy-mm-dd hh:nn:ss.zzz",
       "2024-03-01 10:20:30.125"},
      {"DECLARE VARIABLE V DATE DEFAULT '01.03.2024';", "yyyy-mm-dd", "2024-03-01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.declaration);
    EXPECT_EQ(RunBlock(Wrapped("EXECUTE QVSBLOCK", c.declaration,
                               std::string("R = qvsc_FormatDateTime('") + c.format + "', V);")),
              Rows{c.expected});
  }
}

// A default gives the variable what the same expression gives assigned in the body, whether the
// block computes it or the server does.
TEST_F(BlockValues, DefaultsTakeTheValueOfTheirExpression) {
  const struct {
    const char* before;
    const char* type;
    const char* expression;
    const char* expected;
  } cases[] = {
      {"", "VARCHAR(20)", "'a' || ASCII_CHAR(66)", "aB"},
      {"", "VARCHAR(20)", "SUBSTRING('abcdef' FROM 2 FOR 3)", "bcd"},
      {"", "VARCHAR(20)", "LPAD('a', 3, '-')", "--a"},
      {"", "VARCHAR(20)", "CASE WHEN 1 = 1 THEN 'y' ELSE 'n' END", "y"},
      {"", "VARCHAR(20)", "IIF(1 = 1, 'y', 'n')", "y"},
      {"", "VARCHAR(20)", "IIF(2 IN (1, 2), 'y', 'n')", "y"},
      {"", "INTEGER", "(SELECT COUNT(*) FROM M) + 1", "1"},
      {"", "INTEGER", "__fmShareDenyNone", "64"},
      {"", "VARCHAR(20)", "'n' || __fmShareDenyNone", "n64"},
      // Earlier variables, named plainly or as parameters, whoever computes them.
      {"DECLARE VARIABLE A VARCHAR(9) = 'aa';", "VARCHAR(20)", ":A || 'z'", "aaz"},
      {"DECLARE VARIABLE A VARCHAR(9) = UPPER('aa');", "VARCHAR(20)", "A || 'z'", "AAz"},
      {"DECLARE VARIABLE A VARCHAR(9) = UPPER('aa');", "VARCHAR(20)", "qvsc_Length(A) || 'z'", "2z"},
      // An SQL function of the block may need the connection's character set: it waits for the run.
      {"DECLARE VARIABLE A VARCHAR(9) = UPPER('ґа');", "VARCHAR(20)", "A || CHAR_LENGTH(A)", "ҐА2"},
      // What the server refuses ends the block as the statement does.
      {"", "INTEGER", "(SELECT 1 FROM NO_SUCH_TABLE)", "error: Dynamic SQL Error"},
  };
  for (const auto& c : cases) {
    const std::string declaration = std::string(c.before) + " DECLARE VARIABLE V " + c.type;
    SCOPED_TRACE(declaration + " = " + c.expression);
    EXPECT_EQ(RunBlock(Wrapped("EXECUTE QVSBLOCK", declaration + " = " + c.expression + ";", "R = V;")),
              Rows{c.expected});
    EXPECT_EQ(RunBlock(Wrapped("EXECUTE QVSBLOCK", declaration + ";",
                               std::string("V = ") + c.expression + "; R = V;")),
              Rows{c.expected});
  }

  // A named parameter as the default leaves the variable unset: no caller fills it here.
  EXPECT_EQ(RunBlock(Wrapped("EXECUTE QVSBLOCK", "DECLARE VARIABLE V VARCHAR(20) = ?P;",
                             "R = qvsc_Coalesce(V, 'unset');")),
            Rows{"unset"});

  // A caller's argument replaces an input's default before the block runs and reaches a server.
  block_.SetText("EXECUTE QVSBLOCK (A VARCHAR(9) = UPPER('a')) AS BEGIN END");
  block_.Prepare();
  EXPECT_FALSE(block_.GetPrepared());
  EXPECT_NE(
      block_.SyntaxErrorMessage().find("The default of an input parameter must be computed by the block"),
      std::string::npos)
      << block_.SyntaxErrorMessage();
}

// A called block's text built in a default with a line break runs as when assigned in the body;
// its own defaults are computed again for every call.
TEST_F(BlockValues, CalledBlockTextFromADefaultRuns) {
  const std::string head = "'EXECUTE QVSBLOCK (A INTEGER) RETURNS (B VARCHAR(20))' || ";
  const std::string tail =
      " || 'AS DECLARE VARIABLE P VARCHAR(9) = LOWER(''RAN ''); BEGIN B = P || (A * 2); END'";
  for (const std::string& declarations :
       {"DECLARE VARIABLE F VARCHAR(200) = " + head + "ASCII_CHAR(10)" + tail + ";",
        "DECLARE VARIABLE NL CHAR(2) = ASCII_CHAR(13) || ASCII_CHAR(10);\nDECLARE VARIABLE F VARCHAR(200) "
        "= " +
            head + "NL" + tail + ";"}) {
    SCOPED_TRACE(declarations);
    EXPECT_EQ(
        RunBlock(Wrapped("EXECUTE QVSBLOCK",
                         declarations + "\nDECLARE VARIABLE X VARCHAR(20); DECLARE VARIABLE I INTEGER;",
                         "R = ''; FOR I = 1 TO 2 DO BEGIN EXECUTE QVSBLOCK F (21 * I) RETURNING_VALUES X; "
                         "R = R || X || ';'; END")),
        Rows{"ran 42;ran 84;"});
  }
}

// Times and timestamps read from the server and bound back find their own rows, to the
// ten-thousandth of a second, wherever the condition is computed.
TEST_F(BlockValues, DateTimeValuesBoundBackFindTheirOwnRows) {
  db_.Execute({"CREATE TABLE W (ID INTEGER, T TIME, S TIMESTAMP)"});
  db_.Execute({"INSERT INTO W VALUES (1, '10:20:30.1234', '2024-03-01 10:20:30.1234')",
               "INSERT INTO W VALUES (2, '10:20:30.1230', '2024-03-01 10:20:30.1230')",
               "INSERT INTO W VALUES (3, '10:20:31', '2024-03-01 10:20:31')"});
  transaction_ = std::make_unique<fb::Transaction>(db_.attachment());
  const Rows rows = RunBlock(
      Wrapped("EXECUTE QVSBLOCK",
              "DECLARE VARIABLE K INTEGER; DECLARE VARIABLE J INTEGER; DECLARE VARIABLE X TIME;\n"
              "DECLARE VARIABLE Y TIMESTAMP; DECLARE VARIABLE V VARIANT; DECLARE VARIABLE Z VARIANT;",
              "FOR SELECT ID FROM W ORDER BY ID INTO :K DO BEGIN\n"
              "  SELECT T, S, T, S FROM W WHERE ID = :K INTO :X, :Y, :V, :Z; R = K || ':';\n"
              "  FOR SELECT ID FROM W WHERE T = :X AND S = :Y INTO :J DO R = R || J;\n"
              "  FOR SELECT ID FROM W WHERE T = :V AND S = :Z INTO :J DO R = R || J;\n"
              "  UPDATE W SET ID = ID WHERE T = :X AND S = :Y; R = R || ROW_COUNT;\n"
              "  IF (EXISTS (SELECT 1 FROM W WHERE T = :X AND S = :Y)) THEN R = R || '+';\n"
              "  IF (EXISTS (SELECT 1 FROM W WHERE T = :V AND S = :Z)) THEN R = R || '+';\n"
              "  SUSPEND;\n"
              "END R = 'end';"));
  EXPECT_EQ(rows, (Rows{"1:111++", "2:221++", "3:331++", "end"}));
}

TEST_F(BlockValues, OverflowIsCaughtByTry) {
  EXPECT_EQ(RunBlock(Wrapped("EXECUTE QVSBLOCK", "DECLARE VARIABLE B BIGINT = 9223372036854775807;",
                             "TRY B = B + 1; EXCEPT R = 'caught, ' || B; END")),
            Rows{"caught, 9223372036854775807"});
}

}  // namespace
}  // namespace qvs
