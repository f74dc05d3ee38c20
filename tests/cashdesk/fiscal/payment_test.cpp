// The payment step of a check and its money rows, against a shop database.
#include <gtest/gtest.h>

#include "base/numbers/format_float.h"
#include "cashdesk/sale/check/check_payment.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "shop_database.h"

namespace cashdesk {
namespace {

using base::Currency;

Currency Money(double value) {
  return Currency::FromDouble(value);
}

// The defaulted comparison lets whole lists of rows be compared at once. It compares summ as an
// exact double, so an expected sum has to be the very value the database column gives back.
struct MoneyRow {
  int pay_form;
  double summ;
  std::string destination;
  bool operator==(const MoneyRow&) const = default;
};

// Payments run against a real database, and the tests read the stored rows back through separate
// transactions, so they check what was committed and not just what PayCheck returned.
class PaymentTest : public testing::Test {
 protected:
  // Commits each statement on its own, so that the code under test, which opens its own
  // transactions, sees the change.
  void Exec(const std::string& sql) {
    fb::Transaction tx(db_);
    tx.Start();
    db_.ExecuteImmediate(tx, sql);
    tx.Commit();
  }
  // A check of 100.00, number 77, bought by a regular client with a bonus account.
  int NewCheck(int pay_form = 1) {
    // The ids 900 and 500 are fixed, so a test calls this once and reuses the check it gets.
    Exec("insert into r_banks (id, cagent, name, currency_id) values (900, 3, 'Бонусний рахунок', 4)");
    Exec(
        "insert into out_check (id, number, ext_contragent, operator, storage, cachedesk, sll_summ, "
        "out_summ, "
        "pay_form) values (500, '77', 3, 2, 1, 1, 100, 100, " +
        std::to_string(pay_form) + ")");
    return 500;
  }
  // Withdrawn and uncommitted rows are filtered out, and ordering by id gives the rows in the
  // order they were written, which the expected lists rely on.
  std::vector<MoneyRow> LiveRows(int check) {
    fb::Transaction tx(db_);
    tx.Start();
    fb::Statement rows(
        tx,
        "select pay_form, pay_summ, destination from m_money where doc_type = 3 and doc_id = :id and "
        "deleted = 0 and commited = 1 order by id");
    rows.SetParam("id", check);
    rows.Execute();
    std::vector<MoneyRow> result;
    while (rows.Fetch()) {
      result.push_back(
          {static_cast<int>(rows.Get(0).AsInt64()), rows.Get(1).AsDouble(), rows.Get(2).AsString()});
    }
    return result;
  }
  // Reads the stored form, independently of the one PayCheck reports. The fetch result is not
  // tested, so the check has to exist.
  int PayForm(int check) {
    fb::Transaction tx(db_);
    tx.Start();
    fb::Statement form(tx, "select pay_form from out_check where id = :id");
    form.SetParam("id", check);
    form.Execute();
    form.Fetch();
    return static_cast<int>(form.Get(0).AsInt64());
  }

