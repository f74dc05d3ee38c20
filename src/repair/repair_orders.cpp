/*
 * Turns the repair desk's actions into SQL on the order heads and their lines, and supplies the
 * statements and captions for the datasets that show them. An item from the form is checked first,
 * then turned into named parameters shared by the insert and the update. From there an order moves
 * through finished, success and commited, which the Finish methods and ReturnToClient set and
 * StepBack undoes one stage at a time. Statements that must hold together run inside one
 * InOwnTransaction call. Refused input throws before a transaction is opened.
 */
#include "repair/repair_orders.h"

#include <cmath>

#include <utility>
#include <vector>

#include "base/text/ascii_case.h"
#include "common/core/sql/bound_sql.h"
#include "common/core/sql/own_transaction.h"
#include "data/sql_dataset.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "repair/accept_rules.h"

namespace repair {
namespace {

// The tail of a select, up to and including the view, to which ConfigureRepairHeads adds its
// conditions. The list and the single-row refresh share it, so a refreshed row has the same
// columns as the one it replaces. A column added here needs its caption in kHeadLabels.
constexpr const char* kHeadColumns =
    "ID, INT_CONTRAGENT, EXT_CONTRAGENT, INC_OPERATOR_ID, INC_OPERATOR, OUT_OPERATOR_ID, EXT_OPERATOR, "
    "\"REPEAT\", INC_REPAIR_TIME, OUT_REPAIR_TIME, REPAIR_NUMBER, REPAIR_DEFECT, REPAIR_BEFORE, REPAIR_NOTE, "
    "REPAIR_NOTE2, CLIENT_NAME, CLIENT_ADDRESS, CLIENT_PASSWORD, CLIENT_CLOUDID, CLIENT_PHONE, TOVAR_ID, "
    "TOVAR_NAME, TOVAR_STATE, TOVAR_SERIAL, TOVAR_SERIAL_NEW, TOVAR_CODE, COMPLECTATION, INC_PRICE, "
    "OUT_PRICE, "
    "SLL_PRICE, FINISHED, SUCCESS, CANCEL_REASON, STORAGE, CACHEDESK, COMMITED, LASTSMS_TS, PRIORITY, "
    "PREORDER_STATUS from VW_INT_REPAIR";

// Lines that DeleteLine marked are left out, and UndeleteLines brings them back into view. The ID
// settles the order of lines that share a PAPER_POS.
constexpr const char* kLinesSelect =
    "select ID, REPAIR_ID, PAPER_POS, TOVAR_ID, TOVAR_CODE, TOVAR_NAME, TOVAR_AMOUNT, TOVAR_INC, TOVAR_OUT, "
    "TOVAR_SLL, TOVAR_SERIAL, OPERATOR_ID, OPERATOR_NAME, NOTE from VW_INT_REPAIRBODY where REPAIR_ID = :ID "
    "and DELETED = 0 order by PAPER_POS, ID";

// Each entry gives the column, its caption, whether it is shown by default and, for some, a width.
// The names must match those in kHeadColumns.
constexpr common::TFieldLabel kHeadLabels[] = {
    {"ID", "ІД", false},
    {"INT_CONTRAGENT", "Вн.контрагент", false},
    {"EXT_CONTRAGENT", "Зовн.контрагент", false},
    {"INC_OPERATOR_ID", "ІД прийому", false},
    {"INC_OPERATOR", "Прийняв", false},
    {"OUT_OPERATOR_ID", "ІД видачі", false},
    {"EXT_OPERATOR", "Видав", false},
    {"REPEAT", "Повторно", false},
    {"INC_REPAIR_TIME", "Час прийому", true, 115},
    {"OUT_REPAIR_TIME", "Час видачі", false, 115},
    {"REPAIR_NUMBER", "Номер", true, 50},
    {"REPAIR_DEFECT", "Заявлений дефект", true, 150},
    {"REPAIR_BEFORE", "Зробити до", true, 115},
    {"REPAIR_NOTE", "Примітка", false},
    {"REPAIR_NOTE2", "Нотатка", false},
    {"CLIENT_NAME", "Клієнт", false},
    {"CLIENT_ADDRESS", "Координати клієнта", false},
    // The client's device password stays out of the default columns.
    {"CLIENT_PASSWORD", "Пароль доступу", false},
    {"CLIENT_CLOUDID", "Обліковий запис (iCloud, Google тощо)", false},
    {"CLIENT_PHONE", "Номер телефону", true, 100},
    {"TOVAR_ID", "ІД виробу", false},
    {"TOVAR_NAME", "Назва товару", true, 150},
    {"TOVAR_STATE", "Стан виробу", false},
    {"TOVAR_SERIAL", "Серійний номер", false},
    {"TOVAR_SERIAL_NEW", "Новий серійний номер", false},
    {"TOVAR_CODE", "Код виробу", false},
    {"COMPLECTATION", "Комплектація", false},
    {"INC_PRICE", "Собівартість ремонту", false},
    {"OUT_PRICE", "Вартість ремонту", false},
    {"SLL_PRICE", "До оплати", true, 70},
    {"FINISHED", "Закінчено", false},
    {"SUCCESS", "Відремонтовано", false},
    {"CANCEL_REASON", "Код причини відмови", false},
    {"STORAGE", "Склад", false},
    {"CACHEDESK", "Каса", false},
    {"COMMITED", "Проведено", false},
    {"LASTSMS_TS", "Час відправки смс", true, 95},
    {"PRIORITY", "Пріоритет", true, 60},
    {"PREORDER_STATUS", "Замовити деталь", false},
};

// Same layout as the head labels, for the columns of kLinesSelect. Columns marked false are still
// read with each line, they are just not shown by default.
constexpr common::TFieldLabel kLineLabels[] = {
    {"ID", "ІД", false},
    {"REPAIR_ID", "ІД ремонту", false},
    {"PAPER_POS", "№ п/п", true, 40},
    {"TOVAR_ID", "ІД товару", false},
    {"TOVAR_CODE", "Код товару", true, 110},
    {"TOVAR_NAME", "Назва деталі", true, 220},
    {"TOVAR_AMOUNT", "Кількість", false},
    {"TOVAR_INC", "Собівартість", false},
    {"TOVAR_OUT", "Ціна", true, 70},
    {"TOVAR_SLL", "До оплати", false},
    {"TOVAR_SERIAL", "Серійний номер", false},
    {"OPERATOR_ID", "ІД майстра", false},
    {"OPERATOR_NAME", "Майстер", true, 130},
    {"NOTE", "Примітка", true, 120},
};

using common::ExecuteBound;
using common::QueryBound;
using common::QueryBoundInt;
using common::RunBound;

// Empty texts are stored as null.
fb::Value Text(const std::string& text) {
  return text.empty() ? fb::Value() : fb::Value(text);
}

// The part Accept and Edit have in common; each adds its own parameters afterwards. The names must
// match the placeholders in both statements, so a new field of the item has to be added here and
// in the two SQL texts.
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
          {"PREORDER_STATUS", item.preorder_status},
          {"REPEAT", item.repeat ? 1 : 0}};
}

