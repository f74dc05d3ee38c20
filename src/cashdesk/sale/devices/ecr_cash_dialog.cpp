/*
 * Asks for the direction, amount and note of a cash movement and shows two cash balances beside
 * them. Nothing is booked here: the caller sets the balances and reads the fields back. The event
 * filter limits what is typed into the amount and copies today's balance into it on a double
 * click, while ParseCashAmount turns the text into money.
 */
#include "cashdesk/sale/devices/ecr_cash_dialog.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "base/numbers/format.h"
#include "base/numbers/format_float.h"
#include "cashdesk/windows/window_classes.h"

namespace cashdesk {

using base::Currency;

// Each attempt starts from a fresh trimmed copy, because QString::replace changes the string in
// place. Where the separator is a comma, "12,50" is read by the first attempt and "12.50" at the
// latest by the second. Unreadable text gives 0, which the caller cannot tell from a typed 0.
Currency ParseCashAmount(const QString& text) {
  const std::string typed = text.trimmed().toStdString();
  const base::FormatSettings& settings = base::DefaultFormatSettings();
  if (const auto value = base::TryStrToCurr(typed, settings)) {
    return *value;
  }
  QString commas = text.trimmed();
  if (const auto value = base::TryStrToCurr(commas.replace(QLatin1Char(','), QLatin1Char('.')).toStdString(),
                                            base::InvariantFormatSettings())) {
    return *value;
  }
  QString points = text.trimmed();
  if (const auto value = base::TryStrToCurr(
          points.replace(QLatin1Char('.'), QString::fromStdString(settings.decimal_separator)).toStdString(),
          settings)) {
    return *value;
  }
  return Currency();
}

TdlgECRCash::TdlgECRCash(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgECRCash), QStringLiteral("dlgECRCash"), parent) {
  setWindowTitle(QStringLiteral("Готівка в касовому реєстраторі"));
  auto* form = new QFormLayout();
  ContentLayout()->addLayout(form);
  cmb_operation_ = new QComboBox(this);
  cmb_operation_->setObjectName(QStringLiteral("cmbOperation"));
  // The order must match kTakeOut = 0 and kPutIn = 1, because Operation returns the bare index.
  cmb_operation_->addItems(
      {QStringLiteral("Видача готівки з каси"), QStringLiteral("Внесення готівки в касу")});
  cmb_operation_->setCurrentIndex(0);
  edt_summ_ = new QLineEdit(this);
  edt_summ_->setObjectName(QStringLiteral("edtSumm"));
  // Without this the amount's key presses would not reach eventFilter, and any character could be
  // typed.
  edt_summ_->installEventFilter(this);
  edt_note_ = new QLineEdit(this);
  edt_note_->setObjectName(QStringLiteral("edtNote"));
  lbl_cash_today_ = new QLabel(QStringLiteral("0,00"), this);
  lbl_cash_today_->setObjectName(QStringLiteral("lblCashToday"));
  // A QLabel has no double-click signal, so the filter catches the event.
  lbl_cash_today_->installEventFilter(this);
  lbl_cash_yesterday_ = new QLabel(QStringLiteral("0,00"), this);
  lbl_cash_yesterday_->setObjectName(QStringLiteral("lblCashYesterday"));
  form->addRow(QStringLiteral("Операція"), cmb_operation_);
  form->addRow(QStringLiteral("Сума"), edt_summ_);
  form->addRow(QStringLiteral("Примітка"), edt_note_);
  form->addRow(QStringLiteral("Сьогоднішня готівка:"), lbl_cash_today_);
  form->addRow(QStringLiteral("Вчорашня готівка:"), lbl_cash_yesterday_);
}

int TdlgECRCash::Operation() const {
  return cmb_operation_->currentIndex();
}

void TdlgECRCash::SetOperation(int operation) {
  cmb_operation_->setCurrentIndex(operation);
}

Currency TdlgECRCash::Summ() const {
  return ParseCashAmount(edt_summ_->text());
}

// Writes two decimals; Summ reads the text back through ParseCashAmount, which takes a point or a
// comma.
void TdlgECRCash::SetSumm(Currency value) {
  edt_summ_->setText(QString::fromStdString(base::Format("%.2f", value.ToDouble())));
}

QString TdlgECRCash::Note() const {
  return edt_note_->text();
}

void TdlgECRCash::SetNote(const QString& note) {
  edt_note_->setText(note);
}

// The amount is kept beside its formatted text, so a double click copies the value itself and does
// not have to parse the label.
void TdlgECRCash::SetCashToday(Currency value) {
  cash_today_ = value;
  lbl_cash_today_->setText(QString::fromStdString(base::Format("%m", value)));
}

void TdlgECRCash::SetCashYestday(Currency value) {
  cash_yesterday_ = value;
  lbl_cash_yesterday_->setText(QString::fromStdString(base::Format("%m", value)));
}

// Returning true swallows an event and false lets the widget handle it. Whatever matches neither
// case goes to the base class.
bool TdlgECRCash::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lbl_cash_today_ && event->type() == QEvent::MouseButtonDblClick) {
    SetSumm(cash_today_);
    return true;
  }
  if (watched == edt_summ_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Control combinations pass, so Ctrl+V can bring in text that the digit rule never sees;
    // ParseCashAmount deals with it when the amount is read.
    const bool editing_key = key->key() == Qt::Key_Delete || key->key() == Qt::Key_Left ||
                             key->key() == Qt::Key_Right || key->key() == Qt::Key_Home ||
                             key->key() == Qt::Key_End || key->key() == Qt::Key_Tab ||
                             key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                             key->key() == Qt::Key_Escape || (key->modifiers() & Qt::ControlModifier);
    if (editing_key) {
      return false;
    }
    // Only digits and the decimal separator are typed; Backspace too is swallowed.
    const QString separator = QString::fromStdString(base::DefaultFormatSettings().decimal_separator);
    // With a comma as separator "5" and "," pass, while "a", "-" and "." are swallowed. Keys
    // without text fail the length test and are swallowed too.
    const bool allowed = text.size() == 1 && (text[0].isDigit() || text == separator);
    return !allowed;
  }
  return TfrmParentDlg::eventFilter(watched, event);
}

}  // namespace cashdesk
