#pragma once

#include <QString>

namespace cashdesk {

class TdlgBonusCalcs;
class TfrmCashdesk;
class TSaleLines;
class TSaleState;

// Paying and closing the sale window's current check, deleting or restoring it, and a return of
// another check. Who may do it follows the `strict_new_check` behaviour: a login, and the check's
// own operator to close it.
class TCheckClosing {
 public:
  TCheckClosing(TfrmCashdesk& window, TSaleState& check, TSaleLines& lines)
      : window_(window), check_(check), lines_(lines) {}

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
  TfrmCashdesk& window_;
  TSaleState& check_;
  TSaleLines& lines_;
  TdlgBonusCalcs* payment_dialog_ = nullptr;
};

}  // namespace cashdesk
