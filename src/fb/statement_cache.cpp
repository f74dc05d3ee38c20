/*
 * Holds prepared statements by their SQL text for one attachment at a time. Get moves to the
 * transaction's attachment when it differs, by way of Listen, which drops the old statements and
 * registration before it registers the cache for commits on the new one.
 */
#include "fb/statement_cache.h"

#include <algorithm>

#include "fb/core.h"
#include "fb/transaction.h"

namespace fb {

StatementCache::~StatementCache() {
  Clear();
}

void StatementCache::Clear() noexcept {
  statements_.clear();
  if (attachment_ != nullptr) {
    std::erase(attachment_->commit_listeners, static_cast<CommitListener*>(this));
    attachment_.reset();
  }
}

void StatementCache::Listen(const std::shared_ptr<AttachmentCore>& attachment) {
  Clear();
  attachment_ = attachment;
  attachment_->commit_listeners.push_back(this);
}

Statement& StatementCache::Get(Transaction& transaction, const std::string& sql) {
  const std::shared_ptr<AttachmentCore>& attachment = transaction.core()->attachment;
  if (attachment != attachment_) {
    Listen(attachment);
  }
  if (const auto found = statements_.find(sql); found != statements_.end()) {
    return found->second;
  }
  if (statements_.size() >= capacity_) {
    // Destroys every cached statement, so references returned by earlier Get calls dangle from
    // here on.
    statements_.clear();
  }
  Statement statement(transaction, sql, StatementOptions{.named_params = false});
  return statements_.emplace(sql, std::move(statement)).first->second;
}

}  // namespace fb
