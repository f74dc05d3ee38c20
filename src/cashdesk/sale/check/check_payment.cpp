/*
 * Stores how a check was paid, checks typed payment parts, and works out how a return is paid
 * back. PayCheck replaces the check's money rows and its payment form in one transaction. A check
 * paid wholly in cash or by terminal gets no money row from it, so PaidParts takes those from the
 * head and reads rows for the other forms. ReturnPaymentParts builds on PaidParts, for the sale
 * and for its earlier returns. Amounts carry four decimals, and a due sum counts as covered when
 * the difference is under one kopeck.
 */
#include "cashdesk/sale/check/check_payment.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/numbers/format_float.h"
#include "base/numbers/format_settings.h"

#include "common/core/shop/shop_codes.h"
#include "common/core/sql/bound_sql.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace cashdesk {
namespace {

using base::Currency;

// Raw units are ten-thousandths, so 100 of them make 0.01.
const Currency kCent = Currency::FromRaw(100);

// The limit is strict: for 100.00 due, 99.995 covers it and 99.99 does not. The difference is
// taken by size, so overpaying by a kopeck fails as well, and negative sums work the same way.
bool Covers(Currency part, Currency due) {
  const Currency diff = part - due;
  return (diff < Currency() ? -diff : diff) < kCent;
}

// The raw value is already scaled by four decimals, so nothing is rounded: 12.50 goes over as
// 125000 with scale -4.
fb::Numeric ToNumeric(Currency value) {
  return fb::Numeric{value.Raw(), -4};
}

// Buyer, date and operator stay database values, so that a null in the head can be passed on to
// the money rows as null.
struct TCheckHead {
  std::string number;
  fb::Value buyer;
  fb::Value doc_date;
  fb::Value operator_id;
  Currency due;
  int pay_form = pay_form::kCash;
};

TCheckHead ReadHead(fb::Transaction& tx, int check_id) {
  fb::Statement head(
      tx,
      "select number, ext_contragent, doc_date, operator, sll_summ, pay_form, storage, cachedesk "
      "from out_check where id = :id");
  head.SetParam("id", check_id);
  head.Execute();
  // PayCheck reads the head before it withdraws anything, so an unknown check id throws before the
  // first write.
  if (!head.Fetch()) {
    throw std::runtime_error("Не можу знайти чек " + std::to_string(check_id));
  }
  TCheckHead result;
  result.number = head.Get(0).AsString();
  result.buyer = head.Get(1);
  result.doc_date = head.Get(2);
  result.operator_id = head.Get(3);
  // Rescaling to four decimals first makes the number match Currency's raw units whatever scale
  // the column has. A null sum counts as zero.
  result.due = head.IsNull(4) ? Currency() : Currency::FromRaw(head.Get(4).AsNumeric().Rescaled(-4).value);
  // A head without a form counts as paid in cash, as it does in PaidParts.
  result.pay_form = head.IsNull(5) ? pay_form::kCash : static_cast<int>(head.Get(5).AsInt64());
  return result;
}

// One money row of a part; the bank account and currency follow the part's kind.
struct TPartRow {
  enum class Kind { kBonus, kCertificate, kCash, kTerminal } kind;
  Currency amount;
  std::string destination;
};

// Writes the money rows of one check inside the caller's transaction. It keeps references to the
// transaction and the head, so both must outlive it; the operator is settled once, in the
// constructor, for all rows.
class MoneyWriter {
 public:
  MoneyWriter(fb::Transaction& tx, int check_id, const TCheckHead& head, int certificate_account,
              int storage_id, int cashdesk_id)
      : tx_(tx), check_id_(check_id), head_(head), certificate_account_(certificate_account) {
    operator_ = head.operator_id;
    if (operator_.IsNull()) {
      // A check without its worker is paid in the name of the desk's last closing worker.
      operator_ =
          common::QueryBound(tx,
                             "select first 1 operator from out_check where storage = :s and cachedesk = :c "
                             "and commited = 1 order by id desc",
                             {{"s", storage_id}, {"c", cashdesk_id}});
    }
    storage_ = storage_id;
    cashdesk_ = cashdesk_id;
  }

