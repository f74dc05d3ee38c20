#include "repair/repair_orders.h"

#include <utility>
#include <vector>

#include "common/core/bound_sql.h"
#include "common/core/own_transaction.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace repair {
namespace {

using common::ExecuteBound;
using common::QueryBound;
using common::QueryBoundInt;
using common::RunBound;

// Empty texts are stored as null.
fb::Value Text(const std::string& text) {
  return text.empty() ? fb::Value() : fb::Value(text);
}

common::TSqlParams ItemParams(const TRepairItem& item) {
  return {{"TOVAR_ID", item.tovar_id > 0 ? fb::Value(item.tovar_id) : fb::Value()},
          {"TOVAR_STATE", Text(item.tovar_state)},
          {"TOVAR_SERIAL", Text(item.tovar_serial)},
          {"REPAIR_DEFECT", Text(item.defect)},
          {"REPAIR_NOTE", Text(item.note)},
          {"REPAIR_NOTE2", Text(item.note2)},
          {"CLIENT_NAME", Text(item.client_name)},
          {"CLIENT_PHONE", Text(item.client_phone)},
          {"CLIENT_ADDRESS", Text(item.client_address)},
          {"CLIENT_PASSWORD", Text(item.client_password)},
          {"CLIENT_CLOUDID", Text(item.client_cloud_id)},
          {"COMPLECTATION", Text(item.complectation)},
          {"REPAIR_BEFORE", item.repair_before ? fb::Value(*item.repair_before) : fb::Value()},
          {"PRIORITY", item.priority},
          {"PREORDER_STATUS", item.preorder_status}};
}

}  // namespace

int TRepairOrders::Accept(const TRepairItem& item, int operator_id) {
  common::TSqlParams params = ItemParams(item);
  params.push_back({"OPERATOR", operator_id});
  params.push_back({"STORAGE", desk_.storage_id});
  params.push_back({"CASHDESK", desk_.cashdesk_id});
  params.push_back({"CONTRACTOR", desk_.contractor_id > 0 ? fb::Value(desk_.contractor_id) : fb::Value()});
  return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    return QueryBoundInt(
        t,
        "insert into int_repair (tovar_id, tovar_state, tovar_serial, repair_defect, repair_note, "
        "repair_note2, client_name, client_phone, client_address, client_password, client_cloudid, "
        "complectation, repair_before, priority, preorder_status, inc_operator_id, storage, "
        "cachedesk, int_contragent) values (:TOVAR_ID, :TOVAR_STATE, :TOVAR_SERIAL, :REPAIR_DEFECT, "
        ":REPAIR_NOTE, :REPAIR_NOTE2, :CLIENT_NAME, :CLIENT_PHONE, :CLIENT_ADDRESS, "
        ":CLIENT_PASSWORD, :CLIENT_CLOUDID, :COMPLECTATION, :REPAIR_BEFORE, :PRIORITY, "
        ":PREORDER_STATUS, :OPERATOR, :STORAGE, :CASHDESK, :CONTRACTOR) returning id",
        params);
  });
}

void TRepairOrders::Edit(int repair_id, const TRepairItem& item, int operator_id) {
  common::TSqlParams params = ItemParams(item);
  params.push_back({"OPERATOR", operator_id});
  params.push_back({"ID", repair_id});
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(
        t,
        "update int_repair set tovar_id = :TOVAR_ID, tovar_state = :TOVAR_STATE, tovar_serial = "
        ":TOVAR_SERIAL, "
        "repair_defect = :REPAIR_DEFECT, repair_note = :REPAIR_NOTE, repair_note2 = :REPAIR_NOTE2, "
        "client_name = :CLIENT_NAME, client_phone = :CLIENT_PHONE, client_address = :CLIENT_ADDRESS, "
        "client_password = :CLIENT_PASSWORD, client_cloudid = :CLIENT_CLOUDID, complectation = "
        ":COMPLECTATION, repair_before = :REPAIR_BEFORE, priority = :PRIORITY, preorder_status = "
        ":PREORDER_STATUS, inc_operator_id = :OPERATOR where id = :ID",
        params);
  });
}

int TRepairOrders::AddLine(int repair_id, const std::string& code, std::optional<int> master) {
  return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    return QueryBoundInt(
        t,
        "insert into int_repairbody (repair_id, tovar_code, tovar_amount, operator_id) "
        "values (:REPAIR, :CODE, 1, :MASTER) returning id",
        {{"REPAIR", repair_id}, {"CODE", code}, {"MASTER", master ? fb::Value(*master) : fb::Value()}});
  });
}

