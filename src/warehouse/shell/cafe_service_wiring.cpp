/*
 * Ties the callbacks of TCafeServices to the program's shared dialogs. Each callback sets its
 * dialog up, runs it and hands back the outcome, with an empty optional for a cancelled choice
 * where one is returned. The callbacks hold plain pointers to the dialogs and a reference to the
 * main window, so the dialogs must exist before this call, and both must outlive the services.
 */
#include "warehouse/shell/cafe_service_wiring.h"

#include "common/ui/money/pass_cash_dialog.h"
#include "warehouse/cafe/warn_checks_dialog.h"
#include "warehouse/shell/tarvo_dialogs.h"
#include "warehouse/shell/tarvo_main.h"

namespace warehouse {

TCafeServices CafeServicesOf(TfrmTarvoMain& main, TTarvoDialogs& dialogs) {
  TCafeServices services;
  services.pick_goods = [&main, picker = dialogs.dlgSelTovar.get()](
                            bool allow_edits, int start_tovar) -> std::optional<TPickedGoods> {
    picker->SetAllowEdits(allow_edits);
    // Without a starting item the picker is left on whatever it held, as it is reused between
    // calls.
    if (start_tovar > 0) {
      picker->SetTovarID(start_tovar);
    }
    // An accepted dialog with no item chosen counts as cancelled, so a caller gets only ids above
    // zero.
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
    if (!code.isEmpty()) {
      dialog->SetTovarCode(code);
    }
    return main.RunModal(*dialog);
  };
  services.choose_groups =
      [&main, dialog = dialogs.dlgGroupList.get()](
          const std::optional<std::vector<int>>& ticked) -> std::optional<std::vector<int>> {
    // No value leaves the dialog's groups as they are, while an empty list refills them and passes
    // on an empty selection.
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
    dialog->SetPassSumm(base::Currency::FromDouble(amount));
    dialog->SetRestSumm(base::Currency());
    dialog->SetReportDate(day);
    if (!main.RunModal(*dialog)) {
      return std::nullopt;
    }
    // The accepted result is the rights level held by the dialog, not the amount.
    return dialog->UserRights();
  };
  services.warning_checks = [&main, dialog = dialogs.dlgWarnChecks.get()](const QDate& day) {
    dialog->SetCheckDate(day);
    main.RunModal(*dialog);
  };
  return services;
}

}  // namespace warehouse
