/*
 * Runs the touch screen's order work as SQL on the cbr_* tables, with one InOwnTransaction call
 * per method. The object keeps only a reference to the attachment, which must outlive it, and the
 * desk, whose ids go into the queries and new rows. Ids from PlanPlaces, NewCheck and TableChecks
 * feed the later calls. A check is open while order_state is below 5: CloseCheck writes 5,
 * ReopenCheck goes back to 2.
 */
#include "bar/touch_orders.h"

#include <stdexcept>

#include "common/core/sql/bound_sql.h"
#include "common/core/sql/own_transaction.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace bar {
namespace {

using common::ExecuteBound;
using common::InOwnTransaction;
using common::QueryBound;
using common::QueryBoundInt;
using common::RunBound;

// place_type of the tables AddTable creates; the counters PlanPlaces reads carry 6.
constexpr int kHallTable = 3;
// The newest p_date in s_cash, spliced into queries as a scalar subquery. With s_cash empty it
// yields null, the comparison with shift_date is not true, and no check is found.
constexpr const char* kLatestShift = "(select p_date from s_cash order by p_date desc rows 1)";

std::string Text(fb::Statement& row, std::size_t column) {
  return row.IsNull(column) ? std::string() : row.Get(column).AsString();
}

}  // namespace

// Both queries share one transaction. TTouchPlan::Build opens a hall panel each time hall_id
// changes, so the rows of a hall have to stay next to each other; their order comes from the
// procedure.
std::vector<TPlanPlace> TTouchOrders::PlanPlaces() {
  return InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    std::vector<TPlanPlace> places;
    fb::Statement tables =
        RunBound(t,
                 "select TABLE_ID, HALL_ID, HALL_NAME, TABLE_NAME, TABLE_STATE, ORDER_SUMM "
                 "from CBR_TABLES_STATE(:IN_HALL)",
                 {{"IN_HALL", desk_.cashdesk_id}});
    while (tables.Fetch()) {
      TPlanPlace place;
      place.id = static_cast<int>(tables.Get(0).AsInt64());
      place.hall_id = tables.IsNull(1) ? 0 : static_cast<int>(tables.Get(1).AsInt64());
      place.hall_name = Text(tables, 2);
      place.name = Text(tables, 3);
      // A null or 0 state leaves the optional unset, so a value in it is above 0.
      if (!tables.IsNull(4) && tables.Get(4).AsInt64() > 0) {
        place.state = static_cast<int>(tables.Get(4).AsInt64());
      }
      place.order_summ = tables.IsNull(5) ? 0.0 : tables.Get(5).AsDouble();
      places.push_back(std::move(place));
    }
    // The bar counters take checks as tables do.
    fb::Statement bars = RunBound(
        t,
        std::string("select p.id, p.place_name, (select coalesce(sum(h.sll_summ), 0) from cbr_order_head h "
                    "where h.table_id = p.id and h.deleted = 0 and h.order_state < 5 and h.shift_date = ") +
            kLatestShift +
            ") from cbr_places p where p.place_type = 6 and p.place_cash = :DESK and p.deleted = 0 "
            "order by p.place_name",
        {{"DESK", desk_.cashdesk_id}});
    while (bars.Fetch()) {
      TPlanPlace place;
      place.id = static_cast<int>(bars.Get(0).AsInt64());
      place.name = Text(bars, 1);
      // No null test is needed, because coalesce turns the sum of a counter without open checks
      // into 0.
      place.order_summ = bars.Get(2).AsDouble();
      place.bar = true;
      places.push_back(std::move(place));
    }
    return places;
  });
}

int TTouchOrders::NewCheck(int table_id, int waiter_id) {
  return InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    // The id comes back from the insert itself, so no second query has to find the new row. The
    // hall_id column receives the cash desk's id, the same value PlanPlaces passes as IN_HALL.
    return QueryBoundInt(t,
                         "insert into cbr_order_head (table_id, hall_id, cagent_id, waiter_id) "
                         "values (:TABLE, :DESK, :CAGENT, :WAITER) returning id",
                         {{"TABLE", table_id},
                          {"DESK", desk_.cashdesk_id},
                          {"CAGENT", desk_.contractor_id > 0 ? fb::Value(desk_.contractor_id) : fb::Value()},
                          {"WAITER", waiter_id}});
  });
}

void TTouchOrders::AddDishes(int check_id, const std::vector<std::pair<int, double>>& dishes, int waiter_id) {
  InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    for (const auto& [goods, count] : dishes) {
      // The cast brings the double to three decimals, so 0.25 goes in as 0.250. An empty list
      // inserts nothing.
      ExecuteBound(t,
                   "insert into cbr_order_body (head_id, tovar_id, tovar_amount, waiter_id) "
                   "values (:HEAD, :GOODS, cast(:AMOUNT as numeric(18, 3)), :WAITER)",
                   {{"HEAD", check_id}, {"GOODS", goods}, {"AMOUNT", count}, {"WAITER", waiter_id}});
    }
  });
}

