/*
 * Asks for the date, time, deposit and note of an order booked ahead. Preset fills the fields
 * before a showing, UpdateOk follows the sum as it is typed, and Result gathers the entries into a
 * TDeposit. DepositOf is the one test of the sum, shared by the OK button and Result, so both
 * agree on what counts as a deposit.
 */
#include "bar/deposit_dialog.h"

#include <QDate>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimeEdit>

#include "base/numbers/currency.h"
#include "base/numbers/format_settings.h"

namespace bar {
namespace {

// Gives nothing for text that does not parse and for a sum not above zero: "200" is a deposit, "0"
// and an empty field are not.
std::optional<base::Currency> DepositOf(const QString& text) {
  const std::optional<base::Currency> sum =
      base::TryStrToCurr(text.trimmed().toStdString(), base::UkrainianFormatSettings());
  return sum && *sum > base::Currency() ? sum : std::nullopt;
}

}  // namespace

TdlgDeposit::TdlgDeposit(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlgDeposit"));
  setWindowTitle(QStringLiteral("Замовлення наперед"));
  auto* form = new QFormLayout(this);
  lbl_info_ = new QLabel(this);
  edt_date_ = new QDateEdit(this);
  edt_date_->setCalendarPopup(true);
  edt_time_ = new QTimeEdit(this);
  edt_time_->setDisplayFormat(QStringLiteral("hh:mm"));
  edt_sum_ = new QLineEdit(this);
  edt_sum_->setObjectName(QStringLiteral("edtSum"));
  // The deposit is a whole sum: only digits are taken.
  edt_sum_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edt_sum_));
  edt_note_ = new QLineEdit(this);
  edt_note_->setMaxLength(256);
  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons_->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Скасувати"));
  form->addRow(lbl_info_);
  form->addRow(QStringLiteral("Дата"), edt_date_);
  form->addRow(QStringLiteral("Час"), edt_time_);
  form->addRow(QStringLiteral("Завдаток"), edt_sum_);
  form->addRow(QStringLiteral("Примітка"), edt_note_);
  form->addRow(buttons_);
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(edt_sum_, &QLineEdit::textChanged, this, &TdlgDeposit::UpdateOk);
  // Must come last, since it writes to the fields and the OK button created above.
  Preset({});
}

void TdlgDeposit::Preset(const QString& order_info) {
  lbl_info_->setText(order_info);
  edt_date_->setDate(QDate::currentDate().addDays(1));
  edt_time_->setTime(QTime(18, 0));
  edt_sum_->clear();
  edt_note_->clear();
  // Called directly because clear() sends no textChanged when the field is already empty, as at
  // construction; OK would then stay enabled without a sum.
  UpdateOk();
}

void TdlgDeposit::UpdateOk() {
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(DepositOf(edt_sum_->text()).has_value());
}

TDeposit TdlgDeposit::Result() const {
  TDeposit deposit;
  const QDate date = edt_date_->date();
  const QTime time = edt_time_->time();
  deposit.order_date = {date.year(), date.month(), date.day()};
  deposit.order_time = {time.hour(), time.minute(), 0, 0};
  // A sum that DepositOf refuses becomes zero here, so a caller that reads the result without an
  // accepted dialog gets no deposit.
  deposit.sum = DepositOf(edt_sum_->text()).value_or(base::Currency());
  deposit.note = edt_note_->text().toStdString();
  return deposit;
}

}  // namespace bar
