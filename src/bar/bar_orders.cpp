/*
 * Reads and changes the bar's orders, their lines and its tables through SQL. Each database method
 * is one transaction, so changes that must stand or fall together sit inside one method. The
 * current shift is the latest date in s_cash rather than the calendar day, which is why
 * OpenCashDay has to add a row before a new day's orders show up. Deleting only sets a flag, and
 * the list queries filter on it. An order's state and the states of its lines are stored apart and
 * moved by separate calls.
 */
#include "bar/bar_orders.h"

#include "common/core/sql/bound_sql.h"
#include "common/core/sql/own_transaction.h"
#include "common/core/shop/shop_codes.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace bar {
namespace {

using common::ExecuteBound;
using common::QueryBound;
using common::QueryBoundInt;
using common::RunBound;

// Opening the day waits for the morning: before 07:00 the previous day stays current.
constexpr int kDayOpensAtHour = 7;

// Parenthesised so that it can be spliced into a larger statement as a single value. It looks at
// all desks, not just this one. With s_cash empty it is NULL, and a comparison with it then
// matches no order.
constexpr const char* kLatestShift = "(select p_date from s_cash order by p_date desc rows 1)";

// A NULL WAITER_ID switches the waiter filter off; the cast gives the parameter a type in the null
// test. SHOWCLOSED = 1 adds the orders in state 5 and above. An order belongs to the desk either
// directly through hall_id or through a place whose place_cash is the desk. The shift subquery
// repeats kLatestShift, so the two must change together.
constexpr const char* kHeadsSelectText =
    "select o.ID, o.ORDER_NUMBER, o.TABLE_NAME, o.ORDER_TIME, o.SLL_SUMM, o.WAITER_NAME, o.CAGENT_ID, "
    "o.CLIENT_ID, o.WAITER_ID, o.TABLE_ID, o.HALL_ID, o.ORDER_DONE, o.ORDER_PAYED, o.ORDER_NOTE, "
    "o.ORDER_STATE, "
    "o.ORDER_FORWARD, o.INC_SUMM, o.OUT_SUMM from VW_CBR_ORDER_HEAD o join CBR_PLACES p on p.id = o.hall_id "
    "where o.shift_date = (select p_date from s_cash order by p_date desc rows 1) and o.deleted = 0 "
    "and p.deleted = 0 and (o.hall_id = :CASHDESK or p.place_cash = :CASHDESK) "
    "and (o.waiter_id = :WAITER_ID or cast(:WAITER_ID as integer) is null) "
    "and (o.order_state < 5 or :SHOWCLOSED = 1) order by o.order_time desc";

// The text ends inside its where clause so that OrderLinesSelect can append conditions. MULTICHECK
// is no stored column but a constant 0 that gives each row a field to tick.
constexpr const char* kLinesSelect =
    "select b.ID, b.HEAD_ID, b.WAITER_ID, b.TOVAR_ID, b.TOVAR_CODE, b.TOVAR_NAME, b.TOVAR_AMOUNT, "
    "b.INC_PRICE, "
    "b.OUT_PRICE, b.SLL_PRICE, b.INC_SUMM, b.OUT_SUMM, b.SLL_SUMM, b.POS_STATE, b.PART_ID, "
    "cast(0 as smallint) as MULTICHECK from VW_CBR_ORDER_BODY b where b.head_id = :ID and b.deleted = 0";

// Names and order follow the select list of kHeadsSelectText; a column added or renamed there
// needs its entry here too.
constexpr common::TFieldLabel kHeadLabels[] = {
    {"ID", "ІД", false},
    {"ORDER_NUMBER", "Номер замовлення", true, 70},
    {"TABLE_NAME", "Столик", true, 60},
    {"ORDER_TIME", "Час замовлення", true, 70},
    {"SLL_SUMM", "Оплачена сума", true, 80},
    {"WAITER_NAME", "Офіціант", true, 120},
    {"CAGENT_ID", "ІД контрагента", false},
    {"CLIENT_ID", "ІД клієнта", false},
    {"WAITER_ID", "ІД офіціанта", false},
    {"TABLE_ID", "ІД столика", false},
    {"HALL_ID", "Каса", false},
    {"ORDER_DONE", "Час виконання", false},
    {"ORDER_PAYED", "Час оплати", false},
    {"ORDER_NOTE", "Примітка", false},
    {"ORDER_STATE", "Стан", false},
    {"ORDER_FORWARD", "Наперед", false},
    {"INC_SUMM", "Собівартість", false},
    {"OUT_SUMM", "Рекомендована сума", false},
};

// These entries mirror kLinesSelect in the same way, including the computed MULTICHECK.
constexpr common::TFieldLabel kLineLabels[] = {
    {"ID", "ІД", false},
    {"HEAD_ID", "ІД замовлення", false},
    {"WAITER_ID", "ІД офіціанта", false},
    {"TOVAR_ID", "ІД товару", false},
    {"TOVAR_CODE", "Код товару", true, 110},
    {"TOVAR_NAME", "Назва товару", true, 240},
    {"TOVAR_AMOUNT", "Кількість", true, 70},
    {"INC_PRICE", "Собівартість", false},
    {"OUT_PRICE", "Рекомендована ціна", false},
    {"SLL_PRICE", "Ціна продажу", true, 80},
    {"INC_SUMM", "Прихідна сума", false},
    {"OUT_SUMM", "Відпускна сума", false},
    {"SLL_SUMM", "Сума продажу", true, 90},
    {"POS_STATE", "Стан", false},
    {"PART_ID", "Частина", false},
    {"MULTICHECK", "Вибрати", true, 60},
};

// Keeps NULL apart from a real 0, which a plain conversion to int would blur.
std::optional<int> OptionalInt(const fb::Value& value) {
  return value.IsNull() ? std::nullopt : std::optional<int>(static_cast<int>(value.AsInt64()));
}

}  // namespace

