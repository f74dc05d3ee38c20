/*
 * Adds number fields for the new amount and prices and a line for the reason to the login dialog,
 * so the correction and the login that confirms it are entered together. The caller sets the old
 * values before showing the dialog and reads the fields back after it is accepted; nothing is
 * stored here.
 */
#include "common/ui/documents/closed_doc_correction_dialog.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "common/ui/windows/window_classes.h"

namespace common {
namespace {

QDoubleSpinBox* NumberEdit(QWidget* parent, const char* name, int decimals) {
  auto* edit = new QDoubleSpinBox(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setDecimals(decimals);
  // A spin box starts with a range of 0 to 99.99 and clamps what it is given, so without this an
  // amount of 250 would turn into 99.99. Negative numbers are accepted too.
  edit->setRange(-1e12, 1e12);
  return edit;
}

}  // namespace

TdlgCorrectClosedDoc::TdlgCorrectClosedDoc(QWidget* parent)
    : TdlgLogin(QLatin1String(window_class::kTdlgCorrectClosedDoc), QStringLiteral("dlgCorrectClosedDoc"),
                parent),
      eed_new_amount_(NumberEdit(this, "eedNewAmount", 3)),
      eed_new_inc_price_(NumberEdit(this, "eedNewIncPrice", 4)),
      eed_new_out_price_(NumberEdit(this, "eedNewOutPrice", 4)),
      eed_reason_(new QLineEdit(this)) {
  eed_reason_->setObjectName(QStringLiteral("eedReason"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Нова кількість"), eed_new_amount_);
  form->addRow(QStringLiteral("Нова закуп.ціна"), eed_new_inc_price_);
  form->addRow(QStringLiteral("Нова продаж.ціна"), eed_new_out_price_);
  form->addRow(QStringLiteral("Причина зміни"), eed_reason_);
  ContentLayout()->addLayout(form);
  adjustSize();
}

double TdlgCorrectClosedDoc::Amount() const {
  return eed_new_amount_->value();
}
void TdlgCorrectClosedDoc::SetAmount(double value) {
  eed_new_amount_->setValue(value);
}
double TdlgCorrectClosedDoc::IncPrice() const {
  return eed_new_inc_price_->value();
}
void TdlgCorrectClosedDoc::SetIncPrice(double value) {
  eed_new_inc_price_->setValue(value);
}
double TdlgCorrectClosedDoc::OutPrice() const {
  return eed_new_out_price_->value();
}
void TdlgCorrectClosedDoc::SetOutPrice(double value) {
  eed_new_out_price_->setValue(value);
}
QString TdlgCorrectClosedDoc::Reason() const {
  return eed_reason_->text();
}
void TdlgCorrectClosedDoc::SetReason(const QString& reason) {
  eed_reason_->setText(reason);
}

void TdlgCorrectClosedDoc::FormShow() {
  TdlgLogin::FormShow();
  // Set after the inherited FormShow, so typing starts at the amount whatever that method focused.
  eed_new_amount_->setFocus();
}

}  // namespace common
