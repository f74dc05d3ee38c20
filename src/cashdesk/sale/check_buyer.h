#pragma once

#include <QColor>
#include <QString>

namespace cashdesk {

class TCheckBottomPanel;
class TCheckTotals;
class TSaleLines;
class TSaleState;
class TSaleStores;

// The buyer of the sale window's current check: attached by a card or a choice, marketing agents,
// the memorable-date messages and the reminder of tomorrow's birthdays.
class TCheckBuyer {
 public:
  TCheckBuyer(TSaleState& check, TSaleLines& lines, const TSaleStores& stores, TCheckTotals& totals,
              TCheckBottomPanel& panel)
      : check_(check), lines_(lines), stores_(stores), totals_(totals), panel_(panel) {}

  // A blocked card is refused; a marketing agent is linked to the check, a buyer attached to it
  // (the database prices the lines for the buyer).
  void Attach(int id);
  void LinkMarketAgent(int cid);
  // The name of the buyer attached last.
  const QString& Name() const { return name_; }
  void RemindBirthdays();
  // The window shows another check: a buyer who is not its buyer is forgotten, and so is the message
  // that named him.
  void CheckShown();

 private:
  void ShowMemorableDate(const QString& name, int year_day);
  void ShowMessage(const QString& text, const QColor& colour);

  TSaleState& check_;
  TSaleLines& lines_;
  const TSaleStores& stores_;
  TCheckTotals& totals_;
  TCheckBottomPanel& panel_;
  int id_ = 0;
  QString name_;
  // What the message line was given of the buyer last.
  QString message_;
};

}  // namespace cashdesk