const char* const kOrderHeadsSelect = kHeadsSelectText;

// The filter joins the SQL text as it stands, so it has to continue the where clause, for example
// "and b.pos_state < 4". The line break keeps it apart from the closing 0 of the base text.
std::string OrderLinesSelect(const std::string& filter) {
  return filter.empty() ? std::string(kLinesSelect) : std::string(kLinesSelect) + "\n" + filter;
}

std::span<const common::TFieldLabel> OrderHeadLabels() {
  return kHeadLabels;
}

std::span<const common::TFieldLabel> OrderLineLabels() {
  return kLineLabels;
}

int TBarOrders::ServerHour() {
  return common::InOwnTransaction(attachment_, [](fb::Transaction& t) {
    return QueryBoundInt(t, "select extract(hour from current_time) from rdb$database");
  });
}

// True only when this call added the day's row. Hour 6 returns false without touching the
// database, hour 7 goes on. The hour should come from ServerHour, because the row is dated by the
// server's current_date and both must follow the same clock.
bool TBarOrders::OpenCashDay(int worker_id, int server_hour) {
  if (server_hour < kDayOpensAtHour) {
    return false;
  }
  return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    // The check is per desk: a row that another desk made for today does not stop this one from
    // adding its own.
    if (QueryBoundInt(t, "select count(*) from s_cash where p_date = current_date and cachedesk = :P",
                      {{"P", desk_.cashdesk_id}}) > 0) {
      return false;
    }
    ExecuteBound(t,
                 "insert into s_cash (p_date, operator, cachedesk, storage) "
                 "values (current_date, :WORKER, :CASHDESK, :STORAGE)",
                 {{"WORKER", worker_id}, {"CASHDESK", desk_.cashdesk_id}, {"STORAGE", desk_.storage_id}});
    return true;
  });
}

std::optional<fb::Date> TBarOrders::ShiftDate() {
  const fb::Value date = common::InOwnTransaction(attachment_, [](fb::Transaction& t) {
    // Selecting the subquery from the one-row rdb$database yields a row even when s_cash is empty;
    // its value is then NULL and the caller gets nullopt.
    return QueryBound(t, std::string("select ") + kLatestShift + " from rdb$database");
  });
  if (date.IsNull()) {
    return std::nullopt;
  }
  return date.Get<fb::Date>();
}

