// The buyer, reductions, the summary and the messages of the sale window.
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <cmath>

#include "base/format_float.h"
#include "cashdesk/sale/cashdesk_window.h"
#include "common/ui/windows/plural.h"
#include "gui/app/prompter.h"

namespace cashdesk {
namespace {

// Null becomes the fallback the caller picks: ShowSummary reads a missing PAY_FORM as 1 and a
// missing AVGREDUCE as 0.
int IntOf(const fb::Value& value, int fallback = 0) {
  return value.IsNull() ? fallback : static_cast<int>(value.AsInt64());
}

base::Currency MoneyOf(const data::Field& field) {
  return field.IsNull() ? base::Currency() : field.AsCurrency();
}

}  // namespace

// Applies a card by its type: a distributor is linked to the check as its marketer, a supplier is
// ignored, and any other type becomes the buyer of the open check. An id without a card changes
// nothing.
void TfrmCashdesk::SetClientID(int id) {
  TSaleLookups lookups = Lookups();
  const std::optional<TBuyerCard> card = lookups.Buyer(id);
  if (!card) {
    return;
  }
  const QString name = QString::fromStdString(card->name);
  if (card->disabled) {
    // Nothing below tests for a blocked card again, so the rest of the method depends on Refuse
    // not returning.
    Refuse(QStringLiteral("Картка заблокована."));
  }
  using common::CounterpartyType;
  if (card->ctype == common::CodeOf(CounterpartyType::kDistributor)) {
    SetToMarketAgent(id);
    const std::optional<int> current_type = lookups.TypeOf(ClientID());
    // The distributor also becomes the buyer, but only while the open check still stands on the
    // system counterparty; a buyer already named is kept. A missing type is read as -1.
    if (CheckIsOpen() && current_type.value_or(-1) == common::CodeOf(CounterpartyType::kSystem)) {
      EditHead();
      fdsHeaders().FieldByName("EXT_CONTRAGENT").SetAsInteger(id);
      fdsHeaders().Post();
      ShowSummary();
      fdsContents().FullRefresh();
    }
    return;
  }
  if (card->ctype == common::CodeOf(CounterpartyType::kSupplier)) {
    return;
  }
  // Shown before the test for an open check, because the greeting needs only the card. It also has
  // to precede ShowMemorableDate, which may append to this label.
  ShowRestMessage(QStringLiteral("Клієнт ") + name, Qt::black);
  if (card->memorable_day) {
    ShowMemorableDate(name, *card->memorable_day);
  }
  if (!CheckIsOpen()) {
    return;
  }
  // A complete line is saved and an incomplete one dropped, because the lines are reloaded at the
  // end.
  PostEditedLine();
  fdsContents().Cancel();
  if (ClientID() == id) {
    // The same buyer again: the database prices the lines for him anew.
    EditHead();
    // Posting another id in between makes the field really change: with buyer 7 and internal
    // counterparty 3 the row goes 7, 3, 7. Writing 7 over 7 alone would leave the value as it was.
    fdsHeaders().FieldByName("EXT_CONTRAGENT").SetAsInteger(IntCagentOfCheck());
    fdsHeaders().Post();
  }
  EditHead();
  fdsHeaders().FieldByName("EXT_CONTRAGENT").SetAsInteger(id);
  fdsHeaders().Post();
  client_name_ = name;
  ShowSummary();
  // The prices of the lines may have changed in the database along with the buyer, so all of them
  // are read again.
  fdsContents().FullRefresh();
}

// Compares day numbers within the year. With today at 100 and the card at 110, ten days are left;
// with the card at 90 nothing is shown, as the count does not run on into the next year.
void TfrmCashdesk::ShowMemorableDate(const QString& name, int year_day) {
  const int today = QDate::currentDate().dayOfYear();
  if (today < year_day) {
    // Appends to the text already in the label, whereas the branch for today replaces it.
    ShowRestMessage(lbl_rest_now_->text() + QStringLiteral(". До пам'ятної дати залишилось ") +
                        QString::number(year_day - today) + QStringLiteral(" днів."),
                    Qt::black);
  } else if (today == year_day) {
    ShowRestMessage(QStringLiteral("У клієнта ") + name + QStringLiteral(" сьогодні пам'ятна дата."),
                    Qt::red);
  }
}

// Works on a copy of the label's own palette, so only the text colour changes and the other
// colours stay.
void TfrmCashdesk::ShowRestMessage(const QString& text, const QColor& colour) {
  lbl_rest_now_->setText(text);
  QPalette palette = lbl_rest_now_->palette();
  palette.setColor(QPalette::WindowText, colour);
  lbl_rest_now_->setPalette(palette);
}

// LinkMarketer returns the text of its statement, which is logged with the values, so the link can
// be traced for a given check.
void TfrmCashdesk::SetToMarketAgent(int cid) {
  const int buyer = ClientID();
  const int check = CheckID();
  const std::string statement = Checks().LinkMarketer(cid, buyer, check);
  WriteToLog(statement + " with " + std::to_string(cid) + ", " + std::to_string(buyer) + ", " +
                 std::to_string(check) + ", " + std::to_string(kDocumentType),
             common::LogLevel::kDetail);
}

void TfrmCashdesk::SetIntCagentOfCheck(int id) {
  if (!CheckIsOpen()) {
    return;
  }
  EditHead();
  fdsHeaders().FieldByName("INT_CONTRAGENT").SetAsInteger(id);
  fdsHeaders().Post();
}

// --- reductions and the summary --------------------------------------------------------------

void TfrmCashdesk::ReduceBySumm(std::optional<base::Currency> summ) {
  // An absent sum means no change, while a sum of zero is a value like any other and is written.
  if (!CheckIsOpen() || !summ) {
    return;
  }
  PostOrCancelEditedLine();
  EditHead();
  fdsHeaders().FieldByName("RDC_SUMM").SetAsCurrency(*summ);
  // A fixed sum and a percentage exclude each other: setting one clears the other, and
  // ReduceByPercent does the reverse. Both go out in a single post.
  fdsHeaders().FieldByName("AVGREDUCE").Clear();
  fdsHeaders().Post();
  fdsContents().FullRefresh();
  ShowSummary(true);
}

void TfrmCashdesk::ReduceByPercent(int percent) {
  if (!CheckIsOpen()) {
    return;
  }
  PostOrCancelEditedLine();
  EditHead();
  fdsHeaders().FieldByName("AVGREDUCE").SetAsInteger(percent);
  fdsHeaders().FieldByName("RDC_SUMM").Clear();
  fdsHeaders().Post();
  fdsContents().FullRefresh();
  ShowSummary(true);
}

// Redraws the summary text and the reduction and payment inputs from the check head held in the
// data set. It reads nothing anew from the head's table, so callers post or refresh the head
// first.
void TfrmCashdesk::ShowSummary(bool after_reduce_edit) {
  if (!fdsHeaders().Active() || fdsHeaders().IsEmpty()) {
    lbl_check_summ_->setText(QString::fromStdString(CheckSummaryText({})));
    return;
  }
  TCheckFigures figures;
  figures.total = MoneyOf(fdsHeaders().FieldByName("OUT_SUMM"));
  figures.reduction = MoneyOf(fdsHeaders().FieldByName("RDC_SUMM"));
  figures.to_pay = MoneyOf(fdsHeaders().FieldByName("SLL_SUMM"));
  figures.pay_form = IntOf(fdsHeaders().FieldByName("PAY_FORM").Value(), 1);
  figures.after_reduce_edit = after_reduce_edit;
  // Only a mixed payment needs the extra query for its cash part; for the other forms the figure
  // keeps its default.
  if (figures.pay_form == kMixedPayment) {
    figures.cash_part = Checks().CashPart(CheckID());
  }
  // Brackets the writes to the inputs, as in CreateNewCheck, so that they can be told from the
  // cashier's typing. The flag must be cleared again after the last of them.
  showing_summary_ = true;
  edt_reduce_->setText(
      QString::fromStdString(base::CurrToStrF(figures.reduction, base::FloatFormat::kFixed, 2)));
  ede_perc_reduce_->setValue(IntOf(fdsHeaders().FieldByName("AVGREDUCE").Value()));
  const data::Field& paid = fdsHeaders().FieldByName("PAY_SUMM");
  // Null gives an empty field, which keeps a payment not yet entered apart from a payment of zero.
  edt_payed_->setText(paid.IsNull() ? QString()
                                    : QString::fromStdString(
                                          base::CurrToStrF(paid.AsCurrency(), base::FloatFormat::kFixed, 2)));
  showing_summary_ = false;
  lbl_check_summ_->setText(QString::fromStdString(CheckSummaryText(figures)));
}

// --- stock, reminders, earlier days ----------------------------------------------------------

void TfrmCashdesk::ShowStockLine() {
  // isVisibleTo asks whether the label would show if the window did, so a window that is not on
  // screen yet does not stop the message.
  if (!lbl_rest_now_->isVisibleTo(this) || !fdsContents().Active() || fdsContents().IsEmpty()) {
    return;
  }
  const fb::Value tovar = fdsContents().FieldByName("TOVAR_ID").Value();
  if (tovar.IsNull()) {
    return;
  }
  TSaleLookups lookups = Lookups();
  const double stock = lookups.StockAt(tovar, MainForm()->StorageID());
  const std::optional<TGoodsStockRule> rule = lookups.StockRule(tovar);
  if (!rule) {
    return;
  }
  const double min_amount = rule->min_amount;
  const int ttype = rule->kind;
  const QString name = QString::fromStdString(fdsContents().FieldByName("TOVAR_NAME").AsString());
  // Kind 1 reports the remaining stock and kind 2 how often a service was provided; other kinds
  // leave the label as it is.
  if (ttype == 1) {
    const double rounded = std::round(stock);
    // A stock within 0.01 of a whole number is shown without decimals: 2.995 gives 3, while 2.5
    // gives 2.500000.
    const QString amount = std::fabs(stock - rounded) <= 0.01
                               ? QString::number(static_cast<long long>(rounded))
                               : QString::number(stock, 'f', 6);
    const QString units = common::PluralForm(stock, QStringLiteral("одиниця"), QStringLiteral("одиниці"),
                                             QStringLiteral("одиниць"));
    ShowRestMessage(QStringLiteral("Залишилось %1 %2 товару %3 ").arg(amount, units, name),
                    min_amount >= stock ? QColor(Qt::red) : QColor(Qt::black));
  } else if (ttype == 2) {
    // fabs drops the sign, so a balance of -12 reads as twelve times.
    ShowRestMessage(
        QStringLiteral("Послуга %1 надавалась %2 разів").arg(name, QString::number(std::fabs(stock), 'f', 6)),
        Qt::black);
  }
}

void TfrmCashdesk::BirthdayReminder() {
  // addDays carries over the ends of months and years: on 31 December the query asks for 1
  // January.
  const QDate tomorrow = QDate::currentDate().addDays(1);
  if (Lookups().MemorableDatesOn(tomorrow.month(), tomorrow.day()) > 0) {
    ShowRestMessage(QStringLiteral("Не забудьте привітати завтрашніх іменинників."), Qt::red);
  }
}

void TfrmCashdesk::CheckPrevChecks() {
  // The question is asked only while the list of checks is loaded and empty; once it holds a
  // check, the method does nothing.
  if (!fdsHeaders().Active() || !fdsHeaders().IsEmpty()) {
    return;
  }
  if (Checks().EarlierOpenChecks(MainForm()->CachedeskID()) == 0) {
    return;
  }
  // The answer is the index of the option, so 0 means moving the checks. Without a chooser it is
  // -1, which counts as declining, and nothing is moved.
  const int option =
      services_.choose_option
          ? services_.choose_option(QStringLiteral("Що робити з вчорашніми чеками?"),
                                    {QStringLiteral("Перемістити чеки на сьогодні"),
                                     QStringLiteral("Не переміщувати чеки і здати касу заднім числом")})
          : -1;
  if (option != 0) {
    gui::CurrentPrompter().Inform(QStringLiteral("Не забудьте здати вчорашню касу"));
    return;
  }
  Checks().MoveEarlierChecksToToday(MainForm()->CachedeskID());
  // The move was made in the database, so the list has to be read again before its last check can
  // become current.
  fdsHeaders().FullRefresh();
  fdsHeaders().Last();
}

void TfrmCashdesk::SetVisiblity(bool visible) {
  // Both queries get the parameter before either is refreshed, so that checks and lines follow the
  // same choice.
  fdsHeaders().SetParam("SHOWDEL", visible ? 1 : 0);
  fdsContents().SetParam("SHOWDEL", visible ? 1 : 0);
  fdsHeaders().FullRefresh();
  fdsContents().FullRefresh();
}

}  // namespace cashdesk
