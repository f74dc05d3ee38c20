/*
 * Runs short scripts on a block that has no database connection and checks the rows it suspends
 * and the errors it reports. Most scripts come from a table: each body is wrapped in a common
 * header, run through the fixture, and its recorded output is compared with literal lists. The
 * tests after the table look at the block object itself: its last error, step limit, variables,
 * JSON output, syntax error text and Reset. Only statements that need a server fail here, and
 * those failures are themselves expected results.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_fixture.h"

namespace qvs {
namespace {

// The wrapper declares all the variables a body may use, so a table entry holds statements only. R
// starts as an empty string so that bodies can append to it with ||.
std::string Block(const std::string& body) {
  return "EXECUTE QVSBLOCK\nRETURNS (R VARCHAR(200))\nAS\nDECLARE VARIABLE I INTEGER;\n"
         "DECLARE VARIABLE J INTEGER;\nDECLARE VARIABLE S SMALLINT;\nDECLARE VARIABLE B BIGINT;\n"
         "BEGIN\n  R = '';\n" +
         body + "\nEND";
}

// An empty rows list means that no SUSPEND was reached, and an empty errors list that nothing was
// reported, handled or not.
struct FlowCase {
  const char* name;
  const char* body;
  std::vector<std::string> rows;
  std::vector<std::string> errors;  // "!" in front: reported as handled by the block's own EXCEPT
};

// Each case gets a fresh fixture, so no variables, rows or errors carry over from one case to the
// next.
class BlockFlow : public BlockTest, public testing::WithParamInterface<FlowCase> {};

TEST_P(BlockFlow, RunsStatementsInOrderAndReportsErrors) {
  // The ASSERT inside Run returns from Run only. After a syntax error the comparisons below still
  // execute and fail as well.
  Run(Block(GetParam().body));
  EXPECT_EQ(rows_, GetParam().rows);
  std::vector<std::string> errors;
  for (const auto& error : errors_) {
    errors.push_back((error.handled_inside ? "!" : "") + error.message);
  }
  EXPECT_EQ(errors, GetParam().errors);
}

const FlowCase kFlowCases[] = {
    {"ForToBoundsAndFinalValue",
     "FOR I = 1 TO 0 DO R = 'ran'; R = R || I || '/';"
     "FOR I = 1 TO 3 DO R = R || I; R = R || '/' || I; SUSPEND;",
     {"1/123/4"},
     {}},
    {"ForToEndsAtTheLargestValueOfItsType",
     "FOR I = 2147483646 TO 2147483647 DO R = R || '+'; R = R || I || '/';"
     "FOR B = 9223372036854775806 TO 9223372036854775807 DO R = R || '+'; R = R || B || '/';"
     "FOR S = 32766 TO 32767 DO R = R || '+'; R = R || S; SUSPEND;"
     "FOR S = 32767 TO 40000 DO R = 'not reached';",
     {"++2147483647/++9223372036854775807/++32767"},
     {"arithmetic exception, numeric overflow, or string truncation\n-numeric value is out of range"}},
    {"ForToStartsAgainAfterBreak",
     "J = 0; WHILE (J < 2) DO BEGIN J = J + 1; FOR I = 1 TO 5 DO BEGIN IF (I = 3) THEN BREAK; R = R || I; "
     "END END "
     "SUSPEND;",
     {"1212"},
     {}},
    {"WhileWithNullConditionEnds", "J = NULL; WHILE (J) DO BEGIN R = 'ran'; BREAK; END SUSPEND;", {""}, {}},
    {"ContinueGoesBackToTheLoop",
     "J = 0; WHILE (J < 5) DO BEGIN J = J + 1; IF (J = 2) THEN CONTINUE; R = R || J; END SUSPEND;",
     {"1345"},
     {}},
    {"LeaveWithLabelLeavesTheOuterLoop",
     "J = 0; lp: WHILE (J < 3) DO BEGIN J = J + 1; FOR I = 1 TO 3 DO BEGIN IF (J = 2) THEN LEAVE lp; "
     "R = R || J || I; END END R = R || '/' || J; SUSPEND;",
     {"111213/2"},
     {}},
    {"SuspendInsideLoopsGivesOneRowEach",
     "FOR I = 1 TO 3 DO BEGIN R = I * 10; SUSPEND; END",
     {"10", "20", "30"},
     {}},
    {"ExceptCatchesAnErrorRaisedDeepInside",
     "J = 0; TRY WHILE (J < 3) DO BEGIN J = J + 1; IF (J = 2) THEN EXCEPTION E1 'bad ' || J; END "
     "EXCEPT R = 'caught at ' || J; SUSPEND; END R = R || ', on'; SUSPEND;",
     {"caught at 2", "caught at 2, on"},
     {"!bad 2"}},
    {"FinallyRunsAndTheUnhandledErrorEndsTheBlock",
     "TRY R = 'try'; EXCEPTION E1 'oops'; R = 'skipped'; FINALLY SUSPEND; END R = 'after'; SUSPEND;",
     {"try"},
     {"oops"}},
    {"FinallyPassesTheErrorToTheOuterExcept",
     "TRY TRY EXCEPTION E1 'inner'; FINALLY R = 'finally'; SUSPEND; END EXCEPT R = 'outer'; SUSPEND; END",
     {"finally", "outer"},
     {"!inner"}},
    {"RaiseInExceptGoesToTheOuterHandler",
     "TRY TRY EXCEPTION E1 'inner'; EXCEPT R = 'inner handler'; SUSPEND; IF (1 = 1) THEN RAISE; END "
     "EXCEPT R = 'outer'; SUSPEND; END",
     {"inner handler", "outer"},
     {"!inner", "!inner"}},
    {"RaiseWithoutHandlerEndsTheBlock",
     "TRY EXCEPTION E1 'first'; EXCEPT RAISE; END R = 'after'; SUSPEND;",
     {},
     {"!first", "first"}},
    {"ExitRunsEveryFinallyFromTheInsideOut",
     "TRY TRY EXIT; FINALLY R = 'inner'; SUSPEND; END FINALLY R = 'outer'; SUSPEND; END R = 'after'; "
     "SUSPEND;",
     {"inner", "outer"},
     {}},
    {"ExitInsideFinallyGoesOnOutwards",
     "TRY TRY R = 'body'; FINALLY SUSPEND; EXIT; END FINALLY R = 'outer'; SUSPEND; END R = 'after'; SUSPEND;",
     {"body", "outer"},
     {}},
    {"ServerExpressionWithoutConnection",
     "R = 'a'; SUSPEND; R = SQRT(4); SUSPEND;",
     {"a"},
     {"There is no active connection."}},
    // The SQL functions the block computes itself need no connection for ASCII text; other text
    // is the server's.
    {"SqlFunctionsWithoutConnection",
     "R = UPPER('a') || LOWER('B') || CHAR_LENGTH(TRIM(' x ')) || MOD(-7, 3) || SUBSTRING('abc' FROM 2); "
     "SUSPEND;"
     "R = UPPER('ф'); SUSPEND;",
     {"Ab1-1bc"},
     {"There is no active connection."}},
    {"FailedPostEventIsReportedAndTheBlockGoesOn",
     "POST_EVENT 'restock'; R = 'after'; SUSPEND;",
     {"after"},
     {"There is no active connection."}},
    {"SqlWithoutConnectionEndsTheBlock",
     "SELECT 1 FROM RDB$DATABASE INTO :J; R = 'after'; SUSPEND;",
     {},
     {"There is no active connection."}},
};

// The case name becomes part of the test name, so it must be unique in the table and use only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Statements, BlockFlow, testing::ValuesIn(kFlowCases),
                         [](const testing::TestParamInfo<FlowCase>& test) { return test.param.name; });

using BlockRun = BlockTest;

// The first run shows that the error outlives Execute. In the second, the same error is raised and
// handled again, so the null at the end comes from entering the second TRY.
TEST_F(BlockRun, EnteringATrySectionForgetsTheLastError) {
  Run(Block("TRY EXCEPTION E1 'x'; EXCEPT R = 'handled'; END"));
  ASSERT_NE(block_.LastError(), nullptr);
  EXPECT_EQ(block_.LastError()->message, "x");
  EXPECT_EQ(block_.LastError()->name, "E1");
  Run(Block("TRY EXCEPTION E1 'x'; EXCEPT R = 'handled'; END TRY R = 'clean'; EXCEPT END"));
  EXPECT_EQ(block_.LastError(), nullptr);
}

TEST_F(BlockRun, StepLimitEndsAnEndlessLoop) {
  // The condition 1 = 1 gives the loop no other way out, and within 1000 steps J stays far below
  // the INTEGER limit, so an overflow cannot end it first.
  block_.Flow().step_limit = 1000;
  Run(Block("J = 0; WHILE (1 = 1) DO J = J + 1;"));
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].message, "The step limit of the block is reached");
  EXPECT_FALSE(block_.Executing());
}

// There is no SUSPEND, so the results are read from the output variables. With the defaults N = 4
// and T = 'x', R becomes "x4" and C becomes 8.
TEST_F(BlockRun, InputDefaultsAndOutputValuesStayAfterExecute) {
  Run("EXECUTE QVSBLOCK (N INTEGER = 4, T VARCHAR(10) = 'x')\nRETURNS (R VARCHAR(50), C INTEGER)\nAS\nBEGIN\n"
      "  R = T || N; C = N * 2;\nEND");
  ASSERT_EQ(block_.GetInputVars().size(), 2u);
  const auto outputs = block_.GetOutputVars();
  ASSERT_EQ(outputs.size(), 2u);
  EXPECT_EQ(outputs[0]->Value().ToString(), "x4");
  EXPECT_EQ(outputs[1]->Value().ToInt32(), 8);
}

// E is never assigned and must appear as null, and the quote inside S must come out escaped. In T,
// 18:00 is 18/24 of a day, hence the .75 after the day number.
TEST_F(BlockRun, OutputVariablesAsJson) {
  Run("EXECUTE QVSBLOCK RETURNS (N INTEGER, S VARCHAR(20), F DOUBLE PRECISION, B BOOLEAN, E INTEGER,\n"
      "  D DATE, T TIMESTAMP) AS\n"
      "BEGIN\n  N = 3000; S = 'a\"b'; F = 1.5; B = TRUE; D = '09.03.2026'; T = '09.03.2026 18:00';\nEND");
  // Dates are their day numbers, whatever the program's date texts look like.
  EXPECT_EQ(GetOutputAsJson(block_),
            "{\"output\":{\"count\":7,\"items\":[{\"name\":\"N\",\"value\":3000},"
            "{\"name\":\"S\",\"value\":\"a\\\"b\"},{\"name\":\"F\",\"value\":1.5},"
            "{\"name\":\"B\",\"value\":true},{\"name\":\"E\",\"value\":null},"
            "{\"name\":\"D\",\"value\":46090},{\"name\":\"T\",\"value\":46090.75}]}}");
  // A block without RETURNS still gives a complete object, with a zero count and an empty array.
  Run("EXECUTE QVSBLOCK AS BEGIN END");
  EXPECT_EQ(GetOutputAsJson(block_), "{\"output\":{\"count\":0,\"items\":[]}}");
}

TEST_F(BlockRun, SyntaxErrorIsLocatedAndNothingRuns) {
  block_.SetText("EXECUTE QVSBLOCK\nRETURNS (R INTEGER)\nAS\nBEGIN\n  R = ;\n  SUSPEND;\nEND");
  block_.Prepare();
  EXPECT_FALSE(block_.GetPrepared());
  EXPECT_EQ(block_.SyntaxErrorMessage(), "At line 4, column 8:\r\nParsing error!");
  EXPECT_EQ(block_.GetErrorPosition(5), std::make_pair(-1, -1));
  EXPECT_TRUE(rows_.empty());
}

// Nothing sets or prepares the text again after Reset. The rows of both runs collect in rows_, so
// the second run must add "1" and "12" once more rather than continue from the old R.
TEST_F(BlockRun, ResetRunsThePreparedBlockAgainFromItsDefaults) {
  Run(Block("J = 7; FOR I = 1 TO 2 DO BEGIN R = R || I; SUSPEND; END"));
  block_.Reset();
  ASSERT_TRUE(block_.GetPrepared());
  block_.Execute();
  EXPECT_EQ(rows_, (std::vector<std::string>{"1", "12", "1", "12"}));
}

}  // namespace
}  // namespace qvs
