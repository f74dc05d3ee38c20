/*
 * Shows how the prices of one goods item have changed and stores new ones. The caller or a scanned
 * barcode names the goods, which reopens the history. The OK button opens up only when a reason
 * and a selling price are given. Both ways of confirming, the button with a typed login and a
 * scanned staff card, end in StorePrices, which checks the rights and adds rows to the price
 * table.
 */
#include "warehouse/documents/price_history_dialog.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

#include "common/core/shop/field_labels.h"
#include "common/core/shop/shop_codes.h"
#include "common/ui/host/main_host.h"
#include "common/ui/mdi/mdi_child_base.h"
#include "fb/statement.h"
#include "gui/app/mdi_area.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "warehouse/documents/stock_item_parts.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

using stock_item::Edit;
using stock_item::ExecuteOwn;
using stock_item::LoginRights;

common::TMainHost& Main() {
  return common::MainHost();
}

// Makes a price field with two decimals that takes nothing below zero; the constructor widens it
// for the revalued amount.
QDoubleSpinBox* Number(QWidget* parent, const char* name) {
  auto* edit = new QDoubleSpinBox(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setDecimals(2);
  edit->setRange(0, 1e9);
  return edit;
}

// Captions and widths for the history columns, matched by the field names of the select in the
// constructor.
constexpr common::TFieldLabel kHistoryLabels[] = {
    {"CHANGE_DATE", "Момент зміни", true, 130}, {"INC_PRICE", "Прихідна ціна", true},
    {"OUT_PRICE", "Продажна ціна", true},       {"OPERATOR", "Менеджер", true, 150},
    {"REASON", "Причина зміни", true, 200},
};

// The login a price change needs: rights above this.
constexpr int kPriceRights = 1;
// Share of the monitor the price history takes.
constexpr double kScreenShare = 0.8;

}  // namespace

TdlgPriceHistory::TdlgPriceHistory(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgPriceHistory), QStringLiteral("dlgPriceHistory"),
                            parent),
      model_(std::make_unique<gui::DataSetModel>(fds_history_)),
      grid_(std::make_unique<gui::DataGrid>(this)),
      lbl_title_(new QLabel(this)),
      edt_inc_price_(Number(this, "edtIncPrice")),
      edt_out_price_(Number(this, "edtOutPrice")),
      edt_manager_(Edit(this, "edtManager")),
      edt_password_(Edit(this, "edtPassword")),
      edt_reason_(Edit(this, "edtReason")),
      edt_revalued_(Number(this, "edtRevalued")) {
  setWindowTitle(QStringLiteral("Історія зміни цін товару"));
  grid_->setObjectName(QStringLiteral("grdHistory"));
  lbl_title_->setObjectName(QStringLiteral("lblTitle"));
  edt_password_->setEchoMode(QLineEdit::Password);
  edt_revalued_->setReadOnly(true);
  edt_revalued_->setDecimals(3);
  // Stock can come out negative, and the range from Number would turn -3 into 0. Three decimals
  // leave room for goods sold by weight.
  edt_revalued_->setRange(-1e9, 1e9);
  ContentLayout()->addWidget(lbl_title_);
  ContentLayout()->addWidget(grid_.get(), 1);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Прихідна ціна"), edt_inc_price_);
  form->addRow(QStringLiteral("Продажна ціна"), edt_out_price_);
  form->addRow(QStringLiteral("Дооцінюється"), edt_revalued_);
  form->addRow(QStringLiteral("Причина зміни ціни"), edt_reason_);
  form->addRow(QStringLiteral("Ім'я менеджера"), edt_manager_);
  form->addRow(QStringLiteral("Пароль доступу"), edt_password_);
  ContentLayout()->addLayout(form);
  fds_history_.SetSelectSql(
      "select change_date, inc_price, out_price, operator, reason from get_pricehistory(:TOVAR_ID, "
      ":TOVAR_CODE) "
      "order by change_date");
  RegisterDataSet(fds_history_);
  // Both fields decide whether OK is allowed, so a change in either one runs the same check.
  connect(edt_reason_, &QLineEdit::textChanged, this, [this] { FollowReason(); });
  connect(edt_out_price_, &QDoubleSpinBox::valueChanged, this, [this] { FollowReason(); });
  FormCreate();
  grid_->SetReadOnly(true);
  // Takes 80 percent of the screen the main window is on: 1920 by 1040 gives 1536 by 832. Without
  // a main window the size stays as it was.
  if (QWidget* owner = common::MainHost().Widget(); owner != nullptr && owner->screen() != nullptr) {
    const QSize screen = owner->screen()->availableSize();
    resize(static_cast<int>(screen.width() * kScreenShare), static_cast<int>(screen.height() * kScreenShare));
  }
}

