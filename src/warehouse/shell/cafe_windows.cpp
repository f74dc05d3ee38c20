/*
 * Registers factories for the café windows with the main window and bridges those windows to the
 * program's shared dialogs. RegisterCafeWindows builds one TCafeServices, a set of callbacks over
 * raw dialog pointers, and copies it into the factories of the windows that take services. When a
 * café window calls a callback, it sets the dialog up, shows it and hands back plain values
 * instead of the dialog. The main window and the dialogs must therefore outlive the callbacks.
 */
#include "warehouse/shell/cafe_windows.h"

#include "common/ui/money/pass_cash_dialog.h"
#include "warehouse/cafe/cafe_books.h"
#include "warehouse/cafe/cafe_documents.h"
#include "warehouse/cafe/cafe_reports.h"
#include "warehouse/cafe/recipe_book.h"
#include "warehouse/cafe/warn_checks_dialog.h"
#include "warehouse/documents/stock_item_dialogs.h"
#include "warehouse/shell/tarvo_dialogs.h"
#include "warehouse/shell/tarvo_main.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

// The captures take the raw dialog pointers at this moment, so replacing a dialog in the struct
// later would leave its callback with a dangling pointer.
TCafeServices CafeServices(TfrmTarvoMain& main, TTarvoDialogs& dialogs) {
  TCafeServices services;
  services.pick_goods = [&main, picker = dialogs.dlgSelTovar.get()](
                            bool allow_edits, int start_tovar) -> std::optional<TPickedGoods> {
    picker->SetAllowEdits(allow_edits);
    // Zero or a negative id means no starting goods; the picker is then left as it is.
    if (start_tovar > 0) {
      picker->SetTovarID(start_tovar);
    }
    // Accepting the picker with nothing chosen counts as a cancel, so callers get an id above zero
    // or nullopt.
    if (!main.RunModal(*picker) || picker->TovarID() <= 0) {
      return std::nullopt;
    }
    return TPickedGoods{picker->TovarID(), picker->TovarName(), picker->TovarCode()};
  };
  services.login = [dialog = dialogs.dlgLogin.get()]() -> std::optional<TCafeLogin> {
    if (!dialog->Login(QString())) {
      return std::nullopt;
    }
    return TCafeLogin{dialog->UserID(), dialog->UserRights()};
  };
  services.price_history = [&main, dialog = dialogs.dlgPriceHistory.get()](
                               const QString& name, const QString& code, int tovar_id) {
    dialog->SetTovarName(name);
    dialog->SetTovarID(tovar_id);
    // An empty code is not handed on, while name and id are set at each call because the dialog is
    // reused.
    if (!code.isEmpty()) {
      dialog->SetTovarCode(code);
    }
    return main.RunModal(*dialog);
  };
  services.choose_groups =
      [&main, dialog = dialogs.dlgGroupList.get()](
          const std::optional<std::vector<int>>& ticked) -> std::optional<std::vector<int>> {
    // With a ticked list the groups are filled before the ticks are set, and a list that is
    // present but empty still takes this path. Without one the dialog is shown without refilling.
    if (ticked) {
      dialog->FillGroups();
      dialog->SetGroupList(*ticked);
    }
    if (!main.RunModal(*dialog)) {
      return std::nullopt;
    }
    return dialog->GroupList();
  };
  services.hand_over = [&main, dialog = dialogs.dlgPassCash.get()](double amount,
                                                                   const QDate& day) -> std::optional<int> {
    // Amount, rest and day are set before each showing, so nothing of an earlier hand-over is left
    // in them.
    dialog->SetPassSumm(base::Currency::FromDouble(amount));
    dialog->SetRestSumm(base::Currency());
    dialog->SetReportDate(day);
    if (!main.RunModal(*dialog)) {
      return std::nullopt;
    }
    return dialog->UserRights();
  };
  services.warning_checks = [&main, dialog = dialogs.dlgWarnChecks.get()](const QDate& day) {
    dialog->SetCheckDate(day);
    main.RunModal(*dialog);
  };
  return services;
}

}  // namespace

void RegisterCafeWindows(TfrmTarvoMain& main, TTarvoDialogs& dialogs) {
  // The factories copy this local by value, because it is gone by the time they are called to open
  // a window.
  const TCafeServices services = CafeServices(main, dialogs);
  main.RegisterWindow(window_class::kTfrmRefReceipts,
                      [services]() -> QWidget* { return new TfrmRefReceipts(services); });
  main.RegisterWindow(window_class::kTfrmDIProduce,
                      [services]() -> QWidget* { return new TfrmDIProduce(services); });
  // One report class serves two window classes; the kind fixed in the factory tells them apart.
  main.RegisterWindow(window_class::kTfrmRpProduce,
                      []() -> QWidget* { return new TfrmRpProduction(TfrmRpProduction::TKind::kProducts); });
  main.RegisterWindow(window_class::kTfrmRpProduceRaw, []() -> QWidget* {
    return new TfrmRpProduction(TfrmRpProduction::TKind::kRawMaterials);
  });
  main.RegisterWindow(window_class::kTfrmCabarePlaces,
                      [services]() -> QWidget* { return new TfrmCabarePlaces(services); });
  main.RegisterWindow(window_class::kTfrmCabareMenus,
                      [services]() -> QWidget* { return new TfrmCabareMenus(services); });
  main.RegisterWindow(window_class::kTfrmCabareContainers,
                      [services]() -> QWidget* { return new TfrmCabareContainers(services); });
  main.RegisterWindow(window_class::kTfrmDOCheckOrder, []() -> QWidget* { return CreateCheckOrderWindow(); });
  main.RegisterWindow(window_class::kTfrmDIRepair, []() -> QWidget* { return CreateRepairWorksWindow(); });
  main.RegisterWindow(window_class::kTfrmRpCaffeeDay,
                      [services]() -> QWidget* { return new TfrmRpCaffeeDay(services); });
  main.RegisterWindow(window_class::kTfrmRpCaffeGen, []() -> QWidget* { return new TfrmRpCaffeGen; });
  main.RegisterWindow(window_class::kTfrmRepWaiters, []() -> QWidget* { return new TfrmRepWaiters; });
}

}  // namespace warehouse
