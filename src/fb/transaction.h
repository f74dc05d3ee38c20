#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fb/value.h"

namespace fb {

class Attachment;
struct AttachmentCore;
struct TransactionCore;

// Transaction parameters from words: read, write, read_committed, rec_version, no_rec_version,
// concurrency, consistency, wait, nowait, lock_timeout=n, lock_read=T, lock_write=T, shared,
// protected, exclusive, ignore_limbo, no_auto_undo, with or without the "isc_tpb_" prefix, any case.
// No words means the server default (concurrency, wait, write). Unknown words raise fb::Error.
class TransactionParams {
 public:
  TransactionParams() = default;
  TransactionParams(std::initializer_list<std::string_view> words);
  // Words separated by blanks, commas, semicolons or line breaks.
  static TransactionParams Parse(std::string_view text);
  void Add(std::string_view word);

  // Normalised words (lower case, no prefix), as given.
  const std::vector<std::string>& Words() const { return words_; }
  bool empty() const { return words_.empty(); }

  // Common sets of the programs.
  static TransactionParams ReadCommitted();       // read, read_committed, rec_version, nowait
  static TransactionParams WriteReadCommitted();  // write, read_committed, rec_version, nowait

 private:
  std::vector<std::string> words_;
};

// What a statement is about to run, for statement logs. Names are the parameters as written (":ID"
// gives "ID", positional "?" gives ""), one entry per distinct parameter in order of appearance.
// Mask secrets in the logger, not here.
struct ExecuteEvent {
  std::string_view sql;
  std::span<const std::string> param_names;
  std::span<const Value> param_values;
  bool typed_by_hand = false;  // StatementOptions::typed_by_hand
};
using BeforeExecuteHook = std::function<void(const ExecuteEvent&)>;

// A transaction of an attachment; several may run on one attachment. Statements start it on demand.
// Movable; rolls back on destruction when still active.
class Transaction {
 public:
  explicit Transaction(Attachment& attachment, TransactionParams params = {});
  Transaction(Transaction&&) noexcept;
  Transaction& operator=(Transaction&&) noexcept;
  ~Transaction();

  // Applied at the next Start.
  void SetParams(TransactionParams params);
  const TransactionParams& params() const;

  void Start();
  // Starts when not active.
  void EnsureStarted();
  void Commit();
  void CommitRetaining();
  void Rollback();
  void RollbackRetaining();
  bool IsActive() const;

  // Called before every statement this transaction executes (prepared or immediate).
  void SetBeforeExecute(BeforeExecuteHook hook);

  // Runs a statement without parameters or results; see Attachment::ExecuteImmediate.
  void ExecuteImmediate(std::string_view sql);

  const std::shared_ptr<TransactionCore>& core() const { return core_; }

 private:
  std::shared_ptr<TransactionCore> core_;
};

}  // namespace fb
