/*
 * Checks the marks that a parsed loop statement gets from what its body does. Each loop is wrapped
 * in a block with the same four variables, parsed, and its flags compared. Expressions and
 * assignments keep the body local, integer assignments alone add the second mark, and SQL or
 * COMMIT in the body leaves neither.
 */
#include <gtest/gtest.h>

#include <string>

#include "scriptrunner/block/syntax/parse_entry.h"

namespace qvs {
namespace {

// The marks of the block's first statement, a loop, once the list is complete.
std::uint32_t LoopMarks(const std::string& loop) {
  const std::string text =
      "EXECUTE QVSBLOCK AS DECLARE VARIABLE A INTEGER; DECLARE VARIABLE S INTEGER; "
      "DECLARE VARIABLE N INTEGER; DECLARE VARIABLE T VARCHAR(20); BEGIN " +
      loop + " END";
  auto context = ParseBlock(text, 3, ServerCode::kFB30, {});
  EXPECT_EQ(context->errors.ErrorCount(), 0) << loop;
  // Must run before the flags are read, as the marks are checked on the completed list.
  context->statements.PrepareSQLTexts(text);
  // The loop opens the body, so it is item 0. The mask hides other flags.
  return context->statements.GetItem(0)->flags & (kStmtBodyStaysLocal | kStmtIntegerBody);
}

TEST(LoopAnalysis, MarksWhatALoopBodyLetsTheLoopDo) {
  constexpr std::uint32_t kLocal = kStmtBodyStaysLocal;
  // The integer mark comes together with the local one, so a loop has neither, the local one, or
  // both.
  constexpr std::uint32_t kIntegers = kStmtBodyStaysLocal | kStmtIntegerBody;
  const struct {
    const char* loop;
    std::uint32_t marks;
  } cases[] = {
      {"FOR SELECT a FROM t INTO :A DO S = S + A;", kIntegers},
      {"FOR SELECT a FROM t INTO :A DO BEGIN S = S + A; N = N + 1; END", kIntegers},
      {"FOR EXECUTE STATEMENT 'SELECT a FROM t' INTO :A DO S = S * 2 + A;", kIntegers},
      {"FOR SELECT a FROM t INTO :A DO T .= A;", kLocal},  // appends: no integer store
      {"FOR SELECT a FROM t INTO :A DO IF (A > 1) THEN S = S + A;", kLocal},
      {"FOR SELECT a FROM t INTO :A DO BEGIN S = S + A; IF (S > 9) THEN BREAK; END", kLocal},
      {"FOR SELECT a FROM t INTO :A DO INSERT INTO u VALUES (:A);", 0},
      {"FOR SELECT a FROM t INTO :A DO BEGIN S = S + A; COMMIT; END", 0},
      {"FOR SELECT a FROM t INTO :A DO S = (SELECT MAX(b) FROM u);", 0},
      {"WHILE (N < 3) DO N = N + 1;", 0},  // only loops over rows are marked
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LoopMarks(c.loop), c.marks) << c.loop;
  }
}

}  // namespace
}  // namespace qvs
