/*
 * Works out, records and reports the cash a desk hands over for its day, by SQL on the shop's
 * database. AccountingDay settles which date the work belongs to, ProposeHandover adds up that
 * date's cash, and WriteHandover stores the outcome in s_cash. That table is read back later for
 * the rest carried forward, for the cash moved since and for the usual hour. Nothing is kept
 * between calls, and queries run in short transactions of their own, so the parts of one proposal
 * are read one after another and not from a single snapshot.
 */
#include "common/core/shop/cash_handover.h"

#include <algorithm>

#include "common/core/shop/shop_codes.h"
#include "data/field.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace common {
namespace {

using base::Currency;

fb::Value DateValue(base::TDateTime day) {
  return data::FromDateTime(day, data::FieldKind::kDate);
}

// Currency's raw value counts ten-thousandths, so 12.5 becomes 125000 whatever scale the column
// has. NULL counts as zero.
Currency MoneyOf(const fb::Value& value) {
  return value.IsNull() ? Currency() : Currency::FromRaw(value.AsNumeric().Rescaled(-4).value);
}

// Runs one query in its own transaction and returns the first column of its first row. No row and
// a NULL column look the same to the caller: both give a null value.
fb::Value First(fb::Attachment& db, const char* sql,
                std::initializer_list<std::pair<const char*, fb::Value>> params) {
  fb::Transaction tx(db, fb::TransactionParams::ReadCommitted());
  tx.Start();
  fb::Statement statement(tx, sql);
  for (const auto& [name, value] : params) {
    statement.SetParam(name, value);
  }
  statement.Execute();
  fb::Value value = statement.Fetch() ? statement.Get(0) : fb::Value();
  tx.Commit();
  return value;
}

// A part of the proposal that may be missing: its failure leaves it out.
Currency OptionalPart(fb::Attachment& db, const char* sql,
                      std::initializer_list<std::pair<const char*, fb::Value>> params) {
  // The failed query had a transaction of its own, so the parts read before and after it are not
  // affected. Zero is neutral whether the caller adds or subtracts it.
  try {
    return MoneyOf(First(db, sql, params));
  } catch (const std::exception&) {
    return Currency();
  }
}

}  // namespace

base::TDateTime AccountingDay(fb::Attachment& db, base::TDateTime now) {
  // The whole part of a TDateTime is the day, the fraction is the time of day.
  const base::TDateTime today = base::TDateTime(static_cast<long long>(now));
  const fb::Value shift_time =
      First(db, "select cast(key_value as time) from s_settings where key_name = 'CASH_SHIFT_TIME'", {});
  // The 1e-9 of a day, under a tenth of a millisecond, absorbs rounding so that the exact shift
  // time still counts as yesterday. With a shift at 03:00 (0.125), 02:30 and 03:00 give yesterday
  // and 03:01 gives today. Without the setting the day is always today.
  if (!shift_time.IsNull() && now - today <= data::ToDateTime(shift_time) + 1e-9) {
    return today - 1;
  }
  return today;
}

