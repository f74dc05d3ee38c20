/*
 * Keeps one stock count a day for a storage in int_revision, with its goods in int_revisionbody.
 * OpenToday finds or creates the count and returns its id, which the caller later gives to Post.
 * Each method runs in a transaction of its own, so a new count and its goods are written together.
 */
#include "bar/stock_count.h"

#include "common/core/sql/bound_sql.h"
#include "common/core/sql/own_transaction.h"
#include "fb/transaction.h"

namespace bar {

using common::ExecuteBound;
using common::InOwnTransaction;
using common::QueryBoundInt;

namespace {

constexpr const char* kToday =
    "select first 1 id from int_revision where cast(doc_date as date) = current_date and storage = :S "
    "and deleted = 0 order by id";

}  // namespace

int TStockCount::OpenToday(int worker_id) {
  return InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    int id = QueryBoundInt(t, kToday, {{"S", storage_id_}});
    if (id <= 0) {
      id = QueryBoundInt(t,
                         "insert into int_revision (group_id, operator, storage) values (0, :W, :S) returning id",
                         {{"W", worker_id}, {"S", storage_id_}});
      // The goods come from the storage's latest undeleted count with a lower id, so the new one
      // cannot copy itself. When the storage has no earlier count, max gives null and no lines are
      // added.
      ExecuteBound(t,
                   "insert into int_revisionbody (revision_id, tovar_id, tovar_code, tovar_name, amount) "
                   "select distinct :ID, b.tovar_id, b.tovar_code, b.tovar_name, 0 from int_revisionbody b "
                   "where b.deleted = 0 and b.revision_id = (select max(r.id) from int_revision r "
                   "where r.id < :ID and r.storage = :S and r.deleted = 0)",
                   {{"ID", id}, {"S", storage_id_}});
    } else if (QueryBoundInt(t, "select commited from int_revision where id = :ID", {{"ID", id}}) == 1) {
      // Only a count already posted is written to; an open one is returned unchanged.
      ExecuteBound(t, "update int_revision set commited = 0 where id = :ID", {{"ID", id}});
    }
    return id;
  });
}

void TStockCount::Post(int count_id) {
  InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t, "update int_revision set commited = 1 where id = :ID", {{"ID", count_id}});
  });
}

}  // namespace bar