  void Write(const TPartRow& part) {
    fb::Value currency;
    fb::Value bank;
    switch (part.kind) {
      case TPartRow::Kind::kBonus:
        currency = common::QueryBound(
            tx_, "select first 1 id from r_currencies where internal = 1 and name = 'Бонус'", {});
        bank = common::QueryBound(
            tx_,
            "select first 1 id from r_banks where cagent = :b and currency_id = (select first 1 id from "
            "r_currencies where internal = 1)",
            {{"b", head_.buyer}});
        break;
      case TPartRow::Kind::kCertificate:
        currency = common::QueryBound(
            tx_, "select first 1 id from r_currencies where internal = 1 and name = 'Сертифікат'", {});
        // The certificate's account comes from the caller, not from the buyer's accounts.
        // PaidParts reads it back from ext_bank_id, so that a return can name the same
        // certificate.
        bank = certificate_account_;
        break;
      case TPartRow::Kind::kCash:
      case TPartRow::Kind::kTerminal:
        currency =
            common::QueryBound(tx_, "select first 1 id from r_currencies where internal = 0 order by id", {});
        bank = common::QueryBound(
            tx_, "select first 1 id from r_banks where cagent = :b and currency_id = 1 order by is_default",
            {{"b", head_.buyer}});
        break;
    }
    // Terminal, bonus and certificate rows share the non-cash form and type 1. What tells them
    // apart later is the currency chosen above, which PaidParts sorts them by, so the two methods
    // must change together.
    const bool cash = part.kind == TPartRow::Kind::kCash;
    fb::Statement insert(
        tx_,
        "insert into m_money (doc_id, doc_type, pay_date, pay_summ, pay_form, ext_contragent, "
        "destination, incoming, operator, pay_type, currency, cource, storage, cachedesk, "
        "ext_bank_id, commited) values (:doc, :doc_type, :date, :summ, :form, :buyer, :destination, 1, "
        ":operator, :type, :currency, 1, :storage, :cashdesk, :bank, 1)");
    insert.SetParam("doc", check_id_);
    insert.SetParam("doc_type", common::CodeOf(common::DocType::kSalesCheck));
    insert.SetParam("date", head_.doc_date);
    insert.SetParam("summ", ToNumeric(part.amount));
    insert.SetParam("form", cash ? pay_form::kCash : pay_form::kNonCash);
    insert.SetParam("buyer", head_.buyer);
    insert.SetParam("destination", part.destination);
    insert.SetParam("operator", operator_);
    insert.SetParam("type", cash ? 3 : 1);
    insert.SetParam("currency", currency);
    insert.SetParam("storage", storage_);
    insert.SetParam("cashdesk", cashdesk_);
    insert.SetParam("bank", bank);
    insert.Execute();
  }

 private:
  fb::Transaction& tx_;
  int check_id_;
  const TCheckHead& head_;
  int certificate_account_;
  fb::Value operator_;
  int storage_ = 0;
  int cashdesk_ = 0;
};

// The order of the two updates matters: the second takes only rows that are no longer committed,
// so a committed row has to pass through the first. Run the other way round, it would end up
// uncommitted but not deleted. The rows themselves stay in the table.
void Withdraw(fb::Transaction& tx, int check_id) {
  for (const char* sql :
       {"update m_money set commited = 0 where doc_id = :id and doc_type = :type and deleted = 0 and "
        "commited = 1",
        "update m_money set deleted = 1 where doc_id = :id and doc_type = :type and deleted = 0 and "
        "commited = 0"}) {
    common::ExecuteBound(tx, sql, {{"id", check_id}, {"type", common::CodeOf(common::DocType::kSalesCheck)}});
  }
}

}  // namespace

