/*
 * Orders goods from a supplier who has delivered them before. SetTovarID loads the earlier
 * deliveries into the grid, and the row that is current when OK is pressed decides the supplier.
 * The line then goes into that supplier's open order, or into a new one if there is none.
 * SetTovarID has to run before OK, which refuses while the list is closed or empty.
 */
#include "warehouse/documents/goods_order_dialog.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "common/core/shop/field_labels.h"
#include "common/core/sql/own_transaction.h"
#include "common/ui/host/main_host.h"
#include "fb/statement.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "warehouse/documents/stock_item_parts.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

using stock_item::Edit;
using stock_item::Refuse;

common::TMainHost& Main() {
  return common::MainHost();
}

constexpr common::TFieldLabel kDeliveryLabels[] = {
    {"DELIVERY_ID", "ІД накладної", true},
    {"DELIVERY_DATE", "Дата накладної", true, 120},
    {"EXT_CAGENT", "ІД постачальника", true},
    {"EXT_CNAME", "Постачальник", true, 200},
    {"TOVAR_PRICE", "Ціна", true},
};

}  // namespace

TdlgOrderTovar::TdlgOrderTovar(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgOrderTovar), QStringLiteral("dlgOrderTovar"),
                            parent),
      model_(std::make_unique<gui::DataSetModel>(fds_deliveries_)),
      grid_(std::make_unique<gui::DataGrid>(this)),
      lbl_tovar_name_(new QLabel(this)),
      edt_amount_(Edit(this, "edtAmount")) {
  setWindowTitle(QStringLiteral("Замовлення товару"));
  grid_->setObjectName(QStringLiteral("grdDeliveries"));
  lbl_tovar_name_->setObjectName(QStringLiteral("lblTovarName"));
  // Only digits are typed into the amount.
  edt_amount_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
  ContentLayout()->addWidget(lbl_tovar_name_);
  ContentLayout()->addWidget(grid_.get(), 1);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Вкажіть кількість"), edt_amount_);
  ContentLayout()->addLayout(form);
  // These five columns are the ones labelled in kDeliveryLabels; btnOKClick also reads EXT_CAGENT.
  fds_deliveries_.SetSelectSql(
      "select delivery_id, delivery_date, ext_cagent, ext_cname, tovar_price from "
      "select_tovar4order(:TOVAR_ID)");
  RegisterDataSet(fds_deliveries_);
  FormCreate();
  grid_->SetReadOnly(true);
}

// Defined here, where the grid and model types are complete, as their unique_ptr members require.
TdlgOrderTovar::~TdlgOrderTovar() = default;

// Can be repeated for other goods: the old result is closed first, and the model is attached only
// once.
void TdlgOrderTovar::SetTovarID(int id) {
  tovar_id_ = id;
  if (fds_deliveries_.Active()) {
    fds_deliveries_.Close();
  }
  fds_deliveries_.SetParam("TOVAR_ID", id);
  fds_deliveries_.Open();
  common::ApplyFieldLabels(fds_deliveries_, kDeliveryLabels);
  if (grid_->source_model() == nullptr) {
    grid_->SetModel(model_.get());
  }
  LoadSettings();
  // Makes the last row current, so OK without a choice in the grid orders from the supplier of
  // that row.
  fds_deliveries_.Last();
  fb::Statement name(Main().ftrRead(), "select name from r_tovar where id = :ID");
  name.SetParam("ID", id);
  name.Execute();
  // An unknown id empties the label, so the name of the previous goods does not stay.
  lbl_tovar_name_->setText(name.Fetch() ? QString::fromStdString(name.Get(0).AsString()) : QString());
}

// Each showing starts with an empty amount, so a quantity from the last order is not sent again by
// accident.
void TdlgOrderTovar::FormShow() {
  common::TfrmParentDlg::FormShow();
  edt_amount_->clear();
}

void TdlgOrderTovar::btnOKClick() {
  common::TfrmParentDlg::btnOKClick();
  if (!fds_deliveries_.Active() || fds_deliveries_.IsEmpty()) {
    Refuse(QStringLiteral("Цей товар ще не надходив від жодного постачальника."));
  }
  // toInt gives 0 for an empty text and for a number too large for int, such as 9999999999, so the
  // check below refuses both.
  const int amount = edt_amount_->text().toInt();
  if (amount <= 0) {
    Refuse(QStringLiteral("Вкажіть кількість товару."));
  }
  const fb::Value supplier = fds_deliveries_.FieldByName("EXT_CAGENT").Value();
  // Finding or creating the order and adding the line share one transaction, so a new order is not
  // left without its line if the insert fails.
  common::InOwnTransaction(Main().fdbMain(), [&](fb::Transaction& transaction) {
    fb::Statement open(
        transaction,
        "select max(id) from out_order where ext_contragent = :CA and commited = 0 and deleted = 0");
    open.SetParam("CA", supplier);
    open.Execute();
    fb::Value order = open.Fetch() ? open.Get(0) : fb::Value();
    // max returns a row even when nothing matches, so NULL is the sign that no order is open. With
    // open orders 12 and 15, the line goes to 15.
    if (order.IsNull()) {
      fb::Statement insert(transaction, "insert into out_order (ext_contragent) values (:CA) returning id");
      insert.SetParam("CA", supplier);
      insert.Execute();
      order = insert.Get(0);
    }
    // Ordering the same goods again adds another line; the amount of an earlier one is not raised.
    fb::Statement line(
        transaction,
        "insert into out_orderbody (order_id, tovar_id, amount) values (:ORDER_ID, :TOVAR_ID, :AMOUNT)");
    line.SetParam("ORDER_ID", order);
    line.SetParam("TOVAR_ID", tovar_id_);
    line.SetParam("AMOUNT", amount);
    line.Execute();
  });
}

}  // namespace warehouse
