#pragma once

#include <memory>

#include "common/counterparty_card.h"
#include "common/counterparty_picker.h"
#include "common/document_history_dialog.h"
#include "common/goods_card.h"
#include "common/goods_history_dialog.h"
#include "common/goods_picker.h"
#include "common/group_dialogs.h"
#include "common/login_dialog.h"
#include "common/mng_columns_dialog.h"
#include "common/report_choice_dialog.h"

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
