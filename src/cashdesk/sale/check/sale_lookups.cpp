/*
 * Runs the small queries behind the sale: goods, stock, certificates, buyers and reference lists.
 * Each result goes through a helper that turns SQL null into a default or into an empty optional.
 * Three ways of running a query are used: on the write transaction with a commit straight after,
 * on the shared read transaction without one, or in a transaction of the method's own. Queries
 * needed at every line go through the kept statements when the object was given them.
 */
#include "cashdesk/sale/check/sale_lookups.h"

#include "common/core/sql/bound_sql.h"

namespace cashdesk {
namespace {

using common::QueryAndCommit;
using common::RunBound;

// Goods of this kind are gift certificates; their minimum amount holds the certificate's account.
constexpr int kCertificateKind = 8;

int IntOf(const fb::Value& value, int fallback = 0) {
  return value.IsNull() ? fallback : static_cast<int>(value.AsInt64());
}

// Rescaling to four decimals gives the raw unit of Currency: a value of 12.5 becomes raw 125000.
// Null becomes zero.
base::Currency MoneyOf(const fb::Value& value) {
  return value.IsNull() ? base::Currency() : base::Currency::FromRaw(value.AsNumeric().Rescaled(-4).value);
}

// Keeps null apart from 0, unlike IntOf, for callers that must tell "none" from a real number.
std::optional<int> OptionalInt(const fb::Value& value) {
  return value.IsNull() ? std::nullopt : std::optional<int>(static_cast<int>(value.AsInt64()));
}

}  // namespace

// With kept statements the SQL text is what a prepared statement is looked up by, so callers pass
// constant text and put whatever varies into the parameters. Without them the query is prepared
// for this one call. Neither way starts or commits the transaction; that is left to the caller.
fb::Value TSaleLookups::LineQuery(fb::Transaction& transaction, std::string_view sql,
                                  const common::TSqlParams& params) {
  if (statements_ == nullptr) {
    return common::QueryBound(transaction, sql, params);
  }
  return common::QueryBound(statements_->Get(transaction, sql), transaction, params);
}

bool TSaleLookups::Divisible(const fb::Value& tovar_id) {
  // A null id is answered without touching the write transaction.
  if (tovar_id.IsNull()) {
    return true;
  }
  write_.EnsureStarted();
  const fb::Value divisible =
      LineQuery(write_, "select divisible from r_tovar where id = :p", {{"p", tovar_id}});
  // The commit ends the shared write transaction, so other work pending on it is committed too.
  write_.Commit();
  // An unknown item gives a null value here just as a null column does, and both count as
  // divisible.
  return divisible.IsNull() || divisible.AsInt64() != 0;
}

// Returns 0 both for an unknown item and for one without a measure.
int TSaleLookups::MeasureOf(const fb::Value& tovar_id) {
  write_.EnsureStarted();
  const fb::Value measure =
      LineQuery(write_, "select measure_id from r_tovar where id = :p", {{"p", tovar_id}});
  write_.Commit();
  return IntOf(measure);
}

// "First" means the lowest m_tovar id, not a date.
std::optional<std::string> TSaleLookups::FirstCodeOf(int tovar_id) {
  const fb::Value code = QueryAndCommit(
      write_, "select first 1 tovar_code from m_tovar where tovar_id = :ID order by id", {{"ID", tovar_id}});
  return code.IsNull() ? std::nullopt : std::optional<std::string>(code.AsString());
}

// The distinct matters: a code listed twice for the goods with 5 in its slot would otherwise add
// 10. Goods without codes or slots give 0.
double TSaleLookups::StockAt(const fb::Value& tovar_id, int storage_id) {
  // The stock slots of the goods' codes, each read by its key: the goods' movements grow all day.
  // A committed read needs no commit of its own.
  return LineQuery(
             read_,
             "select coalesce(sum(a.tovar_amount), 0) from (select distinct tovar_code from c_aggrtovar "
             "where tovar_id = :ID) c join m_tovar_agg_slot a on a.tovar_code = c.tovar_code and "
             "a.storage_id = :S",
             {{"ID", tovar_id}, {"S", storage_id}})
      .AsDouble();
}

std::optional<TGoodsStockRule> TSaleLookups::StockRule(const fb::Value& tovar_id) {
  const std::string_view sql = "select coalesce(min_amount,0), ttype from r_tovar where id = :ID";
  // Holds the statement when there are no kept ones. It is declared outside the choice because
  // `goods` refers into it until the end of the method.
  std::optional<fb::Statement> own;
  fb::Statement& goods = statements_ != nullptr ? statements_->Get(read_, sql) : own.emplace(read_, sql);
  common::RunBound(goods, read_, {{"ID", tovar_id}});
  if (!goods.Fetch()) {
    return std::nullopt;
  }
  TGoodsStockRule rule{goods.Get(std::size_t{0}).AsDouble(), IntOf(goods.Get(1))};
  // The values are copied into the rule before the cursor is closed, and closing it leaves a kept
  // statement ready to run for the next line.
  goods.Close();
  return rule;
}

// Uses a transaction of its own, so reading the list neither commits pending writes nor depends on
// the state of the shared ones.
std::vector<TGoodsCodeRow> TSaleLookups::CodesOf(int tovar_id) {
  fb::Transaction tx(attachment_, fb::TransactionParams::ReadCommitted());
  tx.Start();
  std::vector<TGoodsCodeRow> rows;
  {
    // The inner block destroys the statement before the transaction it reads on is committed.
    fb::Statement codes =
        RunBound(tx, "select int_ean13, inc_date, inc_price, out_price, amount from get_codeslist(:tovar_id)",
                 {{"tovar_id", tovar_id}});
    while (codes.Fetch()) {
      rows.push_back({codes.Get(std::size_t{0}).AsString(), codes.Get(1).AsString(), codes.Get(2).AsString(),
                      codes.Get(3).AsString(), codes.Get(4).AsString()});
    }
  }
  tx.Commit();
  return rows;
}

// Works in two steps within one transaction: the code leads to the goods item and its account,
// then the balance is summed from the money movements on that account.
std::optional<TCertificate> TSaleLookups::CertificateOf(const std::string& code) {
  fb::Transaction tx(attachment_, fb::TransactionParams::ReadCommitted());
  tx.Start();
  TCertificate certificate;
  {
    fb::Statement goods =
        RunBound(tx,
                 "select first 1 t.id, t.ttype, t.min_amount from r_tovar t join c_aggrtovar a "
                 "on a.tovar_id = t.id where a.tovar_code = :code",
                 {{"code", code}});
    // The code is no certificate when no goods have it, when the kind is null or other than 8, or
    // when the account is null.
    if (!goods.Fetch() || goods.IsNull(1) || goods.Get(1).AsInt64() != kCertificateKind || goods.IsNull(2)) {
      return std::nullopt;
    }
    // The account id is stored in an amount column, hence the cast: 26.0 becomes account 26.
    certificate.account = static_cast<int>(goods.Get(2).AsDouble());
  }
  // Rows with incoming = 0 add and all others subtract: 500 with 0 and 120 with 1 leave 380.
  // Uncommitted and deleted movements are left out, and an account without movements has balance
  // 0.
  certificate.balance = MoneyOf(common::QueryBound(
      tx,
      "select coalesce(sum(case when incoming = 0 then pay_summ else -pay_summ end), 0) from m_money where "
      "ext_bank_id = :acc and commited = 1 and deleted = 0",
      {{"acc", certificate.account}}));
  tx.Commit();
  return certificate;
}

std::optional<int> TSaleLookups::BuyerByCard(const std::string& card_code) {
  return OptionalInt(QueryAndCommit(
      write_, "select id from r_contragents where deleted = 0 and code_ean8 = :CODE", {{"CODE", card_code}}));
}

// A number that is also a goods code finds no buyer, so the goods take precedence. When several
// counterparties carry the number, the lowest id wins.
std::optional<int> TSaleLookups::BuyerByPrintedCard(const std::string& number) {
  return OptionalInt(
      QueryAndCommit(write_,
                     "select first 1 id from r_contragents where deleted = 0 and code_ean8 = :CODE "
                     "and not exists (select 1 from c_aggrtovar where tovar_code = :CODE) order by id",
                     {{"CODE", number}}));
}

std::optional<TBuyerCard> TSaleLookups::Buyer(int id) {
  fb::Statement query = RunBound(
      read_, "select name, ctype, extract(yearday from mem_date), disabled from r_contragents where id = :ID",
      {{"ID", id}});
  if (!query.Fetch()) {
    return std::nullopt;
  }
  TBuyerCard card;
  card.name = query.Get(std::size_t{0}).AsString();
  card.ctype = IntOf(query.Get(1));
  // The server counts the days of the year from 0.
  if (!query.IsNull(2)) {
    // 1 January arrives as 0 and becomes 1, which matches QDate::dayOfYear, the number TCheckBuyer
    // compares it with. A null date leaves the field empty.
    card.memorable_day = IntOf(query.Get(2)) + 1;
  }
  card.disabled = IntOf(query.Get(3)) == 1;
  return card;
}

std::optional<int> TSaleLookups::TypeOf(const fb::Value& id) {
  return OptionalInt(QueryAndCommit(write_, "select ctype from r_contragents where id = :P1", {{"P1", id}}));
}

std::optional<int> TSaleLookups::ReadTypeOf(int id) {
  fb::Statement type = RunBound(read_, "select ctype from r_contragents where id = :ID", {{"ID", id}});
  return type.Fetch() ? OptionalInt(type.Get(std::size_t{0})) : std::nullopt;
}

std::string TSaleLookups::NameOf(const fb::Value& id) {
  return QueryAndCommit(write_, "select name from r_contragents where id = :P1", {{"P1", id}}).AsString();
}

// Only the existence of a row counts; the selected 1 is never read.
bool TSaleLookups::SerialKnown(const std::string& serial) {
  fb::Statement known = RunBound(read_, "select first 1 1 from c_eansn where ser_numb = :S", {{"S", serial}});
  return known.Fetch();
}

std::string TSaleLookups::CardCodeOf(int id) {
  fb::Statement code = RunBound(read_, "select code_ean8 from r_contragents where id = :ID", {{"ID", id}});
  return code.Fetch() ? code.Get(std::size_t{0}).AsString() : std::string();
}

// Unlike the certificate balance, a row whose incoming is neither 0 nor 1 adds nothing, because
// the case yields null and sum skips it. If the bonus currency is not in the list, no row matches
// and the balance is 0.
base::Currency TSaleLookups::BonusBalance(const fb::Value& id) {
  return MoneyOf(QueryAndCommit(
      write_,
      "select coalesce(sum(case when incoming = 0 then pay_summ when incoming = 1 then -pay_summ end), 0) "
      "from "
      "m_money where ext_contragent = :P1 and commited = 1 and deleted = 0 and currency = (select first 1 id "
      "from r_currencies where name = 'Бонус')",
      {{"P1", id}}));
}

// The year is ignored, so a date of 3 May 1980 matches month 5 and day 3.
int TSaleLookups::MemorableDatesOn(int month, int day) {
  return IntOf(
      QueryAndCommit(write_,
                     "select count(*) from r_contragents where extract(month from mem_date) = :M and "
                     "extract(day from mem_date) = :D",
                     {{"M", month}, {"D", day}}));
}

// The query must select the id first and the name second. Both are kept as text, and without an
// order by the server decides the order of the list.
TPickList TSaleLookups::PickList(const char* sql) {
  TPickList list;
  fb::Statement query = RunBound(read_, sql);
  while (query.Fetch()) {
    list.emplace_back(query.Get(std::size_t{0}).AsString(), query.Get(1).AsString());
  }
  return list;
}

TPickList TSaleLookups::Currencies() {
  return PickList("select id, name from r_currencies");
}

TPickList TSaleLookups::PaymentForms() {
  return PickList("select id, name from r_payments");
}

std::string TSaleLookups::CashdeskName(int cashdesk_id) {
  fb::Statement name = RunBound(read_, "select name from r_cachedesks where id = :p1", {{"p1", cashdesk_id}});
  return name.Fetch() ? name.Get(std::size_t{0}).AsString() : std::string();
}

}  // namespace cashdesk
