/*
 * Asks for the type, name and parameter of a new settings block and keeps the last two fields in
 * step with the type. TypeChanged refills them on each change of type, so values entered earlier
 * are lost. The getters give an empty string for a disabled field, which keeps text shown there
 * only for the user out of the result.
 */
#include "warehouse/settings/config_item_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "warehouse/widgets/window_classes.h"

namespace warehouse {

TdlgNewConfigItem::TdlgNewConfigItem(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgNewConfigItem),
                            QStringLiteral("dlgNewConfigItem"), parent),
      cmb_type_(new QComboBox(this)),
      cmb_name_(new QComboBox(this)),
      edt_param_(new QLineEdit(this)),
      lbl_hint_(new QLabel(this)) {
  setWindowTitle(QStringLiteral("Новий елемент конфігурації"));
  cmb_type_->setObjectName(QStringLiteral("cmbType"));
  cmb_name_->setObjectName(QStringLiteral("cmbName"));
  edt_param_->setObjectName(QStringLiteral("edtParam"));
  lbl_hint_->setObjectName(QStringLiteral("lblHint"));
  lbl_hint_->setWordWrap(true);
  cmb_type_->addItems({QStringLiteral("host"), QStringLiteral("app_vesk"), QStringLiteral("app_tarvo"),
                       QStringLiteral("app_service"), QStringLiteral("app_dravik")});
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Тип"), cmb_type_);
  form->addRow(QStringLiteral("Назва"), cmb_name_);
  form->addRow(QStringLiteral("Параметр"), edt_param_);
  ContentLayout()->addLayout(form);
  ContentLayout()->addWidget(lbl_hint_);
  connect(cmb_type_, &QComboBox::currentIndexChanged, this, [this] { TypeChanged(); });
  // addItems has already made index 0 current, before the signal was connected, so this change
  // fires TypeChanged. The direct call after it fills the fields without relying on the signal;
  // running twice does no harm, as the method starts by clearing the names.
  cmb_type_->setCurrentIndex(1);
  TypeChanged();
  FormCreate();
}

void TdlgNewConfigItem::TypeChanged() {
  const QString type = cmb_type_->currentText();
  cmb_name_->clear();
  if (type == QStringLiteral("host")) {
    // Must come before setCurrentText: on a box that is not editable that call only picks a
    // matching entry, and the list has just been emptied.
    cmb_name_->setEditable(true);
    cmb_name_->setCurrentText(QStringLiteral("0.0.0.0"));
    edt_param_->setText(QStringLiteral("Недоступно"));
    // The text in the field is a mere note that no parameter applies; disabling the field makes
    // ConfParam return "" instead of it.
    edt_param_->setEnabled(false);
    lbl_hint_->setText(QStringLiteral("Настройки хоста. \nПотрібно вказати адресу хоста \nбез параметрів."));
    return;
  }
  cmb_name_->setEditable(false);
  cmb_name_->addItems({QStringLiteral("user"), QStringLiteral("company")});
  cmb_name_->setCurrentIndex(0);
  edt_param_->setText(QStringLiteral("1"));
  edt_param_->setEnabled(true);
  lbl_hint_->setText(
      type == QStringLiteral("app_vesk")
          ? QStringLiteral("Настройки програми \"Веск\".\nПараметр - ІР адреса комп'ютера, що\n"
                           "буде під'єднуватись до бази даних.")
          : QStringLiteral("Настройки програми. Можливі параметри: \nдля каси - ІР адреса "
                           "комп'ютера, \nдля інших програм - ІД користувача"));
}

QString TdlgNewConfigItem::ConfType() const {
  return cmb_type_->currentText();
}

QString TdlgNewConfigItem::ConfName() const {
  return cmb_name_->isEnabled() ? cmb_name_->currentText() : QString();
}

QString TdlgNewConfigItem::ConfParam() const {
  return edt_param_->isEnabled() ? edt_param_->text() : QString();
}

}  // namespace warehouse
