#pragma once

#include <memory>
#include <string>
#include <vector>

#include "scriptrunner/datacompare/comparison_side.h"
#include "scriptrunner/datacompare/online_sync.h"
#include "scriptrunner/datacompare/script_files.h"
#include "scriptrunner/datacompare/sync_output.h"
#include "scriptrunner/datacompare/sync_statements.h"

namespace qvs {

// What one comparison run holds, from its start to its end.
struct ComparisonRun {
  std::unique_ptr<ComparisonSide> master;
  std::unique_ptr<ComparisonSide> target;
  int master_dialect = 3;
  int target_dialect = 3;
  // BLOBs compared by the hash function: off when the server cannot run it.
  bool use_hash = false;
  LiteralSettings literals;
  // Destroyed in reverse: the writer and output refer to the files and the worker.
  std::unique_ptr<OnlineSync> online;
  std::unique_ptr<SyncScriptFiles> files;
  std::unique_ptr<SyncOutput> output;
  std::unique_ptr<SyncStatementWriter> writer;
  // Set by an error of a pair: no further pair is started.
  bool error_stop = false;
  // Some error was reported: the script is not the whole synchronisation.
  bool failed = false;
  std::string failure;  // the first reason the run failed
  // Positions of the pairs compared, in order.
  std::vector<std::size_t> compared;
};

}  // namespace qvs
