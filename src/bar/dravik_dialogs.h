/*
 * Holds the bar's long-lived dialogs and declares the function that builds and connects them.
 * CreateDravikDialogs links the dialogs that need each other and then hands the main window plain
 * pointers to those it opens. The returned struct is the owner, so the caller keeps it for as long
 * as the main window may open a dialog.
 */
#pragma once

#include <memory>

#include "bar/day_dialogs.h"
#include "bar/deposit_dialog.h"
#include "bar/dish_picker.h"
#include "bar/touch_dialogs.h"
#include "common/ui/counterparties/counterparty_card.h"
#include "common/ui/counterparties/counterparty_picker.h"
#include "common/ui/documents/document_history_dialog.h"
#include "common/ui/goods/goods_card.h"
#include "common/ui/goods/goods_history_dialog.h"
#include "common/ui/goods/goods_picker.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/money/pass_cash_dialog.h"
#include "common/ui/money/take_money_dialog.h"
#include "common/ui/reports/report_choice_dialog.h"
#include "common/ui/windows/login_dialog.h"
#include "common/ui/windows/mng_columns_dialog.h"
#include "common/ui/windows/option_choice_dialog.h"
#include "common/ui/windows/values_list_dialog.h"

namespace bar {

class TfrmDravikMain;

// The dialogs the bar creates once, in the program's order.
struct TDravikDialogs {
  std::unique_ptr<common::TdlgSelReport> dlgSelReport;
  std::unique_ptr<common::TdlgSelTovar> dlgSelTovar;
  std::unique_ptr<common::TdlgAddTovar> dlgAddTovar;
  std::unique_ptr<common::TdlgSelCAgent> dlgSelCAgent;
  std::unique_ptr<common::TdlgAddCAgent> dlgAddCAgent;
  std::unique_ptr<common::TdlgTovarHistory> dlgTovarHistory;
  std::unique_ptr<common::TdlgLogin> dlgLogin;
  std::unique_ptr<common::TdlgAddGroup> dlgAddGroup;
  std::unique_ptr<common::TdlgCorPeriod> dlgCorPeriod;
  std::unique_ptr<common::TdlgMngColumns> dlgMngColumns;
  // Its drawer limit keeps a plain pointer to dlgPassCash, which is declared further down and so
  // destroyed first; the limit must not be asked for once the struct is being destroyed.
  std::unique_ptr<common::TdlgTakeMoney> dlgTakeMoney;
  std::unique_ptr<TdlgBarDailyReport> dlgBarDailyReport;
  std::unique_ptr<common::TdlgPassCash> dlgPassCash;
  std::unique_ptr<common::TdlgDocHistory> dlgDocHistory;
  std::unique_ptr<common::TdlgValuesList> dlgValuesList;
  std::unique_ptr<TdlgContainers> dlgContainers;
  // Stays above the dialogs that are given its pointer: members are destroyed in reverse order, so
  // the calculator outlives them.
  std::unique_ptr<TdlgCalc> dlgCalc;
  std::unique_ptr<TdlgSelTovarTouch> dlgSelTovarTouch;
  std::unique_ptr<common::TdlgSelOptions> dlgSelOptions;
  std::unique_ptr<TdlgCloseOrder> dlgCloseOrder;
  std::unique_ptr<TdlgMakeDiscount> dlgMakeDiscount;
};

// Creates them (each registers itself with the main window) and wires the main window to those it
// uses.
std::unique_ptr<TDravikDialogs> CreateDravikDialogs(TfrmDravikMain& main);

}  // namespace bar
