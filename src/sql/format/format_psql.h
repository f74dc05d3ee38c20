#pragma once

#include <vector>

#include "sql/format/format_stage.h"
#include "sql/format/formatter_options.h"

namespace qvs {

class FormatEngine;
class DmlFormatter;

// The formatter's rules for routines, their headers and declarations (format_routines.cpp) and for
// blocks and PSQL control statements (format_psql.cpp). Each starts at the cursor's current token
// and returns on the first token it leaves to its caller.
class PsqlFormatter {
 public:
  // `engine`: the shared rules; `dml`: the statements a block holds.
  PsqlFormatter(FormatEngine& engine, DmlFormatter& dml, const FormatStage& stage)
      : engine_(engine),
        dml_(dml),
        cursor_(stage.cursor),
        output_(stage.output),
        indent_(stage.indent),
        o_(stage.options) {}

  // A routine or view statement laid out whole; false when the statement at the current token is
  // none.
  bool TryFormatRoutine();
  void FormatAsSection();
  void FormatBlock();
  void FormatIf();
  void FormatFor();
  void FormatDoLoop(const TcfDoLoopOptions& options);
  void FormatExecute();
  void FormatFetch();
  void FormatExecuteBlock();

 private:
  void FormatRoutineHeader();
  void FormatParamList(bool returns);
  std::vector<int> ParamNames(int& longest) const;
  bool AfterParamToken(int& depth, const std::vector<int>& names, int longest);
  void FormatSqlSecurity();
  int DeclaredName(int declare) const;
  int LongestDeclaredName() const;
  void EndDeclarationLine(int following);
  void FormatDeclarations();
  void DeclaredCursorSelect();
  bool DeclarationEnds();
  void FormatSubRoutine(bool in_package);
  void FormatStatementList();
  bool IfThen(int saved_level);
  bool IfElse(int saved_level);
  void FormatBody(bool block, bool if_follows, int saved_level);
  void FormatLoopDo(bool crlf_before_do, bool crlf_before_begin, int saved_level);
  void IfLogic(int continuation, bool& between);
  struct ExecuteRun;
  bool ExecuteBracket(ExecuteRun& run);
  bool ExecuteClauseKeyword(ExecuteRun& run);
  void FormatView();

  FormatEngine& engine_;
  DmlFormatter& dml_;
  FormatCursor& cursor_;
  FormatOutput& output_;
  FormatIndent& indent_;
  const TcfOptions& o_;
};

}  // namespace qvs
