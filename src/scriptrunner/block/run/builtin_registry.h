#pragma once

#include <string>

#include "scriptrunner/block/syntax/parser_state.h"
#include "scriptrunner/block/vm/block_functions.h"

namespace qvs {

// The built-in functions and constants of the block language. Filled once, on first use, and
// only read afterwards; byte code refers to the entries directly.
const TQVSBlockFunctions& BlockFunctionRegistry();
const TQVSBlockConstants& BlockConstantRegistry();
BlockBuiltins BlockBuiltinRegistry();

// Adds the built-ins that belong to the language itself (IIF, COALESCE, DECODE and the host
// callback); the function families add theirs next to these.
void RegisterCoreBuiltins(TQVSBlockFunctions& functions);
// qvsc_SetGlobalVar, qvsc_GetGlobalVar and qvsc_FreeGlobalVar.
void RegisterGlobalVarBuiltins(TQVSBlockFunctions& functions);
// qvsc_ds_Export and qvsc_ds_Close over the datasets of SELECT ... AS DATASET.
void RegisterDatasetBuiltins(TQVSBlockFunctions& functions);
// qvsc_cr_OpenCursor and the other functions over cursors opened by handle.
void RegisterCursorBuiltins(TQVSBlockFunctions& functions);
// qvsc_CreateConnection, qvsc_UseConnection, the connection properties and the rest.
void RegisterConnectionBuiltins(TQVSBlockFunctions& functions);
// The qvsc_qvs_ questions to the program that embeds the block.
void RegisterHostBuiltins(TQVSBlockFunctions& functions);
// qvsc_Exec, the last error, progress and debug output, user properties.
void RegisterBlockServiceBuiltins(TQVSBlockFunctions& functions);
// Message boxes and questions.
void RegisterDialogBuiltins(TQVSBlockFunctions& functions);
// The kill timer, the feature switches and database keys.
void RegisterRunControlBuiltins(TQVSBlockFunctions& functions);
// Backup, restore, create, drop, shutdown, online, users, server log and event waits.
void RegisterServiceBuiltins(TQVSBlockFunctions& functions);
// qvsc_ExtractMetadata, qvsc_GetObjectScript and qvsc_GetViewRecreateScript.
void RegisterExtractBuiltins(TQVSBlockFunctions& functions);
// qvsc_CopyData.
void RegisterCopyDataBuiltins(TQVSBlockFunctions& functions);
// qvsc_CreateModelScript and qvsc_dbd_GetObjectProp over design models.
void RegisterDesignModelBuiltins(TQVSBlockFunctions& functions);
// qvsc_ImportData.
void RegisterImportDataBuiltins(TQVSBlockFunctions& functions);
// qvsc_PrepareStatement, qvsc_GetStatementPlan and qvsc_GetStatementExplainPlan.
void RegisterStatementPlanBuiltins(TQVSBlockFunctions& functions);
// qvsc_RecompileProcedure and qvsc_RecompileTrigger.
void RegisterRecompileBuiltins(TQVSBlockFunctions& functions);
// qvsc_ExecSQLScript, through the host's script engine.
void RegisterExecSqlScriptBuiltins(TQVSBlockFunctions& functions);
// qvsc_psql_Parse and the other functions over parsed PSQL objects.
void RegisterPsqlBuiltins(TQVSBlockFunctions& functions);
// qvsc_CompareTables.
void RegisterCompareTablesBuiltins(TQVSBlockFunctions& functions);
// qvsc_CompareMetadata.
void RegisterCompareMetadataBuiltins(TQVSBlockFunctions& functions);
// qvsc_BuildCube.
void RegisterCubeBuiltins(TQVSBlockFunctions& functions);
// qvsc_CreateReport and qvsc_ExportReport (in builds with the report engine).
void RegisterReportBuiltins(TQVSBlockFunctions& functions);
// The internet sessions, archives and mail of blocks.
void RegisterHttpBuiltins(TQVSBlockFunctions& functions);
void RegisterFtpBuiltins(TQVSBlockFunctions& functions);
void RegisterArchiveBuiltins(TQVSBlockFunctions& functions);
void RegisterMailBuiltins(TQVSBlockFunctions& functions);
void RegisterMailboxBuiltins(TQVSBlockFunctions& functions);
// The families above whose libraries are heavy (reports, network and mail, data import): linked in
// by tornel_qvs_block, or each loaded from its module on its first call by qvsscript's
// tornel_qvs_block_modules. A program links one of the two.
void RegisterModuleFamilies(TQVSBlockFunctions& functions);
// The extractor's server version code of a name such as FB25; 0 or an error for an unknown one.
ServerCode ServerVersionFromName(const std::string& name, bool raise_if_unknown);

}  // namespace qvs
