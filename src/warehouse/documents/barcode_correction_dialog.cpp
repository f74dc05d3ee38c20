/*
 * Proposes an external and an internal barcode for goods on a delivery, and lets a scan overwrite
 * them. The delivery has to be set first, because SetTovarID uses it both to find the line and to
 * leave that delivery out when it looks for earlier codes. A code that fails the check digit test
 * is replaced by one made from the line's id.
 */
#include "warehouse/documents/barcode_correction_dialog.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "common/core/shop/ean_codes.h"
#include "common/ui/host/main_host.h"
#include "fb/statement.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

// Methods of accounting (the shop's setting) that decide which edit a scanned code fills.
constexpr int kBothCodes = 3;
constexpr int kInternalOnly = 4;

}  // namespace

// Cuts off the last digit, computes it anew and compares the whole code. For 2000000000015 the
// remaining 200000000001 gives 10 - (2 + 3) = 5, so it passes. An exception from the computation
// counts as an invalid code.
bool HasValidCheckDigit(const QString& code) {
  if (code.size() < 2) {
    return false;
  }
  try {
    return QString::fromStdString(common::AppendEanCheckDigit(code.left(code.size() - 1).toStdString())) ==
           code;
  } catch (const std::exception&) {
    return false;
  }
}

TdlgCorBarcode::TdlgCorBarcode(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgCorBarcode), QStringLiteral("dlgCorBarcode"),
                            parent),
      edt_extcode_(new QLineEdit(this)),
      edt_intcode_(new QLineEdit(this)) {
  setWindowTitle(QStringLiteral("Уточнення штрих-коду"));
  edt_extcode_->setObjectName(QStringLiteral("edtExtcode"));
  edt_intcode_->setObjectName(QStringLiteral("edtIntcode"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&Зовнішній код"), edt_extcode_);
  form->addRow(QStringLiteral("&Внутрішній код"), edt_intcode_);
  ContentLayout()->addLayout(form);
  FormCreate();
  resize(380, sizeHint().height());
}

QString TdlgCorBarcode::ExtCode() const {
  return edt_extcode_->text();
}
QString TdlgCorBarcode::IntCode() const {
  return edt_intcode_->text();
}

// Returns the first column of the first row; no row and NULL both become an empty string. DEL is
// bound only if the statement names it.
QString TdlgCorBarcode::ReadText(const char* sql) const {
  fb::Statement statement(Host()->ftrRead(), sql);
  if (statement.FindParam("DEL")) {
    statement.SetParam("DEL", del_id_);
  }
  statement.SetParam("TOVAR", tovar_id_);
  statement.Execute();
  return statement.Fetch() && !statement.IsNull(0) ? QString::fromStdString(statement.Get(0).AsString())
                                                   : QString();
}

// A missing key, a NULL value and any text other than "1" all count as off.
bool TdlgCorBarcode::SettingIsOn(const char* key) const {
  fb::Statement setting(Host()->ftrRead(),
                        "select first 1 coalesce(key_value, '0') from s_settings where key_name = :KEY");
  setting.SetParam("KEY", std::string(key));
  setting.Execute();
  return setting.Fetch() && setting.Get(0).AsString() == "1";
}

// The in-store code made from the delivery line: stands in for a code that is missing or broken.
QString TdlgCorBarcode::CodeOfLine() const {
  // A number carries no leading zeros, so they are put back to reach 13 digits.
  return QString::number(common::MakeInternalEan13(pos_id_)).rightJustified(13, QLatin1Char('0'));
}

void TdlgCorBarcode::SetTovarID(int id) {
  tovar_id_ = id;
  const QString line = ReadText(
      "select first 1 id from inc_deliverybody where doc_id = :DEL and tovar_id = :TOVAR order by id");
  // Must be set before CodeOfLine is used below. If the goods are not on the delivery, the empty
  // text gives 0.
  pos_id_ = line.toInt();
  QString external = ReadText(
      "select max(ext_ean13) from inc_deliverybody where tovar_id = :TOVAR and doc_id <> :DEL and "
      "deleted = 0");
  // Without earlier deliveries max gives NULL, which arrives as an empty string and fails this
  // test too.
  if (!HasValidCheckDigit(external)) {
    external = CodeOfLine();
  }
  edt_extcode_->setText(external);
  // PREFER_LAST_PRICE wins if both settings are on. With neither, the internal edit keeps its
  // text.
  if (SettingIsOn("PREFER_LAST_PRICE")) {
    QString internal = ReadText(
        "select coalesce(max(int_ean13), '0') from inc_deliverybody where tovar_id = :TOVAR and doc_id <> "
        ":DEL");
    // "0" means no earlier internal code, so the external one chosen above serves for both.
    if (internal == QLatin1String("0")) {
      internal = external;
    }
    edt_intcode_->setText(HasValidCheckDigit(internal) ? internal : CodeOfLine());
  } else if (SettingIsOn("PREFER_FIFO_PRICE")) {
    edt_intcode_->setText(CodeOfLine());
  }
}

void TdlgCorBarcode::ScanBarcode(const QString& code) {
  common::TfrmParentDlg::ScanBarcode(code);
  switch (Host()->AccountingMethod()) {
    case kBothCodes:
      edt_extcode_->setText(code);
      edt_intcode_->setText(code);
      return;
    case kInternalOnly:
      edt_intcode_->setText(code);
      return;
    // Other methods go by the prefix: a scan starting with 20 fills the internal edit, one
    // starting with 48 the external.
    default:
      (code.startsWith(QLatin1String("20")) ? edt_intcode_ : edt_extcode_)->setText(code);
  }
}

}  // namespace warehouse
