/*
 * Reads and changes the acceptance form's reference data through SQL with bound parameters. Each
 * method runs its statements inside one InOwnTransaction call and copies rows into plain structs
 * or numbers there, so callers never hold a statement or transaction. Settings rows are picked by
 * key_name, and bookmarks belong to the cash desk given at construction.
 */
#include "repair/accept_store.h"

#include "common/core/sql/bound_sql.h"
#include "common/core/sql/own_transaction.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace repair {
namespace {

using common::ExecuteBound;
using common::InOwnTransaction;
using common::QueryBoundInt;
using common::RunBound;

// Turns a database null into an empty string, so callers cannot tell a null column from an empty
// one.
std::string Text(fb::Statement& row, std::size_t column) {
  return row.IsNull(column) ? std::string() : row.Get(column).AsString();
}

}  // namespace

std::vector<TComplectItem> TAcceptStore::ComplectItems() {
  return InOwnTransaction(attachment_, [](fb::Transaction& t) {
    std::vector<TComplectItem> items;
    fb::Statement rows = RunBound(
        t, "select key_value, key_comment from s_settings where key_name = 'REPAIR_COMPLECT' order by id");
    while (rows.Fetch()) {
      // A row without its text shows its code.
      const std::string code = Text(rows, 0);
      const std::string caption = Text(rows, 1);
      items.push_back({code, caption.empty() ? code : caption});
    }
    return items;
  });
}

// The serial must match exactly and deleted orders are passed over. Orders with the same
// acceptance time are settled by the higher id. A goods item with several codes gives the
// smallest, and nothing is returned when no order has the serial.
std::optional<TSerialHistory> TAcceptStore::LatestOfSerial(const std::string& serial) {
  return InOwnTransaction(attachment_, [&](fb::Transaction& t) -> std::optional<TSerialHistory> {
    // An order keeps no goods code of its own unless one was given: its goods' code then.
    fb::Statement row =
        RunBound(t,
                 "select first 1 coalesce(cast(r.tovar_code as varchar(20)), (select min(a.tovar_code) "
                 "from c_aggrtovar a where a.tovar_id = r.tovar_id)), r.repair_defect, r.client_name, "
                 "r.client_address from int_repair r where r.tovar_serial = :S and r.deleted = 0 "
                 "order by r.inc_repair_time desc, r.id desc",
                 {{"S", serial}});
    if (!row.Fetch()) {
      return std::nullopt;
    }
    return TSerialHistory{Text(row, 0), Text(row, 1), Text(row, 2), Text(row, 3)};
  });
}

std::vector<int> TAcceptStore::RepairGroups() {
  return InOwnTransaction(attachment_, [](fb::Transaction& t) {
    std::vector<int> groups;
    fb::Statement rows =
        RunBound(t, "select key_value from s_settings where key_name = 'REPAIR_GROUP' order by id");
    while (rows.Fetch()) {
      try {
        // stoi throws on text that does not start with a number and on one too large for an int;
        // either way just this row is skipped and the reading goes on.
        groups.push_back(std::stoi(Text(rows, 0)));
      } catch (const std::exception&) {
        // A row that names no group stands for none.
      }
    }
    return groups;
  });
}

// Replaces the whole list: an empty vector leaves no repair groups. Deleting and inserting share
// one transaction, so other connections do not see a half-written list.
void TAcceptStore::SetRepairGroups(const std::vector<int>& groups) {
  InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t, "delete from s_settings where key_name = 'REPAIR_GROUP'");
    for (const int group : groups) {
      ExecuteBound(t, "insert into s_settings (key_name, key_value) values ('REPAIR_GROUP', :G)",
                   {{"G", std::to_string(group)}});
    }
  });
}

void TAcceptStore::ArchiveGoods(int tovar_id) {
  InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    // The goods row stays, and Bookmarks does not look at ttype, so a bookmark to archived goods
    // is still listed until it is removed.
    ExecuteBound(t, "update r_tovar set ttype = 3 where id = :ID", {{"ID", tovar_id}});
  });
}

// "First" means the lowest group id.
int TAcceptStore::FirstGroup(int tovar_id) {
  return InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    return QueryBoundInt(t,
                         "select first 1 group_id from c_grouptovar where tovar_id = :ID order by group_id",
                         {{"ID", tovar_id}});
  });
}

std::vector<TBookmark> TAcceptStore::Bookmarks() {
  return InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    std::vector<TBookmark> bookmarks;
    // The inner join leaves out a favourite whose goods row no longer exists.
    fb::Statement rows =
        RunBound(t,
                 "select f.tovar_id, t.name from s_favourites f join r_tovar t on t.id = f.tovar_id "
                 "where f.cashdesk_id = :D order by t.name",
                 {{"D", cashdesk_id_}});
    while (rows.Fetch()) {
      bookmarks.push_back({static_cast<int>(rows.Get(0).AsInt64()), Text(rows, 1)});
    }
    return bookmarks;
  });
}

bool TAcceptStore::AddBookmark(int tovar_id) {
  // Any standard exception, a broken connection as much as a refused row, ends as false, and its
  // text is not passed on.
  try {
    InOwnTransaction(attachment_, [&](fb::Transaction& t) {
      ExecuteBound(t, "insert into s_favourites (cashdesk_id, tovar_id) values (:D, :T)",
                   {{"D", cashdesk_id_}, {"T", tovar_id}});
    });
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// True means the statement ran, not that a row went: removing a bookmark that is not there also
// succeeds. Other desks keep theirs.
bool TAcceptStore::RemoveBookmark(int tovar_id) {
  try {
    InOwnTransaction(attachment_, [&](fb::Transaction& t) {
      ExecuteBound(t, "delete from s_favourites where tovar_id = :T and cashdesk_id = :D",
                   {{"T", tovar_id}, {"D", cashdesk_id_}});
    });
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace repair
