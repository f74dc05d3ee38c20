#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fb/transaction.h"
#include "scriptrunner/engine/reading/statement_kinds.h"
#include "scriptrunner/engine/state/insert_statement_cache.h"
#include "scriptrunner/engine/state/script_prefix_digest.h"

namespace qvs {

// A view, procedure, trigger, package or function text waiting for the next commit.
struct TVersionHistoryItem {
  VersionHistoryType ObjectType = VersionHistoryType::kNone;
  std::string ObjectName;
  std::string Body;
  bool Committed = false;  // committed, but not written yet (the history table was not there)
};

// What an engine shares with the nested engines of its INPUT statements: the transaction on the
// database, its pending parameters and the version-history queue that belongs to it.
struct ScriptSession {
  std::optional<fb::Transaction> transaction;
  std::uint64_t generation = 0;  // the database generation the transaction belongs to
  std::string pending_params;    // comma list of SET TRPARAMS or SET TRANSACTION
  bool params_pending = false;   // to be applied at the next start
  bool history_enabled = false;  // the history table exists on the connected database
  std::vector<TVersionHistoryItem> history;
  std::vector<std::int64_t> input_positions;    // start of each open INPUT statement, outermost first
  std::vector<ScriptPrefixDigest> input_files;  // the script each of them reads
  // The {$IF...} decisions of each running script, outermost first (EncodeFrameDecisions).
  std::vector<std::function<std::string()>> frame_decisions;
  int commits = 0;  // commits of the run, for the test hook
  InsertStatementCache inserts;
};

}  // namespace qvs