// Defined here, where the types held by the unique_ptr members are complete, as their deletion
// needs.
TdlgPriceHistory::~TdlgPriceHistory() = default;

// Allows OK only with a selling price other than 0 and a reason that is neither empty nor just a
// whole number: "12345" is refused, "12345 sale" is accepted.
void TdlgPriceHistory::FollowReason() {
  const QString reason = edt_reason_->text().trimmed();
  bool whole_number = false;
  reason.toLongLong(&whole_number);
  btnOK()->setEnabled(!reason.isEmpty() && !whole_number && edt_out_price_->value() != 0);
}

void TdlgPriceHistory::FormShow() {
  common::TfrmParentDlg::FormShow();
  edt_inc_price_->setValue(0);
  edt_out_price_->setValue(0);
  edt_reason_->clear();
  // Set directly, because a field that was already 0 or empty sends no change signal and
  // FollowReason would not run.
  btnOK()->setEnabled(false);
}

// Reads the history for the goods now set. Parameters are changed only while the dataset is
// closed.
void TdlgPriceHistory::ReopenHistory() {
  if (fds_history_.Active()) {
    fds_history_.Close();
  }
  fds_history_.SetParam("TOVAR_ID", tovar_id_);
  // With no code given the procedure gets a null rather than an empty string.
  fds_history_.SetParam("TOVAR_CODE",
                        tovar_code_.isEmpty() ? fb::Value() : fb::Value(tovar_code_.toStdString()));
  fds_history_.Open();
  common::ApplyFieldLabels(fds_history_, kHistoryLabels);
  // The model is attached once, after the first opening; later calls only renew the rows behind
  // it.
  if (grid_->source_model() == nullptr) {
    grid_->SetModel(model_.get());
  }
  // The rows are ordered by date, so the last one is the newest change, and the cursor is put
  // there.
  fds_history_.Last();
  LoadSettings();
}

void TdlgPriceHistory::SetTovarID(int id) {
  tovar_id_ = id;
  ReopenHistory();
}

// Finds the goods by either their internal or their external code, then shows their stock as the
// amount to be revalued. An unknown code gives goods ID 0.
void TdlgPriceHistory::SetTovarCode(const QString& code) {
  tovar_code_ = code;
  fb::Statement goods(Main().ftrRead(),
                      "select first 1 tovar_id from inc_deliverybody where deleted = 0 and "
                      "(int_ean13 = :CODE or ext_ean13 = :CODE)");
  goods.SetParam("CODE", code.toStdString());
  goods.Execute();
  tovar_id_ = goods.Fetch() && !goods.IsNull(0) ? static_cast<int>(goods.Get(0).AsInt64()) : 0;
  // Receipts add and issues subtract: 10 received and 3 sent give 7. A transfer has both storages,
  // so 5 pieces count as -5 and +5 and leave the total alone.
  fb::Statement stock(Main().ftrRead(),
                      "select coalesce(sum(iif(snd_storage is not null, -amount, 0) + "
                      "iif(rcv_storage is not null, amount, 0)), 0) from m_tovar where tovar_id = :ID");
  stock.SetParam("ID", tovar_id_);
  stock.Execute();
  stock.Fetch();
  edt_revalued_->setValue(stock.Get(0).AsDouble());
  ReopenHistory();
}

void TdlgPriceHistory::SetTovarName(const QString& name) {
  tovar_name_ = name;
  // The label shows rich text, so the name is escaped; otherwise a "<" in it would be read as
  // markup.
  lbl_title_->setText(QStringLiteral("<b>") + name.toHtmlEscaped() + QStringLiteral("</b>"));
}

