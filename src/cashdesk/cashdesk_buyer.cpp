// The buyer, reductions, the summary and the messages of the sale window.
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <cmath>

#include "base/format_float.h"
#include "cashdesk/cashdesk_window.h"
#include "gui/prompter.h"

namespace cashdesk {
namespace {

// Values of r_contragents.ctype that SetClientID handles apart from ordinary buyers: 8 goes to
// SetToMarketAgent, 2 is ignored.
constexpr int kMarketAgentCType = 8;
constexpr int kSupplierCType = 2;

int IntOf(const fb::Value& value, int fallback = 0) {
  return value.IsNull() ? fallback : static_cast<int>(value.AsInt64());
}

// A null amount counts as zero, so the summary can be built from a header with fields not yet
// filled.
base::Currency MoneyOf(const data::Field& field) {
  return field.IsNull() ? base::Currency() : field.AsCurrency();
}

}  // namespace

// Reads the card first and then branches on its type. An unknown id changes nothing. For an
// ordinary buyer the message is shown even without an open check; the header is edited only when
// there is one.
void TfrmCashdesk::SetClientID(int id) {
  fb::Transaction& transaction = MainForm()->ftrRead();
  fb::Statement query(
      transaction,
      "select name, ctype, extract(yearday from mem_date), disabled from r_contragents where id = :ID");
  query.SetParam("ID", id);
  query.Execute();
  if (!query.Fetch()) {
    return;
  }
  const QString name = QString::fromStdString(query.Get(std::size_t{0}).AsString());
  const int ctype = IntOf(query.Get(1));
  const fb::Value year_day = query.Get(2);
  const bool disabled = IntOf(query.Get(3)) == 1;
  query.Close();
  if (disabled) {
    Refuse(QStringLiteral("Картка заблокована."));
  }
  if (ctype == kMarketAgentCType) {
    SetToMarketAgent(id);
    const fb::Value current_type =
        QueryValue("select ctype from r_contragents where id = :ID", {{"ID", ClientID()}});
    // The agent also becomes the check's EXT_CONTRAGENT, but only while the present buyer has
    // ctype 0. The fallback of -1 keeps a missing buyer from passing as type 0.
    if (CheckIsOpen() && IntOf(current_type, -1) == 0) {
      EditHead();
      fds_headers_.FieldByName("EXT_CONTRAGENT").SetAsInteger(id);
      fds_headers_.Post();
      ShowSummary();
      fds_contents_.FullRefresh();
    }
    return;
  }
  if (ctype == kSupplierCType) {
    return;
  }
  ShowRestMessage(QStringLiteral("Клієнт ") + name, Qt::black);
  if (!year_day.IsNull()) {
    // Firebird counts yearday from 0 and QDate::dayOfYear from 1, so 1 January arrives as 0 and is
    // passed as 1. The name message must already be on the label, because the countdown is
    // appended to it.
    ShowMemorableDate(name, IntOf(year_day) + 1);
  }
  if (!CheckIsOpen()) {
    return;
  }
  // A complete line is saved and an incomplete one dropped before the header changes, since the
  // refresh at the end reads the lines again.
  PostEditedLine();
  fds_contents_.Cancel();
  if (ClientID() == id) {
    // The same buyer again: the database prices the lines for him anew.
    EditHead();
    // Writing another contragent first makes the Post below a real change of EXT_CONTRAGENT, as
    // long as the two ids differ; otherwise the same id would only be written over itself.
    fds_headers_.FieldByName("EXT_CONTRAGENT").SetAsInteger(IntCagentOfCheck());
    fds_headers_.Post();
  }
  EditHead();
  fds_headers_.FieldByName("EXT_CONTRAGENT").SetAsInteger(id);
  fds_headers_.Post();
  client_name_ = name;
  ShowSummary();
  fds_contents_.FullRefresh();
}

// Expects year_day counted from 1. On day 100 a date on day 103 gives 3 days left; a date already
// past this year leaves the label as it is.
void TfrmCashdesk::ShowMemorableDate(const QString& name, int year_day) {
  const int today = QDate::currentDate().dayOfYear();
  if (today < year_day) {
    ShowRestMessage(lbl_rest_now_->text() + QStringLiteral(". До пам'ятної дати залишилось ") +
                        QString::number(year_day - today) + QStringLiteral(" днів."),
                    Qt::black);
  } else if (today == year_day) {
    ShowRestMessage(QStringLiteral("У клієнта ") + name + QStringLiteral(" сьогодні пам'ятна дата."),
                    Qt::red);
  }
}

void TfrmCashdesk::ShowRestMessage(const QString& text, const QColor& colour) {
  lbl_rest_now_->setText(text);
  // The palette is a copy, so the colour reaches the label only through setPalette. Setting it
  // with the text keeps a red warning from colouring the next message.
  QPalette palette = lbl_rest_now_->palette();
  palette.setColor(QPalette::WindowText, colour);
  lbl_rest_now_->setPalette(palette);
}

// The matching clause allows one row per document: a second agent for the same check replaces the
// first.
void TfrmCashdesk::SetToMarketAgent(int cid) {
  const std::string statement =
      "update or insert into s_netmarket(MARKETER_ID,CAGENT_ID,DOC_ID,DOC_TYPE)values(:MARKETER, :CAGENT, "
      ":DOC, 3) "
      "matching (doc_id, doc_type)";
  WriteToLog(statement + " with " + std::to_string(cid) + ", " + std::to_string(ClientID()) + ", " +
                 std::to_string(CheckID()),
             2);
  ExecuteSql(statement, {{"MARKETER", cid}, {"CAGENT", ClientID()}, {"DOC", CheckID()}});
}

void TfrmCashdesk::SetIntCagentOfCheck(int id) {
  if (!CheckIsOpen()) {
    return;
  }
  EditHead();
  fds_headers_.FieldByName("INT_CONTRAGENT").SetAsInteger(id);
  fds_headers_.Post();
}

// --- reductions and the summary --------------------------------------------------------------

void TfrmCashdesk::ReduceBySumm(std::optional<base::Currency> summ) {
  // An empty optional means no sum was given and changes nothing, while a sum of zero is written
  // like any other.
  if (!CheckIsOpen() || !summ) {
    return;
  }
  PostOrCancelEditedLine();
  EditHead();
  fds_headers_.FieldByName("RDC_SUMM").SetAsCurrency(*summ);
  // The sum and the percentage exclude each other: setting one clears the other, here and in
  // ReduceByPercent, so the header holds a single rule for the reduction.
  fds_headers_.FieldByName("AVGREDUCE").Clear();
  fds_headers_.Post();
  fds_contents_.FullRefresh();
  ShowSummary(true);
}

void TfrmCashdesk::ReduceByPercent(int percent) {
  if (!CheckIsOpen()) {
    return;
  }
  PostOrCancelEditedLine();
  EditHead();
  fds_headers_.FieldByName("AVGREDUCE").SetAsInteger(percent);
  fds_headers_.FieldByName("RDC_SUMM").Clear();
  fds_headers_.Post();
  fds_contents_.FullRefresh();
  ShowSummary(true);
}

void TfrmCashdesk::ShowSummary(bool after_reduce_edit) {
  if (!fds_headers_.Active() || fds_headers_.IsEmpty()) {
    lbl_check_summ_->setText(QString::fromStdString(CheckSummaryText({})));
    return;
  }
  TCheckFigures figures;
  figures.total = MoneyOf(fds_headers_.FieldByName("OUT_SUMM"));
  figures.reduction = MoneyOf(fds_headers_.FieldByName("RDC_SUMM"));
  figures.to_pay = MoneyOf(fds_headers_.FieldByName("SLL_SUMM"));
  // A header without a payment form is shown as form 1.
  figures.pay_form = IntOf(fds_headers_.FieldByName("PAY_FORM").Value(), 1);
  figures.after_reduce_edit = after_reduce_edit;
  if (figures.pay_form == kMixedPayment) {
    // The header has no cash share of a mixed payment, so it is read from the payment rows; no
    // such row counts as zero. An amount of 12.50 rescaled to four decimals is 125000, which is
    // the raw money value.
    const fb::Value cash = QueryValue(
        "select pay_summ from m_money where  doc_type = 3 and doc_id = :ID and pay_form = 1 and deleted = 0",
        {{"ID", CheckID()}});
    // Exact: the payment's four decimals are the money value's own.
    figures.cash_part =
        cash.IsNull() ? base::Currency() : base::Currency::FromRaw(cash.AsNumeric().Rescaled(-4).value);
  }
  // setText and setValue emit change signals; the flag lets their handlers tell this filling from
  // the cashier's typing. It must be lowered again before the user can edit.
  showing_summary_ = true;
  edt_reduce_->setText(
      QString::fromStdString(base::CurrToStrF(figures.reduction, base::FloatFormat::kFixed, 2)));
  ede_perc_reduce_->setValue(IntOf(fds_headers_.FieldByName("AVGREDUCE").Value()));
  // A null payment leaves the field empty, which stays distinct from a payment of 0.00.
  const data::Field& paid = fds_headers_.FieldByName("PAY_SUMM");
  edt_payed_->setText(paid.IsNull() ? QString()
                                    : QString::fromStdString(
                                          base::CurrToStrF(paid.AsCurrency(), base::FloatFormat::kFixed, 2)));
  showing_summary_ = false;
  lbl_check_summ_->setText(QString::fromStdString(CheckSummaryText(figures)));
}

// --- stock, reminders, earlier days ----------------------------------------------------------

void TfrmCashdesk::ShowStockLine() {
  // The queries are skipped when the label would not be seen or there is no current line to
  // describe.
  if (!lbl_rest_now_->isVisibleTo(this) || !fds_contents_.Active() || fds_contents_.IsEmpty()) {
    return;
  }
  const fb::Value tovar = fds_contents_.FieldByName("TOVAR_ID").Value();
  if (tovar.IsNull()) {
    return;
  }
  const int storage = MainForm()->StorageID();
  // Stock is the sum of movements: 10 received and 3 sent give 7. Rows of other storages yield
  // null, which sum skips, and coalesce turns an empty result into 0.
  const double stock =
      QueryValue(
          "select coalesce(sum(case when snd_storage = :S1 then -amount when rcv_storage = :S2 then amount "
          "end), 0) from m_tovar where tovar_id = :ID",
          {{"S1", storage}, {"S2", storage}, {"ID", tovar}})
          .AsDouble();
  fb::Statement goods(MainForm()->ftrRead(),
                      "select coalesce(min_amount,0), ttype from r_tovar where id = :ID");
  goods.SetParam("ID", tovar);
  goods.Execute();
  if (!goods.Fetch()) {
    return;
  }
  const double min_amount = goods.Get(std::size_t{0}).AsDouble();
  const int ttype = IntOf(goods.Get(1));
  const QString name = QString::fromStdString(fds_contents_.FieldByName("TOVAR_NAME").AsString());
  if (ttype == 1) {
    // Differences up to 0.01 are treated as rounding noise: 4.995 is shown as 5, while 4.5 is
    // shown as 4.500000.
    const double rounded = std::round(stock);
    const QString amount = std::fabs(stock - rounded) <= 0.01
                               ? QString::number(static_cast<long long>(rounded))
                               : QString::number(stock, 'f', 6);
    // The warning starts at the minimum itself: with a minimum of 5, a stock of 5 is already red.
    ShowRestMessage(QStringLiteral("Залишилось %1 одиниць товару %2 ").arg(amount, name),
                    min_amount >= stock ? QColor(Qt::red) : QColor(Qt::black));
  } else if (ttype == 2) {
    // For a service the total is read as a count of times provided, so its sign is dropped: -3 is
    // shown as 3.000000.
    ShowRestMessage(
        QStringLiteral("Послуга %1 надавалась %2 разів").arg(name, QString::number(std::fabs(stock), 'f', 6)),
        Qt::black);
  }
}

void TfrmCashdesk::BirthdayReminder() {
  // Adding a day to the date handles month ends, so 31 January looks for 1 February. The query
  // compares month and day and leaves the year out.
  const QDate tomorrow = QDate::currentDate().addDays(1);
  const fb::Value count = QueryValue(
      "select count(*) from r_contragents where extract(month from mem_date) = :M and extract(day from "
      "mem_date) = :D",
      {{"M", tomorrow.month()}, {"D", tomorrow.day()}});
  if (IntOf(count) > 0) {
    ShowRestMessage(QStringLiteral("Не забудьте привітати завтрашніх іменинників."), Qt::red);
  }
}

void TfrmCashdesk::CheckPrevChecks() {
  if (!fds_headers_.Active() || !fds_headers_.IsEmpty()) {
    return;
  }
  const fb::Value count = QueryValue("select checks_count, checks_summ from select_prevchecks(:P1)",
                                     {{"P1", MainForm()->CachedeskID()}});
  if (IntOf(count) == 0) {
    return;
  }
  // Without a chooser the answer is -1, which is handled like a refusal: only option 0 moves the
  // checks.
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
  ExecuteSql("execute procedure move_checks(:ID)", {{"ID", MainForm()->CachedeskID()}});
  fds_headers_.FullRefresh();
  fds_headers_.Last();
}

void TfrmCashdesk::SetVisiblity(bool visible) {
  // Both datasets get the same flag before either is read again, so headers and lines agree on
  // whether deleted rows are shown.
  fds_headers_.SetParam("SHOWDEL", visible ? 1 : 0);
  fds_contents_.SetParam("SHOWDEL", visible ? 1 : 0);
  fds_headers_.FullRefresh();
  fds_contents_.FullRefresh();
}

}  // namespace cashdesk
