/*
 * Feeds PSQL source to the qvsc_psql_ built-ins and checks what they report and how they rewrite
 * it. qvsc_psql_Parse returns a handle that the other functions take, and qvsc_psql_Free ends it.
 * The first test takes one procedure through parsing, listing its used objects, commenting and
 * uncommenting its body, freeing and formatting; the second checks the exact layout of an EXECUTE
 * BLOCK.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_fixture.h"

namespace qvs {
namespace {

using Rows = std::vector<std::string>;

class PsqlBuiltins : public BlockTest {};

// The table and one function appear in two spellings, T and t, F1 and f1, so the used objects come
// to three only when names are matched without regard to case.
constexpr const char* kProcedure =
    "CREATE PROCEDURE P (X INTEGER) RETURNS (Y INTEGER)\nAS\nDECLARE VARIABLE UNUSED INTEGER;\nBEGIN\n"
    "  SELECT MAX(A) FROM T WHERE A < :X INTO :Y;\n  SELECT MIN(A) FROM t INTO :Y;\n"
    "  Y = F1(:X) + f1(2) + F2(3);\n  SUSPEND;\nEND";

TEST_F(PsqlBuiltins, ParsedObjectsTellTheirErrorsAndUsedObjectsAndTheirBodyIsCommented) {
  // N and T receive the names and types as arrays from index 0; a literal in place of a variable
  // gives NULL. C is parsed from the commented text, and uncommenting it must give back SRC
  // exactly. Freeing an unknown handle raises nothing, and a freed one answers NULL. C outlives H,
  // so the last row can still format it.
  block_.SetText(
      "EXECUTE QVSBLOCK (SRC VARCHAR(1000)) RETURNS (R VARCHAR(2000))\nAS\n"
      "DECLARE VARIABLE H VARIANT; DECLARE VARIABLE C VARIANT; DECLARE VARIABLE N VARIANT;\n"
      "DECLARE VARIABLE T VARIANT; DECLARE VARIABLE I INTEGER = 0;\nBEGIN\n"
      "  H = qvsc_psql_Parse(SRC, 3, 0);\n"
      "  R = qvsc_psql_ErrorCount(H) || ' ' || qvsc_psql_UsedObjects(H, N, T) || ' ' || "
      "qvsc_Coalesce(qvsc_psql_UsedObjects(H, 'x', T), 'null'); SUSPEND;\n"
      "  WHILE (I < 3) DO BEGIN R = N[I] || '/' || T[I]; SUSPEND; I = I + 1; END\n"
      "  C = qvsc_psql_Parse(qvsc_psql_CommentBody(H), 3, 0);\n"
      "  R = (qvsc_psql_UnCommentBody(C) = SRC) || ' ' || (qvsc_psql_CommentBody(H) <> SRC); SUSPEND;\n"
      "  R = qvsc_psql_ErrorCount(qvsc_psql_Parse('\n  execute block returns (a integer) as begin a = 1; "
      "suspend; end', 3, 0)) || ' ' || qvsc_psql_ErrorCount(qvsc_psql_Parse('CREATE PROCEDURE X AS BEGIN "
      "SELEC; END', 3, 0)) || ' ' || qvsc_psql_ErrorCount(qvsc_psql_Parse('CREATE PROCEDURE X (A INTEGER = "
      "?A) "
      "AS DECLARE V INTEGER = ?V; BEGIN V = A; END', 3, 0)); SUSPEND;\n"
      "  R = qvsc_Coalesce(qvsc_psql_Free(12345), 'freed') || ' ' || qvsc_Coalesce(qvsc_psql_Free(H), "
      "'freed') "
      "|| ' ' || qvsc_Coalesce(qvsc_psql_ErrorCount(H), 'gone') || ' ' || "
      "qvsc_Coalesce(qvsc_psql_Format(H, ''), 'gone'); SUSPEND;\n"
      "  R = qvsc_psql_Format(C, ''); SUSPEND;\n"
      "END");
  block_.Prepare();
  ASSERT_TRUE(block_.GetPrepared()) << block_.SyntaxErrorMessage();
  // Passing the source as the input parameter keeps it out of the block's literals, so the
  // comparison with SRC is made on this very text.
  block_.GetInputVars().front()->SetValue(Variant(std::string(kProcedure)));
  block_.Execute();
  ASSERT_TRUE(errors_.empty()) << errors_.front().message;
  ASSERT_EQ(rows_.size(), 8u);
  EXPECT_EQ(rows_[0], "0 3 null");  // an unused variable is a warning, not an error
  EXPECT_EQ(Rows(rows_.begin() + 1, rows_.begin() + 4), (Rows{"F1/7", "F2/7", "T/2"}));
  EXPECT_EQ(rows_[4], "True True");
  EXPECT_EQ(rows_[5], "0 1 0");  // a named parameter as a default is no error
  EXPECT_EQ(rows_[6], "freed freed gone gone");
  EXPECT_NE(rows_[7].find("SELECT"), std::string::npos) << rows_[7];
}

// An EXECUTE BLOCK text is laid out as the formatter lays out routines.
TEST_F(PsqlBuiltins, FormatLaysOutExecuteBlock) {
  // Keywords come out in lower case, lines end in CR LF and the nested EXIT is indented one level
  // further than its IF.
  Run("EXECUTE QVSBLOCK RETURNS (R VARCHAR(200)) AS BEGIN\n"
      "  R = qvsc_psql_Format(qvsc_psql_Parse('EXECUTE BLOCK AS BEGIN IF (1 = 1) THEN EXIT; END', 3, 0), "
      "'');\n"
      "  SUSPEND;\nEND");
  ASSERT_TRUE(errors_.empty()) << errors_.front().message;
  EXPECT_EQ(rows_, Rows{"execute block\r\nas\r\nbegin\r\n  if (1 = 1) then\r\n    exit;\r\nend"});
}

}  // namespace
}  // namespace qvs
