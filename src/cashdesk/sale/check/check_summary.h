#pragma once

#include <string>

#include "base/numbers/currency.h"

namespace cashdesk {

// The figures of the check summary under the lines.
struct TCheckFigures {
  base::Currency total;      // OUT_SUMM
  base::Currency reduction;  // RDC_SUMM
  base::Currency to_pay;     // SLL_SUMM
  int pay_form = 1;
  base::Currency cash_part;  // the cash payment of a mixed payment
  // Right after the cashier changed a reduction the last line names the check sum.
  bool after_reduce_edit = false;
};

inline constexpr int kMixedPayment = 5;

// The summary text: three lines while a reduction makes the total and the sum to pay differ by more
// than 0.005, the cash part of a mixed payment, else the total alone. Amounts in money format.
std::string CheckSummaryText(const TCheckFigures& figures);

// Money in the programs' currency format ("1 234,50 ₴").
std::string MoneyText(base::Currency value);

}  // namespace cashdesk
