#pragma once

#include <string>
#include <vector>

#include "base/numbers/currency.h"
#include "base/time/date_serial.h"
#include "cashdesk/fiscal/fiscal_db.h"

namespace cashdesk {

// A closed check of the day that has no fiscal number.
struct TUnfiscalisedCheck {
  int id = 0;
  std::string number;
  base::Currency summ;
};

// The closed, undeleted checks of that day at the desk with a sum and without a fiscal number, in
// their order: a desk with a fiscal register hands no such check over unseen.
std::vector<TUnfiscalisedCheck> UnfiscalisedChecks(TFiscalDb& db, int storage_id, int cashdesk_id,
                                                   base::TDateTime day);

// "Чеки без фіскального номера: №5 (38,50), №7 (19,90). ..." for the hand-over; empty without such checks.
std::string UnfiscalisedChecksNotice(const std::vector<TUnfiscalisedCheck>& checks);

}  // namespace cashdesk
