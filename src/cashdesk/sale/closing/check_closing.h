#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "cashdesk/sale/check/sale_login.h"

class QDialog;

namespace kelvarn {
class TKelvarnSettings;
}

namespace cashdesk {

class TCheckBottomPanel;
class TCheckTotals;
class TdlgBonusCalcs;
class TSaleDevices;
class TSaleLines;
class TSaleState;
class TSaleStores;
struct TCashdeskBehaviour;

// Paying and closing the sale window's current check, deleting or restoring it, and a return of
// another check. Who may do it follows the `strict_new_check` behaviour: a login, and the check's
// own operator to close it.
class TCheckClosing {
 public:
  // What closing asks of the window it is in.
  struct TWindowSteps {
    // The login of a worker; nothing when cancelled.
    std::function<std::optional<TLogin>()> login;
    // Shows a dialog modally; true on OK. None: no dialog is shown.
    std::function<bool(QDialog&)> run_modal;
    std::function<void()> new_check;
    // The window shows the current check anew.
    std::function<void()> show_check;
  };

  TCheckClosing(TSaleState& check, TSaleLines& lines, const TSaleStores& stores, TCheckTotals& totals,
                TCheckBottomPanel& panel, const TCashdeskBehaviour& behaviour,
                const kelvarn::TKelvarnSettings& service, TSaleDevices& devices, TWindowSteps steps)
      : check_(check),
        lines_(lines),
        stores_(stores),
        totals_(totals),
        panel_(panel),
        behaviour_(behaviour),
        service_(service),
        devices_(devices),
        steps_(std::move(steps)) {}

  void SetPaymentDialog(TdlgBonusCalcs* dialog) { payment_dialog_ = dialog; }
  // The payment method step; false when it ended without a payment.
  bool ChoosePayment();
  // The paid amount as typed so far: the head's paid amount and the change.
  void PayedTyped(const QString& candidate);
  // The change for the paid amount shown, against what the check asks now.
  void ShowChange();
  void Commit();
  void CloseAsUser(int user_id);
  void Delete();
  // A new check with the lines of that one, their amounts negated.
  void MakeReturnOf(int check_id);

 private:
  TSaleState& check_;
  TSaleLines& lines_;
  const TSaleStores& stores_;
  TCheckTotals& totals_;
  TCheckBottomPanel& panel_;
  const TCashdeskBehaviour& behaviour_;
  // The hardware service's settings: a check the register cannot take is refused, the receipt
  // printer prints a closed one.
  const kelvarn::TKelvarnSettings& service_;
  TSaleDevices& devices_;
  TWindowSteps steps_;
  TdlgBonusCalcs* payment_dialog_ = nullptr;
};

}  // namespace cashdesk
