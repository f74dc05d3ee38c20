#include "cashdesk/sale/check_list.h"

#include <QDate>
#include <QTime>

#include "cashdesk/sale/cashdesk_window.h"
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

TCheckList::TCheckList(TfrmCashdesk& window) : window_(window), watch_(window.fdsHeaders()) {}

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
  data::SqlDataSet& heads = window_.fdsHeaders();
  heads.Close();
  heads.SetParam("START_DATE", DateValue(start));
  heads.SetParam("STOP_DATE", DateValue(stop));
  heads.SetParam("STORAGE", main->StorageID());
  heads.SetParam("CACHEDESK", main->CachedeskID());
  heads.SetParam("SHOWDEL", 0);
  watch_.Restart(ReadTransaction());
  heads.Open();
  heads.Last();
}

void TCheckList::Reread() {
  watch_.Restart(ReadTransaction());
  window_.fdsHeaders().FullRefresh();
}

TListChanges TCheckList::ReadChanges(std::optional<int> own) {
  return watch_.Look(ReadTransaction(), own);
}

void TCheckList::OpenTomorrow() {
  const QDate tomorrow = QDate::currentDate().addDays(1);
  Open(tomorrow, tomorrow);
}

void TCheckList::CheckPrevChecks() {
  data::SqlDataSet& heads = window_.fdsHeaders();
  if (!heads.Active() || !heads.IsEmpty()) {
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
  heads.Last();
}

void TCheckList::ShowDeleted(bool shown) {
  window_.fdsHeaders().SetParam("SHOWDEL", shown ? 1 : 0);
  window_.fdsContents().SetParam("SHOWDEL", shown ? 1 : 0);
  Reread();
  window_.fdsContents().FullRefresh();
}

}  // namespace cashdesk
