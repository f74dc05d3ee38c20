#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scriptrunner/block/syntax/block_semantic.h"
#include "scriptrunner/block/syntax/statement_kind.h"

namespace qvs {

class ParserState;
class TQVSProcStatement;

// Builds the statement list of the current context: a provisional statement at every statement
// start, the nesting of compound statements with their part markers, and the kind, name, targets
// and findings of each form.
class StatementActions {
 public:
  explicit StatementActions(ParserState& st) : st_(st) {}

  int StatementCount() const;
  void BeginStatement();
  // BEGIN inside a body is no statement of its own.
  void DropStatement();
  // END of a BEGIN ... END whose statements began at `first`.
  void EndBlock(const BlockSemantic& end, std::int64_t first);
  void NestedSemicolon(const BlockSemantic& semicolon);
  void EndStatement(BlockStatementKind kind, const BlockSemantic& last);
  void SetStatementName(const BlockSemantic& name);
  void AddStatementFlags(std::uint32_t flags);
  // Forms the block language has and PSQL has not.
  void BlockOnly(const BlockSemantic& at);
  void CheckWord(const BlockSemantic& word, std::string_view expected, int error_kind);

  // Compound statements.
  void OpenCompound();
  void MarkPart(int part);
  void CloseCompound(BlockStatementKind kind);
  void FinallyEnd();
  void SetLabel(const BlockSemantic& label);

  // Spans of expressions and SQL texts.
  void BeginValue();
  void BeginSqlSpan();
  // Ends the span where the look-ahead token starts, or where `next` (a token read already) starts.
  void EndSpan();
  void EndSpanAt(const BlockSemantic& next);
  void SwitchToValueStream();

  // Targets.
  void AssignTarget(const BlockSemantic& target);
  void AddTarget(const BlockSemantic& target);
  void EndAssignment(const BlockSemantic& value, bool append, const BlockSemantic& last);
  void BeginArrayTarget(const BlockSemantic& name);
  void EndArrayTarget();
  void ReturnTarget();

  // Individual forms.
  void EndCallStatement(const BlockSemantic& call, const BlockSemantic& last);
  void CheckWhenInBlock(const BlockSemantic& when);
  void WhenSqlState(const BlockSemantic& state);
  void WhenAny();
  void ReraiseException(const BlockSemantic& word, const BlockSemantic& last);
  void RaiseException(const BlockSemantic& name, const BlockSemantic* message, const BlockSemantic& last);
  void RaiseExceptionUsing(const BlockSemantic& name, const BlockSemantic& using_word,
                           const BlockSemantic& last);
  void ProcedureName(const BlockSemantic& name, const BlockSemantic* package);
  void Suspend(const BlockSemantic& word, const BlockSemantic& last);
  void ContinueStatement(const BlockSemantic& word, const BlockSemantic& label, const BlockSemantic& last);
  void Savepoint(const BlockSemantic& name, BlockStatementKind kind, const BlockSemantic& last);
  void SetGenerator(const BlockSemantic& name, const BlockSemantic& last);
  void SetStatistics(const BlockSemantic& name, const BlockSemantic& last);
  void SetWord(const BlockSemantic& word);
  void SetSession(const BlockSemantic& last);
  void ForDo(BlockStatementKind kind, const BlockSemantic& do_word);
  void ForToTarget(const BlockSemantic& target);
  void ForCursor(const BlockSemantic& name);
  void ForeachTarget(const BlockSemantic& target);
  void CloseNamed(const BlockSemantic& word, const BlockSemantic& name, const BlockSemantic& last);
  void ConnectionTarget(const BlockSemantic& name, bool create);

 private:
  TQVSProcStatement& Current();
  bool SetTargetVar(const BlockSemantic& target, bool first);
  struct Compound {
    TQVSProcStatement* statement;
    int parts[3];
  };
  ParserState& st_;
  std::vector<Compound> compounds_;
  std::vector<std::string> set_words_;
  std::vector<BlockSemantic> set_tokens_;
};

}  // namespace qvs
