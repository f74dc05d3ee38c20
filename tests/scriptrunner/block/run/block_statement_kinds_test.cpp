#include "scriptrunner/block/run/block_statement_kinds.h"

#include <gtest/gtest.h>

#include "scriptrunner/block/syntax/parse_context.h"

namespace qvs {
namespace {

TEST(BlockStatementKinds, DescriptionIsTheKindsWordAndTheSqlText) {
  TParseContext context(3, ServerCode::kFB30);
  const struct {
    int kind;
    const char* sql;
    const char* description;
  } cases[] = {
      {kStmtSelect, "SELECT 1", "SELECT SELECT 1"},
      {kStmtExit, "", "EXIT "},
      {kStmtForExecute, "x", "FOR EXECUTE STATEMENT x"},
      {kStmtAssignment, "a = 1", " a = 1"},
      {31, "x", " x"},  // a code no statement has
  };
  for (const auto& c : cases) {
    TQVSProcStatement& statement = context.NewStatement();
    statement.kind = c.kind;
    statement.sql_text = c.sql;
    EXPECT_EQ(Description(statement), c.description) << c.kind;
  }
}

TEST(BlockStatementKinds, OnlyStatementsTheBlockRunsHaveAnExecutor) {
  EXPECT_NE(BlockKindInfo(kStmtIf).executor, nullptr);
  EXPECT_NE(BlockKindInfo(kStmtSavepoint).executor, nullptr);
  EXPECT_TRUE(BlockKindInfo(kStmtTryExcept).try_section);
  EXPECT_TRUE(BlockKindInfo(kStmtForeach).loop);
  for (const int kind :
       {int{kStmtProvisional}, int{kStmtWhen}, int{kStmtCaseOf}, int{kStmtReturn}, 30, 46, -1, 99}) {
    EXPECT_EQ(BlockKindInfo(kind).executor, nullptr) << kind;
  }
}

}  // namespace
}  // namespace qvs
