/*
 * Adapts the general stock document window to client orders by wrapping the dataset events of its
 * base and overriding some of its steps. Before a header is posted, its empty workplace fields are
 * filled; before a line is posted, an empty worker is copied from the header's operator. Choosing
 * goods first makes sure that a stored, unposted order exists and only then appends the line.
 * Several rules depend on whether the program runs as the cash desk application.
 */
#include "common/ui/documents/client_orders_window.h"

#include <QPushButton>

#include "common/ui/goods/goods_selection_dialog.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/shell/main_window_base.h"
#include "common/ui/windows/window_classes.h"
#include "fb/statement.h"
#include "gui/grid/data_grid.h"

namespace common {
namespace {

// Dereferences the main window unchecked, so these helpers may be used only while it exists.
TfrmParentMain& Main() {
  return *ParentMainForm();
}

// A closed or empty dataset, a missing COMMITED column and a null in it all count as not posted.
bool Posted(const data::DataSet& headers) {
  const data::Field* posted =
      headers.Active() && !headers.IsEmpty() ? headers.FindField("COMMITED") : nullptr;
  return posted != nullptr && !posted->Value().IsNull() && posted->AsInteger() == 1;
}

// The cash desk keeps its own rules for the orders it takes.
bool AtCashDesk() {
  return Main().AppCodeName() == "app_vesk";
}

}  // namespace

// kByDescendant leaves the FormCreate call to this constructor, which makes it last, when the
// handlers and the extra button are in place.
TfrmDIOrders::TfrmDIOrders(QWidget* parent)
    : TfrmStockDoc(*StockDocKind(window_class::kTfrmDIOrders), parent, Creation::kByDescendant) {
  // The capture copies the handler of the base before the assignment replaces it, so the base's
  // own checks still run, and run first. The edit state is tested again afterwards because the
  // values may only be written while the header is still being edited.
  fdsHeaders().before_post = [this, base = fdsHeaders().before_post](data::DataSet& dataset) {
    base(dataset);
    if (dataset.IsEditing()) {
      FillWorkplace(dataset);
    }
  };
  btn_ok_ = AddBarButton("btnCommitDoc", "btnOK", "Застосувати", "Застосувати", "dialog-ok",
                         [this] { CloseWindow(); });
  fdsContents().before_post = [this, base = fdsContents().before_post](data::DataSet& dataset) {
    base(dataset);
    data::Field& worker = dataset.FieldByName("WORKER_ID");
    if (worker.Value().IsNull()) {
      worker.SetValue(fdsHeaders().FieldByName("OPERATOR").Value());
    }
  };
  FormCreate();
}

void TfrmDIOrders::InitChild() {
  TfrmStockDoc::InitChild();
  DocumentType = Kind().doc_type;
  btn_ok_->setVisible(AtCashDesk());
}

// Fills only what is empty, so posting an older order again keeps its desk, storage and operator.
void TfrmDIOrders::FillWorkplace(data::DataSet& headers) {
  data::Field& desk = headers.FieldByName("CASHDESK");
  if (desk.Value().IsNull()) {
    desk.SetAsInteger(Main().CachedeskID());
  }
  data::Field& storage = headers.FieldByName("STORAGE");
  if (storage.Value().IsNull()) {
    storage.SetAsInteger(Main().StorageID());
  }
  data::Field& operator_id = headers.FieldByName("OPERATOR");
  // An operator of -1 counts as not set: at the cash desk -1 or null is replaced, while 7 stays.
  // Elsewhere the operator is left alone.
  if (!AtCashDesk() || (!operator_id.Value().IsNull() && operator_id.AsInteger() != -1)) {
    return;
  }
  // The cashier who served the desk's last customer takes the order.
  fb::Statement cashier(Main().ftrRead(),
                        "select first 1 operator from out_check where commited = 1 and storage = :STORAGE"
                        " and cachedesk = :CASHDESK order by doc_date desc, doc_time desc, id desc");
  cashier.SetParam("STORAGE", Main().StorageID());
  cashier.SetParam("CASHDESK", Main().CachedeskID());
  cashier.Execute();
  // With no committed check for this storage and desk the operator becomes null, also where it was
  // -1.
  operator_id.SetValue(cashier.Fetch() ? cashier.Get(0) : fb::Value());
  cashier.Close();
}

void TfrmDIOrders::FillPickLists() {
  TfrmStockDoc::FillPickLists();
  const int column = edbContents()->ColumnIndex(QStringLiteral("PROCESS"));
  if (column < 0) {
    return;
  }
  edbContents()->UpdateColumn(column, [](gui::GridColumn& c) {
    // Keys and texts are paired by position: a stored 3 shows the fourth text. A new state needs
    // an entry in both lists at the same place.
    c.pick_keys = {"0", "1", "2", "3", "4"};
    c.pick_items = {QStringLiteral("Ще ніхто не дивився"), QStringLiteral("Замовлено у постачальника"),
                    QStringLiteral("Є на складі"), QStringLiteral("Виконано"),
                    QStringLiteral("Виконано з заміною товару")};
  });
}

void TfrmDIOrders::SelectTovar() {
  auto& selection = SharedDialog<TdlgTovarSelection>(this);
  if (selection.exec() != QDialog::Accepted || selection.TovarID() <= 0) {
    return;
  }
  const int tovar_id = selection.TovarID();
  data::SqlDataSet& headers = fdsHeaders();
  // Pending header edits are posted before the order is judged, so the test below sees the stored
  // state.
  if (headers.IsEditing()) {
    headers.Post();
  }
  // A posted order must not get more lines, so a new header is inserted. It is posted at once,
  // because the line needs an existing order to belong to.
  if (DocumentID() == 0 || Posted(headers)) {
    headers.Insert();
    if (headers.IsEditing()) {
      headers.Post();
    }
  }
  data::SqlDataSet& lines = fdsContents();
  lines.CheckBrowseMode();
  // The goods' sale price, for the client to see what the order costs.
  fb::Statement price(Main().ftrRead(),
                      "select first 1 sll_price from c_aggrtovar where tovar_id = :ID order by id");
  price.SetParam("ID", tovar_id);
  price.Execute();
  // Goods without a price row still get their line, with a null price and an amount of 1.
  const fb::Value sale_price = price.Fetch() ? price.Get(0) : fb::Value();
  lines.Append();
  SetLineValues({{"TOVAR_ID", fb::Value(tovar_id)}, {"AMOUNT", fb::Value(1)}, {"PRICE", sale_price}});
}

}  // namespace common
