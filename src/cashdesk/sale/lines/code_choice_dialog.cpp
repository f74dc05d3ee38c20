/*
 * Lists the codes of one goods item in a read-only table and hands back the code of the current
 * row. SetTovarID has to run first, since it fills the table from the database; a double click on
 * a row then closes the choice, and the caller reads TovarCode.
 */
#include "cashdesk/sale/lines/code_choice_dialog.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "cashdesk/sale/check/sale_lookups.h"
#include "cashdesk/windows/window_classes.h"
#include "common/ui/host/main_host.h"

namespace cashdesk {

TdlgCorrectBarcode::TdlgCorrectBarcode(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgCorrectBarcode), QStringLiteral("dlgCorrectBarcode"),
                    parent) {
  setWindowTitle(QStringLiteral("Уточнення коду товару"));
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
  // The rows of the goods shown before go first, so that a dialog used again lists only the new
  // ones.
  codes_->setRowCount(0);
  common::TMainHost* main = &common::MainHost();
  for (const TGoodsCodeRow& code :
       TSaleLookups(main->fdbMain(), main->ftrRead(), main->ftrWrite()).CodesOf(tovar_id)) {
    const int row = codes_->rowCount();
    codes_->insertRow(row);
    int column = 0;
    // The order here must match the header labels, and the code must stay in column 0, where
    // TovarCode reads it.
    for (const std::string* text :
         {&code.code, &code.delivery_date, &code.incoming_price, &code.outgoing_price, &code.amount}) {
      codes_->setItem(row, column++, new QTableWidgetItem(QString::fromStdString(*text)));
    }
  }
  if (codes_->rowCount() > 0) {
    // With a current row from the start, TovarCode has an answer before the cashier clicks
    // anything.
    codes_->setCurrentCell(0, 0);
  }
}

QString TdlgCorrectBarcode::TovarCode() const {
  const int row = codes_->currentRow();
  return row >= 0 && codes_->item(row, 0) != nullptr ? codes_->item(row, 0)->text() : QString();
}

}  // namespace cashdesk