// Turns the finding of CheckRepairItem into an exception. Accept and Edit call it before they open
// a transaction, which is why a refused item leaves nothing stored.
void Require(const TRepairItem& item) {
  if (const std::optional<TItemProblem> problem = CheckRepairItem(item)) {
    throw TRepairItemError(problem->message);
  }
}

}  // namespace

// Stops at the first problem, in the order goods, client, defect, phone: an item with neither
// goods nor client is reported as kGoods only. The field in the answer tells the caller where the
// problem lies, the message what to say about it.
std::optional<TItemProblem> CheckRepairItem(const TRepairItem& item) {
  // Spaces alone count as blank. The trimming serves the test only; the text is stored as it was
  // typed.
  const auto blank = [](const std::string& text) { return base::Trim(text).empty(); };
  if (item.tovar_id <= 0) {
    return TItemProblem{TItemField::kGoods, "Вкажіть виріб, що здається в ремонт."};
  }
  if (blank(item.client_name)) {
    return TItemProblem{TItemField::kClient, "Вкажіть клієнта, що здає виріб."};
  }
  if (blank(item.defect)) {
    return TItemProblem{TItemField::kDefect, "Вкажіть заявлений дефект."};
  }
  // The result of the repair goes by SMS to a whole number; a client without a phone gets none.
  if (!item.client_phone.empty() && !IsWholePhone(item.client_phone)) {
    return TItemProblem{TItemField::kPhone,
                        "У полі «Телефон» неповний номер: потрібні +38 і десять цифр. Якщо номера немає, "
                        "залиште поле порожнім."};
  }
  return std::nullopt;
}

