/*
 * Reads a client's purchase history, totals and discount rules in one transaction, and finds the
 * newest check with a given goods code in another. Null columns become empty text or zero money,
 * so the dialog gets plain values.
 */
#include "cashdesk/clients/client_history.h"

#include "base/numbers/format_float.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace cashdesk {
namespace {

std::string TextOf(const fb::Value& value) {
  return value.IsNull() ? std::string() : value.AsString();
}

// Rescaling to four decimals gives the raw integer that Currency is built from: 12.50 becomes
// 125000.
base::Currency MoneyOf(const fb::Value& value) {
  return value.IsNull() ? base::Currency() : base::Currency::FromRaw(value.AsNumeric().Rescaled(-4).value);
}

}  // namespace

TClientHistory ReadClientHistory(fb::Attachment& db, int client_id) {
  TClientHistory history;
  // Set before the lookup, so an unknown client still returns with its id, but with no name,
  // purchases or rules.
  history.client_id = client_id;
  fb::Transaction tx(db, fb::TransactionParams::ReadCommitted());
  tx.Start();
  fb::Statement client(tx, "select ctype, coalesce(alias, name) from r_contragents where id = :id");
  client.SetParam("id", client_id);
  client.Execute();
  if (!client.Fetch()) {
    tx.Commit();
    return history;
  }
  history.name = TextOf(client.Get(1));
  // A null type, type 0 or a non-positive id makes the client not regular, and the purchases are
  // then skipped.
  history.regular = !client.IsNull(0) && client.Get(0).AsInt64() != 0 && client_id > 0;
  client.Close();
  if (history.regular) {
    // Both halves must give the same seven columns in the same order; "order by 3, 4" sorts the
    // joined result by date and time. A bonus entry has a null check id and the same sum in both
    // money columns.
    fb::Statement purchases(
        tx,
        "select c.id, c.number, c.doc_date, c.doc_time, c.out_summ, c.sll_summ, s.name from out_check c "
        "left join r_storages s on s.id = c.storage where c.ext_contragent = :id and c.deleted = 0 "
        "union all "
        "select null, coalesce(nullif(d.discount_note, ''), 'Бонус'), cast(d.discount_date as date), "
        "cast(d.discount_date as time), d.discount_summ, d.discount_summ, null from s_discounts d "
        "where d.cagent_id = :id "
        "order by 3, 4");
    purchases.SetParam("id", client_id);
    purchases.Execute();
    while (purchases.Fetch()) {
      TClientPurchase row{purchases.IsNull(0) ? 0 : static_cast<int>(purchases.Get(0).AsInt64()),
                          TextOf(purchases.Get(1)),
                          TextOf(purchases.Get(2)),
                          TextOf(purchases.Get(3)).substr(0, 8),
                          MoneyOf(purchases.Get(4)),
                          MoneyOf(purchases.Get(5)),
                          TextOf(purchases.Get(6))};
      // A check released at 100 and sold at 90 plus a bonus of 20 give paid 110 and discounts 10,
      // since a bonus entry has no difference between its sums.
      history.paid = history.paid + row.sll_summ;
      history.discounts = history.discounts + (row.out_summ - row.sll_summ);
      // The row is moved away, so the totals above must be taken first.
      history.purchases.push_back(std::move(row));
    }
  }
  // Runs for every client found, regular or not.
  fb::Statement rules(tx,
                      "select rd_number, rd_summ, rd_percent, rd_note, rd_forwhat, rd_forwhom from "
                      "get_reduce_system_for_cagent(:id)");
  rules.SetParam("id", client_id);
  rules.Execute();
  while (rules.Fetch()) {
    history.rules.push_back({TextOf(rules.Get(0)), TextOf(rules.Get(1)), TextOf(rules.Get(2)),
                             TextOf(rules.Get(3)), TextOf(rules.Get(4)), TextOf(rules.Get(5))});
  }
  tx.Commit();
  return history;
}

// "Newest" means the highest check id, not the latest date.
std::optional<int> NewestCheckWithCode(fb::Attachment& db, int client_id, const std::string& code) {
  fb::Transaction tx(db, fb::TransactionParams::ReadCommitted());
  tx.Start();
  fb::Statement newest(
      tx,
      "select max(c.id) from out_check c join out_checkbody b on b.check_id = c.id "
      "where c.ext_contragent = :id and c.deleted = 0 and b.deleted = 0 and b.tovar_code = :code");
  newest.SetParam("id", client_id);
  newest.SetParam("code", code);
  newest.Execute();
  std::optional<int> check;
  // max() returns one row even when nothing matches, with null in it, so a successful fetch alone
  // does not mean a check was found.
  if (newest.Fetch() && !newest.IsNull(0)) {
    check = static_cast<int>(newest.Get(0).AsInt64());
  }
  tx.Commit();
  return check;
}

}  // namespace cashdesk
