/*
 * Builds the windows of the back office by class name and hands the main window a way to open each
 * one. The constant list kFactories pairs a class name with a function that makes the window, and
 * a compile-time check holds it row for row against kTarvoWindows. RegisterTarvoWindows puts the
 * main window, the dialogs and the cafe services into one shared context, then registers a closure
 * per named row; the window itself is made only when that closure is called. Stock documents take
 * one more step: their rows go through CreateStockDocWindow, which can also be called directly
 * with a class name.
 */
#include "warehouse/shell/tarvo_window_factories.h"

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "warehouse/books/aphorisms_book.h"
#include "warehouse/books/code_change.h"
#include "warehouse/books/counterparties_book.h"
#include "warehouse/books/counterparty_groups.h"
#include "warehouse/books/equivalent_goods.h"
#include "warehouse/books/goods_book.h"
#include "warehouse/books/goods_categories.h"
#include "warehouse/books/goods_sets.h"
#include "warehouse/books/storages_book.h"
#include "warehouse/books/workers_book.h"
#include "warehouse/cafe/cafe_books.h"
#include "warehouse/cafe/cafe_documents.h"
#include "warehouse/cafe/cafe_reports.h"
#include "warehouse/cafe/recipe_book.h"
#include "warehouse/clients/clients_reports.h"
#include "warehouse/clients/discount_system_window.h"
#include "warehouse/clients/mass_mail_window.h"
#include "warehouse/clients/mass_sms_window.h"
#include "warehouse/clients/service_report_windows.h"
#include "warehouse/documents/incoming_delivery.h"
#include "warehouse/documents/order_windows.h"
#include "warehouse/documents/outgoing_documents.h"
#include "warehouse/documents/price_list_window.h"
#include "warehouse/documents/sales_check_window.h"
#include "warehouse/documents/stock_count_window.h"
#include "warehouse/documents/transfer_window.h"
#include "warehouse/labels/labels_queue_window.h"
#include "warehouse/money/account_reports.h"
#include "warehouse/money/cash_reports.h"
#include "warehouse/money/money_reports.h"
#include "warehouse/money/payments_journal.h"
#include "warehouse/money/settlements_report.h"
#include "warehouse/reports/excise_report.h"
#include "warehouse/reports/mass_revaluation.h"
#include "warehouse/reports/price_analysis.h"
#include "warehouse/reports/revaluation_reports.h"
#include "warehouse/reports/sales_graph.h"
#include "warehouse/reports/sales_reports.h"
#include "warehouse/reports/stock_movement_report.h"
#include "warehouse/reports/stock_now_report.h"
#include "warehouse/settings/config_editor.h"
#include "warehouse/settings/db_service_window.h"
#include "warehouse/settings/system_options.h"
#include "warehouse/shell/cafe_service_wiring.h"
#include "warehouse/shell/tarvo_dialogs.h"
#include "warehouse/shell/tarvo_main.h"
#include "warehouse/shell/tarvo_windows.h"
#include "warehouse/shop/online_shop_window.h"

