/*
 * Builds the window of orders to suppliers on top of the common stock document window. The
 * constructor adds the buttons and a hook that reports the stock of a line's goods once the line
 * is stored. Both order buttons lead to GenerateOrder, where a database procedure makes the order
 * and returns its ID; the headers are then read again and that order is made current. ShowExtInfo
 * passes the current line's goods to a price dialog.
 */
#include "warehouse/documents/order_windows.h"

#include "common/core/sql/own_transaction.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/host/main_host.h"
#include "common/ui/windows/plural.h"
#include "common/ui/windows/window_classes.h"
#include "fb/statement.h"
#include "gui/grid/data_grid.h"
#include "warehouse/books/goods_info_dialogs.h"
#include "warehouse/widgets/money_grids.h"

namespace warehouse {
namespace {

common::TMainHost& Main() {
  return common::MainHost();
}

}  // namespace

// --- orders to suppliers -----------------------------------------------------------------------------

TfrmDOOrders::TfrmDOOrders(QWidget* parent)
    : common::TfrmStockDoc(*common::StockDocKind(common::window_class::kTfrmDOOrders), parent,
                           Creation::kByDescendant) {
  AddBarButton("btnCommitDoc", "btnGenerateOrder", "Згенерувати замовлення автоматично", "Автозамовлення",
               "system-run", [this] { GenerateOrder(true); });
  AddBarButton("btnCommitDoc", "btnGenerateBlankOrder", "Згенерувати бланк замовлення", "Бланк замовлення",
               "document-new", [this] { GenerateOrder(false); });
  AddBarButton("btnSelectTovar", "btnExtInfo", "Показати додаткову інформацію", "Рух позиції",
               "dialog-information", [this] { ShowExtInfo(); });
  // Runs after a line is stored, while it is still the current row, so the name and amount shown
  // are those of that line.
  fdsContents().after_post = [this](data::DataSet&) {
    const double amount = LineNumber("CURRENT_AMOUNT");
    const QString name = QLatin1Char('\'') + LineText("TOVAR_NAME") + QLatin1Char('\'');
    // Only the whole part decides: 3.5 is reported as stock, 0.6 is cut to 0 and reported as none.
    if (static_cast<long long>(amount) != 0) {
      const QString units = common::PluralForm(amount, QStringLiteral("одиниця"), QStringLiteral("одиниці"),
                                               QStringLiteral("одиниць"));
      Main().DrawStatusMessage(
          QStringLiteral("На даний момент є %1 %2 товару %3").arg(QString::number(amount), units, name));
    } else {
      Main().DrawStatusMessage(QStringLiteral("На даний момент немає товару ") + name);
    }
  };
  // The base class was told that the descendant finishes creation, so this call comes last, when
  // the buttons and the hook are in place.
  FormCreate();
}

// Makes an order for the chosen supplier, with the flag choosing between the two procedures. An ID
// of 0 or below counts as no supplier.
void TfrmDOOrders::GenerateOrder(bool automatic) {
  const int supplier = ExtCagent();
  if (supplier <= 0) {
    Refuse(QStringLiteral("Виберіть контрагента щоб сформувати документ."));
  }
  // The wait cursor lives only inside this lambda, so it ends with the procedure. The result is 0
  // when the procedure returns no row or a null ID.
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

// The goods name and ID are set before the dialog opens; with no current line there is nothing to
// show.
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