// The desk's id serves as both table and hall, so a new order sits at the desk itself until
// MoveOrder gives it a table. Ids of 0 or below mean "none" and are stored as NULL. Shift date,
// number and state are not named in the insert and are left to the database.
int TBarOrders::NewOrder(int waiter_id) {
  return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    return QueryBoundInt(
        t,
        "insert into cbr_order_head (table_id, hall_id, waiter_id, cagent_id) "
        "values (:DESK, :DESK, :WAITER, :CAGENT) returning id",
        {{"DESK", desk_.cashdesk_id},
         {"WAITER", waiter_id > 0 ? fb::Value(waiter_id) : fb::Value()},
         {"CAGENT", desk_.contractor_id > 0 ? fb::Value(desk_.contractor_id) : fb::Value()}});
  });
}

int TBarOrders::AddLine(int order_id, const std::string& code) {
  return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    // The line takes over the order's waiter, read in the same transaction. It stays an fb::Value
    // so that an order without a waiter gives a line with NULL rather than 0.
    const fb::Value waiter =
        QueryBound(t, "select waiter_id from cbr_order_head where id = :HEAD", {{"HEAD", order_id}});
    // Only the goods code and an amount of 1 are written; SetLineAmount and SetLinePrice change
    // the line afterwards by the id returned here.
    return QueryBoundInt(t,
                         "insert into cbr_order_body (head_id, tovar_code, tovar_amount, waiter_id) "
                         "values (:HEAD, :CODE, 1, :WAITER) returning id",
                         {{"HEAD", order_id}, {"CODE", code}, {"WAITER", waiter}});
  });
}

void TBarOrders::SetLineAmount(int line_id, double amount) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t, "update cbr_order_body set tovar_amount = :AMOUNT where id = :ID",
                 {{"AMOUNT", amount}, {"ID", line_id}});
  });
}

void TBarOrders::SetLinePrice(int line_id, double price) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t, "update cbr_order_body set sll_price = :PRICE where id = :ID",
                 {{"PRICE", price}, {"ID", line_id}});
  });
}

// The row stays in the table; kLinesSelect, MarkLinesReady, MarkOrderPaid and MoveLines all pass
// over lines with this flag.
void TBarOrders::DeleteLine(int line_id) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t, "update cbr_order_body set deleted = 1 where id = :ID", {{"ID", line_id}});
  });
}

// The flag and the log entry share a transaction, so no order disappears without its audit text.
// The lines keep their own deleted = 0; only the head is marked.
void TBarOrders::DeleteOrder(int order_id, int worker_id, const std::string& audit_text) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t, "update cbr_order_head set deleted = 1 where id = :ID", {{"ID", order_id}});
    ExecuteBound(t, "insert into s_log (log_message, log_userid) values (:TEXT, :WORKER)",
                 {{"TEXT", audit_text}, {"WORKER", worker_id}});
  });
}

int TBarOrders::OrderState(int order_id) {
  return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    return QueryBoundInt(t, "select order_state from cbr_order_head where id = :ID", {{"ID", order_id}});
  });
}

// Returned as an fb::Value because NewOrder may store NULL, and the caller has to tell "no waiter"
// from an id.
fb::Value TBarOrders::OrderWaiter(int order_id) {
  return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    return QueryBound(t, "select waiter_id from cbr_order_head where id = :ID", {{"ID", order_id}});
  });
}

void TBarOrders::SetOrderState(int order_id, int state, std::optional<int> paying_waiter) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t, "update cbr_order_head set order_state = :STATE where id = :ID",
                 {{"STATE", state}, {"ID", order_id}});
    // When a paying waiter is given, the order also passes to that waiter and to this desk, in the
    // same transaction as the state. The day's takings find an order's storage through hall_id, so
    // the sum follows the desk that took the payment. The lines are not touched.
    if (paying_waiter) {
      ExecuteBound(t, "update cbr_order_head set waiter_id = :WAITER, hall_id = :DESK where id = :ID",
                   {{"WAITER", *paying_waiter}, {"DESK", desk_.cashdesk_id}, {"ID", order_id}});
    }
  });
}

void TBarOrders::SetClient(int order_id, int client_id) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t, "update cbr_order_head set client_id = :CLIENT where id = :ID",
                 {{"CLIENT", client_id}, {"ID", order_id}});
  });
}

// The bound pos_state < 4 lets lines only move forward: a line at 2 becomes 4, one already at 5
// stays paid.
void TBarOrders::MarkLinesReady(int order_id) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(
        t, "update cbr_order_body set pos_state = 4 where head_id = :ID and pos_state < 4 and deleted = 0",
        {{"ID", order_id}});
  });
}

