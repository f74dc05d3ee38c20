/*
 * Reads the current head row into TCheckFigures, has CheckSummaryText word them and passes the
 * results to the bottom panel. Nothing is kept between calls, so Show has to run again after each
 * change of the head.
 */
#include "cashdesk/sale/check/check_totals.h"

#include "cashdesk/sale/check/check_bottom_panel.h"
#include "cashdesk/sale/check/check_summary.h"
#include "cashdesk/sale/check/sale_state.h"
#include "cashdesk/sale/check/sale_stores.h"
#include "data/sql_dataset.h"

namespace cashdesk {
namespace {

int IntOf(const fb::Value& value, int fallback = 0) {
  return value.IsNull() ? fallback : static_cast<int>(value.AsInt64());
}

base::Currency MoneyOf(const data::Field& field) {
  return field.IsNull() ? base::Currency() : field.AsCurrency();
}

}  // namespace

void TCheckTotals::Show(bool after_reduce_edit) {
  // Without a head row the summary shows a zero total, and ShowHeadFigures is not called.
  if (!heads_.Active() || heads_.IsEmpty()) {
    panel_.ShowSummaryText(QString::fromStdString(CheckSummaryText({})));
    return;
  }
  TCheckFigures figures;
  figures.total = MoneyOf(heads_.FieldByName("OUT_SUMM"));
  figures.reduction = MoneyOf(heads_.FieldByName("RDC_SUMM"));
  figures.to_pay = MoneyOf(heads_.FieldByName("SLL_SUMM"));
  figures.pay_form = IntOf(heads_.FieldByName("PAY_FORM").Value(), 1);
  figures.after_reduce_edit = after_reduce_edit;
  // The cash part comes from the check store, not the head, so it is queried only for this payment
  // form.
  if (figures.pay_form == kMixedPayment) {
    figures.cash_part = stores_.Checks().CashPart(check_.CheckID());
  }
  const data::Field& paid = heads_.FieldByName("PAY_SUMM");
  // A null paid amount stays distinct from a paid zero, while a null reduction or AVGREDUCE
  // becomes 0.
  panel_.ShowHeadFigures(figures.reduction, IntOf(heads_.FieldByName("AVGREDUCE").Value()),
                         paid.IsNull() ? std::nullopt : std::optional(paid.AsCurrency()));
  panel_.ShowSummaryText(QString::fromStdString(CheckSummaryText(figures)));
}

}  // namespace cashdesk
