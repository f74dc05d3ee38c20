#pragma once

#include <string>

namespace qvs {

class StatementContext;
class TpFIBScript;
struct TScriptStatement;

// How the engine carries out a statement of a kind: the routine column of the kind table
// (statement_routine_table.cpp). Each routine ends through its context's Succeeded, Failed or Fail.
using StatementRoutine = void(StatementContext& context);

// SQL sent to the server (statement_execution.cpp).
void RunSql(StatementContext& context);       // as it stands, then AutoDDL
void RunDml(StatementContext& context);       // with parameters, no commit of its own
void RunReinsert(StatementContext& context);  // the VALUES of the last INSERT's head
void RunDeleteOrProcedure(StatementContext& context);
void RunSelect(StatementContext& context);        // rows go to the OUTPUT target
void RunExecuteBlock(StatementContext& context);  // as SELECT or as procedure
void IgnoreStatement(StatementContext& context);  // isql options
void ReportUnsupported(StatementContext& context);
// A block of the block language (qvs_block_statement.cpp).
void RunQvsBlock(StatementContext& context);

// The directives the engine carries out itself, one group per file.
// connection_directives.cpp
void DoConnect(StatementContext& context);
void DoCreateDatabase(StatementContext& context);
void DoDropDatabase(StatementContext& context);
void DoReconnect(StatementContext& context);
void DoCommit(StatementContext& context);
void DoRollback(StatementContext& context);
void DoExit(StatementContext& context);
void DoQuit(StatementContext& context);
// session_directives.cpp: the SET directives, by their rows.
void DoSetSwitch(StatementContext& context);    // ON, OFF or toggled
void DoSetArgument(StatementContext& context);  // SET word argument
void DoSetSqlDialect(StatementContext& context);
void DoSetTransaction(StatementContext& context);
// describe_directives.cpp
void DoDescribeObject(StatementContext& context);
void DoDescribeField(StatementContext& context);
// input_directive.cpp, output_directive.cpp, insertex_directive.cpp
void DoInput(StatementContext& context);
void DoOutput(StatementContext& context);
void DoInsertEx(StatementContext& context);
// shell_directive.cpp
void DoShell(StatementContext& context);
void DoDisplay(StatementContext& context);
// service_directives.cpp
void DoShutdown(StatementContext& context);
void DoOnline(StatementContext& context);
void DoBatchStart(StatementContext& context);
void DoBatchExecute(StatementContext& context);
// conditional_directives.cpp: {$IF...}, {$ELSE}, {$ENDIF}
void ProcessConditionalDirective(StatementContext& context);

// Shared by the routines (connection_directives.cpp).
// Connects to the database a CREATE DATABASE statement names: after creating it, and in a resumed
// run that skips the statement; false when that failed or was cancelled.
bool ReplayCreateDatabase(TpFIBScript& engine, TScriptStatement& statement);

}  // namespace qvs
