/*
 * Dates, proposes and books single cash movements between a desk and a counterparty.
 * CashMovementDay picks the day, CounterpartyTypeAndAlias supplies the type and name that
 * ProposeForCounterparty turns into a direction, reason and sum, and WriteCashMovement inserts the
 * row into m_money. Proposing only reads; the write is a separate call with the values finally
 * chosen. Database work goes through InOwnTransaction, so these steps do not share a transaction.
 */
#include "common/core/shop/cash_movement.h"

#include <cmath>

#include "common/core/sql/bound_sql.h"
#include "common/core/sql/own_transaction.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace common {
namespace {

// 06:00 as a fraction of a day, 0.25.
constexpr double kMorning = 6.0 / 24.0;
// The hand-over queries select pay_form = 1, so a movement booked with another value would be
// missing from their sums.
constexpr int kCashForm = 1;

double TimeOfDay(base::TDateTime moment) {
  return moment - std::floor(moment);
}

// The SQL must name its parameter :P. A sum over no rows is NULL and gives zero.
base::Currency QuerySum(fb::Transaction& t, std::string_view sql, int counterparty_id) {
  const fb::Value value = QueryBound(t, sql, {{"P", counterparty_id}});
  return value.IsNull() ? base::Currency() : base::Currency::FromDouble(value.AsDouble());
}

// The prompt text left in the field counts as nothing typed.
bool EmptyReason(const std::string& reason) {
  return reason.empty() || reason == kCashReasonPrompt;
}

}  // namespace

base::TDateTime CashMovementDay(fb::Attachment& db, base::TDateTime now) {
  const double time = TimeOfDay(now);
  const base::TDateTime today = std::floor(now);
  // Before 06:00 the answer is yesterday whatever the setting says, and no query is made.
  if (time < kMorning) {
    return today - 1;
  }
  const fb::Value shift = InOwnTransaction(db, [](fb::Transaction& t) {
    return QueryBound(t, "select cast(key_value as time) from s_settings where key_name = 'CASH_SHIFT_TIME'");
  });
  // No row or a NULL setting holds no Time, and the day stays today. Only a shift after 06:00
  // changes anything here: with 08:00, 07:30 (0.3125 < 0.3333) is yesterday, while 08:00 itself is
  // today.
  if (shift.Is<fb::Time>()) {
    const fb::Time& at = shift.Get<fb::Time>();
    if (time < (at.hour * 3600.0 + at.minute * 60.0 + at.second) / 86400.0) {
      return today - 1;
    }
  }
  return today;
}

std::pair<int, std::string> CounterpartyTypeAndAlias(fb::Attachment& db, int counterparty_id) {
  return InOwnTransaction(db, [&](fb::Transaction& t) {
    fb::Statement row =
        RunBound(t, "select ctype, alias from r_contragents where id = :P1", {{"P1", counterparty_id}});
    // An unknown id and a NULL type both give -1, which matches no case in ProposeForCounterparty
    // and leaves its proposal at the defaults.
    if (!row.Fetch()) {
      return std::pair<int, std::string>(-1, std::string());
    }
    return std::pair<int, std::string>(row.IsNull(0) ? -1 : static_cast<int>(row.Get(0).AsInt64()),
                                       row.IsNull(1) ? std::string() : row.Get(1).AsString());
  });
}

TCashProposal ProposeForCounterparty(fb::Attachment& db, int counterparty_id, int counterparty_type,
                                     const std::string& alias, base::Currency current_sum,
                                     const std::string& current_reason) {
  TCashProposal proposal;
  InOwnTransaction(db, [&](fb::Transaction& t) {
    switch (counterparty_type) {
      case 2:
      case 5:  // suppliers: pay what is owed to them
        proposal.incoming = false;
        // For suppliers, input already made is respected: a typed reason leaves proposal.reason
        // unset, and the balance is queried only while the current sum is below 0.01 (raw 100).
        // Clients, workers and distributors get a new reason and sum regardless.
        if (EmptyReason(current_reason)) {
          proposal.reason = "Розрахунки з постачальником " + alias;
        }
        if (current_sum < base::Currency::FromRaw(100)) {
          proposal.sum =
              QuerySum(t, "select saldo_incfin - saldo_outfin from getcalcs_cagent1(null, :P, null, null)",
                       counterparty_id);
        }
        break;
      case 3:
      case 4:
      case 9:  // clients: take what they owe
        proposal.incoming = true;
        proposal.reason = "Розрахунки з клієнтом " + alias;
        // The supplier's difference with its sides swapped: saldo_outfin 700 and saldo_incfin 500
        // propose 200 here and would give -200 there.
        proposal.sum =
            QuerySum(t, "select saldo_outfin - saldo_incfin from getcalcs_cagent1(null, :P, null, null)",
                     counterparty_id);
        break;
      case 6:
      case 7:  // workers: an advance
        proposal.incoming = false;
        proposal.reason = "Аванс для працівника " + alias;
        proposal.sum = base::Currency();
        break;
      case 8: {  // distributors: their commission not yet paid out
        proposal.incoming = false;
        proposal.reason = "Розрахунки з дистриб'ютором " + alias;
        const base::Currency earned =
            QuerySum(t, "select sum(marketer_summ) from s_netmarket where marketer_id = :P", counterparty_id);
        const base::Currency paid = QuerySum(
            t, "select coalesce(sum(pay_summ), 0) from m_money where ext_contragent = :P and incoming = 0",
            counterparty_id);
        const base::Currency owed = earned - paid;
        // Never negative: 900 earned and 650 paid propose 250, but 1000 paid proposes 0.
        proposal.sum = owed > base::Currency() ? owed : base::Currency();
        break;
      }
      default:
        break;
    }
  });
  return proposal;
}

// Returns the new row's id. The row is inserted with commited = 1, so the hand-over sums can count
// it at once.
int WriteCashMovement(fb::Attachment& db, const TCashMovement& movement, int storage_id, int cashdesk_id,
                      std::optional<int> pay_type) {
  const base::DateParts day = base::DecodeDate(movement.day);
  return InOwnTransaction(db, [&](fb::Transaction& t) {
    // The day chosen at the time of the movement.
    return QueryBoundInt(
        t,
        "insert into m_money (pay_date, pay_summ, pay_form, incoming, operator, ext_contragent, destination, "
        "commited, storage, cachedesk, pay_type) values (dateadd(datediff(day from current_date to cast(:D "
        "as date)) "
        "day to current_timestamp), :S, :F, :I, :O, :C, :R, 1, :ST, :CD, :PT) returning id",
        {{"D", fb::Date{day.year, day.month, day.day}},
         {"S", fb::Numeric{movement.sum.Raw(), -4}},
         {"F", kCashForm},
         {"I", movement.incoming ? 1 : 0},
         {"O", movement.operator_id},
         {"C", movement.counterparty_id > 0 ? fb::Value(movement.counterparty_id) : fb::Value()},
         {"R", movement.reason},
         {"ST", storage_id},
         {"CD", cashdesk_id},
         {"PT", pay_type ? fb::Value(*pay_type) : fb::Value()}});
  });
}

}  // namespace common
