#include "cashdesk/sale/check_list.h"

#include <QDate>
#include <QTime>

#include "cashdesk/sale/cashdesk_window.h"
#include "cashdesk/sale/sale_lines.h"
#include "common/ui/shell/main_window_base.h"
#include "gui/app/prompter.h"

namespace cashdesk {
namespace {

fb::Value DateValue(const QDate& day) {
  return fb::Value(fb::Date{day.year(), day.month(), day.day()});
}

fb::Transaction& ReadTransaction() {
  return common::ParentMainForm()->ftrRead();
}

}  // namespace

TCheckList::TCheckList(TfrmCashdesk& window, data::SqlDataSet& heads, TSaleLines& lines)
    : window_(window), heads_(heads), lines_(lines), watch_(heads) {}

void TCheckList::OpenDay() {
  const std::optional<fb::Time> shift = window_.Checks().CashShiftTime();
  const QTime shift_time = shift ? QTime(shift->hour, shift->minute, shift->second) : QTime();
  const QDate today = QDate::currentDate();
  if (shift_time.isValid() && QTime::currentTime() < shift_time) {
    Open(today.addDays(-1), today);
  } else {
    Open(today, today.addDays(1));
  }
}

void TCheckList::Open(const QDate& start, const QDate& stop) {
  common::TfrmParentMain* main = common::ParentMainForm();
  heads_.Close();
  heads_.SetParam("START_DATE", DateValue(start));
  heads_.SetParam("STOP_DATE", DateValue(stop));
  heads_.SetParam("STORAGE", main->StorageID());
  heads_.SetParam("CACHEDESK", main->CachedeskID());
  heads_.SetParam("SHOWDEL", 0);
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
  if (!heads_.Active() || !heads_.IsEmpty()) {
    return;
  }
  const int cashdesk = common::ParentMainForm()->CachedeskID();
  if (window_.Checks().EarlierOpenChecks(cashdesk) == 0) {
    return;
  }
  const TCashdeskServices& services = window_.Services();
  const int option =
      services.choose_option
          ? services.choose_option(QStringLiteral("Що робити з вчорашніми чеками?"),
                                   {QStringLiteral("Перемістити чеки на сьогодні"),
                                    QStringLiteral("Не переміщувати чеки і здати касу заднім числом")})
          : -1;
  if (option != 0) {
    gui::CurrentPrompter().Inform(QStringLiteral("Не забудьте здати вчорашню касу"));
    return;
  }
  window_.Checks().MoveEarlierChecksToToday(cashdesk);
  Reread();
  heads_.Last();
}

void TCheckList::ShowDeleted(bool shown) {
  heads_.SetParam("SHOWDEL", shown ? 1 : 0);
  lines_.ShowDeleted(shown);
  Reread();
  lines_.ReadAll();
}

}  // namespace cashdesk
