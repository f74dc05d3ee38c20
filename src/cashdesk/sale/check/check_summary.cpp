/*
 * Builds the summary under a check's lines as plain text from figures the caller has already read.
 * The first case that applies fixes the layout; tabs part labels from amounts and CRLF parts the
 * lines.
 */
#include "cashdesk/sale/check/check_summary.h"

#include "base/numbers/format_float.h"

namespace cashdesk {

std::string MoneyText(base::Currency value) {
  return base::CurrToStrF(value, base::FloatFormat::kCurrency, 2);
}

std::string CheckSummaryText(const TCheckFigures& figures) {
  const base::Currency difference = figures.total - figures.to_pay;
  // Raw units are ten-thousandths: 100.00 against 99.99 differs by raw 100, above 50, and gives
  // three lines.
  const base::Currency tolerance = base::Currency::FromRaw(50);  // 0.005
  if (difference > tolerance || difference < -tolerance) {
    return "Всього по чеку:\t" + MoneyText(figures.total) + "\r\nЗнижка по чеку:\t" +
           MoneyText(figures.reduction) + "\r\n" +
           (figures.after_reduce_edit ? "Сума по чеку:   " : "Сума до оплати:") + "\t" +
           MoneyText(figures.to_pay);
  }
  // Reached only when total and sum to pay agree, so a reduced check with a mixed payment gets the
  // three lines above without its cash part.
  if (figures.pay_form == kMixedPayment) {
    return "Всього по чеку:    \t" + MoneyText(figures.total) + "\r\nДо оплати готівкою:\t" +
           MoneyText(figures.cash_part);
  }
  return "Всього по чеку:\t" + MoneyText(figures.total);
}

}  // namespace cashdesk
