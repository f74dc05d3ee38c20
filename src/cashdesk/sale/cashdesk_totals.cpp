// The reductions and the summary of the sale window's current check. The database spreads a head
// reduction over the lines (and stamps the head, which has them read again).
#include "base/numbers/format_float.h"
#include "cashdesk/sale/cashdesk_window.h"
#include "cashdesk/sale/check_bottom_panel.h"
#include "cashdesk/sale/check_summary.h"

namespace cashdesk {
namespace {

// The fallback stands in for NULL: a check with no PAY_FORM counts as form 1 in ShowSummary, one
// with no AVGREDUCE as 0 percent.
int IntOf(const fb::Value& value, int fallback = 0) {
  return value.IsNull() ? fallback : static_cast<int>(value.AsInt64());
}

base::Currency MoneyOf(const data::Field& field) {
  return field.IsNull() ? base::Currency() : field.AsCurrency();
}

}  // namespace

// An empty summ leaves the check untouched. The sum and the percent exclude each other: whichever
// is set here or in ReduceByPercent, the same write puts NULL in the other field. The sum travels
// as a scaled integer with four decimals, so a raw 125000 means 12.5.
void TfrmCashdesk::ReduceBySumm(std::optional<base::Currency> summ) {
  if (!CheckIsOpen() || !summ) {
    return;
  }
  // The edited line has to be stored first, because the reduction is spread over the stored lines
  // and ReadAll then reads them anew.
  lines_.PostOrCancelEdited();
  if (check_.Write({{"RDC_SUMM", fb::Numeric{summ->Raw(), -4}}, {"AVGREDUCE", fb::Value()}})) {
    lines_.ReadAll();
  }
  ShowSummary(true);
}

void TfrmCashdesk::ReduceByPercent(int percent) {
  if (!CheckIsOpen()) {
    return;
  }
  lines_.PostOrCancelEdited();
  if (check_.Write({{"AVGREDUCE", percent}, {"RDC_SUMM", fb::Value()}})) {
    lines_.ReadAll();
  }
  ShowSummary(true);
}

void TfrmCashdesk::ShowSummary(bool after_reduce_edit) {
  // With no current check the summary is built from default figures, so nothing of the previous
  // check stays on the panel.
  if (!fdsHeaders().Active() || fdsHeaders().IsEmpty()) {
    pnl_bottom_->ShowSummaryText(QString::fromStdString(CheckSummaryText({})));
    return;
  }
  TCheckFigures figures;
  figures.total = MoneyOf(fdsHeaders().FieldByName("OUT_SUMM"));
  figures.reduction = MoneyOf(fdsHeaders().FieldByName("RDC_SUMM"));
  figures.to_pay = MoneyOf(fdsHeaders().FieldByName("SLL_SUMM"));
  figures.pay_form = IntOf(fdsHeaders().FieldByName("PAY_FORM").Value(), 1);
  figures.after_reduce_edit = after_reduce_edit;
  if (figures.pay_form == kMixedPayment) {
    figures.cash_part = Checks().CashPart(CheckID());
  }
  const data::Field& paid = fdsHeaders().FieldByName("PAY_SUMM");
  // A NULL PAY_SUMM is passed on as no value rather than as zero, which keeps "not entered" apart
  // from a payment of 0.
  pnl_bottom_->ShowHeadFigures(figures.reduction, IntOf(fdsHeaders().FieldByName("AVGREDUCE").Value()),
                               paid.IsNull() ? std::nullopt : std::optional(paid.AsCurrency()));
  pnl_bottom_->ShowSummaryText(QString::fromStdString(CheckSummaryText(figures)));
}

}  // namespace cashdesk