TPaymentOutcome PayCheck(fb::Attachment& db, int check_id, const TPaymentParts& parts, int storage_id,
                         int cashdesk_id) {
  const auto small = [](Currency value) { return (value < Currency() ? -value : value) < kCent; };
  // With each part under a kopeck there is nothing to pay: no transaction is opened and an earlier
  // payment stays as it was.
  if (small(parts.bonus) && small(parts.certificate) && small(parts.cash) && small(parts.terminal)) {
    return {};
  }
  // Withdrawing the old rows, writing the new ones and changing the form share one commit, so
  // others do not see the check with its old payment gone and the new one missing.
  fb::Transaction tx(db, fb::TransactionParams::WriteReadCommitted());
  tx.Start();
  const TCheckHead head = ReadHead(tx, check_id);
  Withdraw(tx, check_id);
  MoneyWriter money(tx, check_id, head, parts.certificate_account, storage_id, cashdesk_id);
  TPaymentOutcome outcome;
  const std::string number = head.number;
  // The first part that covers the due sum alone decides the form. Cash and terminal then write no
  // money row, while bonus and certificate write one, because their shared non-cash form does not
  // say which of them paid.
  if (Covers(parts.cash, head.due)) {
    outcome = {true, pay_form::kCash, parts.cash};
  } else if (Covers(parts.bonus, head.due)) {
    outcome = {true, pay_form::kNonCash, parts.bonus};
    money.Write({TPartRow::Kind::kBonus, parts.bonus, "Оплата за чек №" + number + " з бонусного рахунку."});
  } else if (Covers(parts.certificate, head.due)) {
    outcome = {true, pay_form::kNonCash, parts.certificate};
    money.Write(
        {TPartRow::Kind::kCertificate, parts.certificate, "Оплата за чек №" + number + " сертифікатом."});
  } else if (Covers(parts.terminal, head.due)) {
    outcome = {true, pay_form::kTerminal, parts.terminal};
  } else {
    // No single part is enough: with 100 due, 60 in cash and 40 by terminal make a mixed payment
    // with two rows. There is no single amount to report, hence the empty optional.
    outcome = {true, pay_form::kMixed, std::nullopt};
    const TPartRow rows[] = {
        {TPartRow::Kind::kBonus, parts.bonus, "Часткова оплата за чек №" + number + " з бонусного рахунку."},
        {TPartRow::Kind::kCertificate, parts.certificate,
         "Часткова оплата за чек №" + number + " сертифікатом."},
        {TPartRow::Kind::kCash, parts.cash, "Часткова оплата за чек №" + number + " готівкою."},
        {TPartRow::Kind::kTerminal, parts.terminal, "Часткова оплата за чек №" + number + " по терміналу."},
    };
    // A return's parts are negative: their size counts.
    for (const TPartRow& row : rows) {
      if ((row.amount < Currency() ? -row.amount : row.amount) > kCent) {
        money.Write(row);
      }
    }
  }
  // A null form was read as cash, so paying such a check in cash leaves the column null.
  if (outcome.pay_form != head.pay_form) {
    fb::Statement form(tx, "update out_check set pay_form = :form where id = :id");
    form.SetParam("form", outcome.pay_form);
    form.SetParam("id", check_id);
    form.Execute();
  }
  tx.Commit();
  return outcome;
}

