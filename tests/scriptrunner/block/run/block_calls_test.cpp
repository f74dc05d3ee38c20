/*
 * Runs script blocks that call other blocks and checks the rows they return and the errors they
 * record. The cases cover arguments and return values, replacing the text of a block at run time,
 * variables shared through the host, and limits on depth. Scripts run through the fixture, which
 * collects rows and errors.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_fixture.h"
#include "scriptrunner/block/run/global_vars.h"

namespace qvs {
namespace {

using Rows = std::vector<std::string>;

class BlockCalls : public BlockTest {};

// In the loop W is the whole array, so W[2] is 'c' and the calls give 2c and 4c. The last call
// passes only 'b', where W[2] is null, so N falls back to W and the result is 10/b.
TEST_F(BlockCalls, CalledBlockTakesArgumentsAndReturnsValues) {
  Run("EXECUTE QVSBLOCK RETURNS (R VARCHAR(200)) AS\n"
      "DECLARE VARIABLE I INTEGER; DECLARE VARIABLE X VARIANT; DECLARE VARIABLE Y VARIANT;\n"
      "DECLARE VARIABLE A VARIANT;\n"
      "DECLARE QVSBLOCK twice (V INTEGER, W VARIANT) RETURNS (D INTEGER, N VARIANT) AS\n"
      "BEGIN D = V * 2; N = W[2]; IF (N IS NULL) THEN N = W; END\n"
      "BEGIN R = '';\n"
      "  A[0] = 'a'; A[1] = 'b'; A[2] = 'c';\n"
      "  FOR I = 1 TO 2 DO BEGIN EXECUTE QVSBLOCK twice (I, A) RETURNING_VALUES X, Y; R = R || X || Y || "
      "','; END\n"
      "  EXECUTE QVSBLOCK twice (5, A[1]) RETURNING_VALUES X, Y; R = R || X || '/' || Y; SUSPEND;\n"
      "END");
  EXPECT_EQ(errors_.size(), 0u) << (errors_.empty() ? "" : errors_.front().message);
  EXPECT_EQ(rows_, Rows{"2c,4c,10/b"});
}

// Assigning a string to the name of a block replaces its text for the next call. The four texts in
// turn return a value, return another, raise an exception and fail to parse.
TEST_F(BlockCalls, NewTextIsUsedAndErrorsOfTheCalledBlockReachTheCaller) {
  Run("EXECUTE QVSBLOCK RETURNS (R VARCHAR(200)) AS\n"
      "DECLARE VARIABLE X VARIANT;\n"
      "DECLARE QVSBLOCK sub RETURNS (O VARCHAR(20)) AS BEGIN O = 'first'; END\n"
      "BEGIN R = '';\n"
      "  EXECUTE QVSBLOCK sub RETURNING_VALUES X; R = X;\n"
      "  sub = 'RETURNS (O VARCHAR(20)) AS BEGIN O = ''second''; END';\n"
      "  EXECUTE QVSBLOCK sub RETURNING_VALUES X; R = R || ',' || X;\n"
      "  sub = 'AS BEGIN EXCEPTION E1 ''inner failure''; END';\n"
      "  TRY EXECUTE QVSBLOCK sub; EXCEPT R = R || ',caught'; END\n"
      "  sub = 'AS BEGIN this is no block END';\n"
      "  TRY EXECUTE QVSBLOCK sub; EXCEPT R = R || ',bad text'; END\n"
      "  SUSPEND;\n"
      "END");
  EXPECT_EQ(rows_, Rows{"first,second,caught,bad text"});
  // Both errors are recorded although a TRY part in the script handled them.
  ASSERT_EQ(errors_.size(), 2u);
  EXPECT_EQ(errors_[0].message, "inner failure");
  EXPECT_EQ(errors_[1].message, "Cannot execute QVSBlock: SUB");
}

TEST_F(BlockCalls, GlobalVariablesAreSharedBetweenBlocks) {
  TQVSGlobalVars globals;
  globals.Set("FROM_OPTION", Variant("given"));
  // The environment holds only a pointer, so it must be set before the run and the variables must
  // outlive it.
  block_.Environment().global_vars = &globals;
  Run("EXECUTE QVSBLOCK RETURNS (R VARCHAR(200)) AS\n"
      "DECLARE QVSBLOCK setter AS BEGIN qvsc_SetGlobalVar('Set_Inside', 42); END\n"
      "BEGIN\n"
      "  EXECUTE QVSBLOCK setter;\n"
      "  R = qvsc_GetGlobalVar('from_option', '-') || '/' || qvsc_GetGlobalVar('SET_INSIDE', '-') || '/' ||\n"
      "      qvsc_GetGlobalVar('none', 'default') || '/' || qvsc_FreeGlobalVar('nothing') || '/' ||\n"
      "      qvsc_FreeGlobalVar('FROM_OPTION');\n"
      "  SUSPEND;\n"
      "END");
  // Names ignore case. Freeing an unknown name yields 0 and freeing an existing one 1, which
  // leaves just the variable set by the inner block.
  EXPECT_EQ(rows_, Rows{"given/42/default/0/1"});
  EXPECT_EQ(globals.Count(), 1);
  EXPECT_EQ(globals.Value(globals.IndexOf("set_inside")).ToInt32(), 42);
}

// F holds the text of a block that receives its own text as T and runs it again with N + 1, so
// only the call limit ends it. The error must travel back through all levels to the outermost TRY.
TEST_F(BlockCalls, EndlessRecursionAndDeepNestingEndInErrorsWithoutACrash) {
  Run("EXECUTE QVSBLOCK RETURNS (R VARCHAR(200)) AS\n"
      "DECLARE VARIABLE F VARCHAR(500) = 'EXECUTE QVSBLOCK (T VARCHAR(500), N INTEGER) RETURNS (D INTEGER) "
      "AS "
      "BEGIN D = N; EXECUTE QVSBLOCK T (T, N + 1) RETURNING_VALUES D; END';\n"
      "DECLARE VARIABLE D INTEGER;\n"
      "BEGIN TRY EXECUTE QVSBLOCK F (F, 0) RETURNING_VALUES D; EXCEPT R = qvsc_GetLastError(); END SUSPEND; "
      "END");
  ASSERT_EQ(rows_.size(), 1u);
  EXPECT_EQ(rows_[0], "Too many nested block calls: the limit is 1000");

  // Builds 400 nested BEGIN parts with matching ENDs, so the text is balanced and its depth is
  // what Prepare has to refuse.
  std::string nested = "EXECUTE QVSBLOCK RETURNS (R INTEGER) AS\nBEGIN\n";
  for (int i = 0; i < 400; ++i) {
    nested += "IF (1 = 1) THEN BEGIN\n";
  }
  nested += "R = 1;" + std::string(400, ' ');
  for (int i = 0; i < 400; ++i) {
    nested += "END ";
  }
  block_.SetText(nested + "\nEND");
  block_.Prepare();
  EXPECT_FALSE(block_.GetPrepared());
  // A search from the back limited to position 0 tests whether the message starts with this text.
  EXPECT_EQ(block_.SyntaxErrorMessage().rfind("At line ", 0), 0u) << block_.SyntaxErrorMessage();
}

}  // namespace
}  // namespace qvs
