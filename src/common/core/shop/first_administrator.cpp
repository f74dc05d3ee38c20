/*
 * Finds out whether anyone can log in yet and creates the first administrator through a stored
 * procedure. The check reads in the caller's transaction, while the creation runs in its own, and
 * the procedure itself decides whether to refuse.
 */
#include "common/core/shop/first_administrator.h"

#include "common/core/sql/own_transaction.h"
#include "fb/statement.h"

namespace common {

bool AnyWorkerLogsIn(fb::Transaction& read) {
  // PASS shows only whether a password is set.
  fb::Statement count(read, "select count(*) from r_workers where coalesce(login, '') <> '' and pass = '*'");
  count.Execute();
  const bool any = count.Fetch() && count.Get(0).AsInt64() > 0;
  count.Close();
  return any;
}

int CreateFirstAdministrator(fb::Attachment& db, const std::string& name, const std::string& login,
                             const std::string& password) {
  return InOwnTransaction(db, [&](fb::Transaction& transaction) {
    fb::Statement create(transaction, "execute procedure first_administrator(:NAME, :LOGIN, :PASS)");
    create.SetParam("NAME", name);
    create.SetParam("LOGIN", login);
    create.SetParam("PASS", password);
    create.Execute();
    // The procedure's single output row is available after Execute, without a Fetch.
    return static_cast<int>(create.Get(0).AsInt64());
  });
}

}  // namespace common
