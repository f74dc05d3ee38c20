/*
 * Reads and writes the favourite goods in s_favourites, each call in a transaction of its own that
 * is committed before the result is returned. Load and Add work with the desk and address given to
 * the constructor, while Replace and Remove go by the row id alone, so they need an id that Load
 * or Add gave out.
 */
#include "cashdesk/sale/lines/favourites.h"

#include "fb/statement.h"
#include "fb/transaction.h"

namespace cashdesk {

std::vector<TFavourite> TFavourites::Load() {
  fb::Transaction tx(db_, fb::TransactionParams::ReadCommitted());
  tx.Start();
  // A row without an address belongs to every workstation of the desk. The inner join leaves out a
  // favourite whose goods are no longer in r_tovar.
  fb::Statement query(
      tx,
      "select f.id, f.tovar_id, t.name from s_favourites f join r_tovar t on t.id = f.tovar_id "
      "where f.cashdesk_id = :desk and (f.cashdesk_addr = :addr or f.cashdesk_addr is null) "
      "order by f.id");
  query.SetParam("desk", cashdesk_id_);
  query.SetParam("addr", address_);
  query.Execute();
  std::vector<TFavourite> favourites;
  while (query.Fetch()) {
    favourites.push_back({static_cast<int>(query.Get(0).AsInt64()), static_cast<int>(query.Get(1).AsInt64()),
                          query.IsNull(2) ? std::string() : query.Get(2).AsString()});
  }
  tx.Commit();
  return favourites;
}

int TFavourites::Add(int tovar_id) {
  fb::Transaction tx(db_, fb::TransactionParams::WriteReadCommitted());
  tx.Start();
  fb::Statement insert(
      tx,
      "insert into s_favourites (cashdesk_id, cashdesk_addr, tovar_id) values (:desk, :addr, "
      ":tovar) returning id");
  insert.SetParam("desk", cashdesk_id_);
  insert.SetParam("addr", address_);
  insert.SetParam("tovar", tovar_id);
  insert.Execute();
  // The id comes back through "returning"; a null becomes 0, which the panel treats as a failed
  // add.
  const int id = insert.IsNull(0) ? 0 : static_cast<int>(insert.Get(0).AsInt64());
  tx.Commit();
  return id;
}

void TFavourites::Replace(int id, int tovar_id) {
  fb::Transaction tx(db_, fb::TransactionParams::WriteReadCommitted());
  tx.Start();
  fb::Statement update(tx, "update s_favourites set tovar_id = :tovar where id = :id");
  update.SetParam("tovar", tovar_id);
  update.SetParam("id", id);
  update.Execute();
  tx.Commit();
}

void TFavourites::Remove(int id) {
  fb::Transaction tx(db_, fb::TransactionParams::WriteReadCommitted());
  tx.Start();
  fb::Statement remove(tx, "delete from s_favourites where id = :id");
  remove.SetParam("id", id);
  remove.Execute();
  tx.Commit();
}

std::string TFavourites::CodeOf(int tovar_id) {
  fb::Transaction tx(db_, fb::TransactionParams::ReadCommitted());
  tx.Start();
  // Goods may have several codes: the one in the row with the lowest id is taken. No row, or a
  // null code there, gives an empty string.
  fb::Statement code(tx, "select first 1 tovar_code from c_aggrtovar where tovar_id = :tovar order by id");
  code.SetParam("tovar", tovar_id);
  code.Execute();
  std::string result = code.Fetch() && !code.IsNull(0) ? code.Get(0).AsString() : std::string();
  tx.Commit();
  return result;
}

}  // namespace cashdesk