void ConfigureRepairHeads(data::SqlDataSet& heads) {
  // An order qualifies in one of three ways: still open and not deleted, accepted today, or handed
  // back today. One accepted last week and returned this morning is no longer open, but its return
  // date keeps it listed until the server's date changes.
  heads.SetSelectSql(std::string("select ") + kHeadColumns +
                     " where (COMMITED = 0 and DELETED = 0) or cast(INC_REPAIR_TIME as date) = current_date "
                     "or cast(OUT_REPAIR_TIME as date) = current_date order by ID");
  // Looks the row up by its key alone, without the conditions of the list, so an order that has
  // just stopped being open can still be reread.
  heads.SetRefreshSql(std::string("select ") + kHeadColumns + " where ID = :OLD_ID");
}

void ConfigureRepairLines(data::SqlDataSet& lines) {
  lines.SetSelectSql(kLinesSelect);
}

// Reads the row the dataset stands on, so the caller must have placed the cursor on the order to
// edit. The dataset itself is not changed.
TRepairItem ItemOfHead(const data::DataSet& heads) {
  const auto text = [&](const char* field) { return heads.FieldByName(field).AsString(); };
  // Null numbers become 0. For the goods id that is a value CheckRepairItem refuses, so an order
  // without goods cannot be saved again until they are chosen.
  const auto number = [&](const char* field) {
    const fb::Value& value = heads.FieldByName(field).Value();
    return value.IsNull() ? 0 : static_cast<int>(value.AsInt64());
  };
  TRepairItem item;
  item.tovar_id = number("TOVAR_ID");
  item.tovar_state = text("TOVAR_STATE");
  item.tovar_serial = text("TOVAR_SERIAL");
  item.defect = text("REPAIR_DEFECT");
  item.note = text("REPAIR_NOTE");
  item.note2 = text("REPAIR_NOTE2");
  item.client_name = text("CLIENT_NAME");
  item.client_phone = text("CLIENT_PHONE");
  item.client_address = text("CLIENT_ADDRESS");
  item.client_password = text("CLIENT_PASSWORD");
  item.client_cloud_id = text("CLIENT_CLOUDID");
  item.complectation = text("COMPLECTATION");
  // A null due time leaves the optional empty, and ItemParams writes an empty one back as null, so
  // an order without a due time stays without it after an edit.
  if (const fb::Value& before = heads.FieldByName("REPAIR_BEFORE").Value(); !before.IsNull()) {
    item.repair_before = before.Get<fb::Timestamp>();
  }
  item.priority = number("PRIORITY");
  item.preorder_status = number("PREORDER_STATUS");
  return item;
}

