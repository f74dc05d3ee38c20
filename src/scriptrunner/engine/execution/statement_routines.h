#pragma once

#include <string>

namespace qvs {

class TpFIBScript;
struct TScriptStatement;

// How the engine carries out a statement of a kind: the routine column of the kind table
// (statement_kinds.cpp). Each routine ends through AfterExecute or Fail.
using StatementRoutine = void(TpFIBScript& engine, TScriptStatement& statement);

// SQL sent to the server (statement_execution.cpp).
void RunSql(TpFIBScript& engine, TScriptStatement& statement);       // as it stands, then AutoDDL
void RunDml(TpFIBScript& engine, TScriptStatement& statement);       // with parameters, no commit of its own
void RunReinsert(TpFIBScript& engine, TScriptStatement& statement);  // the VALUES of the last INSERT's head
void RunDeleteOrProcedure(TpFIBScript& engine, TScriptStatement& statement);
void RunSelect(TpFIBScript& engine, TScriptStatement& statement);        // rows go to the OUTPUT target
void RunExecuteBlock(TpFIBScript& engine, TScriptStatement& statement);  // as SELECT or as procedure
void IgnoreStatement(TpFIBScript& engine, TScriptStatement& statement);  // isql options
void ReportUnsupported(TpFIBScript& engine, TScriptStatement& statement);
// A block of the block language (qvs_block_statement.cpp).
void RunQvsBlock(TpFIBScript& engine, TScriptStatement& statement);

// The directives the engine carries out itself, one group per file.
// connection_directives.cpp
void DoConnect(TpFIBScript& engine, TScriptStatement& statement);
void DoCreateDatabase(TpFIBScript& engine, TScriptStatement& statement);
void DoDropDatabase(TpFIBScript& engine, TScriptStatement& statement);
void DoReconnect(TpFIBScript& engine, TScriptStatement& statement);
void DoCommit(TpFIBScript& engine, TScriptStatement& statement);
void DoRollback(TpFIBScript& engine, TScriptStatement& statement);
void DoExit(TpFIBScript& engine, TScriptStatement& statement);
void DoQuit(TpFIBScript& engine, TScriptStatement& statement);
// session_directives.cpp: the SET directives, by their rows.
void DoSetSwitch(TpFIBScript& engine, TScriptStatement& statement);    // ON, OFF or toggled
void DoSetArgument(TpFIBScript& engine, TScriptStatement& statement);  // SET word argument
void DoSetSqlDialect(TpFIBScript& engine, TScriptStatement& statement);
void DoSetTransaction(TpFIBScript& engine, TScriptStatement& statement);
// describe_directives.cpp
void DoDescribeObject(TpFIBScript& engine, TScriptStatement& statement);
void DoDescribeField(TpFIBScript& engine, TScriptStatement& statement);
// input_directive.cpp, output_directive.cpp, insertex_directive.cpp
void DoInput(TpFIBScript& engine, TScriptStatement& statement);
void DoOutput(TpFIBScript& engine, TScriptStatement& statement);
void DoInsertEx(TpFIBScript& engine, TScriptStatement& statement);
// shell_directive.cpp
void DoShell(TpFIBScript& engine, TScriptStatement& statement);
void DoDisplay(TpFIBScript& engine, TScriptStatement& statement);
// service_directives.cpp
void DoShutdown(TpFIBScript& engine, TScriptStatement& statement);
void DoOnline(TpFIBScript& engine, TScriptStatement& statement);
void DoBatchStart(TpFIBScript& engine, TScriptStatement& statement);
void DoBatchExecute(TpFIBScript& engine, TScriptStatement& statement);
// conditional_directives.cpp: {$IF...}, {$ELSE}, {$ENDIF}
void ProcessConditionalDirective(TpFIBScript& engine, TScriptStatement& statement);

// Shared by the routines (connection_directives.cpp).
// The commit of COMMIT, EXIT and the AutoDDL commits, with its error report; false when fatal.
bool CommitReported(TpFIBScript& engine, TScriptStatement& statement, const std::string& text);
// Connects to the database a CREATE DATABASE statement names: after creating it, and in a resumed
// run that skips the statement; false when that failed or was cancelled.
bool ReplayCreateDatabase(TpFIBScript& engine, TScriptStatement& statement);

}  // namespace qvs
