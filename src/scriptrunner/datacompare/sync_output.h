#pragma once

#include <string>

#include "scriptrunner/datacompare/comparer_options.h"
#include "scriptrunner/datacompare/online_sync.h"
#include "scriptrunner/datacompare/script_files.h"
#include "scriptrunner/datacompare/sync_statements.h"

namespace qvs {

// Where the statements of a run go: the script files, the online worker, both, or nowhere. With
// UseBlocks short statements are gathered into EXECUTE BLOCK statements first: a main block for
// inserts and updates (closed past 32000 characters or a weight of 250) and a deletes block.
class SyncOutput {
 public:
  SyncOutput(const TxQVSDataComparerOptions& options, SyncScriptFiles* files, OnlineSync* online);

  // online: the pair's statements may go to the worker.
  void BeginPair(bool online) { online_ = online; }
  void Pass(SyncStatement statement);
  // Closes the open blocks; at the end of every pair.
  void FlushBlocks();

 private:
  struct Block {
    std::string text;
    int count = 0;
    int weight = 0;
  };

  void AddToBlock(const SyncStatement& statement);
  void CloseBlock(Block& block, bool deletes);
  void Queue(std::string text, SyncStatementKind kind, int count,
             std::vector<TThreadedStatementParam> params);

  const TxQVSDataComparerOptions& options_;
  SyncScriptFiles* files_;
  OnlineSync* online_sync_;
  bool online_ = true;
  Block main_block_;
  Block deletes_block_;
};

}  // namespace qvs