// The values are taken by position: goods id, serial, state, defect, note, second note, client
// name, phone. The query that supplies them must keep this order, in which the serial comes before
// the state. Fields outside these eight, such as the device password and the due time, keep their
// defaults.
TRepairItem ItemToClone(const std::vector<fb::Value>& repair) {
  TRepairItem item;
  // A shorter row is accepted: with three values the goods id, serial and state are filled and the
  // other texts stay empty.
  const auto text = [&](std::size_t i) { return i < repair.size() ? repair[i].AsString() : std::string(); };
  if (!repair.empty() && !repair[0].IsNull()) {
    item.tovar_id = static_cast<int>(repair[0].AsInt64());
  }
  item.tovar_serial = text(1);
  item.tovar_state = text(2);
  item.defect = text(3);
  item.note = text(4);
  item.note2 = text(5);
  item.client_name = text(6);
  item.client_phone = text(7);
  return item;
}

std::span<const common::TFieldLabel> RepairHeadLabels() {
  return kHeadLabels;
}

std::span<const common::TFieldLabel> RepairLineLabels() {
  return kLineLabels;
}

// Returns the id of the new order, which the insert itself hands back. Storage, cash desk and
// contractor come from the desk given to the constructor, not from the item.
int TRepairOrders::Accept(const TRepairItem& item, int operator_id) {
  Require(item);
  common::TSqlParams params = ItemParams(item);
  params.push_back({"OPERATOR", operator_id});
  params.push_back({"STORAGE", desk_.storage_id});
  params.push_back({"CASHDESK", desk_.cashdesk_id});
  // A desk without a contractor has 0 here; it is stored as null rather than as an id of 0.
  params.push_back({"CONTRACTOR", desk_.contractor_id > 0 ? fb::Value(desk_.contractor_id) : fb::Value()});
  return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    return QueryBoundInt(
        t,
        "insert into int_repair (tovar_id, tovar_state, tovar_serial, repair_defect, repair_note, "
        "repair_note2, client_name, client_phone, client_address, client_password, client_cloudid, "
        "complectation, repair_before, priority, preorder_status, \"REPEAT\", inc_operator_id, storage, "
        "cachedesk, int_contragent) values (:TOVAR_ID, :TOVAR_STATE, :TOVAR_SERIAL, :REPAIR_DEFECT, "
        ":REPAIR_NOTE, :REPAIR_NOTE2, :CLIENT_NAME, :CLIENT_PHONE, :CLIENT_ADDRESS, "
        ":CLIENT_PASSWORD, :CLIENT_CLOUDID, :COMPLECTATION, :REPAIR_BEFORE, :PRIORITY, "
        ":PREORDER_STATUS, :REPEAT, :OPERATOR, :STORAGE, :CASHDESK, :CONTRACTOR) returning id",
        params);
  });
}

// Rewrites all the item's columns, so the caller must pass a complete item: a text left empty
// clears what was stored. The operator of the edit replaces the one who accepted the order, while
// storage, cash desk and contractor stay as Accept wrote them.
void TRepairOrders::Edit(int repair_id, const TRepairItem& item, int operator_id) {
  Require(item);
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
        ":PREORDER_STATUS, \"REPEAT\" = :REPEAT, inc_operator_id = :OPERATOR where id = :ID",
        params);
  });
}

// Gives the database just the order, the code, an amount of 1 and the master, and returns the new
// line's id. Without a master the column is null, which FinishWithRefusal later looks for.
int TRepairOrders::AddLine(int repair_id, const std::string& code, std::optional<int> master) {
  return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    return QueryBoundInt(
        t,
        "insert into int_repairbody (repair_id, tovar_code, tovar_amount, operator_id) "
        "values (:REPAIR, :CODE, 1, :MASTER) returning id",
        {{"REPAIR", repair_id}, {"CODE", code}, {"MASTER", master ? fb::Value(*master) : fb::Value()}});
  });
}

// Zero is allowed; only an amount below it is refused, before a transaction is opened.
void TRepairOrders::SetLineAmount(int line_id, double amount) {
  // A part taken back is a deleted line, not a negative one that would lower the price below zero.
  if (amount < 0) {
    throw TRepairItemError("Кількість не може бути від'ємною.");
  }
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t, "update int_repairbody set tovar_amount = :AMOUNT where id = :ID",
                 {{"AMOUNT", amount}, {"ID", line_id}});
  });
}

