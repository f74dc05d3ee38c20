#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "scriptrunner/block/vm/variant.h"

namespace fb {
class Statement;
}

namespace qvs {

class TQVSBlock;
class TQVSProcStatement;
class TQVSBlockConnection;
class TByteCodeStream;
class TBlockQuery;

// How a block carries out a statement of a kind: the executor column of the block statement-kind
// table. Each sets where the run goes on (the block's Flow().current) or throws.
using BlockExecutor = void (*)(TQVSBlock& block, TQVSProcStatement& statement);

// Values, conditions, loops, sections and errors (block_control.cpp).
void ExecuteAssignment(TQVSBlock& block, TQVSProcStatement& statement);
void ExecuteCall(TQVSBlock& block, TQVSProcStatement& statement);
void ExecuteCondition(TQVSBlock& block, TQVSProcStatement& statement);  // IF and WHILE
void ExecuteForTo(TQVSBlock& block, TQVSProcStatement& statement);
void ExecuteForeach(TQVSBlock& block, TQVSProcStatement& statement);
void ExecuteBreak(TQVSBlock& block, TQVSProcStatement& statement);
void ExecuteExit(TQVSBlock& block, TQVSProcStatement& statement);
void ExecuteSuspend(TQVSBlock& block, TQVSProcStatement& statement);
void ExecuteTry(TQVSBlock& block, TQVSProcStatement& statement);
void ExecuteRaise(TQVSBlock& block, TQVSProcStatement& statement);
void ExecuteException(TQVSBlock& block, TQVSProcStatement& statement);
void ExecutePostEvent(TQVSBlock& block, TQVSProcStatement& statement);
void GoOn(TQVSBlock& block, TQVSProcStatement& statement);  // CONTINUE and the end of a FINALLY part
// SQL on a connection (sql_executors.cpp).
void ExecuteSql(TQVSBlock& block, TQVSProcStatement& statement);
void ExecuteSelectInto(TQVSBlock& block, TQVSProcStatement& statement);
void ExecuteProcedure(TQVSBlock& block, TQVSProcStatement& statement);
void ExecuteDynamicSql(TQVSBlock& block, TQVSProcStatement& statement);
void ExecuteForSelect(TQVSBlock& block, TQVSProcStatement& statement);
void ExecuteTransactionEnd(TQVSBlock& block, TQVSProcStatement& statement);
void ExecuteCloseDataset(TQVSBlock& block, TQVSProcStatement& statement);
void ExecuteExport(TQVSBlock& block, TQVSProcStatement& statement);
// Connections (connection_statements.cpp).
void ExecuteCreateConnection(TQVSBlock& block, TQVSProcStatement& statement);
void ExecuteUse(TQVSBlock& block, TQVSProcStatement& statement);
void ExecuteCloseConnection(TQVSBlock& block, TQVSProcStatement& statement);
void ExecuteCreateDatabase(TQVSBlock& block, TQVSProcStatement& statement);
void ExecuteDropDatabase(TQVSBlock& block, TQVSProcStatement& statement);
// EXECUTE QVSBLOCK (called_blocks.cpp).
void ExecuteCalledBlock(TQVSBlock& block, TQVSProcStatement& statement);
// Declared cursors (block_cursors.cpp).
void ExecuteOpenCursor(TQVSBlock& block, TQVSProcStatement& statement);
void ExecuteFetchCursor(TQVSBlock& block, TQVSProcStatement& statement);
void ExecuteCloseCursor(TQVSBlock& block, TQVSProcStatement& statement);

// Shared by the executors.
// The statement the run goes on with after `statement` (block_dispatch.cpp).
TQVSProcStatement* NextBlockStatement(TQVSBlock& block, TQVSProcStatement& statement);
// The innermost TRY ... FINALLY whose FINALLY part an EXIT of `statement` runs.
TQVSProcStatement* FindFinallySection(const TQVSBlock& block, const TQVSProcStatement& statement);
// An error of `statement` goes to the innermost TRY section it is protected by.
void RecoverFrom(TQVSBlock& block, TQVSProcStatement& statement, const std::exception& error);
// The value of a statement's expression in `stream`: in the process when every value is known
// here, else on the active connection with the variables as parameters (block_control.cpp).
Variant EvaluateValue(TQVSBlock& block, TQVSProcStatement& statement, TByteCodeStream& stream);
std::vector<Variant> ParamValues(const TQVSProcStatement& statement);
// The kept query of a FOR SELECT loop, closed (sql_executors.cpp).
void CloseLoopQuery(TQVSProcStatement& loop);
// Binds the query's named parameters to the block's variables of those names.
void BindByName(TQVSBlock& block, TBlockQuery& query);

}  // namespace qvs
