#include "warehouse/documents/order_windows.h"

#include "common/core/sql/own_transaction.h"
#include "common/ui/goods/goods_selection_dialog.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/shell/main_window_base.h"
#include "common/ui/windows/plural.h"
#include "fb/statement.h"
#include "gui/grid/data_grid.h"
#include "warehouse/books/goods_info_dialogs.h"
#include "warehouse/widgets/money_grids.h"

namespace warehouse {
namespace {

common::TfrmParentMain& Main() {
  return *common::ParentMainForm();
}

bool Posted(const data::DataSet& headers) {
  const data::Field* posted =
      headers.Active() && !headers.IsEmpty() ? headers.FindField("COMMITED") : nullptr;
  return posted != nullptr && !posted->Value().IsNull() && posted->AsInteger() == 1;
}

}  // namespace

// --- client orders -----------------------------------------------------------------------------------

TfrmDIOrders::TfrmDIOrders(QWidget* parent)
    : TfrmStockDoc(*StockDocKind("TfrmDIOrders"), parent, Creation::kByDescendant) {
  fdsHeaders().before_post = [base = fdsHeaders().before_post](data::DataSet& dataset) {
    base(dataset);
    if (!dataset.IsEditing()) {
      return;
    }
    data::Field& desk = dataset.FieldByName("CASHDESK");
    if (desk.Value().IsNull()) {
      desk.SetAsInteger(Main().CachedeskID());
    }
    data::Field& storage = dataset.FieldByName("STORAGE");
    if (storage.Value().IsNull()) {
      storage.SetAsInteger(Main().StorageID());
    }
  };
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
}

void TfrmDIOrders::FillPickLists() {
  TfrmStockDoc::FillPickLists();
  const int column = edbContents()->ColumnIndex(QStringLiteral("PROCESS"));
  if (column < 0) {
    return;
  }
  edbContents()->UpdateColumn(column, [](gui::GridColumn& c) {
    c.pick_keys = {"0", "1", "2", "3", "4"};
    c.pick_items = {QStringLiteral("Ще ніхто не дивився"), QStringLiteral("Замовлено у постачальника"),
                    QStringLiteral("Є на складі"), QStringLiteral("Виконано"),
                    QStringLiteral("Виконано з заміною товару")};
  });
}

void TfrmDIOrders::SelectTovar() {
  auto& selection = common::SharedDialog<common::TdlgTovarSelection>(this);
  if (selection.exec() != QDialog::Accepted || selection.TovarID() <= 0) {
    return;
  }
  const int tovar_id = selection.TovarID();
  data::SqlDataSet& headers = fdsHeaders();
  if (headers.IsEditing()) {
    headers.Post();
  }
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
  const fb::Value sale_price = price.Fetch() ? price.Get(0) : fb::Value();
  lines.Append();
  SetLineValues({{"TOVAR_ID", fb::Value(tovar_id)}, {"AMOUNT", fb::Value(1)}, {"PRICE", sale_price}});
}

// --- orders to suppliers -----------------------------------------------------------------------------

TfrmDOOrders::TfrmDOOrders(QWidget* parent)
    : TfrmStockDoc(*StockDocKind("TfrmDOOrders"), parent, Creation::kByDescendant) {
  AddBarButton("btnCommitDoc", "btnGenerateOrder", "Згенерувати замовлення автоматично", "Автозамовлення",
               "system-run", [this] { GenerateOrder(true); });
  AddBarButton("btnCommitDoc", "btnGenerateBlankOrder", "Згенерувати бланк замовлення", "Бланк замовлення",
               "document-new", [this] { GenerateOrder(false); });
  AddBarButton("btnSelectTovar", "btnExtInfo", "Показати додаткову інформацію", "Рух позиції",
               "dialog-information", [this] { ShowExtInfo(); });
  fdsContents().after_post = [this](data::DataSet&) {
    const double amount = LineNumber("CURRENT_AMOUNT");
    const QString name = QLatin1Char('\'') + LineText("TOVAR_NAME") + QLatin1Char('\'');
    if (static_cast<long long>(amount) != 0) {
      const QString units = common::PluralForm(amount, QStringLiteral("одиниця"), QStringLiteral("одиниці"),
                                               QStringLiteral("одиниць"));
      Main().DrawStatusMessage(
          QStringLiteral("На даний момент є %1 %2 товару %3").arg(QString::number(amount), units, name));
    } else {
      Main().DrawStatusMessage(QStringLiteral("На даний момент немає товару ") + name);
    }
  };
  FormCreate();
}

void TfrmDOOrders::GenerateOrder(bool automatic) {
  const int supplier = ExtCagent();
  if (supplier <= 0) {
    Refuse(QStringLiteral("Виберіть контрагента щоб сформувати документ."));
  }
  const int order_id = [&] {
    const TSqlWaitCursor wait;
    return common::InOwnTransaction(Main().fdbMain(), [&](fb::Transaction& transaction) {
      fb::Statement generate(transaction, automatic ? "select order_id from generate_outorder(:CID)"
                                                    : "select order_id from generate_blankorder(:CID)");
      generate.SetParam("CID", supplier);
      generate.Execute();
      return generate.Fetch() && !generate.IsNull(0) ? static_cast<int>(generate.Get(0).AsInt64()) : 0;
    });
  }();
  SaveSettings();
  fdsHeaders().FullRefresh();
  LoadSettings();
  // An order made today is shown even outside the period the window had.
  if (order_id > 0 && !fdsHeaders().Locate("ID", fb::Value(order_id))) {
    SetDocumentID(order_id);
  }
  Main().DrawStatusMessage(QStringLiteral("Формування замовлення для постачальника завершено."));
}

void TfrmDOOrders::ShowExtInfo() {
  if (!fdsContents().Active() || fdsContents().IsEmpty()) {
    return;
  }
  auto& info = common::SharedDialog<TdlgPosPriceInfo>(this);
  info.SetTovarName(LineText("TOVAR_NAME"));
  info.SetTovarID(static_cast<int>(LineNumber("TOVAR_ID")));
  info.exec();
}

}  // namespace warehouse
