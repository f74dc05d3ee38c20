/*
 * Queues labels or price tags for a scanned goods barcode. ScanBarcode turns the outer barcode
 * into the internal code through the delivery lines, then hands that code, the amount and the
 * chosen type to a stored procedure in a transaction of its own. The accessors read and write the
 * widgets directly, so the widgets are the dialog's whole state.
 */
#include "warehouse/labels/label_print_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "common/core/sql/own_transaction.h"
#include "common/ui/host/main_host.h"
#include "fb/statement.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {

TdlgPrintLabels::TdlgPrintLabels(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgPrintLabels), QStringLiteral("dlgPrintLabels"),
                            parent),
      cmb_print_type_(new QComboBox(this)),
      edt_tovar_code_(new QLineEdit(this)),
      lbl_tovar_name_(new QLabel(this)),
      edt_price_(new QLineEdit(this)),
      edt_amount_(new QSpinBox(this)) {
  setWindowTitle(QStringLiteral("Друк етикеток"));
  cmb_print_type_->setObjectName(QStringLiteral("cmbPrintType"));
  cmb_print_type_->addItem(QStringLiteral("Штрих-кодова етикетка"), 1);
  cmb_print_type_->addItem(QStringLiteral("Цінник"), 2);
  edt_tovar_code_->setObjectName(QStringLiteral("edtTovarCode"));
  lbl_tovar_name_->setObjectName(QStringLiteral("lblTovarName"));
  lbl_tovar_name_->setWordWrap(true);
  edt_price_->setObjectName(QStringLiteral("edtPrice"));
  edt_price_->setReadOnly(true);
  edt_amount_->setObjectName(QStringLiteral("edtAmount"));
  edt_amount_->setRange(0, 1000000);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&Тип етикеток"), cmb_print_type_);
  form->addRow(QStringLiteral("&Код товару"), edt_tovar_code_);
  form->addRow(QStringLiteral("Назва товару"), lbl_tovar_name_);
  form->addRow(QStringLiteral("Ціна"), edt_price_);
  form->addRow(QStringLiteral("К&ількість"), edt_amount_);
  ContentLayout()->addLayout(form);
  FormCreate();
  resize(420, sizeHint().height());
}

QString TdlgPrintLabels::TovarCode() const {
  return edt_tovar_code_->text();
}
void TdlgPrintLabels::SetTovarCode(const QString& code) {
  edt_tovar_code_->setText(code);
}
QString TdlgPrintLabels::TovarName() const {
  return lbl_tovar_name_->text();
}
void TdlgPrintLabels::SetTovarName(const QString& name) {
  lbl_tovar_name_->setText(name);
}

double TdlgPrintLabels::TovarPrice() const {
  bool ok = false;
  const double price = QString(edt_price_->text()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
  return ok ? price : 0;
}

// Writes two decimals with a comma, so 12.5 shows as "12,50"; TovarPrice turns the comma back.
void TdlgPrintLabels::SetTovarPrice(double price) {
  edt_price_->setText(QString::number(price, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')));
}

int TdlgPrintLabels::TovarAmount() const {
  return edt_amount_->value();
}
void TdlgPrintLabels::SetTovarAmount(int amount) {
  edt_amount_->setValue(amount);
}

int TdlgPrintLabels::LabelType() const {
  return cmb_print_type_->currentData().toInt();
}

void TdlgPrintLabels::FormShow() {
  common::TfrmParentDlg::FormShow();
  edt_amount_->setFocus();
}

// The amount and the type must be set before the scan, since a known code is queued at once with
// whatever the widgets hold.
void TdlgPrintLabels::ScanBarcode(const QString& code) {
  common::TfrmParentDlg::ScanBarcode(code);
  common::TMainHost* main = Host();
  // Several deliveries may carry the same outer barcode; the line with the highest id decides
  // which internal code is used.
  fb::Statement newest(
      main->ftrRead(),
      "select first 1 int_ean13 from inc_deliverybody where ext_ean13 = :CODE order by id desc");
  newest.SetParam("CODE", code.toStdString());
  newest.Execute();
  // No row and a row with a null code both end as an empty string, so one test below covers the
  // two cases.
  const QString internal =
      newest.Fetch() && !newest.IsNull(0) ? QString::fromStdString(newest.Get(0).AsString()) : QString();
  // Set before the test, so a failed scan also clears the code left by the previous one.
  SetTovarCode(internal);
  // No delivery knows the code: queueing an empty code would print nothing useful.
  if (internal.isEmpty()) {
    const QString refused =
        QStringLiteral("Код ") + code + QStringLiteral(" не знайдено у прихідних накладних");
    lbl_tovar_name_->setText(refused);
    main->DrawStatusMessage(refused);
    return;
  }
  common::InOwnTransaction(main->fdbMain(), [&](fb::Transaction& transaction) {
    fb::Statement spool(transaction, "execute procedure addlabel_to_spool(:CODE, :AMOUNT, :PRINT_ID, null)");
    spool.SetParam("CODE", internal.toStdString());
    spool.SetParam("AMOUNT", TovarAmount());
    spool.SetParam("PRINT_ID", LabelType());
    spool.Execute();
  });
  // The name label doubles as the place for the result, so after a scan TovarName gives this
  // message and not a goods name.
  lbl_tovar_name_->setText(QStringLiteral("В чергу друку додано код ") + internal);
}

}  // namespace warehouse
