#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

#include "cashdesk/sale/check_refresh.h"

class QDate;

namespace data {
class SqlDataSet;
}

namespace cashdesk {

class TSaleLines;
class TSaleStores;

// Which checks the sale window lists: today's, and yesterday's too before the shift change time;
// only tomorrow's once the day's cash is handed over; deleted ones on request. Open checks left
// from earlier days are moved to today when the cashier wants them.
class TCheckList {
 public:
  // The choice between options (index, -1 when none).
  using TChooseOption = std::function<int(const QString& question, const QStringList& options)>;

  // `heads`: the list the window shows.
  TCheckList(data::SqlDataSet& heads, TSaleLines& lines, const TSaleStores& stores,
             TChooseOption choose_option)
      : heads_(heads),
        lines_(lines),
        stores_(stores),
        choose_option_(std::move(choose_option)),
        watch_(heads) {}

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

  data::SqlDataSet& heads_;
  TSaleLines& lines_;
  const TSaleStores& stores_;
  TChooseOption choose_option_;
  TCheckListWatch watch_;
  bool cash_passed_ = false;
};

}  // namespace cashdesk