// Stores the prices for a staff card, if one is given, or else for the typed name and password.
// The user and rights stay 0 when neither is complete, and the check below then ends the call.
void TdlgPriceHistory::StorePrices(const std::optional<common::TStaffCard>& card) {
  if (fds_history_.Active()) {
    fds_history_.Last();
    const data::Field& last_inc = fds_history_.FieldByName("INC_PRICE");
    // An incoming price left at 0 means "as before": if the newest history row says 12.50, that is
    // stored. It has to be read before the dataset is closed.
    if (edt_inc_price_->value() == 0 && !fds_history_.IsEmpty() && !last_inc.Value().IsNull()) {
      edt_inc_price_->setValue(last_inc.AsFloat());
    }
    fds_history_.Close();
  }
  int user = 0;
  int rights = 0;
  if (card) {
    user = card->worker_id;
    rights = card->rights;
  } else if (!edt_manager_->text().isEmpty() && !edt_password_->text().isEmpty()) {
    std::tie(user, rights) = LoginRights(edt_manager_->text(), edt_password_->text());
  }
  // The rights must be above the limit of 1, so 2 passes and 1 does not.
  if (rights <= kPriceRights) {
    return;  // a wrong or missing login writes nothing, silently
  }
  // Apostrophes are doubled only for the status message, where the name stands in quotes. The
  // insert does not use this text.
  QString name = tovar_name_;
  name.replace(QLatin1Char('\''), QStringLiteral("''"));
  const QString subject = QStringLiteral("Ціну для товару '") + name + QLatin1Char('\'');
  try {
    // Adds one price row for each distinct internal code found on the undeleted lines of the
    // goods. Goods delivered under two codes get two rows with the same prices, user and reason.
    ExecuteOwn(
        "insert into r_prices (tovar_id, tovar_code, tovar_price, sell_price, operator, reason, "
        "current_storage) "
        "select distinct tovar_id, int_ean13, :INC, :OUT, :USER_ID, :REASON, :STORAGE from inc_deliverybody "
        "where tovar_id = :TOVAR_ID and deleted = 0 and int_ean13 is not null",
        {{"INC", fb::Value(edt_inc_price_->value())},
         {"OUT", fb::Value(edt_out_price_->value())},
         {"USER_ID", fb::Value(user)},
         {"REASON", fb::Value(edt_reason_->text().toStdString())},
         {"STORAGE", fb::Value(Main().StorageID())},
         {"TOVAR_ID", fb::Value(tovar_id_)}});
  } catch (const std::exception&) {
    // An error ends as a status message and is not passed on, so the callers carry on as after a
    // success.
    Main().DrawStatusMessage(subject + QStringLiteral(" змінити не вдалось."));
    return;
  }
  Main().DrawStatusMessage(subject + QStringLiteral(" змінено успішно."));
}

void TdlgPriceHistory::btnOKClick() {
  common::TfrmParentDlg::btnOKClick();
  StorePrices(std::nullopt);
}

// The history is closed on cancelling too, since StorePrices, which closes it otherwise, does not
// run then.
void TdlgPriceHistory::reject() {
  if (fds_history_.Active()) {
    fds_history_.Close();
  }
  common::TfrmParentDlg::reject();
}

// Lets a scanned staff card confirm the change in place of a typed login. Documents of other kinds
// are ignored, and the card held must belong to the same worker as the scan.
void TdlgPriceHistory::OpenScannedDocument(int doc_type, int doc_id) {
  if (doc_type != common::CodeOf(common::DocType::kWorker)) {
    return;
  }
  // The card the database took stands for the login.
  if (!StaffCard() || StaffCard()->worker_id != doc_id) {
    return;
  }
  // Follows the order of btnOKClick, but hands over the card and then closes the dialog itself
  // with accept().
  common::TfrmParentDlg::btnOKClick();
  StorePrices(StaffCard());
  accept();
}

// Switches the dialog to the scanned goods, looked up by the internal code alone. If the code is
// unknown, the goods shown before stay in place.
void TdlgPriceHistory::ScanBarcode(const QString& code) {
  common::TfrmParentDlg::ScanBarcode(code);
  fb::Statement goods(
      Main().ftrRead(),
      "select first 1 b.tovar_id, t.name from inc_deliverybody b join r_tovar t on t.id = b.tovar_id "
      "where b.int_ean13 = :CODE");
  goods.SetParam("CODE", code.toStdString());
  goods.Execute();
  if (!goods.Fetch()) {
    return;
  }
  SetTovarID(static_cast<int>(goods.Get(0).AsInt64()));
  SetTovarName(QString::fromStdString(goods.Get(1).AsString()));
}

}  // namespace warehouse
