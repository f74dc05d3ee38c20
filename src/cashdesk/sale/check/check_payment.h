#pragma once

#include <optional>
#include <string>

#include "base/numbers/currency.h"
#include "fb/attachment.h"
#include "fb/transaction.h"

namespace cashdesk {

// Payment forms of checks and money rows.
namespace pay_form {
inline constexpr int kCash = 1;
inline constexpr int kNonCash = 2;  // bonus, certificate, and the card part of a mixed payment
inline constexpr int kTerminal = 3;
inline constexpr int kMixed = 5;
}  // namespace pay_form

// How the buyer pays a check, as the payment method dialog splits it.
struct TPaymentParts {
  base::Currency bonus;
  base::Currency certificate;
  base::Currency cash;
  base::Currency terminal;
  int certificate_account = 0;
};

// What a payment may take at most: the amount due, the buyer's bonus balance, the scanned
// certificate's balance.
struct TPaymentLimits {
  base::Currency due;
  base::Currency bonus_balance;
  base::Currency certificate_balance;
};

enum class TPaymentPart { kBonus, kCertificate, kCash, kTerminal, kTotal };

struct TPaymentRefusal {
  TPaymentPart part;  // the field to correct
  std::string message;
};

// Why the parts cannot pay the check, none when they can: no part is negative, none exceeds its
// balance or the amount due, and together they pay exactly the amount due (a part beyond it would
// be written as money taken; change is given from the paid amount of the sale window instead). All
// parts empty is no payment and no error.
std::optional<TPaymentRefusal> CheckPaymentParts(const TPaymentParts& parts, const TPaymentLimits& limits);

struct TPaymentOutcome {
  bool applied = false;  // false: nothing to pay, nothing changed
  int pay_form = pay_form::kCash;
  // The amount the paid-amount edit shows; none for a mixed payment.
  std::optional<base::Currency> payed;
};

// The payment step of a check: the earlier money rows of the check are withdrawn, the first rule
// that fits sets the check's payment form, and a bonus, certificate or mixed payment gets its money
// rows (bonus first). All of it is one transaction: an error leaves the earlier payment as it was.
TPaymentOutcome PayCheck(fb::Attachment& db, int check_id, const TPaymentParts& parts, int storage_id,
                         int cashdesk_id);

// How a check was paid, part by part, from its payment form and its live money rows.
TPaymentParts PaidParts(fb::Transaction& tx, int check_id);

// What a return made from a sale pays back (negative parts): each part of the sale's payment in
// proportion to what is returned, less what the sale's other closed returns paid back of it, so that
// the returns of a sale give back exactly what it took. None for a check that is no return of a sale.
std::optional<TPaymentParts> ReturnPaymentParts(fb::Attachment& db, int return_check);

// The parts agree to the cent.
bool SameParts(const TPaymentParts& a, const TPaymentParts& b);
// "бонусами 15,00, готівкою 23,50" of the parts that are not empty.
std::string PartsText(const TPaymentParts& parts);

// The change for a paid amount, none when nothing is due back.
std::optional<base::Currency> CheckChange(base::Currency paid, base::Currency due);

// The cash part of a mixed payment (0 when there is none), in a transaction of its own or in one given.
base::Currency CashPartOfCheck(fb::Attachment& db, int check_id);
base::Currency CashPartOfCheck(fb::Transaction& tx, int check_id);

}  // namespace cashdesk