  // Declared before db_, whose initializer attaches through it; members are destroyed in reverse,
  // so the attachment closes first.
  testsupport::ShopDatabase shop_;
  fb::Attachment db_ = shop_.Attach();
};

// The positional parts are bonus, certificate, cash and terminal. One part that covers the sum
// sets the form: 1 for cash, 3 for terminal, 2 for bonus or certificate, and only form 2 writes a
// money row then. Otherwise the form is 5, payed stays empty and each part above 0.01 gets a row.
// Cash of 99.995 is 0.005 short of 100 and still covers, while 99.99 with 0.01 by terminal counts
// as mixed.
TEST_F(PaymentTest, TheFirstRuleThatFitsDecidesTheFormAndTheRows) {
  struct Case {
    const char* name;
    TPaymentParts parts;
    int pay_form;
    std::optional<double> payed;
    std::vector<MoneyRow> rows;
  } cases[] = {
      {"mixed 60/40, bonus first",
       {Money(60), {}, Money(40), {}},
       5,
       std::nullopt,
       {{2, 60, "Часткова оплата за чек №77 з бонусного рахунку."},
        {1, 40, "Часткова оплата за чек №77 готівкою."}}},
      {"cash within a cent covers", {{}, {}, Money(99.995), {}}, 1, 99.995, {}},
      {"a part of 0.02 gets its row",
       {Money(99.98), {}, {}, Money(0.02)},
       5,
       std::nullopt,
       {{2, 99.98, "Часткова оплата за чек №77 з бонусного рахунку."},
        {2, 0.02, "Часткова оплата за чек №77 по терміналу."}}},
      {"a part of exactly 0.01 gets none",
       {{}, {}, Money(99.99), Money(0.01)},
       5,
       std::nullopt,
       {{1, 99.99, "Часткова оплата за чек №77 готівкою."}}},
      {"bonus covers",
       {Money(100), {}, {}, {}},
       2,
       100,
       {{2, 100, "Оплата за чек №77 з бонусного рахунку."}}},
      {"certificate covers",
       {{}, Money(100), {}, {}, 901},
       2,
       100,
       {{2, 100, "Оплата за чек №77 сертифікатом."}}},
      {"terminal covers", {{}, {}, {}, Money(100)}, 3, 100, {}},
  };
  // The cases share one check, so each payment replaces the one before it, and a row left over
  // from an earlier case would show up in the next comparison.
  const int check = NewCheck();
  for (const Case& c : cases) {
    const TPaymentOutcome outcome = PayCheck(db_, check, c.parts, 1, 1);
    EXPECT_TRUE(outcome.applied) << c.name;
    EXPECT_EQ(outcome.pay_form, c.pay_form) << c.name;
    // Presence is compared first, so skipping the value check below cannot hide an amount that
    // only one side has.
    EXPECT_EQ(outcome.payed.has_value(), c.payed.has_value()) << c.name;
    if (outcome.payed && c.payed) {
      EXPECT_EQ(*outcome.payed, Money(*c.payed)) << c.name;
    }
    EXPECT_EQ(PayForm(check), c.pay_form) << c.name;
    EXPECT_EQ(LiveRows(check), c.rows) << c.name;  // earlier payments are withdrawn each time
  }
}

TEST_F(PaymentTest, TheCashPartOfAMixedPaymentAndTheChange) {
  const int check = NewCheck();
  PayCheck(db_, check, {Money(60), {}, Money(40), {}}, 1, 1);
  EXPECT_EQ(CashPartOfCheck(db_, check), Money(40));
  // Change is 200 - 153.5 = 46.5. Too little money and the exact sum both give no value, so a
  // caller never gets a zero or negative change.
  EXPECT_EQ(CheckChange(Money(200), Money(153.5)), Money(46.5));
  EXPECT_EQ(CheckChange(Money(20), Money(153.5)), std::nullopt);
  EXPECT_EQ(CheckChange(Money(153.5), Money(153.5)), std::nullopt);
}

TEST_F(PaymentTest, NothingToPayChangesNothing) {
  const int check = NewCheck(3);
  PayCheck(db_, check, {Money(60), {}, Money(40), {}}, 1, 1);
  // Half a kopeck counts as nothing to pay. The call must return before withdrawing anything,
  // which the two rows of the 60/40 payment confirm.
  EXPECT_FALSE(PayCheck(db_, check, {{}, {}, Money(0.005), {}}, 1, 1).applied);
  EXPECT_EQ(LiveRows(check).size(), 2u);
}

TEST_F(PaymentTest, AFailingInsertLeavesTheEarlierPaymentIntact) {
  const int check = NewCheck();
  PayCheck(db_, check, {Money(60), {}, Money(40), {}}, 1, 1);
  // The exception has to exist before the trigger that names it can be created, hence two
  // separately committed statements.
  Exec("create exception e_test_refused 'refused'");
  Exec(
      "create trigger test_refuse for m_money before insert as begin "
      "if (new.pay_summ = 13.13) then exception e_test_refused; end");
  // 86.87 + 13.13 makes 100, so the payment is valid and fails only at the terminal row the
  // trigger refuses. Withdrawing the old rows and writing the new ones must therefore be undone
  // together, or the check would be left without its 60 and 40.
  EXPECT_ANY_THROW(PayCheck(db_, check, {{}, {}, Money(86.87), Money(13.13)}, 1, 1));
  EXPECT_EQ(LiveRows(check),
            (std::vector<MoneyRow>{{2, 60, "Часткова оплата за чек №77 з бонусного рахунку."},
                                   {1, 40, "Часткова оплата за чек №77 готівкою."}}));
  EXPECT_EQ(PayForm(check), 5);
}

// No payment writes more money than the check is worth or than the buyer holds.
TEST(PaymentLimitsTest, PartsPayExactlyTheAmountDueWithinTheBalances) {
  // The limits are the amount due, the bonus balance and the certificate balance. A part equal to
  // its balance passes, as 10 + 20 + 30 + 40 shows, and so does a form with nothing typed. With
  // 120 and -20 the sum is right, but the negative terminal part is refused, and it is reported
  // ahead of the cash that exceeds 100.
  const TPaymentLimits limits{Money(100), Money(30), Money(50)};
  struct Case {
    const char* name;
    double cash, terminal, bonus, certificate;
    std::optional<TPaymentPart> refused;
  } cases[] = {
      {"all cash", 100, 0, 0, 0, std::nullopt},
      {"cash and card", 40, 60, 0, 0, std::nullopt},
      {"every part", 10, 20, 30, 40, std::nullopt},
      {"nothing typed", 0, 0, 0, 0, std::nullopt},
      {"a cent off is the same sum", 99.995, 0, 0, 0, std::nullopt},
      {"bonus above the balance", 60, 0, 40, 0, TPaymentPart::kBonus},
      {"certificate above its balance", 40, 0, 0, 60, TPaymentPart::kCertificate},
      {"card above the amount due", 0, 120, 0, 0, TPaymentPart::kTerminal},
      {"cash above the amount due", 150, 0, 0, 0, TPaymentPart::kCash},
      {"parts above the amount due", 60, 60, 0, 0, TPaymentPart::kTotal},
      {"parts below the amount due", 50, 20, 0, 0, TPaymentPart::kTotal},
      {"a negative part", 120, -20, 0, 0, TPaymentPart::kTerminal},
  };
  for (const Case& c : cases) {
    TPaymentParts parts;
    parts.cash = Money(c.cash);
    parts.terminal = Money(c.terminal);
    parts.bonus = Money(c.bonus);
    parts.certificate = Money(c.certificate);
    const std::optional<TPaymentRefusal> refusal = CheckPaymentParts(parts, limits);
    // Stops the test on a mismatch, so that c.refused surely holds a value when it is dereferenced
    // below.
    ASSERT_EQ(refusal.has_value(), c.refused.has_value())
        << c.name << (refusal ? ": " + refusal->message : "");
    if (refusal) {
      EXPECT_EQ(refusal->part, *c.refused) << c.name;
    }
  }
  // A return pays the buyer back: its parts are negative, within the amount returned.
  const TPaymentLimits back{Money(-38.5), Money(30), Money(50)};
  // With a negative amount due the signs turn round: -28.5 - 10 gives the -38.5 to return, a
  // positive part is refused, and so is -50, which lies beyond -38.5.
  const Case returns[] = {
      {"paid back in cash", -38.5, 0, 0, 0, std::nullopt},
      {"paid back to the card", 0, -38.5, 0, 0, std::nullopt},
      {"bonus given back", -28.5, 0, -10, 0, std::nullopt},
      {"cash taken instead of paid back", 38.5, 0, 0, 0, TPaymentPart::kCash},
      {"more to the card than returned", 0, -50, 0, 0, TPaymentPart::kTerminal},
  };
  for (const Case& c : returns) {
    TPaymentParts parts;
    parts.cash = Money(c.cash);
    parts.terminal = Money(c.terminal);
    parts.bonus = Money(c.bonus);
    const std::optional<TPaymentRefusal> refusal = CheckPaymentParts(parts, back);
    ASSERT_EQ(refusal.has_value(), c.refused.has_value())
        << c.name << (refusal ? ": " + refusal->message : "");
    if (refusal) {
      EXPECT_EQ(refusal->part, *c.refused) << c.name;
    }
  }
  // 60 + 40 matches the amount due, so only the bonus rule can refuse. The message names the 30.00
  // available, not the 40 asked for.
  TPaymentParts bonus;
  bonus.cash = Money(60);
  bonus.bonus = Money(40);
  EXPECT_EQ(CheckPaymentParts(bonus, limits)->message,
            "Бонусів доступно лише " + base::FormatCurr("0.00", Money(30)) + " грн.");
}

}  // namespace
}  // namespace cashdesk