void TRepairOrders::SetLinePrice(int line_id, TLinePrice which, double price) {
  if (price < 0) {
    throw TRepairItemError("Ціна не може бути від'ємною.");
  }
  // A column name cannot be a bound parameter, so the choice falls between two whole statements:
  // kPrice writes tovar_out, kToPay writes tovar_sll. Only the value and the id are bound.
  const char* sql = which == TLinePrice::kPrice
                        ? "update int_repairbody set tovar_out = :PRICE where id = :ID"
                        : "update int_repairbody set tovar_sll = :PRICE where id = :ID";
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t, sql, {{"PRICE", price}, {"ID", line_id}});
  });
}

// Marks the line and keeps its row. Other queries on the lines must therefore test deleted = 0, as
// LineCount and the Finish methods do.
void TRepairOrders::DeleteLine(int line_id) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t, "update int_repairbody set deleted = 1 where id = :ID", {{"ID", line_id}});
  });
}

// Works on the whole order: all its marked lines come back, whenever they were deleted, not just
// the last one.
void TRepairOrders::UndeleteLines(int repair_id) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t, "update int_repairbody set deleted = 0 where repair_id = :ID", {{"ID", repair_id}});
  });
}

// Counts live lines only: an order with three lines, one of them deleted, gives 2.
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
    // An id that matches no order leaves the defaults, with all three flags false, and StepBack
    // then answers kNeedsLogin. The reason is kept as a database value, so that null stays
    // distinct from a code of 0.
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

// All three statements share one transaction, so the lines' master and the order's flags change
// together. The master replaces those already on the lines, unlike in FinishWithRefusal, which
// fills only the gaps.
void TRepairOrders::FinishWithSuccess(int repair_id, int master) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    // Only lines that exist get the master: an order without lines stays without them.
    ExecuteBound(t, "update int_repairbody set operator_id = :MASTER where repair_id = :ID and deleted = 0",
                 {{"MASTER", master}, {"ID", repair_id}});
    // A repeated success passes through "not repaired", so the database sees the change again.
    ExecuteBound(t, "update int_repair set success = 0 where id = :ID and success = 1", {{"ID", repair_id}});
    // Also clears the reason an earlier refusal may have left. An order already successful goes 1,
    // 0, 1 in success; for one not yet successful the statement before this matches no row.
    ExecuteBound(t, "update int_repair set finished = 1, success = 1, cancel_reason = null where id = :ID",
                 {{"ID", repair_id}});
  });
}

// Finishes the order first, then makes sure that at least one live line carries a master.
void TRepairOrders::FinishWithRefusal(int repair_id, int master, int reason, const std::string& cancel_code) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t, "update int_repair set finished = 1, success = 0, cancel_reason = :REASON where id = :ID",
                 {{"REASON", reason}, {"ID", repair_id}});
    // Counted in the same transaction as the changes around it; LineCount would open another one.
    const int lines = QueryBoundInt(
        t, "select count(*) from int_repairbody where repair_id = :ID and deleted = 0", {{"ID", repair_id}});
    if (lines > 0) {
      // Masters already named keep their lines: with masters 5, none and 7 and a refusal by 9, the
      // lines end as 5, 9 and 7.
      ExecuteBound(t,
                   "update int_repairbody set operator_id = :MASTER where repair_id = :ID and deleted = 0 "
                   "and operator_id is null",
                   {{"MASTER", master}, {"ID", repair_id}});
      // Leaves only the lambda, so the refusal line below is not added to an order that has lines.
      return;
    }
    // Reached as well when the order's lines are all marked deleted, since those are not counted.
    // The amount to pay is set to 0 explicitly, so the line adds no charge.
    ExecuteBound(t,
                 "insert into int_repairbody (repair_id, tovar_code, tovar_amount, operator_id, tovar_sll) "
                 "values (:ID, :CODE, 1, :MASTER, 0)",
                 {{"ID", repair_id}, {"CODE", cancel_code}, {"MASTER", master}});
  });
}