// Returns the first refusal found, or nothing when the parts are acceptable. The order of the
// tests therefore decides which message and which field the cashier gets.
std::optional<TPaymentRefusal> CheckPaymentParts(const TPaymentParts& parts, const TPaymentLimits& limits) {
  const auto money = [](Currency value) { return base::FormatCurr("0.00", value) + " грн"; };
  const std::pair<TPaymentPart, Currency> each[] = {{TPaymentPart::kCash, parts.cash},
                                                    {TPaymentPart::kTerminal, parts.terminal},
                                                    {TPaymentPart::kBonus, parts.bonus},
                                                    {TPaymentPart::kCertificate, parts.certificate}};
  // A return (a negative amount due) pays the buyer back: its parts are negative and are measured
  // by their size, like a sale's.
  const bool paying_back = limits.due < Currency();
  // Turns a return's figures positive, so one set of comparisons serves both directions. With -50
  // due, a part of -50 has size 50 and passes, while +50 has size -50 and is refused as the wrong
  // sign.
  const auto size = [paying_back](Currency value) { return paying_back ? -value : value; };
  for (const auto& [part, amount] : each) {
    if (size(amount) < Currency()) {
      return TPaymentRefusal{part, paying_back
                                       ? "Повернення виплачують покупцеві: сума оплати має бути від'ємною."
                                       : "Сума оплати не може бути від'ємною."};
    }
  }
  // Balances limit spending only; a return gives bonuses and certificate money back, so it skips
  // both tests.
  if (!paying_back && parts.bonus > limits.bonus_balance) {
    return TPaymentRefusal{TPaymentPart::kBonus,
                           "Бонусів доступно лише " + money(limits.bonus_balance) + "."};
  }
  if (!paying_back && parts.certificate > limits.certificate_balance) {
    return TPaymentRefusal{TPaymentPart::kCertificate,
                           "На сертифікаті доступно лише " + money(limits.certificate_balance) + "."};
  }
  // Only terminal and cash are measured against the due sum one by one. Too large a bonus or
  // certificate part is caught by the total below: with 100 due and 200 available, a bonus of 120
  // is refused there.
  if (size(parts.terminal) > size(limits.due)) {
    return TPaymentRefusal{TPaymentPart::kTerminal,
                           "Карткою можна сплатити не більше суми до оплати " + money(limits.due) + "."};
  }
  if (size(parts.cash) > size(limits.due)) {
    return TPaymentRefusal{TPaymentPart::kCash, "Готівкою можна сплатити не більше суми до оплати " +
                                                    money(limits.due) +
                                                    ". Решту рахує поле \"Оплачено\" вікна продажу."};
  }
  // The sign test above leaves no parts of opposite sign, so they cannot cancel out and a zero
  // total really means nothing was entered. With 100.00 due, 60.00 and 39.99 are refused, being a
  // whole kopeck short.
  const Currency total = parts.cash + parts.terminal + parts.bonus + parts.certificate;
  // Nothing typed is no payment: the check keeps the one it has.
  if (total != Currency() && !Covers(total, limits.due)) {
    return TPaymentRefusal{
        TPaymentPart::kTotal,
        "Сума оплат " + money(total) + " не дорівнює сумі до оплати " + money(limits.due) + "."};
  }
  return std::nullopt;
}

namespace {

Currency MoneyValue(const fb::Value& value) {
  return value.IsNull() ? Currency() : Currency::FromRaw(value.AsNumeric().Rescaled(-4).value);
}

Currency Abs(Currency value) {
  return value < Currency() ? -value : value;
}

// Adds the amounts only; the left side keeps its own certificate account. ReturnPaymentParts
// relies on this to hold on to the sale's account.
TPaymentParts& operator+=(TPaymentParts& a, const TPaymentParts& b) {
  a.bonus += b.bonus;
  a.certificate += b.certificate;
  a.cash += b.cash;
  a.terminal += b.terminal;
  return a;
}

// Works on a copy, so the certificate account passes through unchanged.
TPaymentParts Negated(TPaymentParts parts) {
  parts.bonus = -parts.bonus;
  parts.certificate = -parts.certificate;
  parts.cash = -parts.cash;
  parts.terminal = -parts.terminal;
  return parts;
}

// The share of a part that a return of `size` out of `total` takes, to the kopeck.
Currency Share(Currency part, Currency size, Currency total) {
  // Nothing left to share out; this also keeps the division below away from zero.
  if (total <= Currency()) {
    return Currency();
  }
  // For a part of 33.33, a return of 50 out of 100 gives 16.665, rounded to 16.67. The cap stops
  // rounding from giving back more than the part holds.
  return std::min((part * size / total).Round(2, base::RoundingMode::kHalfAwayFromZero), part);
}

}  // namespace

