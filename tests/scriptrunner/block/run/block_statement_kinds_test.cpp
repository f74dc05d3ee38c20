/*
 * Pins down what a statement kind yields on its own: the text that describes a statement, and the
 * entry that tells whether the block runs it, loops over it or guards it.
 */
#include "scriptrunner/block/run/block_statement_kinds.h"

#include <gtest/gtest.h>

#include "scriptrunner/block/syntax/parse_context.h"

namespace qvs {
namespace {

TEST(BlockStatementKinds, DescriptionIsTheKindsWordAndTheSqlText) {
  TParseContext context(3, ServerCode::kFB30);
  // The single space between word and text stays when either is empty: no text gives "EXIT ", no
  // word gives " a = 1".
  const struct {
    BlockStatementKind kind;
    const char* sql;
    const char* description;
  } cases[] = {
      {BlockStatementKind::kSelect, "SELECT 1", "SELECT SELECT 1"},
      {BlockStatementKind::kExit, "", "EXIT "},
      {BlockStatementKind::kForExecute, "x", "FOR EXECUTE STATEMENT x"},
      {BlockStatementKind::kAssignment, "a = 1", " a = 1"},
      {BlockStatementKind{31}, "x", " x"},  // a code no statement has
  };
  for (const auto& c : cases) {
    TQVSProcStatement& statement = context.NewStatement();
    statement.kind = c.kind;
    statement.sql_text = c.sql;
    EXPECT_EQ(Description(statement), c.description) << static_cast<int>(c.kind);
  }
}

TEST(BlockStatementKinds, OnlyStatementsTheBlockRunsHaveAnExecutor) {
  EXPECT_NE(BlockKindInfo(BlockStatementKind::kIf).executor, nullptr);
  EXPECT_NE(BlockKindInfo(BlockStatementKind::kSavepoint).executor, nullptr);
  EXPECT_TRUE(BlockKindInfo(BlockStatementKind::kTryExcept).try_section);
  EXPECT_TRUE(BlockKindInfo(BlockStatementKind::kForeach).loop);
  // Plain ints let named kinds stand beside bare codes such as -1, which must still get an entry.
  // The brace conversion below compiles only while the enum's fixed underlying type holds any int.
  for (const int kind :
       {static_cast<int>(BlockStatementKind::kProvisional), static_cast<int>(BlockStatementKind::kWhen),
        static_cast<int>(BlockStatementKind::kCaseOf), static_cast<int>(BlockStatementKind::kReturn), 30, 46,
        -1, 99}) {
    EXPECT_EQ(BlockKindInfo(BlockStatementKind{kind}).executor, nullptr) << kind;
  }
}

}  // namespace
}  // namespace qvs
