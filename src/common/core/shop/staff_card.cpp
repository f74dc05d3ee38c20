/*
 * Runs the login procedure in a transaction of its own and turns its two result columns into a
 * card, or into nothing when the worker id is null or not positive.
 */
#include "common/core/shop/staff_card.h"

#include "fb/statement.h"
#include "fb/transaction.h"

namespace common {

std::optional<TStaffCard> CheckStaffCard(fb::Attachment& db, int worker_id, const std::string& secret) {
  fb::Transaction tx(db, fb::TransactionParams::WriteReadCommitted());
  tx.Start();
  fb::Statement check(tx, "execute procedure login_card(:w, :s)");
  check.SetParam("w", worker_id);
  check.SetParam("s", secret.empty() ? fb::Value() : fb::Value(secret));
  check.Execute();
  TStaffCard card;
  card.worker_id = check.IsNull(0) ? -1 : static_cast<int>(check.Get(0).AsInt64());
  card.rights = check.IsNull(1) ? -1 : static_cast<int>(check.Get(1).AsInt64());
  // Committed before the verdict is looked at, so the procedure's changes are kept for a refused
  // card too.
  tx.Commit();
  if (card.worker_id <= 0) {
    return std::nullopt;
  }
  return card;
}

}  // namespace common