void TRepairOrders::SetLineAmount(int line_id, double amount) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t, "update int_repairbody set tovar_amount = :AMOUNT where id = :ID",
                 {{"AMOUNT", amount}, {"ID", line_id}});
  });
}

void TRepairOrders::DeleteLine(int line_id) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t, "update int_repairbody set deleted = 1 where id = :ID", {{"ID", line_id}});
  });
}

void TRepairOrders::UndeleteLines(int repair_id) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t, "update int_repairbody set deleted = 0 where repair_id = :ID", {{"ID", repair_id}});
  });
}

int TRepairOrders::LineCount(int repair_id) {
  return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    return QueryBoundInt(t, "select count(*) from int_repairbody where repair_id = :ID and deleted = 0",
                         {{"ID", repair_id}});
  });
}

TRepairState TRepairOrders::State(int repair_id) {
  return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    fb::Statement row =
        RunBound(t, "select finished, success, commited, cancel_reason from int_repair where id = :ID",
                 {{"ID", repair_id}});
    TRepairState state;
    if (row.Fetch()) {
      state.finished = row.Get(std::size_t{0}).AsInt64() != 0;
      state.success = row.Get(std::size_t{1}).AsInt64() != 0;
      state.committed = row.Get(std::size_t{2}).AsInt64() != 0;
      state.cancel_reason = row.Get(std::size_t{3});
    }
    return state;
  });
}

void TRepairOrders::FinishWithSuccess(int repair_id, int master) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    // Only lines that exist get the master: an order without lines stays without them.
    ExecuteBound(t, "update int_repairbody set operator_id = :MASTER where repair_id = :ID and deleted = 0",
                 {{"MASTER", master}, {"ID", repair_id}});
    // A repeated success passes through "not repaired", so the database sees the change again.
    ExecuteBound(t, "update int_repair set success = 0 where id = :ID and success = 1", {{"ID", repair_id}});
    ExecuteBound(t, "update int_repair set finished = 1, success = 1, cancel_reason = null where id = :ID",
                 {{"ID", repair_id}});
  });
}

void TRepairOrders::FinishWithRefusal(int repair_id, int master, int reason, const std::string& cancel_code) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t, "update int_repair set finished = 1, success = 0, cancel_reason = :REASON where id = :ID",
                 {{"REASON", reason}, {"ID", repair_id}});
    const int lines = QueryBoundInt(
        t, "select count(*) from int_repairbody where repair_id = :ID and deleted = 0", {{"ID", repair_id}});
    if (lines > 0) {
      ExecuteBound(t,
                   "update int_repairbody set operator_id = :MASTER where repair_id = :ID and deleted = 0 "
                   "and operator_id is null",
                   {{"MASTER", master}, {"ID", repair_id}});
      return;
    }
    ExecuteBound(t,
                 "insert into int_repairbody (repair_id, tovar_code, tovar_amount, operator_id, tovar_sll) "
                 "values (:ID, :CODE, 1, :MASTER, 0)",
                 {{"ID", repair_id}, {"CODE", cancel_code}, {"MASTER", master}});
  });
}

bool TRepairOrders::ReturnToClient(int repair_id, int worker_id) {
  return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    fb::Statement update = RunBound(t,
                                    "update int_repair set out_operator_id = :WORKER, commited = 1 "
                                    "where id = :ID and commited = 0",
                                    {{"WORKER", worker_id}, {"ID", repair_id}});
    return update.RowsAffected() == 1;
  });
}

TStepBack TRepairOrders::StepBack(int repair_id) {
  const TRepairState state = State(repair_id);
  if (state.committed) {
    common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
      ExecuteBound(t, "update int_repair set commited = 0 where id = :ID", {{"ID", repair_id}});
    });
    return TStepBack::kReopened;
  }
  if (state.finished) {
    common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
      ExecuteBound(t, "update int_repair set finished = 0, success = 0 where id = :ID", {{"ID", repair_id}});
    });
    return TStepBack::kUnfinished;
  }
  return TStepBack::kNeedsLogin;
}

void TRepairOrders::DeleteRepair(int repair_id) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t, "delete from int_repair where id = :ID", {{"ID", repair_id}});
  });
}

void TRepairOrders::SetAmountToPay(int repair_id, double amount) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t, "update int_repair set sll_price = :AMOUNT where id = :ID",
                 {{"AMOUNT", amount}, {"ID", repair_id}});
  });
}

std::string TRepairOrders::Setting(const std::string& key) {
  return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    return QueryBound(t, "select first 1 key_value from s_settings where key_name = :KEY", {{"KEY", key}})
        .AsString();
  });
}

}  // namespace repair
