#pragma once

#include <memory>

#include "common/ui/counterparty_card.h"
#include "common/ui/counterparty_picker.h"
#include "common/ui/document_history_dialog.h"
#include "common/ui/goods_card.h"
#include "common/ui/goods_history_dialog.h"
#include "common/ui/goods_picker.h"
#include "common/ui/group_dialogs.h"
#include "common/ui/login_dialog.h"
#include "common/ui/mng_columns_dialog.h"
#include "common/ui/report_choice_dialog.h"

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
  std::unique_ptr<common::TdlgDocHistory> dlgDocHistory;
};

// Creates them (each registers itself with the main window) and wires the main window to those it
// uses.
std::unique_ptr<TDravikDialogs> CreateDravikDialogs(TfrmDravikMain& main);

}  // namespace bar