// Amounts keep the sign they are stored with, so a return's parts come out negative. An unknown
// check gives all zeros, not an error.
TPaymentParts PaidParts(fb::Transaction& tx, int check_id) {
  TPaymentParts parts;
  fb::Statement head =
      common::RunBound(tx, "select pay_form, sll_summ from out_check where id = :id", {{"id", check_id}});
  if (!head.Fetch()) {
    return parts;
  }
  const int form = head.IsNull(0) ? pay_form::kCash : static_cast<int>(head.Get(0).AsInt64());
  const Currency summ = MoneyValue(head.Get(1));
  head.Close();
  // For these two forms the head's sum is the whole payment, since PayCheck leaves no row to read.
  if (form == pay_form::kCash) {
    parts.cash = summ;
    return parts;
  }
  if (form == pay_form::kTerminal) {
    parts.terminal = summ;
    return parts;
  }
  // Rows that PayCheck has withdrawn are marked deleted and uncommitted, so the filter keeps
  // replaced payments out of the sums.
  fb::Statement rows = common::RunBound(
      tx,
      "select m.pay_form, m.pay_summ, coalesce(c.internal, 0), c.name, m.ext_bank_id from m_money m left "
      "join r_currencies c on c.id = m.currency where m.doc_type = :type and m.doc_id = :id and "
      "m.deleted = 0 and m.commited = 1 order by m.id",
      {{"type", common::CodeOf(common::DocType::kSalesCheck)}, {"id", check_id}});
  while (rows.Fetch()) {
    const Currency amount = MoneyValue(rows.Get(1));
    // Cash has to be tested first: its rows carry a non-internal currency too and would otherwise
    // be counted as terminal. Of the rest, a non-internal or missing currency means terminal, the
    // internal one with the certificate's name a certificate, and another internal one bonuses.
    if (!rows.Get(std::size_t{0}).IsNull() && rows.Get(std::size_t{0}).AsInt64() == pay_form::kCash) {
      parts.cash += amount;
    } else if (rows.Get(2).AsInt64() == 0) {
      parts.terminal += amount;
    } else if (rows.Get(3).AsString() == "Сертифікат") {
      parts.certificate += amount;
      if (!rows.Get(4).IsNull()) {
        parts.certificate_account = static_cast<int>(rows.Get(4).AsInt64());
      }
    } else {
      parts.bonus += amount;
    }
  }
  rows.Close();
  return parts;
}

