#pragma once

#include <optional>

#include "cashdesk/sale/check_refresh.h"

class QDate;

namespace data {
class SqlDataSet;
}

namespace cashdesk {

class TfrmCashdesk;
class TSaleLines;

// Which checks the sale window lists: today's, and yesterday's too before the shift change time;
// only tomorrow's once the day's cash is handed over; deleted ones on request. Open checks left
// from earlier days are moved to today when the cashier wants them.
class TCheckList {
 public:
  // `heads`: the list the window shows.
  TCheckList(TfrmCashdesk& window, data::SqlDataSet& heads, TSaleLines& lines);

  void OpenDay();
  // Reads the list again whole, staying on the same check.
  void Reread();
  // Reads again the checks that changed since the last look (`own`: one whose changes this window
  // made and read back itself).
  TListChanges ReadChanges(std::optional<int> own = std::nullopt);
  bool CashPassed() const { return cash_passed_; }
  void SetCashPassed(bool passed) { cash_passed_ = passed; }
  // The day's cash is handed over: from now on the checks are tomorrow's.
  void OpenTomorrow();
  // Asks what to do with the checks of earlier days, when the list is empty and there are some.
  void CheckPrevChecks();
  void ShowDeleted(bool shown);

 private:
  void Open(const QDate& start, const QDate& stop);

  TfrmCashdesk& window_;
  data::SqlDataSet& heads_;
  TSaleLines& lines_;
  TCheckListWatch watch_;
  bool cash_passed_ = false;
};

}  // namespace cashdesk
