// The statements the engine carries out itself, each with its routine.
#include <array>
#include <utility>

#include "scriptrunner/engine/script_engine.h"

namespace qvs {

// Carries out a statement the engine handles itself by passing it to the member function for its
// kind. statement.Kind is looked up in a fixed table, and the matching routine runs on this engine
// with the same statement object, so what it changes there is visible to the caller. A kind
// without a row goes to ReportUnsupported, so a new directive needs a row here as well as a
// routine.
void TpFIBScript::RunDirective(TScriptStatement& statement) {
  using K = StatementKind;
  using Handler = void (TpFIBScript::*)(TScriptStatement&);
  // Two kinds may share a routine, as kDescribeField and kDescribeParameter do: the routine gets
  // the whole statement and can still read its Kind.
  static constexpr std::pair<K, Handler> kHandlers[] = {
      {K::kConnect, &TpFIBScript::DoConnect},
      {K::kCreateDatabase, &TpFIBScript::DoCreateDatabase},
      {K::kDropDatabase, &TpFIBScript::DoDropDatabase},
      {K::kDescribeField, &TpFIBScript::DoDescribeField},
      {K::kDescribeParameter, &TpFIBScript::DoDescribeField},
      {K::kCommit, &TpFIBScript::DoCommit},
      {K::kRollback, &TpFIBScript::DoRollback},
      {K::kSetAutoDDL, &TpFIBScript::DoSetAutoDDL},
      {K::kSetNames, &TpFIBScript::DoSetNames},
      {K::kSetSqlDialect, &TpFIBScript::DoSetSqlDialect},
      {K::kSetStopOnError, &TpFIBScript::DoSetStopOnError},
      {K::kSetBlobFile, &TpFIBScript::DoSetBlobFile},
      {K::kSetParamFile, &TpFIBScript::DoSetParamFile},
      {K::kSetClientLib, &TpFIBScript::DoSetClientLib},
      {K::kSetGarbageCollect, &TpFIBScript::DoSetGarbageCollect},
      {K::kSetTrParams, &TpFIBScript::DoSetTrParams},
      {K::kSetTransaction, &TpFIBScript::DoSetTransaction},
      {K::kSetLoginPrompt, &TpFIBScript::DoSetLoginPrompt},
      {K::kSetStateFile, &TpFIBScript::DoSetStateFile},
      {K::kSetDBTriggers, &TpFIBScript::DoSetDBTriggers},
      {K::kInput, &TpFIBScript::DoInput},
      {K::kExit, &TpFIBScript::DoExit},
      {K::kQuit, &TpFIBScript::DoQuit},
      {K::kReconnect, &TpFIBScript::DoReconnect},
      {K::kInsertEx, &TpFIBScript::DoInsertEx},
      {K::kShell, &TpFIBScript::DoShell},
      {K::kOutput, &TpFIBScript::DoOutput},
      {K::kConditionalDirective, &TpFIBScript::ProcessConditionalDirective},
      {K::kDisplay, &TpFIBScript::DoDisplay},
      {K::kShutdown, &TpFIBScript::DoShutdown},
      {K::kOnline, &TpFIBScript::DoOnline},
      {K::kBatchStart, &TpFIBScript::DoBatchStart},
      {K::kBatchExecute, &TpFIBScript::DoBatchExecute},
  };
  // The first row with the kind wins; a second row for the same kind would never run.
  for (const auto& [kind, handler] : kHandlers) {
    if (kind == statement.Kind) {
      (this->*handler)(statement);
      // Without this return a handled statement would also be reported as unsupported.
      return;
    }
  }
  ReportUnsupported(statement);
}

}  // namespace qvs