// Proposes the parts for paying back a return, as negative amounts. Gives nothing when the check
// does not exist or names no sale it returns.
std::optional<TPaymentParts> ReturnPaymentParts(fb::Attachment& db, int return_check) {
  fb::Transaction tx(db, fb::TransactionParams::ReadCommitted());
  tx.Start();
  fb::Statement head = common::RunBound(tx, "select return_of, sll_summ from out_check where id = :id",
                                        {{"id", return_check}});
  if (!head.Fetch() || head.IsNull(0)) {
    return std::nullopt;
  }
  const int sale = static_cast<int>(head.Get(std::size_t{0}).AsInt64());
  // A return's sum is negative; the shares below are worked out on its positive size.
  const Currency size = -MoneyValue(head.Get(1));
  head.Close();
  // What the sale's payment still holds after its other closed returns.
  TPaymentParts left = PaidParts(tx, sale);
  fb::Statement earlier = common::RunBound(
      tx, "select id from out_check where return_of = :sale and id <> :id and commited = 1 and deleted = 0",
      {{"sale", sale}, {"id", return_check}});
  // The ids are collected and the cursor closed before PaidParts runs its own queries in the same
  // transaction.
  std::vector<int> returns;
  while (earlier.Fetch()) {
    returns.push_back(static_cast<int>(earlier.Get(std::size_t{0}).AsInt64()));
  }
  earlier.Close();
  for (const int id : returns) {
    // Earlier returns hold negative amounts, so adding them subtracts: 100 by terminal with 30
    // already returned leaves 70.
    left += PaidParts(tx, id);
  }
  tx.Commit();
  const Currency total = left.bonus + left.certificate + left.cash + left.terminal;
  TPaymentParts back;
  back.certificate_account = left.certificate_account;
  // True when the return comes within less than a kopeck of what is left, or exceeds it. With
  // 70.00 left, 70.00 takes this branch and 69.99 is still shared out.
  if (size + kCent > total) {
    back = left;  // the last return: exactly what is left, the cash part taking any difference
    back.cash += size - total;
  } else {
    // Each part gives back in proportion to what it still holds, and cash takes the remainder, so
    // rounding never changes the sum. From 60 by terminal and 40 in cash, a return of 25 takes 15
    // and 10.
    back.bonus = Share(left.bonus, size, total);
    back.certificate = Share(left.certificate, size, total);
    back.terminal = Share(left.terminal, size, total);
    back.cash = size - back.bonus - back.certificate - back.terminal;
  }
  return Negated(back);
}

// Compares the four amounts only; a different certificate account does not make the parts differ.
bool SameParts(const TPaymentParts& a, const TPaymentParts& b) {
  return Abs(a.bonus - b.bonus) < kCent && Abs(a.certificate - b.certificate) < kCent &&
         Abs(a.cash - b.cash) < kCent && Abs(a.terminal - b.terminal) < kCent;
}

// Lists the parts of a kopeck or more by size, so a return reads like a sale. The format settings
// are passed explicitly, and the text is empty when there is nothing to list.
std::string PartsText(const TPaymentParts& parts) {
  std::string text;
  const std::pair<const char*, Currency> each[] = {{"бонусами", parts.bonus},
                                                   {"сертифікатом", parts.certificate},
                                                   {"карткою", parts.terminal},
                                                   {"готівкою", parts.cash}};
  for (const auto& [name, amount] : each) {
    if (Abs(amount) >= kCent) {
      text += (text.empty() ? "" : ", ") + std::string(name) + " " +
              base::CurrToStrF(Abs(amount), base::FloatFormat::kFixed, 2, base::UkrainianFormatSettings());
    }
  }
  return text;
}

// 200 paid for 150 due gives 50; an exact or smaller payment gives no value rather than zero.
std::optional<Currency> CheckChange(Currency paid, Currency due) {
  if (paid > due) {
    return paid - due;
  }
  return std::nullopt;
}

// Opens a short read transaction of its own, for callers that have none. Inside a running
// transaction the other overload is the one to use, as it also sees changes not committed yet.
Currency CashPartOfCheck(fb::Attachment& db, int check_id) {
  fb::Transaction tx(db, fb::TransactionParams::ReadCommitted());
  tx.Start();
  const Currency cash = CashPartOfCheck(tx, check_id);
  tx.Commit();
  return cash;
}

// PayCheck writes a cash row only for a mixed payment. When no amount is found the result is zero.
Currency CashPartOfCheck(fb::Transaction& tx, int check_id) {
  const fb::Value value = common::QueryBound(
      tx,
      "select pay_summ from m_money where doc_type = :TYPE and doc_id = :id and pay_form "
      "= :FORM and deleted = 0",
      {{"TYPE", common::CodeOf(common::DocType::kSalesCheck)}, {"id", check_id}, {"FORM", pay_form::kCash}});
  // Exact: the payment's four decimals are the money value's own.
  return value.IsNull() ? Currency() : Currency::FromRaw(value.AsNumeric().Rescaled(-4).value);
}

}  // namespace cashdesk
