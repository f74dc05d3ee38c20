/*
 * Groups the cash desk's long-lived dialogs into one owning bundle and declares the factory that
 * fills it. Ownership of the dialogs lies in unique_ptr members, so destroying the bundle destroys
 * the dialogs with it, while the sale window is held by a bare pointer. The main window works
 * through plain pointers to dialogs such as the goods picker, so the bundle has to stay alive for
 * as long as the main window can still open them.
 */
#pragma once

#include <memory>

#include "cashdesk/clients/birthday_dialog.h"
#include "cashdesk/clients/checks_history_dialog.h"
#include "cashdesk/clients/time_bonus_dialog.h"
#include "cashdesk/reports/cash_report_dialog.h"
#include "cashdesk/sale/closing/check_viewer_dialog.h"
#include "cashdesk/sale/devices/ecr_cash_dialog.h"
#include "cashdesk/sale/lines/code_choice_dialog.h"
#include "cashdesk/sale/payment/payment_method_dialog.h"
#include "common/ui/counterparties/account_choice_dialog.h"
#include "common/ui/counterparties/counterparty_card.h"
#include "common/ui/counterparties/counterparty_picker.h"
#include "common/ui/documents/document_history_dialog.h"
#include "common/ui/documents/guaranty_dialog.h"
#include "common/ui/goods/goods_card.h"
#include "common/ui/goods/goods_history_dialog.h"
#include "common/ui/goods/goods_picker.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/goods/serial_rests_dialog.h"
#include "common/ui/money/pass_cash_dialog.h"
#include "common/ui/money/payment_dialog.h"
#include "common/ui/money/take_money_dialog.h"
#include "common/ui/reports/report_choice_dialog.h"
#include "common/ui/windows/login_dialog.h"
#include "common/ui/windows/mng_columns_dialog.h"
#include "common/ui/windows/values_list_dialog.h"

namespace cashdesk {

// A forward declaration is enough to declare the unique_ptr below, but code that destroys a
// TVeskDialogs must see the full definition of TdlgBonusCalcs, because the deleter needs a
// complete type.
class TdlgBonusCalcs;
class TfrmCashdesk;
class TfrmVeskMain;

// The windows and dialogs the cash desk creates once, in the program's order; the sale window is
// an MDI child of the main window and goes with it.
struct TVeskDialogs {
  // Members are destroyed in reverse order of declaration, so dlgGuaranty goes first and this one
  // last. Moving a member changes that order.
  std::unique_ptr<common::TdlgMngColumns> dlgMngColumns;
  std::unique_ptr<common::TdlgSelReport> dlgSelReport;
  std::unique_ptr<common::TdlgSelTovar> dlgSelTovar;
  std::unique_ptr<common::TdlgAddTovar> dlgAddTovar;
  std::unique_ptr<common::TdlgSelCAgent> dlgSelCAgent;
  std::unique_ptr<common::TdlgAddCAgent> dlgAddCAgent;
  std::unique_ptr<common::TdlgTovarHistory> dlgTovarHistory;
  std::unique_ptr<common::TdlgAddGroup> dlgAddGroup;
  std::unique_ptr<common::TdlgCorPeriod> dlgCorPeriod;
  std::unique_ptr<common::TdlgLogin> dlgLogin;
  // Must stay non-owning: its MDI parent deletes it, and a unique_ptr here would delete it a
  // second time.
  TfrmCashdesk* frmCashdesk = nullptr;
  std::unique_ptr<common::TdlgPayment> dlgPayment;
  std::unique_ptr<common::TdlgSelAccount> dlgSelAccount;
  std::unique_ptr<common::TdlgDocHistory> dlgDocHistory;
  std::unique_ptr<common::TdlgRestSerial> dlgRestSerial;
  std::unique_ptr<common::TdlgTagValues> dlgTagValues;
  std::unique_ptr<common::TdlgAddTag> dlgAddTag;
  std::unique_ptr<TdlgBonusCalcs> dlgBonusCalcs;
  std::unique_ptr<TdlgECRCash> dlgECRCash;
  std::unique_ptr<common::TdlgPassCash> dlgPassCash;
  std::unique_ptr<TdlgShowCheck> dlgShowCheck;
  std::unique_ptr<TdlgCorrectBarcode> dlgCorrectBarcode;
  std::unique_ptr<TdlgCashReport> dlgCashReport;
  std::unique_ptr<TdlgBirthdays> dlgBirthdays;
  std::unique_ptr<TdlgChecksHistory> dlgChecksHistory;
  std::unique_ptr<TdlgAddTimeBonus> dlgAddTimeBonus;
  std::unique_ptr<common::TdlgValuesList> dlgValuesList;
  std::unique_ptr<common::TdlgTakeMoney> dlgTakeMoney;
  std::unique_ptr<common::TdlgGuaranty> dlgGuaranty;
};

// Creates them (each registers itself with the main window) and wires the main window and the
// sale window to those they use.
std::unique_ptr<TVeskDialogs> CreateVeskDialogs(TfrmVeskMain& main);

}  // namespace cashdesk
