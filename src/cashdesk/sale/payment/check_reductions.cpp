/*
 * Writes a sum or percent reduction to the check's head after settling any line being edited,
 * rereads the lines if the write succeeded, and shows the totals.
 */
#include "cashdesk/sale/payment/check_reductions.h"

#include "cashdesk/sale/check/check_totals.h"
#include "cashdesk/sale/check/sale_state.h"
#include "cashdesk/sale/lines/sale_lines.h"

namespace cashdesk {

void TCheckReductions::BySumm(std::optional<base::Currency> summ) {
  if (!check_.IsOpen() || !summ) {
    return;
  }
  lines_.PostOrCancelEdited();
  // At scale -4 a sum of 12.50 is raw 125000. Each kind of reduction clears the other.
  if (check_.Write({{"RDC_SUMM", fb::Numeric{summ->Raw(), -4}}, {"AVGREDUCE", fb::Value()}})) {
    lines_.ReadAll();
  }
  totals_.Show(true);
}

void TCheckReductions::ByPercent(int percent) {
  if (!check_.IsOpen()) {
    return;
  }
  lines_.PostOrCancelEdited();
  if (check_.Write({{"AVGREDUCE", percent}, {"RDC_SUMM", fb::Value()}})) {
    lines_.ReadAll();
  }
  totals_.Show(true);
}

}  // namespace cashdesk
