/*
 * Holds the repair desk's dialogs in one struct and declares the factory that creates and wires
 * them. The main window and some of the dialogs keep plain pointers to others held here, so the
 * struct has to live as long as those may be used.
 */
#pragma once

#include <memory>

#include "common/ui/counterparties/counterparty_card.h"
#include "common/ui/counterparties/counterparty_picker.h"
#include "common/ui/documents/document_history_dialog.h"
#include "common/ui/goods/goods_card.h"
#include "common/ui/goods/goods_history_dialog.h"
#include "common/ui/goods/goods_picker.h"
#include "common/ui/goods/group_dialogs.h"
#include "common/ui/goods/group_list_dialog.h"
#include "common/ui/money/take_money_dialog.h"
#include "common/ui/reports/report_choice_dialog.h"
#include "common/ui/windows/login_dialog.h"
#include "common/ui/windows/mng_columns_dialog.h"
#include "common/ui/windows/option_choice_dialog.h"
#include "common/ui/windows/values_list_dialog.h"
#include "repair/accept_dialog.h"
#include "repair/closing_dialogs.h"
#include "repair/day_report_dialog.h"
#include "repair/search_dialog.h"

namespace repair {

// A forward declaration is enough for the reference below. The dialog headers are included in full
// because the struct's implicit destructor deletes each dialog.
class TfrmServiceMain;

// The dialogs the repair desk creates once, in the program's order.
struct TServiceDialogs {
  std::unique_ptr<common::TdlgAddTovar> dlgAddTovar;
  std::unique_ptr<common::TdlgMngColumns> dlgMngColumns;
  std::unique_ptr<common::TdlgCorPeriod> dlgCorPeriod;
  std::unique_ptr<common::TdlgAddGroup> dlgAddGroup;
  std::unique_ptr<common::TdlgTovarHistory> dlgTovarHistory;
  std::unique_ptr<common::TdlgAddCAgent> dlgAddCAgent;
  std::unique_ptr<common::TdlgSelTovar> dlgSelTovar;
  std::unique_ptr<common::TdlgSelReport> dlgSelReport;
  std::unique_ptr<common::TdlgSelCAgent> dlgSelCAgent;
  // Calls into dlgAddTovar, dlgGroupList and dlgLogin. The last two stand below it and members are
  // destroyed from the bottom up, so it outlives them and must not call them while it is being
  // destroyed.
  std::unique_ptr<TdlgIncRepair> dlgIncRepair;
  std::unique_ptr<common::TdlgGroupList> dlgGroupList;
  std::unique_ptr<common::TdlgLogin> dlgLogin;
  std::unique_ptr<TdlgSearchRepared> dlgSearchRepared;
  std::unique_ptr<TdlgCancelRepair> dlgCancelRepair;
  std::unique_ptr<TdlgReport> dlgReport;
  // Borrows dlgValuesList and dlgSelCAgent for its choices.
  std::unique_ptr<common::TdlgTakeMoney> dlgTakeMoney;
  std::unique_ptr<TdlgSubmitRepair> dlgSubmitRepair;
  std::unique_ptr<common::TdlgSelOptions> dlgSelOptions;
  std::unique_ptr<common::TdlgDocHistory> dlgDocHistory;
  std::unique_ptr<common::TdlgValuesList> dlgValuesList;
};

// Creates them and wires the main window and its repair windows to those they use.
std::unique_ptr<TServiceDialogs> CreateServiceDialogs(TfrmServiceMain& main);

}  // namespace repair
