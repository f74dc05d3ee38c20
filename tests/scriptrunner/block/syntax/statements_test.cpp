#include "scriptrunner/block/syntax/statements.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>

#include "scriptrunner/block/syntax/parse_context.h"

namespace qvs {
namespace {

// A statement list built from (kind, level) pairs, as the grammar would leave it.
class StatementList : public ::testing::Test {
 protected:
  void Build(std::initializer_list<std::pair<int, int>> shape) {
    for (const auto& [kind, level] : shape) {
      TQVSProcStatement& s = context_.NewStatement();
      s.kind = BlockStatementKind{kind};
      s.level = level;
    }
  }
  TQVSProcStatement* At(int index) { return context_.statements.GetItem(index); }
  TQVSProcStatement* Next(int index) { return context_.statements.GetNextStatement(At(index)); }

  TParseContext context_{3, ServerCode::kFB30};
};

class FakeQuery : public TConnectionQuery {
 public:
  explicit FakeQuery(int* closes) : closes_(closes) {}
  bool IsOpen() const override { return true; }
  void Close() override { ++*closes_; }

 private:
  int* closes_;
};

TEST_F(StatementList, NextStatementThroughIfAndLoops) {
  // 0 IF; 1 then; 2 else; 3 WHILE; 4 body; 5 body end; 6 last
  Build({{9, 0}, {1, 1}, {1, 1}, {14, 0}, {1, 1}, {1, 1}, {6, 0}});
  At(0)->first_part = At(1);
  At(0)->second_part = At(2);
  EXPECT_EQ(Next(1), At(3));  // end of THEN skips the ELSE part
  EXPECT_EQ(Next(2), At(3));
  EXPECT_EQ(Next(4), At(5));
  EXPECT_EQ(Next(5), At(3));  // the loop runs again
  EXPECT_EQ(Next(6), nullptr);
  EXPECT_EQ(context_.statements.GetParent(At(5)), At(3));
  EXPECT_EQ(context_.statements.GetParent(At(3)), nullptr);
  EXPECT_EQ(context_.statements.NextAtOrBelowLevel(At(4)), At(5));
}

TEST_F(StatementList, BreakClosesTheLoopQueryAndContinueRestartsTheLoop) {
  // 0 FOR SELECT; 1 IF; 2 BREAK; 3 CONTINUE; 4 after the loop
  Build({{7, 0}, {9, 1}, {15, 2}, {40, 1}, {6, 0}});
  int closes = 0;
  At(0)->connection_query = std::make_unique<FakeQuery>(&closes);
  EXPECT_EQ(Next(2), At(4));
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(At(0)->connection_query, nullptr);
  EXPECT_EQ(Next(3), At(0));
}

TEST_F(StatementList, LoopExitsStopAtTheInnermostLoopOfAnyKind) {
  // 0 WHILE; 1 FOR EXECUTE STATEMENT; 2 CONTINUE; 3 BREAK; 4 after
  Build({{14, 0}, {17, 1}, {40, 2}, {15, 2}, {6, 0}});
  EXPECT_EQ(Next(2), At(1));
  EXPECT_EQ(Next(3), At(0));  // after the inner loop the outer one runs again
}

TEST_F(StatementList, ExitsOutsideLoopsAndForeignStatements) {
  Build({{40, 0}, {15, 0}});
  EXPECT_EQ(Next(0), nullptr);
  EXPECT_EQ(Next(1), nullptr);
  TQVSProcStatement stranger(&context_);
  EXPECT_EQ(context_.statements.GetNextStatement(&stranger), nullptr);
  EXPECT_EQ(context_.statements.GetParent(&stranger), nullptr);
  EXPECT_EQ(context_.statements.GetItem(2), nullptr);
  EXPECT_EQ(context_.statements.GetItem(-1), nullptr);
  context_.statements.Delete(5);
  EXPECT_EQ(context_.statements.Count(), 2u);
}

TEST_F(StatementList, TryPartEndsBeforeTheExceptPart) {
  // 0 TRY..EXCEPT; 1 try body; 2 except body; 3 after
  Build({{42, 0}, {1, 1}, {1, 1}, {6, 0}});
  At(0)->second_part = At(2);
  EXPECT_EQ(Next(1), At(3));
}

TEST_F(StatementList, PrepareSqlTextsReplacesParametersAndConnectionName) {
  const std::string source = "UPDATE C.T SET A = :X, B = :Y WHERE c.k = 1; SELECT 1";
  Build({{13, 0}, {11, 0}, {6, 1}});
  TQVSProcStatement& update = *At(0);
  update.text_start = 7;
  update.text_end = 43;
  // ":X" and ":Y" relative to the text start
  update.param_spans = {{12, 14}, {20, 22}};
  update.param_vars = {nullptr, nullptr};
  update.connection_name = "c";
  update.elapsed_ms = 10;
  At(1)->text_start = 45;
  At(1)->text_end = 1000;  // clamped to the source
  context_.statements.PrepareSQLTexts(source);
  EXPECT_EQ(update.sql_text, " T SET A =  ? , B =  ?  WHERE c.k = 1");
  EXPECT_EQ(update.elapsed_ms, 0);
  EXPECT_EQ(update.next_sibling, At(1));
  EXPECT_EQ(At(1)->next_sibling, nullptr);
  EXPECT_EQ(At(1)->sql_text, "SELECT 1");
}

TEST_F(StatementList, UsedObjectsAreRecordedOnce) {
  Build({{5, 0}});
  TQVSProcStatement& s = *At(0);
  s.AddUsedObject("proc", "pkg", 30);
  s.AddUsedObject("proc", "PKG", 30);
  s.AddUsedObject("f", "", 7);
  ASSERT_EQ(s.used_objects.size(), 2u);
  const TQVSUsedObjectData& routine = s.used_objects.at("PKG::proc::30");
  EXPECT_EQ(routine.name, "PROC");
  EXPECT_EQ(routine.owner, "PKG");
  EXPECT_EQ(s.used_objects.count("F::7"), 1u);
  EXPECT_FALSE(s.LocalEvaluation());  // a package routine is computed by the server
}

}  // namespace
}  // namespace qvs
