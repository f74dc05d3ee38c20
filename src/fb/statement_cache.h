#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

#include "fb/commit_listener.h"
#include "fb/statement.h"

namespace fb {

struct AttachmentCore;
class Transaction;

// Queries of one attachment prepared once and executed again and again by their text, such as the
// expressions a loop sends on every pass. A commit on the attachment, in any of its transactions,
// frees them first: a prepared statement keeps the objects it reads in use, which a DROP or ALTER
// that the commit applies must find free, and a statement prepared after it sees what changed.
// Meant for queries: a statement that ends its transaction does not belong here.
class StatementCache : CommitListener {
 public:
  // Past `capacity` texts the cache starts afresh rather than tracking which one is oldest.
  explicit StatementCache(std::size_t capacity = 64) : capacity_(capacity) {}
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;
  ~StatementCache() override;

  // The statement of `sql` (positional "?" markers), prepared in `transaction` when the cache does
  // not hold it for the transaction's attachment. Execute it with Execute(transaction): it stays
  // bound to the transaction it was prepared in.
  Statement& Get(Transaction& transaction, const std::string& sql);
  std::size_t Size() const { return statements_.size(); }
  void Clear() noexcept;

 private:
  void BeforeCommit() noexcept override { statements_.clear(); }
  void Listen(const std::shared_ptr<AttachmentCore>& attachment);

  std::size_t capacity_;
  std::shared_ptr<AttachmentCore> attachment_;  // listened to while set
  std::unordered_map<std::string, Statement> statements_;
};

}  // namespace fb
