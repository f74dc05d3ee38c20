/*
 * Has the database procedure worker_new_card produce the card's secret in a transaction of its
 * own, then, after that transaction, builds the card code from uuid8, the worker's id and the
 * secret.
 */
#include "warehouse/books/staff_card_issue.h"

#include "common/core/shop/scan_route.h"
#include "common/core/sql/own_transaction.h"
#include "fb/statement.h"

namespace warehouse {

std::string IssueStaffCard(fb::Attachment& db, const std::string& uuid8, int worker_id) {
  const std::string secret = common::InOwnTransaction(db, [&](fb::Transaction& transaction) {
    fb::Statement issue(transaction, "execute procedure worker_new_card(:ID)");
    issue.SetParam("ID", worker_id);
    issue.Execute();
    return issue.Get(0).AsString();
  });
  return common::StaffCardCode(uuid8, worker_id, secret);
}

}  // namespace warehouse