// The test for commited = 0 is part of the update, so two desks returning the same item cannot
// both succeed: one changes a row and gets true, the other changes none and gets false. An unknown
// id gives false too.
bool TRepairOrders::ReturnToClient(int repair_id, int worker_id) {
  return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    fb::Statement update = RunBound(t,
                                    "update int_repair set out_operator_id = :WORKER, commited = 1 "
                                    "where id = :ID and commited = 0",
                                    {{"WORKER", worker_id}, {"ID", repair_id}});
    return update.RowsAffected() == 1;
  });
}

// Takes back one stage per call, the latest first. A finished and returned order answers
// kReopened, on the next call kUnfinished, and then kNeedsLogin. The return must be tested before
// the finish, because a returned order can have both flags set.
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
      // Success goes back together with finished, so an order in work does not keep the result of
      // its earlier finish.
      ExecuteBound(t, "update int_repair set finished = 0, success = 0 where id = :ID", {{"ID", repair_id}});
    });
    return TStepBack::kUnfinished;
  }
  // Nothing is written here: the caller asks for the login and then calls DeleteRepair itself.
  return TStepBack::kNeedsLogin;
}

// Removes the row for good, unlike DeleteLine, and checks neither the order's state nor a login.
// Call it only after StepBack has answered kNeedsLogin and the login has succeeded.
void TRepairOrders::DeleteRepair(int repair_id) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t, "delete from int_repair where id = :ID", {{"ID", repair_id}});
  });
}

// Writes the price on the order head, not on its lines. The day report reads the same column: a
// successful repair with 0 here counts as free, with another amount as paid.
void TRepairOrders::SetAmountToPay(int repair_id, double amount) {
  common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    ExecuteBound(t, "update int_repair set sll_price = :AMOUNT where id = :ID",
                 {{"AMOUNT", amount}, {"ID", repair_id}});
  });
}

// Makes two independent lookups in one transaction: the stock at this desk's storage, then the
// goods' card, which does not depend on the storage. Goods with no stock row here still get their
// name, minimum and kind, with a rest of 0.
TRepairOrders::TCodeRest TRepairOrders::RestOfCode(const std::string& code) {
  return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    TCodeRest rest;
    const fb::Value stock = QueryBound(
        t, "select tovar_amount from m_tovar_agg where tovar_code = :CODE and storage_id = :STORAGE",
        {{"CODE", code}, {"STORAGE", desk_.storage_id}});
    rest.rest = stock.IsNull() ? 0 : stock.AsDouble();
    fb::Statement goods = RunBound(t,
                                   "select first 1 t.name, t.min_amount, t.ttype from r_tovar t "
                                   "join c_aggrtovar a on a.tovar_id = t.id where a.tovar_code = :CODE",
                                   {{"CODE", code}});
    // An unknown code finds no card and keeps the defaults, an empty name and zeros, instead of
    // raising an error.
    if (goods.Fetch()) {
      rest.name = goods.Get(std::size_t{0}).AsString();
      // Null minimum and kind are read as 0, so a caller cannot tell an unset minimum from one set
      // to 0.
      rest.minimum = goods.IsNull(1) ? 0 : goods.Get(std::size_t{1}).AsDouble();
      rest.kind = goods.IsNull(2) ? 0 : static_cast<int>(goods.Get(std::size_t{2}).AsInt64());
    }
    return rest;
  });
}

// Reads the table anew at each call, so a changed setting takes effect without a restart. The key
// is bound as a parameter, and at most one row is read.
std::string TRepairOrders::Setting(const std::string& key) {
  return common::InOwnTransaction(attachment_, [&](fb::Transaction& t) {
    return QueryBound(t, "select first 1 key_value from s_settings where key_name = :KEY", {{"KEY", key}})
        .AsString();
  });
}

}  // namespace repair
