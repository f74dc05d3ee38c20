#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/numbers/currency.h"
#include "base/time/date_serial.h"
#include "fb/attachment.h"

namespace cashdesk {

// One goods row of the day's cash report, as the database gives it.
struct TCashReportGoods {
  int tovar_id = 0;
  std::string code;
  std::string name;
  base::Currency price;
  double amount = 0;
  base::Currency summ;
  std::string currency;
};

// "Звіт по касі за день": the goods sold through the desk on its cash day, the day's cash summary
// and, when more than one cashier sold that day, the sales of each.
struct TCashReport {
  base::TDateTime day = 0;
  std::vector<TCashReportGoods> goods;
  std::vector<std::pair<std::string, base::Currency>> summary;
  std::vector<std::pair<std::string, base::Currency>> per_cashier;
};

// The report for the desk's cash day at `now` (yesterday until CASH_SHIFT_TIME, as the hand-over).
TCashReport ReadCashReport(fb::Attachment& db, int storage_id, int cashdesk_id, base::TDateTime now);

}  // namespace cashdesk