fb::Value TTouchOrders::LineWaiter(int line_id) {
  return InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    return QueryBound(t, "select waiter_id from cbr_order_body where id = :ID", {{"ID", line_id}});
  });
}

std::vector<TTableCheck> TTouchOrders::TableChecks(int table_id) {
  return InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    std::vector<TTableCheck> checks;
    fb::Statement rows = RunBound(
        t,
        std::string("select id, order_number from cbr_order_head where table_id = :TID and deleted = 0 "
                    "and order_state < 5 and shift_date = ") +
            kLatestShift + " order by order_number, id",
        {{"TID", table_id}});
    while (rows.Fetch()) {
      checks.push_back({static_cast<int>(rows.Get(0).AsInt64()), Text(rows, 1)});
    }
    return checks;
  });
}

void TTouchOrders::MoveDishes(const std::vector<int>& line_ids, int check_id) {
  InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    for (const int line : line_ids) {
      fb::Statement move =
          RunBound(t, "update cbr_order_body set head_id = :HEAD where id = :ID and deleted = 0",
                   {{"HEAD", check_id}, {"ID", line}});
      // A line that is deleted or does not exist updates 0 rows. The exception leaves the
      // transaction's body before its normal end, so the lines already moved are not kept either.
      if (move.RowsAffected() != 1) {
        throw std::runtime_error("the dish " + std::to_string(line) + " is gone");
      }
    }
  });
}

void TTouchOrders::MoveCheck(int check_id, int table_id) {
  InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    // Only the head changes: the dishes refer to the check through head_id and go along with it.
    ExecuteBound(t, "update cbr_order_head set table_id = :TABLE where id = :ID",
                 {{"TABLE", table_id}, {"ID", check_id}});
  });
}

void TTouchOrders::SetVisitors(int check_id, int visitors) {
  InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t, "update cbr_order_head set visitors_number = :N where id = :ID",
                 {{"N", visitors}, {"ID", check_id}});
  });
}

void TTouchOrders::CloseCheck(int check_id) {
  InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    // Deleted lines keep their state. The 5 written to the head below takes the check out of
    // TableChecks and of the counter sums in PlanPlaces.
    ExecuteBound(t, "update cbr_order_body set pos_state = 5 where head_id = :ID and deleted = 0",
                 {{"ID", check_id}});
    ExecuteBound(t, "update cbr_order_head set order_state = 5 where id = :ID", {{"ID", check_id}});
  });
}

void TTouchOrders::ReopenCheck(int check_id) {
  InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    // Only lines standing at 5 go back. CloseCheck does not record the earlier state, so a line
    // that went from 1 to 5 comes back as 2.
    ExecuteBound(
        t, "update cbr_order_body set pos_state = 2 where head_id = :ID and deleted = 0 and pos_state = 5",
        {{"ID", check_id}});
    ExecuteBound(t, "update cbr_order_head set order_state = 2 where id = :ID", {{"ID", check_id}});
  });
}

bool TTouchOrders::SetClient(int check_id, int client_id) {
  return InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    // A null result means that no undeleted client has this id; the check then keeps the client it
    // had.
    if (QueryBound(t, "select first 1 id from r_contragents where deleted = 0 and id = :ID",
                   {{"ID", client_id}})
            .IsNull()) {
      return false;
    }
    ExecuteBound(t, "update cbr_order_head set client_id = :CLIENT where id = :ID",
                 {{"CLIENT", client_id}, {"ID", check_id}});
    return true;
  });
}

int TTouchOrders::AddTable(int hall_id, const std::string& name) {
  return InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    return QueryBoundInt(
        t,
        "insert into cbr_places (place_type, place_parent, place_name, place_cash, place_storage) "
        "values (:P1, :P2, :P3, :P4, :P5) returning id",
        {{"P1", kHallTable},
         {"P2", hall_id},
         {"P3", name},
         {"P4", desk_.cashdesk_id},
         {"P5", desk_.storage_id}});
  });
}

void TTouchOrders::RenameTable(int table_id, const std::string& name) {
  InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t, "update cbr_places set place_name = :NAME where id = :ID",
                 {{"NAME", name}, {"ID", table_id}});
  });
}

void TTouchOrders::DeleteTable(int table_id) {
  InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    // The row stays, so checks that hold this id in table_id still refer to an existing place.
    ExecuteBound(t, "update cbr_places set deleted = 1 where id = :ID", {{"ID", table_id}});
  });
}

}  // namespace bar
