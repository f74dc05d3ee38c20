/*
 * Checks the pair of operations that switch a stored routine's body off and on again: commenting
 * wraps declarations and statements in marked block comments and puts one dummy statement before
 * END, and uncommenting strips both. Most cases compare exact text, so spaces and CRLF line breaks
 * count. The tests go through the free functions or through a formatter whose Text is rewritten in
 * place. The last test covers the splitting of a routine into parameters, returns, declarations
 * and body.
 */
#include <gtest/gtest.h>

#include "format_fixture.h"

namespace qvs {
namespace {

using testing::Crlf;

TEST(BodyCommenter, CommentsDeclarationsAndBodyAndAddsAStatementInTheirPlace) {
  const std::string procedure = Crlf(
      "CREATE PROCEDURE P (A INTEGER)\nRETURNS (B INTEGER)\nAS\nDECLARE VARIABLE X INTEGER;\nBEGIN\n"
      "  B = A; /* keep */\n  SUSPEND;\nEND");
  const std::string commented = CommentProcedureBody(procedure);
  // The declarations and the body get separate marker comments, so AS and BEGIN stay live. Block
  // comments do not nest, so the marker closes before the existing comment and opens again after
  // it.
  EXPECT_EQ(commented,
            Crlf("CREATE PROCEDURE P (A INTEGER)\nRETURNS (B INTEGER)\nAS\n"
                 " /*$$QVS$$ DECLARE VARIABLE X INTEGER; $$QVS$$*/ \nBEGIN /*$$QVS$$ \n  B = A;  $$QVS$$*/ "
                 "/* keep */ /*$$QVS$$ \n  SUSPEND;\n $$QVS$$*/ SUSPEND;\nEND"));
  EXPECT_EQ(UnCommentProcedureBody(commented), procedure);
  // Already commented: nothing changes.
  EXPECT_EQ(CommentProcedureBody(commented), commented);
}

TEST(BodyCommenter, DummyStatementByRoutineKind) {
  // With both flags false the routine is a procedure, and its own text decides the dummy: SUSPEND
  // when it has RETURNS, EXIT when it has none.
  struct Case {
    const char* text;
    bool is_trigger;
    bool is_function;
    const char* dummy;
  } const cases[] = {
      {"CREATE TRIGGER T FOR X BEFORE INSERT AS BEGIN NEW.A = 1; END", true, false, "POST_EVENT '$$QVS$$';"},
      {"CREATE FUNCTION F RETURNS INT AS BEGIN RETURN 1; END", false, true, "RETURN NULL;"},
      {"CREATE PROCEDURE P RETURNS (A INT) AS BEGIN A = 1; SUSPEND; END", false, false, "SUSPEND;"},
      {"CREATE PROCEDURE P AS BEGIN A = 1; END", false, false, "EXIT;"},
  };
  for (const Case& c : cases) {
    TQVSCodeFormatter formatter;
    formatter.Text = c.text;
    formatter.CommentBody(c.is_trigger, c.is_function);
    EXPECT_NE(formatter.Text.find(std::string(" $$QVS$$*/ ") + c.dummy + "\r\n END"), std::string::npos)
        << formatter.Text;
    const std::string commented = formatter.Text;
    formatter.CommentBody(c.is_trigger, c.is_function);
    EXPECT_EQ(formatter.Text, commented);
    formatter.UnCommentBody(c.is_trigger, c.is_function);
    // The round trip is not exact for a body whose END shares its line: the line break put before
    // END stays.
    EXPECT_EQ(formatter.Text, std::string(c.text).replace(std::string(c.text).rfind(" END"), 4, "\r\n END"));
  }
}

TEST(BodyCommenter, StringsAndLineCommentsWithCommentMarksComeBackUnchanged) {
  const std::string procedure = Crlf(
      "CREATE PROCEDURE P AS\nBEGIN\n  X = 'a */ b /* c';\n  -- see /* note */ here\n  Y = x'2F2A';\nEND");
  const std::string commented = CommentProcedureBody(procedure);
  // The string cannot end the marker comment it stands in.
  const SqlTokens tokens = TokenizeSql(commented);
  for (const SqlToken& token : tokens) {
    if (token.kind == SqlTokenKind::kBlockComment && token.text.find("$$QVS$$") != std::string::npos) {
      // The first closing mark must be the token's last two characters, since an earlier one would
      // turn the rest of the body live.
      EXPECT_EQ(token.text.find("*/"), token.text.size() - 2) << token.text;
    }
  }
  EXPECT_EQ(UnCommentProcedureBody(commented), procedure);
}

TEST(BodyCommenter, EmptyOrCommentOnlyBodiesGetNoDummy) {
  // The line break before END is added even when there is nothing to comment out.
  EXPECT_EQ(CommentProcedureBody("CREATE PROCEDURE P AS BEGIN END"), "CREATE PROCEDURE P AS BEGIN \r\n END");
  EXPECT_EQ(CommentProcedureBody("CREATE PROCEDURE P AS BEGIN /* only */ END"),
            "CREATE PROCEDURE P AS BEGIN /* only */ \r\n END");
  // Without BEGIN or END the text stays.
  EXPECT_EQ(CommentProcedureBody("  CREATE PROCEDURE P EXTERNAL NAME 'x'  "),
            "CREATE PROCEDURE P EXTERNAL NAME 'x'");
}

TEST(BodyCommenter, UncommentingKeepsTheDummyWhenItsEndPatternDoesNotMatch) {
  // A trigger's dummy must stand right before END; a semicolon after END hides it.
  const std::string trigger =
      "CREATE TRIGGER T FOR X AS BEGIN /*$$QVS$$ A = 1; $$QVS$$*/ POST_EVENT '$$QVS$$';\r\nEND;";
  // Each marker goes together with the space on either side of it, which joins BEGIN to the
  // statement.
  EXPECT_EQ(UnCommentTriggerBody(trigger),
            "CREATE TRIGGER T FOR X AS BEGINA = 1;POST_EVENT '$$QVS$$';\r\nEND;");
  const std::string procedure = "CREATE PROCEDURE P AS BEGIN /*$$QVS$$ A = 1; $$QVS$$*/ EXIT;\r\nEND;;";
  // A procedure's dummy is still recognised with semicolons after END, so EXIT goes.
  EXPECT_EQ(UnCommentProcedureBody(procedure), "CREATE PROCEDURE P AS BEGINA = 1;\r\nEND;;");
  EXPECT_EQ(UnCommentProcedureBody("  no markers here \r\n"), "no markers here");
}

TEST(BodyCommenter, SplitsARoutineIntoItsParts) {
  const auto parts = SplitRoutineDefinition(
      "CREATE PROCEDURE P (A INTEGER) RETURNS (B INTEGER) AS DECLARE X INTEGER; BEGIN B = A; END");
  // The parts leave out the keywords RETURNS and AS but keep the spaces around them, so
  // declarations that are absent give a single space.
  EXPECT_EQ(parts.Params, "(A INTEGER) ");
  EXPECT_EQ(parts.Returns, " (B INTEGER) ");
  EXPECT_EQ(parts.Declarations, " DECLARE X INTEGER; ");
  EXPECT_EQ(parts.Body, "BEGIN B = A; END");

  const auto bare = SplitRoutineDefinition("CREATE PROCEDURE P AS BEGIN EXIT; END");
  EXPECT_EQ(bare.Params, "");
  EXPECT_EQ(bare.Returns, "");
  EXPECT_EQ(bare.Declarations, " ");
  EXPECT_EQ(bare.Body, "BEGIN EXIT; END");
}

}  // namespace
}  // namespace qvs
