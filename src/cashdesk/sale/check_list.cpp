/*
 * Chooses the period of checks the window lists and reads them through the heads dataset. Opening
 * and rereading both restart the change watch, which ReadChanges then asks for what has changed
 * since. Moving earlier checks and showing deleted ones change the data or a parameter first and
 * reread afterwards.
 */
#include "cashdesk/sale/check_list.h"

#include <QDate>
#include <QTime>

#include "cashdesk/sale/check/sale_stores.h"
#include "cashdesk/sale/lines/sale_lines.h"
#include "common/ui/host/main_host.h"
#include "gui/app/prompter.h"

namespace cashdesk {
namespace {

fb::Value DateValue(const QDate& day) {
  return fb::Value(fb::Date{day.year(), day.month(), day.day()});
}

fb::Transaction& ReadTransaction() {
  return common::MainHost().ftrRead();
}

}  // namespace

void TCheckList::OpenDay() {
  const std::optional<fb::Time> shift = stores_.Checks().CashShiftTime();
  const QTime shift_time = shift ? QTime(shift->hour, shift->minute, shift->second) : QTime();
  const QDate today = QDate::currentDate();
  // With a shift time of 08:00, opening at 02:00 on 5 May passes 4 and 5 May, and at 09:00 passes
  // 5 and 6 May. Without a stored time the range starts today.
  if (shift_time.isValid() && QTime::currentTime() < shift_time) {
    Open(today.addDays(-1), today);
  } else {
    Open(today, today.addDays(1));
  }
}

void TCheckList::Open(const QDate& start, const QDate& stop) {
  common::TMainHost* main = &common::MainHost();
  heads_.Close();
  heads_.SetParam("START_DATE", DateValue(start));
  heads_.SetParam("STOP_DATE", DateValue(stop));
  heads_.SetParam("STORAGE", main->StorageID());
  heads_.SetParam("CACHEDESK", main->CachedeskID());
  // Each newly opened period hides deleted checks again, whatever ShowDeleted set before.
  heads_.SetParam("SHOWDEL", 0);
  // Restarted before the list is read, so a change falling between the two is still found by the
  // next look.
  watch_.Restart(ReadTransaction());
  heads_.Open();
  heads_.Last();
}

void TCheckList::Reread() {
  watch_.Restart(ReadTransaction());
  heads_.FullRefresh();
}

TListChanges TCheckList::ReadChanges(std::optional<int> own) {
  return watch_.Look(ReadTransaction(), own);
}

void TCheckList::OpenTomorrow() {
  const QDate tomorrow = QDate::currentDate().addDays(1);
  Open(tomorrow, tomorrow);
}

void TCheckList::CheckPrevChecks() {
  // The question is asked only over an opened list that has no checks.
  if (!heads_.Active() || !heads_.IsEmpty()) {
    return;
  }
  const int cashdesk = common::MainHost().CachedeskID();
  if (stores_.Checks().EarlierOpenChecks(cashdesk) == 0) {
    return;
  }
  // Without a chooser the answer is -1, and like any answer but 0 it leaves the checks where they
  // are and only shows the reminder.
  const int option = choose_option_
                         ? choose_option_(QStringLiteral("Що робити з вчорашніми чеками?"),
                                          {QStringLiteral("Перемістити чеки на сьогодні"),
                                           QStringLiteral("Не переміщувати чеки і здати касу заднім числом")})
                         : -1;
  if (option != 0) {
    gui::CurrentPrompter().Inform(QStringLiteral("Не забудьте здати вчорашню касу"));
    return;
  }
  stores_.Checks().MoveEarlierChecksToToday(cashdesk);
  Reread();
  heads_.Last();
}

void TCheckList::ShowDeleted(bool shown) {
  // Only this parameter changes, so the reread keeps the period, storage and cash desk set by
  // Open.
  heads_.SetParam("SHOWDEL", shown ? 1 : 0);
  lines_.ShowDeleted(shown);
  Reread();
  lines_.ReadAll();
}

}  // namespace cashdesk
