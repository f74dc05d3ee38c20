/*
 * Routes each finished statement to the script files, the online worker or both, either alone or
 * gathered into an EXECUTE BLOCK. Pass chooses between the two, AddToBlock collects, and
 * CloseBlock sends a block out when it is full or when FlushBlocks ends the pair. Text in an open
 * block has reached neither destination yet, so FlushBlocks has to run while the pair's files and
 * online setting still apply.
 */
#include "scriptrunner/datacompare/sync_output.h"

namespace qvs {
namespace {

constexpr std::size_t kBlockTextLimit = 32000;
constexpr int kBlockWeightLimit = 250;
constexpr std::string_view kBlockHead = "EXECUTE BLOCK\r\nAS\r\nBEGIN\r\n";

}  // namespace

SyncOutput::SyncOutput(const TxQVSDataComparerOptions& options, SyncScriptFiles* files, OnlineSync* online)
    : options_(options), files_(files), online_sync_(online) {}

void SyncOutput::Queue(std::string text, SyncStatementKind kind, int count,
                       std::vector<TThreadedStatementParam> params) {
  if (online_sync_ != nullptr && online_) {
    online_sync_->QueueStatement(std::move(text), kind, count, std::move(params));
  }
}

void SyncOutput::Pass(SyncStatement statement) {
  const bool is_delete = statement.kind == SyncStatementKind::kDelete;
  // Parameter markers mean nothing inside an EXECUTE BLOCK, and neither do BLOB file references.
  if (options_.UseBlocks && statement.text.size() < kBlockTextLimit && statement.params.empty() &&
      (is_delete || !statement.uses_blob_file)) {
    AddToBlock(statement);
    return;
  }
  if (files_ != nullptr) {
    files_->WriteStatement(statement.text, is_delete && options_.SeparateDeletes);
  }
  Queue(std::move(statement.text), statement.kind, 1, std::move(statement.params));
}

void SyncOutput::AddToBlock(const SyncStatement& statement) {
  const bool deletes = statement.kind == SyncStatementKind::kDelete && options_.SeparateDeletes;
  Block& block = deletes ? deletes_block_ : main_block_;
  // The weight is tested before the new statement is added, so a block can end above the limit:
  // 125 updates weigh 250 and still admit one more, and at 252 the next statement opens a new
  // block. Deletes kept apart are limited by their count instead.
  const int full_at = deletes ? block.count : block.weight;
  if (!block.text.empty() &&
      (block.text.size() + statement.text.size() > kBlockTextLimit || full_at > kBlockWeightLimit)) {
    CloseBlock(block, deletes);
  }
  if (block.text.empty()) {
    block.text = kBlockHead;
  }
  block.text += statement.text;
  if (deletes) {
    block.text += "\r\n";
  }
  ++block.count;
  if (statement.kind == SyncStatementKind::kUpdate) {
    block.weight += 2;
  } else if (statement.kind == SyncStatementKind::kInsert && options_.UseUpdateOrInsert) {
    block.weight += 3;
  } else {
    block.weight += 1;
  }
}

void SyncOutput::CloseBlock(Block& block, bool deletes) {
  if (block.text.empty()) {
    return;
  }
  std::string text = std::move(block.text) + "END;\r\n\r\n";
  if (files_ != nullptr) {
    files_->WriteBlock(text, deletes, options_.CommitBlocks);
  }
  // The count covers the statements inside the block, so it must be passed on before the block is
  // reset.
  Queue(std::move(text), deletes ? SyncStatementKind::kDeletesBlock : SyncStatementKind::kMainBlock,
        block.count, {});
  block = Block();
}

void SyncOutput::FlushBlocks() {
  CloseBlock(main_block_, false);
  CloseBlock(deletes_block_, true);
}

}  // namespace qvs