// Starts from the closed cash checks and adjusts that sum by the switches. With sales of 1000, a
// rest of 200, movements of +380, no fiscal documents and services of 150, the proposal is 1430.
THandoverProposal ProposeHandover(fb::Attachment& db, int storage_id, int cashdesk_id,
                                  const THandoverOptions& options, base::TDateTime now) {
  THandoverProposal proposal;
  proposal.day = AccountingDay(db, now);
  const fb::Value day = DateValue(proposal.day);
  // Read without OptionalPart: if the sales themselves cannot be read, the error reaches the
  // caller instead of a proposal that lacks them.
  proposal.total =
      MoneyOf(First(db,
                    "select coalesce(sum(sll_summ), 0) from out_check where doc_date = :d and storage = :s "
                    "and cachedesk = :c and commited = 1 and deleted = 0 and pay_form = 1",
                    {{"d", day}, {"s", storage_id}, {"c", cashdesk_id}}));
  // Takes a single row, the latest by date and then by id; a desk with no earlier hand-over adds
  // zero.
  if (options.previous_day_include) {
    proposal.total +=
        OptionalPart(db,
                     "select first 1 rest_summ from s_cash where storage = :s and cachedesk = :c and "
                     "p_date < current_date order by p_date desc, id desc",
                     {{"s", storage_id}, {"c", cashdesk_id}});
  }
  // The cash rows of the day: movements and the cash parts of mixed payments of closed checks.
  if (options.money_include) {
    // Money in counts as plus and money out as minus: 500 in and 120 out add 380. "is distinct
    // from" also keeps rows whose doc_type is NULL, which "<>" would drop. The fiscal sum that
    // follows moves time stamps back by fiscal_minutes_ahead before taking their date: with 60
    // minutes, a document stamped 00:30 belongs to the day before.
    proposal.total += OptionalPart(
        db,
        "select coalesce(sum(case when m.incoming = 1 then m.pay_summ else -m.pay_summ end), 0) "
        "from m_money m where cast(m.pay_date as date) = :d and m.storage = :s and "
        "m.cachedesk = :c and m.commited = 1 and m.deleted = 0 and m.pay_form = 1 and "
        "(m.doc_type is distinct from :check_type or exists (select 1 from out_check c where c.id = "
        "m.doc_id and c.commited = 1 and c.deleted = 0))",
        {{"d", day}, {"s", storage_id}, {"c", cashdesk_id}, {"check_type", CodeOf(DocType::kSalesCheck)}});
    // Service cash through the desk's fiscal register is booked as its fiscal documents alone.
    proposal.total += OptionalPart(
        db,
        "select coalesce(sum(iif(d.doc_subtype = :cash_in, d.doc_sum, -d.doc_sum)), 0) from rro_docs d join "
        "r_cachedesks k on k.rro_id = d.rro_id where k.id = :c and d.doc_type = :kind and d.doc_subtype in "
        "(:cash_in, :cash_out) and d.doc_status = :confirmed and cast(dateadd(cast(:back as integer) minute "
        "to d.doc_timestamp) as date) = "
        ":d",
        {{"d", day},
         {"c", cashdesk_id},
         {"back", -options.fiscal_minutes_ahead},
         {"kind", CodeOf(FiscalDocKind::kCheck)},
         {"cash_in", CodeOf(FiscalDocSubtype::kCashIn)},
         {"cash_out", CodeOf(FiscalDocSubtype::kCashOut)},
         {"confirmed", CodeOf(FiscalDocStatus::kConfirmed)}});
  }
  if (options.service_include) {
    proposal.total -=
        OptionalPart(db,
                     "select coalesce(sum(b.amount * b.sll_price), 0) from out_checkbody b join out_check "
                     "c on c.id = b.check_id join r_tovar t on t.id = b.tovar_id where c.doc_date = :d "
                     "and c.storage = :s and c.cachedesk = :c and c.commited = 1 and c.deleted = 0 and "
                     "b.deleted = 0 and t.ttype = 2",
                     {{"d", day}, {"s", storage_id}, {"c", cashdesk_id}});
  }
  return proposal;
}

// rdb$database has exactly one row, so the left join gives a result even when the desk was never
// handed over; the rest is then 0 and, with p_time null, movements of any age count. With a rest
// of 300, then 200 in and 50 out, the result is 450. Rows without p_time sort last and are used
// only if no row has one.
Currency CashSinceHandover(fb::Attachment& db, int storage_id, int cashdesk_id) {
  // A movement is dated by the day it is booked for, not by when it was made: its last change tells
  // whether it came after the hand-over.
  return MoneyOf(
      First(db,
            "select coalesce(h.rest_summ, 0) + (select coalesce(sum(iif(m.incoming = 1, "
            "m.pay_summ, -m.pay_summ)), 0) from m_money m where m.storage = :s and "
            "m.cachedesk = :c and m.commited = 1 and m.deleted = 0 and m.pay_form = 1 and "
            "(h.p_time is null or coalesce(m.last_change, m.pay_date) > h.p_time) and "
            "(m.doc_type is distinct from :check_type or exists (select 1 from out_check c "
            "where c.id = m.doc_id and c.commited = 1 and c.deleted = 0))) "
            "from rdb$database left join (select first 1 p_time, rest_summ from s_cash "
            "where storage = :s and cachedesk = :c "
            "order by p_time desc nulls last, p_date desc, id desc) h on 1 = 1",
            {{"s", storage_id}, {"c", cashdesk_id}, {"check_type", CodeOf(DocType::kSalesCheck)}}));
}

