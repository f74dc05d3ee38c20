/*
 * Supplies the sale window with the SQL of its check list and runs the other queries and changes a
 * check needs. ConfigureCheckHeads gives a dataset its statements, while TCheckStore works on
 * single checks: short questions and links go through the shared write transaction, and the line,
 * caption and returnable reads open a read-committed transaction of their own. ChangeRefusal
 * combines the fiscal queries into one answer. ReturnableOf and FillReturnOf share Returnable, so
 * what is offered for return and what is written follow the same calculation.
 */
#include "cashdesk/sale/check/check_store.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "base/numbers/format_float.h"

#include "cashdesk/fiscal/check_fiscal_kind.h"
#include "cashdesk/sale/check/check_payment.h"
#include "common/core/shop/shop_codes.h"
#include "common/core/sql/bound_sql.h"
#include "data/sql_dataset.h"

namespace cashdesk {
namespace {

using common::CodeOf;
using common::DocType;
using common::ExecuteAndCommit;
using common::QueryAndCommit;

// Carries the from clause and the alias C but no leading "select", so a user adds the verb in
// front and a where clause behind.
constexpr const char* kHeadColumns =
    "C.ID, C.INT_CONTRAGENT, C.EXT_CONTRAGENT, C.EXT_CALIAS, C.NUMBER, C.DOC_DATE, C.DOC_TIME, C.AMOUNT, "
    "C.INC_SUMM, C.OUT_SUMM, C.SLL_SUMM, C.RDC_SUMM, C.AVGREDUCE, C.PDV, C.CURRENCY, C.COURSE, C.OPERATOR, "
    "C.OPERATOR_NAME, C.COMMITED, C.DELETED, C.STORAGE, C.CACHEDESK, C.NOTE, C.PAY_SUMM, C.PAY_FORM, "
    "C.ORDERTAXNUM, C.RRO_STATUS, C.LINES_STAMP from VW_OUT_CHECK C";

// Names the same columns in the same order as kHeadColumns; a column added there needs its entry
// here.
constexpr common::TFieldLabel kHeadLabels[] = {
    {"ID", "ІД", false},
    {"INT_CONTRAGENT", "Вн.контрагент", false},
    {"EXT_CONTRAGENT", "Зовн.контрагент", false},
    {"EXT_CALIAS", "Покупець", true, 100},
    {"NUMBER", "Номер", true, 70},
    {"DOC_DATE", "Дата", false},
    {"DOC_TIME", "Час", true, 60},
    {"AMOUNT", "Кількість", false},
    {"INC_SUMM", "Прихідна сума", false},
    {"OUT_SUMM", "Відпускна сума", false},
    {"SLL_SUMM", "Продажна сума", true, 125},
    {"RDC_SUMM", "Знижка", false},
    {"AVGREDUCE", "% знижки", false},
    {"PDV", "ПДВ", false},
    {"CURRENCY", "Валюта", false},
    {"COURSE", "Курс", false},
    {"OPERATOR", "ІД оператора", false},
    {"OPERATOR_NAME", "Оператор", false},
    {"COMMITED", "Проведено", false},
    {"DELETED", "Видалено", false},
    {"STORAGE", "Склад", false},
    {"CACHEDESK", "Каса", false},
    {"NOTE", "Примітка", false},
    {"PAY_SUMM", "Оплачено", false},
    {"PAY_FORM", "Форма оплати", true, 115},
    {"ORDERTAXNUM", "Фіскальний номер", false},
    {"RRO_STATUS", "Фіскалізація", false},
    {"LINES_STAMP", "Зміни рядків", false},
};

// Null becomes 0, so a caller that must tell "no value" from zero tests IsNull first, as
// HandedOverToday does.
int IntOf(const fb::Value& value) {
  return value.IsNull() ? 0 : static_cast<int>(value.AsInt64());
}

}  // namespace

// With SHOWDEL 0 both halves of the last condition ask for live rows; with 1 the first half adds
// the deleted ones, so live checks show either way.
std::string_view CheckListCondition() {
  return "DOC_DATE BETWEEN :START_DATE AND :STOP_DATE and STORAGE = :STORAGE and CACHEDESK = :CACHEDESK and "
         "((DELETED = :SHOWDEL)or(DELETED=0))";
}

void ConfigureCheckHeads(data::SqlDataSet& heads) {
  heads.SetSelectSql(std::string("select ") + kHeadColumns + " WHERE " + std::string(CheckListCondition()) +
                     " order by c.id");
  // Looks the row up by key alone, without the list's condition, so a check just marked deleted or
  // moved to another date can still be read back.
  heads.SetRefreshSql(std::string("select ") + kHeadColumns + " where C.ID = :OLD_ID");
  // Sums, buyer name, operator name and fiscal columns are left out, so a new head gets none of
  // them from the dataset.
  heads.SetInsertSql(
      "insert into VW_OUT_CHECK (ID, INT_CONTRAGENT, EXT_CONTRAGENT, NUMBER, DOC_DATE, DOC_TIME, CURRENCY, "
      "COURSE, OPERATOR, COMMITED, DELETED, STORAGE, CACHEDESK, NOTE, PAY_SUMM, PAY_FORM) values (:ID, "
      ":INT_CONTRAGENT, :EXT_CONTRAGENT, :NUMBER, :DOC_DATE, :DOC_TIME, :CURRENCY, :COURSE, :OPERATOR, "
      ":COMMITED, :DELETED, :STORAGE, :CACHEDESK, :NOTE, :PAY_SUMM, :PAY_FORM)");
  // Unlike the insert, this writes the discount columns RDC_SUMM and AVGREDUCE but not DOC_TIME: a
  // time changed in the dataset after the insert does not reach the database.
  heads.SetUpdateSql(
      "update VW_OUT_CHECK set INT_CONTRAGENT = :INT_CONTRAGENT, EXT_CONTRAGENT = :EXT_CONTRAGENT, NUMBER = "
      ":NUMBER, DOC_DATE = :DOC_DATE, RDC_SUMM = :RDC_SUMM, AVGREDUCE = :AVGREDUCE, CURRENCY = :CURRENCY, "
      "COURSE = :COURSE, OPERATOR = :OPERATOR, COMMITED = :COMMITED, DELETED = :DELETED, STORAGE = :STORAGE, "
      "CACHEDESK = :CACHEDESK, NOTE = :NOTE, PAY_SUMM = :PAY_SUMM, PAY_FORM = :PAY_FORM where ID = :OLD_ID");
  heads.SetDeleteSql("delete from VW_OUT_CHECK where ID = :OLD_ID");
  heads.set_refresh_deleted_rows(true);
  heads.SetGenerator("ID", "GEN_OUT_CHECK_ID", data::GeneratorApply::kOnNewRecord);
  heads.set_auto_commit(true);
  // Posted and read back at every line; a cash desk runs no DDL.
  heads.set_keep_prepared(true);
}

std::span<const common::TFieldLabel> CheckHeadLabels() {
  return kHeadLabels;
}

// A missing setting and a null one both give none, but text that is no time of day fails in the
// cast and raises a database error.
std::optional<fb::Time> TCheckStore::CashShiftTime() {
  const fb::Value value = QueryAndCommit(
      write_, "select cast(key_value as time) from s_settings where key_name = 'CASH_SHIFT_TIME'");
  return value.IsNull() ? std::nullopt : std::optional<fb::Time>(value.Get<fb::Time>());
}

std::optional<bool> TCheckStore::HandedOverToday(int storage_id, int cashdesk_id) {
  // An aggregate without group by returns a row even when nothing matches, so null here means no
  // hand-over today. With several rows the highest flag decides: 0 and 1 give true.
  const fb::Value tomorrow = QueryAndCommit(
      write_,
      "select max(use_tomorrow) from s_cash where p_date = current_date and storage = :STORAGE "
      "and cachedesk = :CACHEDESK",
      {{"STORAGE", storage_id}, {"CACHEDESK", cashdesk_id}});
  return tomorrow.IsNull() ? std::nullopt : std::optional<bool>(IntOf(tomorrow) == 1);
}

int TCheckStore::EarlierOpenChecks(int cashdesk_id) {
  return IntOf(QueryAndCommit(write_, "select checks_count, checks_summ from select_prevchecks(:P1)",
                              {{"P1", cashdesk_id}}));
}

void TCheckStore::MoveEarlierChecksToToday(int cashdesk_id) {
  ExecuteAndCommit(write_, "execute procedure move_checks(:ID)", {{"ID", cashdesk_id}});
}

// The id itself is of no interest: a query without a row comes back as null, so a non-null value
// means that such a document exists. A storno that was merely sent does not count.
bool TCheckStore::StornoConfirmed(int check_id) {
  return !QueryAndCommit(write_,
                         "select first 1 id from rro_docs where check_id = :P1 and doc_type = :KIND and "
                         "doc_subtype = :SUBTYPE and doc_status = :STATUS",
                         {{"P1", check_id},
                          {"KIND", CodeOf(common::FiscalDocKind::kCheck)},
                          {"SUBTYPE", CodeOf(common::FiscalDocSubtype::kStorno)},
                          {"STATUS", CodeOf(common::FiscalDocStatus::kConfirmed)}})
              .IsNull();
}

// A storno still waiting for its answer is not looked for here; ChangeRefusal holds such a check
// back by its fiscal number, because the storno is not confirmed yet.
bool TCheckStore::AwaitsFiscalAnswer(int check_id) {
  return !QueryAndCommit(write_,
                         "select first 1 id from rro_docs where check_id = :P1 and doc_type = :KIND and "
                         "doc_subtype in (:SALE, :RETURN) and doc_status = :STATUS",
                         {{"P1", check_id},
                          {"KIND", CodeOf(common::FiscalDocKind::kCheck)},
                          {"SALE", CodeOf(common::FiscalDocSubtype::kSale)},
                          {"RETURN", CodeOf(common::FiscalDocSubtype::kReturn)},
                          {"STATUS", CodeOf(common::FiscalDocStatus::kSent)}})
              .IsNull();
}

std::optional<std::string> TCheckStore::ChangeRefusal(int check_id) {
  const fb::Value number =
      QueryAndCommit(write_, "select ordertaxnum from out_check where id = :P1", {{"P1", check_id}});
  // A null and an empty number both count as not fiscalised, and the storno is queried only when
  // there is a number.
  if (!number.IsNull() && !number.AsString().empty() && !StornoConfirmed(check_id)) {
    return "Чек фіскалізовано. Відкрити або видалити його можна лише після сторнування.";
  }
  // Also reached by a check whose number was cancelled by a confirmed storno, since a further
  // document of it may be under way.
  if (AwaitsFiscalAnswer(check_id)) {
    return "Чек надіслано на фіскалізацію, відповіді ще немає. Повторіть фіскалізацію, щоб з'ясувати його "
           "стан.";
  }
  return std::nullopt;
}

// Follows the document the check's head points to rather than searching by check id, so other
// documents of the same check do not matter. A head without a document drops out of the join and
// gives none.
std::optional<fb::Timestamp> TCheckStore::FiscalTime(int check_id) {
  const fb::Value stamp =
      QueryAndCommit(write_,
                     "select d.doc_timestamp from out_check c join rro_docs d on d.id = c.rro_docid "
                     "where c.id = :P1 and d.doc_status = :STATUS",
                     {{"P1", check_id}, {"STATUS", CodeOf(common::FiscalDocStatus::kConfirmed)}});
  return stamp.IsNull() ? std::nullopt : std::optional<fb::Timestamp>(stamp.Get<fb::Timestamp>());
}

namespace {

// Currency's raw value counts ten-thousandths, so the scale is brought to -4 first: 1.500 stored
// as 1500 at scale -3 becomes 15000. Null counts as zero.
base::Currency AmountOf(const fb::Value& value) {
  return value.IsNull() ? base::Currency() : base::Currency::FromRaw(value.AsNumeric().Rescaled(-4).value);
}

// Return lines are matched to the sale by goods, not by line, so the returned total of each goods
// is spread over its sale lines. With sale lines of 2 and 3 of one goods and 4 returned, the first
// line is used up and the second keeps 1.
TReturnable Returnable(fb::Transaction& tx, int sale_check) {
  std::map<std::int64_t, base::Currency> returned;
  // Return lines hold negative amounts, and the minus turns their sum positive. Returns not marked
  // deleted count whether committed or not, including the one FillReturnOf is filling once its
  // head names the sale.
  fb::Statement earlier = common::RunBound(
      tx,
      "select b.tovar_id, -sum(b.amount) from out_checkbody b join out_check c on c.id = b.check_id where "
      "c.return_of = :SALE and c.deleted = 0 and b.deleted = 0 and b.amount < 0 and b.tovar_id is not null "
      "group by b.tovar_id",
      {{"SALE", sale_check}});
  while (earlier.Fetch()) {
    returned[earlier.Get(std::size_t{0}).AsInt64()] = AmountOf(earlier.Get(1));
  }
  earlier.Close();
  TReturnable left;
  // Must be read before the loop below: looking up goods with operator[] adds zero entries to the
  // map, which would make it non-empty without any return.
  left.earlier_returns = !returned.empty();
  fb::Statement sold = common::RunBound(
      tx,
      "select id, tovar_id, amount from out_checkbody where check_id = :SALE and deleted = 0 and amount > 0 "
      "order by paper_pos, id",
      {{"SALE", sale_check}});
  // The earlier returns are taken from the goods' first lines on.
  while (sold.Fetch()) {
    base::Currency amount = AmountOf(sold.Get(2));
    // A line without a goods id cannot be matched with earlier returns, which skip such lines too,
    // so it stays returnable in full.
    if (!sold.Get(1).IsNull()) {
      // Held by reference so that what this line cannot absorb carries over to the next line of
      // the same goods.
      base::Currency& back = returned[sold.Get(1).AsInt64()];
      const base::Currency taken = std::min(back, amount);
      back -= taken;
      amount -= taken;
    }
    // Lines that were returned completely are dropped, so a fully returned sale yields an empty
    // list.
    if (amount > base::Currency()) {
      left.lines.push_back({static_cast<int>(sold.Get(std::size_t{0}).AsInt64()), amount});
    }
  }
  sold.Close();
  return left;
}

}  // namespace

bool TCheckStore::MixesSalesAndReturns(int check_id) {
  return CheckFiscalKindOf(QueryAndCommit(write_, kCheckFiscalKindSql, {{"P1", check_id}})) ==
         TCheckFiscalKind::kMixed;
}

// Runs apart from the write transaction and therefore sees only committed returns, whereas
// FillReturnOf calculates inside its own uncommitted changes.
TReturnable TCheckStore::ReturnableOf(int sale_check) {
  fb::Transaction tx(attachment_, fb::TransactionParams::ReadCommitted());
  tx.Start();
  TReturnable left = Returnable(tx, sale_check);
  tx.Commit();
  return left;
}

void TCheckStore::FillReturnOf(int sale_check, int return_check) {
  // The sale's buyer replaces the return's even when it is null, while the return keeps its own
  // firm if the sale has none.
  const common::TSqlParams params = {{"NEW", return_check}, {"OLD", sale_check}};
  write_.EnsureStarted();
  try {
    // The head first: the return's lines are checked against the sale it names.
    common::ExecuteBound(
        write_,
        "update out_check r set return_of = :OLD, ext_contragent = (select s.ext_contragent "
        "from out_check s where s.id = :OLD), int_contragent = coalesce((select "
        "s.int_contragent from out_check s where s.id = :OLD), r.int_contragent) where r.id = "
        ":NEW",
        params);
    // The exists condition keeps the return's present note when the sale has no fiscal number;
    // without it the note would be overwritten with null.
    common::ExecuteBound(write_,
                         "update out_check set note = (select s.ordertaxnum from out_check s where s.id = "
                         ":OLD) where id = :NEW and exists (select 1 from out_check s where s.id = :OLD and "
                         "s.ordertaxnum is not null)",
                         params);
    // Goods and prices are copied from the sale line, and only the amount is new: a line of 3 with
    // 1 already returned is inserted as -2, passed as -20000 at scale -4.
    for (const TReturnable::TLine& line : Returnable(write_, sale_check).lines) {
      common::ExecuteBound(
          write_,
          "insert into out_checkbody(check_id, tovar_id, tovar_code, inc_price, out_price, "
          "sll_price, amount) select :NEW, tovar_id, tovar_code, inc_price, out_price, "
          "sll_price, :AMOUNT from out_checkbody where id = :LINE",
          {{"NEW", return_check}, {"AMOUNT", fb::Numeric{(-line.amount).Raw(), -4}}, {"LINE", line.line_id}});
    }
    write_.Commit();
  } catch (...) {
    // Head, note and lines stand or fall together; the error goes on to the caller after the
    // rollback.
    write_.Rollback();
    throw;
  }
}

// Passes the write transaction on, so the overload that opens one of its own is not used.
base::Currency TCheckStore::CashPart(int check_id) {
  write_.EnsureStarted();
  const base::Currency cash = CashPartOfCheck(write_, check_id);
  write_.Commit();
  return cash;
}

// A check has one link here: a second call replaces the agent instead of adding a row. The type
// belongs to the key because the table holds a document id together with its kind.
void TCheckStore::LinkMarketAgent(int agent_id, int check_id) {
  ExecuteAndCommit(write_,
                   "update or insert into c_netmarket(cagent_id,doc_id,doc_type)values(:CAGENT, :DOC, :TYPE) "
                   "matching (doc_id, doc_type)",
                   {{"CAGENT", agent_id}, {"DOC", check_id}, {"TYPE", CodeOf(DocType::kSalesCheck)}});
}

std::string TCheckStore::LinkMarketer(int marketer_id, int buyer_id, int check_id) {
  const std::string statement =
      "update or insert into s_netmarket(MARKETER_ID,CAGENT_ID,DOC_ID,DOC_TYPE)values(:MARKETER, :CAGENT, "
      ":DOC, :TYPE) matching (doc_id, doc_type)";
  ExecuteAndCommit(write_, statement,
                   {{"MARKETER", marketer_id},
                    {"CAGENT", buyer_id},
                    {"DOC", check_id},
                    {"TYPE", CodeOf(DocType::kSalesCheck)}});
  // The text still has its parameter names in it, not the ids that were bound.
  return statement;
}

namespace {

// A line's value as the cashier reads it: amounts with up to three decimals, money with two, in the
// programs' number format; other values as the database gives them.
std::string ShownLineValue(const fb::Value& value) {
  if (!value.Is<fb::Numeric>()) {
    return value.AsString();
  }
  const fb::Numeric n = value.Get<fb::Numeric>();
  // The scale alone tells amounts from money: 1500 at scale -3 shows one and a half without
  // trailing zeros, while 2350 at scale -2 keeps both decimals. Numerics of other scales are shown
  // with two.
  return base::FormatScaled(n.scale == -3 ? "0.###" : "0.00", n.value, -n.scale);
}

}  // namespace

// The column names become part of the statement text and are not bound, so they must be columns of
// vw_out_checkbody fixed by the program, and at least one is needed for a valid select. Each row's
// cells follow the order of the given columns.
std::vector<std::vector<std::string>> TCheckStore::LineTexts(int check_id,
                                                             const std::vector<std::string>& columns) {
  std::string select = "select ";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    select += (i == 0 ? "" : ", ") + columns[i];
  }
  fb::Transaction tx(attachment_, fb::TransactionParams::ReadCommitted());
  tx.Start();
  fb::Statement lines = common::RunBound(
      tx, select + " from vw_out_checkbody where check_id = :CHECK_ID and deleted = 0 order by paper_pos",
      {{"CHECK_ID", check_id}});
  std::vector<std::vector<std::string>> rows;
  while (lines.Fetch()) {
    std::vector<std::string>& row = rows.emplace_back();
    for (std::size_t column = 0; column < columns.size(); ++column) {
      row.push_back(ShownLineValue(lines.Get(column)));
    }
  }
  lines.Close();
  tx.Commit();
  return rows;
}

// None means that no check has this id; a deleted check still gets its caption, as the query does
// not filter on the mark.
std::optional<TCheckCaption> TCheckStore::Caption(int check_id) {
  fb::Transaction tx(attachment_, fb::TransactionParams::ReadCommitted());
  tx.Start();
  fb::Statement head = common::RunBound(
      tx, "select ordertaxnum, number, ext_calias from vw_out_check where id = :P1", {{"P1", check_id}});
  std::optional<TCheckCaption> caption;
  if (head.Fetch()) {
    caption =
        TCheckCaption{head.Get(std::size_t{0}).AsString(), head.Get(1).AsString(), head.Get(2).AsString()};
  }
  head.Close();
  tx.Commit();
  return caption;
}

}  // namespace cashdesk
