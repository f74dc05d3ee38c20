#include "bar/bar_orders.h"

#include "common/core/bound_sql.h"
#include "common/core/own_transaction.h"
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

constexpr const char* kLatestShift = "(select p_date from s_cash order by p_date desc rows 1)";

}  // namespace

int TBarOrders::ServerHour() {
  return common::InOwnTransaction(attachment_, [](fb::Transaction& t) {
    return QueryBoundInt(t, "select extract(hour from current_time) from rdb$database");
  });
}

bool TBarOrders::OpenCashDay(int worker_id, int server_hour) {
  if (server_hour < kDayOpensAtHour) {
    return false;
  }
  return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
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
    return QueryBound(t, std::string("select ") + kLatestShift + " from rdb$database");
  });
  if (date.IsNull()) {
    return std::nullopt;
  }
  return date.Get<fb::Date>();
}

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
    const fb::Value waiter =
        QueryBound(t, "select waiter_id from cbr_order_head where id = :HEAD", {{"HEAD", order_id}});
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

void TBarOrders::DeleteLine(int line_id) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t, "update cbr_order_body set deleted = 1 where id = :ID", {{"ID", line_id}});
  });
}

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

fb::Value TBarOrders::OrderWaiter(int order_id) {
  return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    return QueryBound(t, "select waiter_id from cbr_order_head where id = :ID", {{"ID", order_id}});
  });
}

void TBarOrders::SetOrderState(int order_id, int state, std::optional<int> paying_waiter) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t, "update cbr_order_head set order_state = :STATE where id = :ID",
                 {{"STATE", state}, {"ID", order_id}});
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

void TBarOrders::MarkLinesReady(int order_id) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(
        t, "update cbr_order_body set pos_state = 4 where head_id = :ID and pos_state < 4 and deleted = 0",
        {{"ID", order_id}});
  });
}

void TBarOrders::MarkOrderPaid(int order_id) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t, "update cbr_order_body set pos_state = 5 where head_id = :ID and deleted = 0",
                 {{"ID", order_id}});
  });
}

bool TBarOrders::TableOccupied(int table_id) {
  return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    const fb::Value state = QueryBound(
        t,
        std::string("select order_state from cbr_order_head where table_id = :TABLE and shift_date = ") +
            kLatestShift + " and order_time < current_timestamp and deleted = 0 order by id desc rows 1",
        {{"TABLE", table_id}});
    const int latest = state.IsNull() ? 0 : static_cast<int>(state.AsInt64());
    return !state.IsNull() && latest >= 1 && latest <= 4;
  });
}

void TBarOrders::MoveOrder(int order_id, int table_id) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t, "update cbr_order_head set table_id = :TABLE where id = :ID",
                 {{"TABLE", table_id}, {"ID", order_id}});
  });
}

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

void TBarOrders::SaveDeposit(const TDeposit& deposit) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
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

void TBarOrders::SaveDocToHistory(int order_id) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(
        t,
        "insert into h_docum (doc_id, doc_type, doc_date, doc_number, doc_incprice, doc_outprice, "
        "doc_sllprice, doc_intcagent, doc_extcagent, doc_operator, doc_storage) select id, 46, shift_date, "
        "order_number, inc_summ, out_summ, sll_summ, cagent_id, client_id, waiter_id, hall_id from "
        "cbr_order_head where id = :ID",
        {{"ID", order_id}});
    ExecuteBound(
        t,
        "insert into h_tovar (tovar_id, tovar_code, amount, inc_price, out_price, sell_price, doc_id, "
        "doc_type) select b.tovar_id, b.tovar_code, b.tovar_amount, b.inc_price, b.out_price, b.sll_price, "
        "b.head_id, 46 from cbr_order_body b where b.head_id = :ID and b.deleted = 0",
        {{"ID", order_id}});
  });
}

}  // namespace bar