// Sets every remaining line to 5 whatever its state was. The head's order_state is left alone;
// that is the work of SetOrderState.
void TBarOrders::MarkOrderPaid(int order_id) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t, "update cbr_order_body set pos_state = 5 where head_id = :ID and deleted = 0",
                 {{"ID", order_id}});
  });
}

// Only the newest order of the table in the current shift decides. Orders whose time is still
// ahead, such as those SaveDeposit books, do not count yet.
bool TBarOrders::TableOccupied(int table_id) {
  return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    const fb::Value state = QueryBound(
        t,
        std::string("select order_state from cbr_order_head where table_id = :TABLE and shift_date = ") +
            kLatestShift + " and order_time < current_timestamp and deleted = 0 order by id desc rows 1",
        {{"TABLE", table_id}});
    const int latest = state.IsNull() ? 0 : static_cast<int>(state.AsInt64());
    // States 1 to 4 mean occupied. No order at all, state 0 and state 5 all leave the table free.
    return !state.IsNull() && latest >= 1 && latest <= 4;
  });
}

// Changing the head is enough, because the lines hang on head_id; hall_id keeps its value.
void TBarOrders::MoveOrder(int order_id, int table_id) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t, "update cbr_order_head set table_id = :TABLE where id = :ID",
                 {{"TABLE", table_id}, {"ID", order_id}});
  });
}

// Moves all the lines or none. False covers an empty list, a target table without an open order, a
// line that is gone and any database error alike, so the caller cannot tell these apart.
bool TBarOrders::MoveLines(const std::vector<int>& line_ids, int table_id) {
  if (line_ids.empty()) {
    return false;
  }
  try {
    return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
      // The target is an open order of the current shift, not of the calendar day: after midnight the
      // shift still runs.
      const fb::Value target = QueryBound(
          t,
          std::string("select first 1 id from cbr_order_head where table_id = :TID and shift_date = ") +
              kLatestShift + " and deleted = 0 and order_state between 1 and 4 order by id desc",
          {{"TID", table_id}});
      if (target.IsNull()) {
        return false;
      }
      // Prepared once and executed per line with fresh parameters; the deleted = 0 condition makes
      // a line removed meanwhile match no row.
      fb::Statement move(t, "update cbr_order_body set head_id = :HEAD where id = :ID and deleted = 0");
      for (const int line : line_ids) {
        move.SetParam("HEAD", target);
        move.SetParam("ID", line);
        move.Execute();
        if (move.RowsAffected() != 1) {
          throw std::runtime_error("line " + std::to_string(line) + " is gone");
        }
      }
      return true;
    });
  } catch (const std::exception&) {
    return false;
  }
}

std::vector<TTableState> TBarOrders::Tables() {
  return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    std::vector<TTableState> tables;
    fb::Statement rows =
        RunBound(t, "select TABLE_ID, HALL_ID, TABLE_NAME, TABLE_STATE from CBR_TABLES_STATE(:DESK)",
                 {{"DESK", desk_.cashdesk_id}});
    while (rows.Fetch()) {
      // A missing hall becomes 0, but a missing state stays nullopt, so it is not mistaken for
      // state 0.
      tables.push_back({static_cast<int>(rows.Get(std::size_t{0}).AsInt64()),
                        rows.IsNull(1) ? 0 : rows.Get(std::size_t{1}).AsInt64(),
                        rows.Get(std::size_t{2}).AsString(), OptionalInt(rows.Get(std::size_t{3}))});
    }
    return tables;
  });
}

