/*
 * Looks a statement up by its options and text, and prepares it on a miss or when the kept one is
 * no longer usable.
 */
#include "fb/kept_statements.h"

#include "fb/transaction.h"

namespace fb {

Statement& KeptStatements::Get(Transaction& transaction, std::string_view sql, StatementOptions options) {
  // The options change what is prepared from the same text.
  std::string key;
  key.reserve(sql.size() + 2);
  key += options.named_params ? 'N' : 'P';
  key += options.scrollable ? 'S' : 'F';
  key += sql;
  const auto found = statements_.find(key);
  if (found != statements_.end()) {
    if (found->second.Usable(transaction)) {
      return found->second;
    }
    statements_.erase(found);
  }
  // Map entries do not move, so references to the other statements stay valid.
  return statements_.emplace(std::move(key), Statement(transaction, sql, options)).first->second;
}

}  // namespace fb
