/*
 * Lets the user pick one of several codes of the same goods, told apart by delivery date, prices
 * and amount. The caller loads the list with SetTovarID and reads the chosen code with TovarCode
 * after the dialog is accepted.
 */
#include "cashdesk/code_choice_dialog.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/ui/main_window_base.h"
#include "fb/statement.h"
#include "fb/transaction.h"

namespace cashdesk {

TdlgCorrectBarcode::TdlgCorrectBarcode(QWidget* parent)
    : TfrmParentDlg(QStringLiteral("TdlgCorrectBarcode"), QStringLiteral("dlgCorrectBarcode"), parent) {
  setWindowTitle(QStringLiteral("Уточнення коду товару"));
  // The five columns stand in the order of the select list in SetTovarID. TovarCode takes column
  // 0, so the code must stay first in both places.
  codes_ = new QTableWidget(0, 5, this);
  codes_->setObjectName(QStringLiteral("grdCodes"));
  codes_->setHorizontalHeaderLabels({QStringLiteral("Код товару"), QStringLiteral("Дата поставки"),
                                     QStringLiteral("Прихід.ціна"), QStringLiteral("Відп.ціна"),
                                     QStringLiteral("Кількість")});
  codes_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  codes_->setSelectionBehavior(QAbstractItemView::SelectRows);
  codes_->horizontalHeader()->setStretchLastSection(true);
  connect(codes_, &QTableWidget::cellDoubleClicked, this, [this] { AcceptWithOk(); });
  ContentLayout()->addWidget(codes_, 1);
}

void TdlgCorrectBarcode::SetTovarID(int tovar_id) {
  tovar_id_ = tovar_id;
  // Dropping the rows also deletes their items, so the dialog can be loaded again for other goods.
  codes_->setRowCount(0);
  fb::Transaction tx(common::ParentMainForm()->fdbMain(), fb::TransactionParams::ReadCommitted());
  tx.Start();
  fb::Statement codes(
      tx, "select int_ean13, inc_date, inc_price, out_price, amount from get_codeslist(:tovar_id)");
  codes.SetParam("tovar_id", tovar_id);
  codes.Execute();
  while (codes.Fetch()) {
    const int row = codes_->rowCount();
    codes_->insertRow(row);
    // The column number indexes the table and the result row alike; a column added to one must be
    // added to the other.
    for (int column = 0; column < codes_->columnCount(); ++column) {
      codes_->setItem(row, column,
                      new QTableWidgetItem(QString::fromStdString(codes.Get(column).AsString())));
    }
  }
  tx.Commit();
  // The first code is preselected, so OK without a click gives that one.
  if (codes_->rowCount() > 0) {
    codes_->setCurrentCell(0, 0);
  }
}

QString TdlgCorrectBarcode::TovarCode() const {
  const int row = codes_->currentRow();
  // currentRow is -1 when nothing is current, as after an empty list, and the result is then an
  // empty string.
  return row >= 0 && codes_->item(row, 0) != nullptr ? codes_->item(row, 0)->text() : QString();
}

}  // namespace cashdesk