std::vector<TTableWait> TBarOrders::TableWaits() {
  return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    std::vector<TTableWait> waits;
    // The conditions on the order stand in the join, not in the where clause; moved there, they
    // would drop the tables that have no open order. The two minimums are taken independently:
    // orders in state 3 from 18:00 and state 1 from 19:00 give state 1 since 18:00.
    fb::Statement rows = RunBound(
        t,
        std::string("select p.id, p.place_name, min(h.order_state), min(h.order_time) from cbr_places p "
                    "left join cbr_order_head h on h.table_id = p.id and h.deleted = 0 and h.order_state < 5 "
                    "and h.shift_date = ") +
            kLatestShift + " where p.place_type = 3 and p.place_cash = :P1 group by 1, 2",
        {{"P1", desk_.cashdesk_id}});
    while (rows.Fetch()) {
      // Column 1, the place name, is skipped on purpose: it is in the select for the grouping, and
      // TTableWait is filled from columns 0, 2 and 3.
      TTableWait wait{static_cast<int>(rows.Get(std::size_t{0}).AsInt64()),
                      OptionalInt(rows.Get(std::size_t{2})), std::nullopt};
      if (!rows.IsNull(3)) {
        wait.since = rows.Get(std::size_t{3}).Get<fb::Timestamp>();
      }
      waits.push_back(wait);
    }
    return waits;
  });
}

std::vector<std::pair<std::string, std::string>> TBarOrders::TableNames() {
  return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    std::vector<std::pair<std::string, std::string>> names;
    // Unlike TableWaits, this is not limited to the desk's own tables. Sorting by parent first
    // keeps the tables of one place together.
    fb::Statement rows = RunBound(
        t, "select id, place_name from cbr_places where place_type = 3 order by place_parent, place_name");
    while (rows.Fetch()) {
      names.emplace_back(rows.Get(std::size_t{0}).AsString(), rows.Get(std::size_t{1}).AsString());
    }
    return names;
  });
}

int TBarOrders::MeasureOf(const fb::Value& goods_id) {
  return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    return QueryBoundInt(t, "select measure_id from r_tovar where id = :P", {{"P", goods_id}});
  });
}

// The order's new date and the money received for it are written in one transaction, so neither
// exists without the other.
void TBarOrders::SaveDeposit(const TDeposit& deposit) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    // With shift_date set to the booked day, the order leaves the current shift's list and returns
    // once that date is the latest in s_cash. order_time gets the full date and time because
    // TableOccupied compares it with current_timestamp.
    ExecuteBound(t,
                 "update cbr_order_head set order_forward = 1, shift_date = :DATE, "
                 "order_time = :TIME, "
                 "order_deposit = :SUM, order_note = :NOTE where id = :ID",
                 {{"DATE", deposit.order_date},
                  {"TIME", fb::Timestamp{deposit.order_date, deposit.order_time}},
                  {"SUM", deposit.sum.ToDouble()},
                  {"NOTE", deposit.note},
                  {"ID", deposit.order_id}});
    ExecuteBound(
        t,
        "insert into m_money (pay_summ, incoming, pay_type, operator, destination, commited, storage, "
        "cachedesk) values (:SUM, 1, 2, :OPERATOR, 'Завдаток з замовлення.', 1, :STORAGE, :CASHDESK)",
        {{"SUM", deposit.sum.ToDouble()},
         {"OPERATOR", deposit.operator_id},
         {"STORAGE", desk_.storage_id},
         {"CASHDESK", desk_.cashdesk_id}});
  });
}

// Copies the order as it stands now, head and lines, inside the database. Nothing here checks for
// an earlier copy, so a second call inserts the rows again.
void TBarOrders::SaveDocToHistory(int order_id) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t,
                 "insert into h_docum (doc_id, doc_type, doc_date, doc_number, doc_incprice, doc_outprice, "
                 "doc_sllprice, doc_intcagent, doc_extcagent, doc_operator, doc_storage) select id, :TYPE, "
                 "shift_date, "
                 "order_number, inc_summ, out_summ, sll_summ, cagent_id, client_id, waiter_id, hall_id from "
                 "cbr_order_head where id = :ID",
                 {{"ID", order_id}, {"TYPE", common::CodeOf(common::DocType::kCheckOrder)}});
    // Lines carry the order's id and the same document type as the head above, which is what ties
    // them to it. Deleted lines are left out of the copy.
    ExecuteBound(
        t,
        "insert into h_tovar (tovar_id, tovar_code, amount, inc_price, out_price, sell_price, doc_id, "
        "doc_type) select b.tovar_id, b.tovar_code, b.tovar_amount, b.inc_price, b.out_price, b.sll_price, "
        "b.head_id, :TYPE from cbr_order_body b where b.head_id = :ID and b.deleted = 0",
        {{"ID", order_id}, {"TYPE", common::CodeOf(common::DocType::kCheckOrder)}});
  });
}

}  // namespace bar
