#pragma once

#include <optional>

#include "base/numbers/currency.h"

namespace cashdesk {

class TCheckTotals;
class TSaleLines;
class TSaleState;

// The reductions of the sale window's current check as the cashier types them: a sum or a percent
// of the whole check. The database spreads a head reduction over the lines (and stamps the head,
// which has them read again).
class TCheckReductions {
 public:
  TCheckReductions(TSaleState& check, TSaleLines& lines, TCheckTotals& totals)
      : check_(check), lines_(lines), totals_(totals) {}

  // Without a sum nothing changes.
  void BySumm(std::optional<base::Currency> summ);
  void ByPercent(int percent);

 private:
  TSaleState& check_;
  TSaleLines& lines_;
  TCheckTotals& totals_;
};

}  // namespace cashdesk
