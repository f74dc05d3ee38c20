#pragma once

#include <memory>

#include "common/counterparty_card.h"
#include "common/counterparty_picker.h"
#include "common/document_history_dialog.h"
#include "common/goods_history_dialog.h"
#include "common/goods_picker.h"
#include "common/login_dialog.h"
#include "common/mng_columns_dialog.h"
#include "common/serial_rests_dialog.h"
#include "warehouse/composite_dialog.h"
#include "warehouse/export_reports_dialog.h"

namespace warehouse {

class TfrmTarvoMain;

// The dialogs created once after the main window has started, in their fixed order; they live as
// long as this object.
struct TTarvoDialogs {
  std::unique_ptr<common::TdlgMngColumns> dlgMngColumns;
  std::unique_ptr<common::TdlgTovarHistory> dlgTovarHistory;
  std::unique_ptr<common::TdlgAddCAgent> dlgAddCAgent;
  std::unique_ptr<common::TdlgSelCAgent> dlgSelCAgent;
  std::unique_ptr<common::TdlgSelTovar> dlgSelTovar;
  std::unique_ptr<TdlgExportReports> dlgExportReports;
  std::unique_ptr<TdlgComposite> dlgComposite;
  std::unique_ptr<common::TdlgDocHistory> dlgDocHistory;
  std::unique_ptr<common::TdlgRestSerial> dlgRestSerial;
  std::unique_ptr<common::TdlgLogin> dlgLogin;
};

// Creates the dialogs and hands the main window those it uses.
std::unique_ptr<TTarvoDialogs> CreateTarvoDialogs(TfrmTarvoMain& main);

}  // namespace warehouse