namespace warehouse {
namespace {

// What a factory makes a window on.
struct TWindowContext {
  // Both references are kept by the closures that RegisterTarvoWindows leaves in the main window,
  // so main and dialogs must live as long as a window can still be opened.
  TfrmTarvoMain& main;
  TTarvoDialogs& dialogs;
  // Runs a dialog modally on behalf of a window. Registration fills it with a lambda that calls
  // main.RunModal, so it depends on main being alive just as the reference above does.
  TModalRunner run_modal;
  // Built once at registration and held by value; the rows made with MakeForCafe are all given
  // this same object.
  TCafeServices cafe;
};

using TWindowFactory = QWidget* (*)(const TWindowContext&);

// Pairs a window with its maker. The name repeats the one in the window table so that the two
// lists can be compared at compile time; a null maker is accepted only together with an empty
// name.
struct TWindowFactoryRow {
  std::string_view class_name;
  // A plain function pointer keeps the row a compile-time constant. The lambdas in the list
  // convert to it only because they capture nothing, so whatever a window needs has to come in
  // through the context.
  TWindowFactory create;
};

// Makes a window that needs nothing from the shell. The unused context parameter is there to match
// TWindowFactory; without it the function's address would not fit in a row.
template <typename Window>
QWidget* Make(const TWindowContext&) {
  // No parent is given to the window, so whoever calls the factory has to take charge of the raw
  // pointer.
  return new Window;
}

// Makes a window that works on the cafe services and on nothing else of the context. Window must
// have a constructor that accepts them.
template <typename Window>
QWidget* MakeForCafe(const TWindowContext& context) {
  return new Window(context.cafe);
}

// The kind is a template argument because a function pointer cannot carry a value of its own. That
// is how one class serves two rows: kTfrmRpProduce gets kProducts and kTfrmRpProduceRaw gets
// kRawMaterials.
template <TfrmRpProduction::TKind kKind>
QWidget* MakeProductionReport(const TWindowContext&) {
  return new TfrmRpProduction(kKind);
}

// Carries the class name as a template argument, again because the pointer can hold no data. The
// argument has to be a named constant with static storage; a string literal written in the row
// would not compile.
template <const char* kClassName>
QWidget* StockDocument(const TWindowContext&) {
  // The name is looked up again each time the window is opened. The order check reads only the
  // row's class_name, so the template argument must be kept equal to it by hand.
  return CreateStockDocWindow(kClassName);
}

// In the order of the window table: a row there and its factory here are one window.
constexpr auto kFactories = std::to_array<TWindowFactoryRow>({
    {window_class::kTfrmDIDelivery, &Make<TfrmDIDelivery>},
    {common::window_class::kTfrmDODelivery, &StockDocument<common::window_class::kTfrmDODelivery>},
    {common::window_class::kTfrmDOCheck, &StockDocument<common::window_class::kTfrmDOCheck>},
    {common::window_class::kTfrmDIRevision, &StockDocument<common::window_class::kTfrmDIRevision>},
    {window_class::kTfrmBarcodes, [](const TWindowContext& c) -> QWidget* {
       // The dialogs are lent by raw pointer and stay owned by TTarvoDialogs. They are read when
       // the window is opened, not when it is registered, so this row sees the dialogs as they are
       // at that moment. The pointers in braces are matched by position, here and in the similar
       // rows below.
       return new TfrmBarcodes({c.dialogs.dlgSelTovar.get(), c.dialogs.dlgGroupList.get(), c.dialogs.dlgTovarHistory.get()}, c.run_modal);
     }},
    {common::window_class::kTfrmDOOrders, &StockDocument<common::window_class::kTfrmDOOrders>},
    {window_class::kTfrmRCagent, [](const TWindowContext& c) -> QWidget* {
       return new TfrmRCagent({c.dialogs.dlgAddBonus.get(), c.dialogs.dlgCagentHistory.get()}, c.run_modal);
     }},
    {window_class::kTfrmDAPayments, [](const TWindowContext& c) -> QWidget* {
       return new TfrmDAPayments({c.dialogs.dlgSelCAgent.get(), c.dialogs.dlgDocsList.get(), c.dialogs.dlgSelAccount.get(), c.dialogs.dlgValuesList.get()}, c.run_modal);
     }},
    {common::window_class::kTfrmDOBill, &StockDocument<common::window_class::kTfrmDOBill>},
    {common::window_class::kTfrmDIMove, &StockDocument<common::window_class::kTfrmDIMove>},
    {common::window_class::kTfrmDIReturn, &StockDocument<common::window_class::kTfrmDIReturn>},
    {common::window_class::kTfrmDOReturn, &StockDocument<common::window_class::kTfrmDOReturn>},
    {window_class::kTfrmRWorkers, [](const TWindowContext& c) -> QWidget* {
       return new TfrmRWorkers({c.dialogs.dlgPayment.get(), c.dialogs.dlgPayCredyt.get(), c.dialogs.dlgSelTovar.get()}, c.run_modal);
     }},
    {common::window_class::kTfrmDIOrders, &StockDocument<common::window_class::kTfrmDIOrders>},
    {window_class::kTfrmRpSaleStat, &Make<TfrmRpSaleStat>},
    {common::window_class::kTfrmDIOff, &StockDocument<common::window_class::kTfrmDIOff>},
    {window_class::kTfrmRpCashdesk, [](const TWindowContext& c) -> QWidget* {
       return new TfrmRpCashdesk(c.dialogs.dlgTovarHistory.get(), c.run_modal);
     }},
    {common::window_class::kTfrmDIPrices, &StockDocument<common::window_class::kTfrmDIPrices>},
    {window_class::kTfrmTovCredyt, [](const TWindowContext& c) -> QWidget* {
       // This row shares three dialogs with other windows, for example dlgPayCredyt with
       // kTfrmRWorkers; the same dialog object is lent to both, not a copy for each.
       return new TfrmTovCredyt({c.dialogs.dlgPayCredyt.get(), c.dialogs.dlgSelTovar.get(), c.dialogs.dlgTovarHistory.get(), c.dialogs.dlgAddCAgent.get()}, c.run_modal);
     }},
    {common::window_class::kTfrmDIReturnG, &StockDocument<common::window_class::kTfrmDIReturnG>},
    {common::window_class::kTfrmDOReturnG, &StockDocument<common::window_class::kTfrmDOReturnG>},
    {"", nullptr},  // the type opens nothing
    {window_class::kTfrmRefReceipts, &MakeForCafe<TfrmRefReceipts>},
    {window_class::kTfrmDIProduce, &MakeForCafe<TfrmDIProduce>},
    {window_class::kTfrmRpProduce, &MakeProductionReport<TfrmRpProduction::TKind::kProducts>},
    {window_class::kTfrmRpClients, &Make<TfrmRpClients>},
    {window_class::kTfrmRpSaleReport, &Make<TfrmRpSaleReport>},
    {window_class::kTfrmRpRestsNow, &Make<TfrmRpRestsNow>},
    {window_class::kTfrmRpCashPeriod, &Make<TfrmRpCashPeriod>},
    {window_class::kTfrmRpPriceOffset, &Make<TfrmRpPriceOffset>},
    {window_class::kTfrmWorkTimesReport, &Make<TfrmWorkTimesReport>},
    {window_class::kTfrmDIRepair, [](const TWindowContext&) -> QWidget* { return CreateRepairWorksWindow(); }},
    {window_class::kTfrmRpRepairs, &Make<TfrmRpRepairs>},
    {window_class::kTfrmRpReparers, &Make<TfrmRpReparers>},
    {window_class::kTfrmRpNetMarketing, &Make<TfrmRpNetMarketing>},
    {window_class::kTfrmRpClientsPurchases, &Make<TfrmRpClientsPurchases>},
    {window_class::kTfrmRpRestTovar, &Make<TfrmRpRestTovar>},
    {window_class::kTfrmReduceSystem, &Make<TfrmReduceSystem>},
    {window_class::kTfrmCabarePlaces, &MakeForCafe<TfrmCabarePlaces>},
    {window_class::kTfrmCabareMenus, &MakeForCafe<TfrmCabareMenus>},
    {window_class::kTfrmCabareContainers, &MakeForCafe<TfrmCabareContainers>},
    {window_class::kTfrmRpProduceRaw, &MakeProductionReport<TfrmRpProduction::TKind::kRawMaterials>},
    {window_class::kTfrmRpCaffeeDay, &MakeForCafe<TfrmRpCaffeeDay>},
    {window_class::kTfrmRpCaffeGen, &Make<TfrmRpCaffeGen>},
    {window_class::kTfrmRepWaiters, &Make<TfrmRepWaiters>},
    {window_class::kTfrmDOCheckOrder, [](const TWindowContext&) -> QWidget* { return CreateCheckOrderWindow(); }},
    {window_class::kTfrmRpRepairsDaily, &Make<TfrmRpRepairsDaily>},
    {window_class::kTfrmRpAccountState, &Make<TfrmRpAccountState>},
    {window_class::kTfrmPriceAnalyze, &Make<TfrmPriceAnalyze>},
    {window_class::kTfrmRpCCalcs, [](const TWindowContext& c) -> QWidget* {
       return new TfrmRpCCalcs(c.dialogs.dlgPayment.get(), c.run_modal);
     }},
    {window_class::kTfrmCGroups, [](const TWindowContext& c) -> QWidget* {
       return new TfrmCGroups(c.dialogs.dlgSelCAgent.get(), c.run_modal);
     }},
    {window_class::kTfrmConfEditor, [](const TWindowContext& c) -> QWidget* {
       return new TfrmConfEditor({c.dialogs.dlgNewConfigItem.get(), c.dialogs.dlgTextSearch.get(), c.dialogs.dlgTextReplace.get()}, c.run_modal);
     }},
    {window_class::kTfrmCourses, [](const TWindowContext& c) -> QWidget* {
       // The two dialogs are separate arguments here, not one braced group, so the order to keep
       // is that of the constructor's parameters.
       return new TfrmCourses(c.dialogs.dlgNewCurrency.get(), c.dialogs.dlgNewCourse.get(), c.run_modal);
     }},
    {window_class::kTfrmEquivalentGoods, [](const TWindowContext& c) -> QWidget* {
       return new TfrmEquivalentGoods(c.dialogs.dlgSelTovar.get(), c.run_modal);
     }},
    {window_class::kTfrmGivenGuaranties, [](const TWindowContext& c) -> QWidget* {
       return new TfrmGivenGuaranties(c.dialogs.dlgGuaranty.get(), c.run_modal);
     }},
    {window_class::kTfrmMassSendMail, &Make<TfrmMassSendMail>},
    {window_class::kTfrmOptions, &Make<TfrmOptions>},
    {window_class::kTfrmRpSalesByProvider, &Make<TfrmRpSalesByProvider>},
    {window_class::kTfrmRStorages, &Make<TfrmRStorages>},
    {window_class::kTfrmRTovar, [](const TWindowContext& c) -> QWidget* {
       // The modal runner sits inside the braces in this row: the window takes one argument that
       // holds the dialogs and the runner together.
       return new TfrmRTovar({c.dialogs.dlgAddTovar.get(), c.dialogs.dlgSelOneGroup.get(), c.dialogs.dlgTovarHistory.get(), c.run_modal});
     }},
    {window_class::kTfrmServClients, &Make<TfrmServClients>},
    {window_class::kTfrmServGuaranties, &Make<TfrmServGuaranties>},
    {window_class::kTfrmTovCatogeires, [](const TWindowContext& c) -> QWidget* {
       return new TfrmTovCatogeires({c.dialogs.dlgSelTovar.get(), c.dialogs.dlgGroupList.get()}, c.run_modal);
     }},
    {window_class::kTfrmService, &Make<TfrmService>},
    {window_class::kTfrmCodeChange, [](const TWindowContext& c) -> QWidget* {
       return new TfrmCodeChange({c.dialogs.dlgSelTovar.get(), c.dialogs.dlgTovarHistory.get()}, c.run_modal);
     }},
    {window_class::kTfrmMassRevaluate, &Make<TfrmMassRevaluate>},
    {window_class::kTfrmTagOptions, [](const TWindowContext& c) -> QWidget* {
       return new TfrmTagOptions({c.dialogs.dlgSubstTags.get(), c.dialogs.dlgTagValues.get()}, c.run_modal);
     }},
    {window_class::kTfrmRepECR, &Make<TfrmRepECR>},
    {window_class::kTfrmRepBalanceSheet, &Make<TfrmRepBalanceSheet>},
    {window_class::kTfrmRpBuhAccState, [](const TWindowContext& c) -> QWidget* {
       return new TfrmRpBuhAccState(c.dialogs.dlgEditEntry.get(), c.run_modal);
     }},
    {window_class::kTfrmMassSendSms, &Make<TfrmMassSendSms>},
    {window_class::kTfrmRAccounts, [](const TWindowContext& c) -> QWidget* {
       return new TfrmRAccounts(c.dialogs.dlgEditAccount.get(), c.run_modal);
     }},
    {window_class::kTfrmComplects, [](const TWindowContext& c) -> QWidget* {
       return new TfrmComplects(c.dialogs.dlgSelTovar.get(), c.run_modal);
     }},
    {window_class::kTfrmExtWisdoms, &Make<TfrmExtWisdoms>},
    {window_class::kTfrmEcommMagento, [](const TWindowContext& c) -> QWidget* {
       // The export module is lent along with five dialogs. It belongs to TTarvoDialogs as they
       // do, so closing the window does not end its life.
       return new TfrmEcommMagento({c.dialogs.dtmExportECommerce.get(), c.dialogs.dlgMagentoOptions.get(), c.dialogs.dlgSelTovar.get(), c.dialogs.dlgGroupList.get(), c.dialogs.dlgSelCAgent.get(), c.dialogs.dlgAddTovar.get()}, c.run_modal);
     }},
    {window_class::kTfrmGrGroupSales, &Make<TfrmGrGroupSales>},
    {window_class::kTfrmRpRestExcise, &Make<TfrmRpRestExcise>},
});

// Compares the two lists position by position. If the rows of kTfrmRCagent and kTfrmDAPayments
// were swapped here, index 6 would hold the payments window against the counterparties row of the
// table, and the result would be false.
constexpr bool InTableOrder() {
  // The sizes come first because the loop uses one index for both lists and would run past the end
  // of a shorter window table.
  if (kFactories.size() != kTarvoWindows.size()) {
    return false;
  }
  for (std::size_t i = 0; i < kFactories.size(); ++i) {
    // A named row's factory is checked where the windows are registered: GCC under the sanitizers
    // does not compare a function's address with null at compile time.
    if (kFactories[i].class_name != kTarvoWindows[i].class_name) {
      // The names are compared as text, so it does not matter which of the two window_class
      // namespaces a constant comes from.
      return false;
    }
  }
  return true;
}
// A new window therefore needs a row at the same position in both lists; adding, removing or
// moving it in only one of them stops the build.
static_assert(InTableOrder(), "one factory per window of the table, in its order");

}  // namespace

// Looks first among the document windows with their own class, then among the stock document
// kinds. kTfrmDIMove is found in the first list and becomes a TfrmDIMove; kTfrmDIOff is not there,
// so StockDocKind is asked and the common TfrmStockDoc is built on the kind it returns.
QWidget* CreateStockDocWindow(std::string_view class_name) {
  using TFactory = QWidget* (*)();
  // The kinds with a window class of their own; the others are the document base on their kind.
  constexpr std::pair<std::string_view, TFactory> kOwnClasses[] = {
      {common::window_class::kTfrmDODelivery, []() -> QWidget* { return new TfrmDODelivery; }},
      {common::window_class::kTfrmDOCheck, []() -> QWidget* { return new TfrmDOCheck; }},
      {common::window_class::kTfrmDIRevision, []() -> QWidget* { return new TfrmDIRevision; }},
      {common::window_class::kTfrmDIPrices, []() -> QWidget* { return new TfrmDIPrices; }},
      {common::window_class::kTfrmDIOrders, []() -> QWidget* { return new TfrmDIOrders; }},
      {common::window_class::kTfrmDOOrders, []() -> QWidget* { return new TfrmDOOrders; }},
      {common::window_class::kTfrmDIMove, []() -> QWidget* { return new TfrmDIMove; }},
      {common::window_class::kTfrmDOBill, []() -> QWidget* { return new TfrmDOBill; }},
  };
  // This search has to come before the lookup of kinds: a name known to both would otherwise open
  // as the common document window and lose the behaviour of its own class.
  for (const auto& [name, create] : kOwnClasses) {
    if (name == class_name) {
      return create();
    }
  }
  // A name that is no stock document kind ends as a null result, not an exception, so a caller
  // with a name from elsewhere has to check the pointer.
  const common::TStockDocKind* kind = common::StockDocKind(class_name);
  return kind == nullptr ? nullptr : new common::TfrmStockDoc(*kind);
}

// Meant to run before the first window is opened. It makes no window itself; it only leaves a
// closure with the main window for each row that has a factory.
void RegisterTarvoWindows(TfrmTarvoMain& main, TTarvoDialogs& dialogs) {
  // The closures outlive this call, so they cannot refer to a local context. Each holds a share of
  // this one, which lives until the last closure is gone, and const keeps one factory from
  // changing what another receives.
  const auto context = std::make_shared<const TWindowContext>(
      TWindowContext{main, dialogs, [&main](QDialog& dialog) { return main.RunModal(dialog); },
                     CafeServicesOf(main, dialogs)});
  for (const TWindowFactoryRow& row : kFactories) {
    // A named row without a maker is a mistake in the list and is reported at registration, not
    // when a user opens the window. The rows before it are already registered when this throws.
    if (row.create == nullptr && !row.class_name.empty()) {
      throw std::logic_error("the window " + std::string(row.class_name) + " has no factory");
    }
    // The row with the empty name passes the check above and is skipped here, so nothing is
    // registered under an empty name.
    if (row.create != nullptr) {
      // The closure copies the function pointer and its share of the context, and the name is
      // copied into a string. A window is built on each call of the closure, so two calls make two
      // windows.
      main.RegisterWindow(std::string(row.class_name),
                          [context, create = row.create] { return create(*context); });
    }
  }
}

}  // namespace warehouse