// Two steps: fetch the statement's text from s_blockexecs, then run it and join its rows. A
// statement that returns no rows gives an empty body, which is not the same as none.
std::optional<std::string> CashReportMailBody(fb::Attachment& db, base::TDateTime day) {
  const fb::Value sql =
      First(db,
            "select first 1 block_sql from s_blockexecs where block_name = 'CASHREPORT_MAIL' "
            "and block_active = 1 order by id",
            {});
  if (sql.IsNull() || sql.AsString().empty()) {
    return std::nullopt;
  }
  fb::Transaction tx(db, fb::TransactionParams::ReadCommitted());
  tx.Start();
  fb::Statement report(tx, sql.AsString());
  // The date is bound only if the statement names this parameter, so a report may do without it.
  if (report.FindParam("REPORT_DATE")) {
    report.SetParam("REPORT_DATE", DateValue(day));
  }
  report.Execute();
  std::string body;
  while (report.Fetch()) {
    // A NULL column still makes a line: rows "A", NULL, "B" give "A", a blank line and "B".
    body += (report.IsNull(0) ? std::string() : report.Get(0).AsString()) + "\r\n";
  }
  tx.Commit();
  return body;
}

// count(*) returns a row even when nothing matches, so the value read is never null.
int OpenChecksOfDay(fb::Attachment& db, base::TDateTime day, int storage_id, int cashdesk_id) {
  return static_cast<int>(
      First(db,
            "select count(*) from out_check where doc_date = :d and storage = :s and cachedesk = "
            ":c and commited = 0 and deleted = 0",
            {{"d", DateValue(day)}, {"s", storage_id}, {"c", cashdesk_id}})
          .AsInt64());
}

// The result has a sign: with a usual hour of 20 it is 3 at 17 o'clock and -2 at 22. It covers the
// hand-overs of all storages and desks, and with none in the period the current hour stands in for
// the average, which gives 0.
int HandoverHourDeviation(fb::Attachment& db) {
  return static_cast<int>(
      First(db,
            "select coalesce(cast(avg(extract(hour from p_time)) as integer), "
            "extract(hour from current_time)) - extract(hour from current_time) from s_cash "
            "where p_date > current_date - 100",
            {})
          .AsInt64());
}

// A repeated hand-over also renews p_time, so CashSinceHandover then counts movements from the
// later moment.
void WriteHandover(fb::Attachment& db, const THandover& handover, int storage_id, int cashdesk_id) {
  fb::Transaction tx(db, fb::TransactionParams::WriteReadCommitted());
  tx.Start();
  fb::Statement write(
      tx,
      "update or insert into s_cash (p_date, pass_summ, p_note, rest_summ, storage, cachedesk, "
      "operator, use_tomorrow, p_time) values (:d, :pass, :note, :rest, :s, :c, :w, :t, "
      "current_timestamp) matching (p_date, storage, cachedesk)");
  write.SetParam("d", DateValue(handover.day));
  // Sent as a scaled integer and not as a double, so the amount is exact: 250 goes out as 2500000
  // with scale -4.
  write.SetParam("pass", fb::Numeric{handover.passed.Raw(), -4});
  write.SetParam("note", handover.note);
  write.SetParam("rest", fb::Numeric{handover.rest.Raw(), -4});
  write.SetParam("s", storage_id);
  write.SetParam("c", cashdesk_id);
  write.SetParam("w", handover.worker);
  write.SetParam("t", handover.use_tomorrow ? 1 : 0);
  write.Execute();
  tx.Commit();
}

THandoverLogin CheckLogin(fb::Attachment& db, const std::string& login, const std::string& password) {
  // The database counts every attempt in a write of its own; another attempt at the same name at
  // that moment is waited for, not taken for an error.
  fb::Transaction tx(
      db, fb::TransactionParams{"write", "read_committed", "rec_version", "wait", "lock_timeout=10"});
  tx.Start();
  fb::Statement check(tx, "execute procedure login_user(:u, :p)");
  check.SetParam("u", login);
  check.SetParam("p", password);
  check.Execute();
  THandoverLogin result;
  // The procedure's single output row is read without Fetch. A NULL output becomes -1, which for
  // the rights is below 1 and so means refused.
  result.user_id = check.IsNull(0) ? -1 : static_cast<int>(check.Get(0).AsInt64());
  result.rights = check.IsNull(1) ? -1 : static_cast<int>(check.Get(1).AsInt64());
  tx.Commit();
  return result;
}

// Turns unreadable text into zero, just like blank text; a caller that must tell the two apart
// needs TryParseHandoverAmount.
Currency ParseHandoverAmount(const std::string& text) {
  return TryParseHandoverAmount(text).value_or(Currency());
}

std::optional<Currency> TryParseHandoverAmount(const std::string& text) {
  if (text.find_first_not_of(" \t") == std::string::npos) {
    return Currency();
  }
  std::string point = text;
  // The invariant settings expect a point, so "12,50" is parsed as "12.50" whatever the machine's
  // locale.
  std::replace(point.begin(), point.end(), ',', '.');
  return base::TryStrToCurr(point, base::InvariantFormatSettings());
}

}  // namespace common
