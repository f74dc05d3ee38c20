/*
 * Attaches a counterparty to the current check and keeps the message line in step with it. Attach
 * branches on the card's type: an agent is linked, a supplier is ignored, and anyone else is
 * greeted and written to the head of an open check. When that post makes the database reprice the
 * lines, they are read again. The remembered id, name and message let CheckShown clear up once
 * another check is shown.
 */
#include "cashdesk/sale/check_buyer.h"

#include <QDate>
#include <QLabel>

#include "cashdesk/sale/check/check_bottom_panel.h"
#include "cashdesk/sale/check/check_totals.h"
#include "cashdesk/sale/check/sale_state.h"
#include "cashdesk/sale/check/sale_stores.h"
#include "cashdesk/sale/lines/sale_lines.h"
#include "common/core/shop/shop_codes.h"
#include "common/ui/host/main_host.h"
#include "common/ui/mdi/head_lines_window.h"

namespace cashdesk {

void TCheckBuyer::Attach(int id) {
  TSaleLookups lookups = stores_.Lookups();
  const std::optional<TBuyerCard> card = lookups.Buyer(id);
  if (!card) {
    return;
  }
  const QString name = QString::fromStdString(card->name);
  if (card->disabled) {
    common::TfrmHeadLines::Refuse(QStringLiteral("Картка заблокована."));
  }
  using common::CounterpartyType;
  if (card->ctype == common::CodeOf(CounterpartyType::kDistributor)) {
    // Linking comes before the head is written, because it reads EXT_CONTRAGENT and must get the
    // counterparty the check had until now.
    LinkMarketAgent(id);
    const std::optional<int> current_type = lookups.TypeOf(check_.IntValue("EXT_CONTRAGENT"));
    // The agent becomes the check's counterparty only while a system one stands there; a real
    // buyer is kept. An unknown type counts as -1.
    if (check_.IsOpen() && current_type.value_or(-1) == common::CodeOf(CounterpartyType::kSystem)) {
      const bool repriced = check_.Write({{"EXT_CONTRAGENT", id}});
      totals_.Show();
      if (repriced) {
        lines_.ReadAll();
      }
    }
    return;
  }
  if (card->ctype == common::CodeOf(CounterpartyType::kSupplier)) {
    return;
  }
  ShowMessage(QStringLiteral("Клієнт ") + name, Qt::black);
  if (card->memorable_day) {
    ShowMemorableDate(name, *card->memorable_day);
  }
  if (!check_.IsOpen()) {
    return;
  }
  // Line edits are settled before the head is posted, since that post may reprice the lines.
  lines_.PostEdited();
  lines_.CancelEdit();
  bool repriced = false;
  // Goes through INT_CONTRAGENT so that the field really changes: with buyer 7 and internal 1 it
  // moves from 7 to 1 and back to 7.
  if (check_.IntValue("EXT_CONTRAGENT") == id) {
    // The same buyer again: the database prices the lines for him anew.
    repriced = check_.Write({{"EXT_CONTRAGENT", check_.IntValue("INT_CONTRAGENT")}});
  }
  // Write stands on the left of || because it must run even when the first write already reported
  // repricing.
  repriced = check_.Write({{"EXT_CONTRAGENT", id}}) || repriced;
  id_ = id;
  name_ = name;
  totals_.Show();
  // The lines are read again when the database priced them for the buyer.
  if (repriced) {
    lines_.ReadAll();
  }
}

// Adds to the text already on the label, so the greeting has to be shown first. On day 120 a date
// on day 125 gives 5 days left; a day already past this year adds nothing.
void TCheckBuyer::ShowMemorableDate(const QString& name, int year_day) {
  const int today = QDate::currentDate().dayOfYear();
  if (today < year_day) {
    ShowMessage(panel_.lblRestNow()->text() + QStringLiteral(". До пам'ятної дати залишилось ") +
                    QString::number(year_day - today) + QStringLiteral(" днів."),
                Qt::black);
  } else if (today == year_day) {
    ShowMessage(QStringLiteral("У клієнта ") + name + QStringLiteral(" сьогодні пам'ятна дата."), Qt::red);
  }
}

void TCheckBuyer::ShowMessage(const QString& text, const QColor& colour) {
  message_ = text;
  panel_.ShowRestMessage(text, colour);
}

// Does nothing while no buyer is remembered or while the check shown still has him as its
// counterparty.
void TCheckBuyer::CheckShown() {
  if (id_ == 0 || check_.IntValue("EXT_CONTRAGENT") == id_) {
    return;
  }
  id_ = 0;
  name_.clear();
  // A message written since (the stock of goods scanned) stays.
  if (!message_.isEmpty() && panel_.lblRestNow()->text() == message_) {
    panel_.ShowRestMessage(QString(), Qt::black);
  }
  message_.clear();
}

// The store returns the text of the statement it ran, which is logged together with its values.
void TCheckBuyer::LinkMarketAgent(int cid) {
  const int buyer = check_.IntValue("EXT_CONTRAGENT");
  const int check = check_.CheckID();
  const std::string statement = stores_.Checks().LinkMarketer(cid, buyer, check);
  common::MainHost().WriteToLog(statement + " with " + std::to_string(cid) + ", " + std::to_string(buyer) +
                                    ", " + std::to_string(check) + ", " +
                                    std::to_string(common::CodeOf(common::DocType::kSalesCheck)),
                                common::LogLevel::kDetail);
}

void TCheckBuyer::RemindBirthdays() {
  const QDate tomorrow = QDate::currentDate().addDays(1);
  if (stores_.Lookups().MemorableDatesOn(tomorrow.month(), tomorrow.day()) > 0) {
    // Goes straight to the panel without setting message_, so CheckShown does not take it for a
    // buyer's message and clear it.
    panel_.ShowRestMessage(QStringLiteral("Не забудьте привітати завтрашніх іменинників."), Qt::red);
  }
}

}  // namespace cashdesk
