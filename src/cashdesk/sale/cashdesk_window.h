#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cashdesk/sale/check/cashdesk_behaviour.h"
#include "cashdesk/sale/check/check_bottom_panel.h"
#include "cashdesk/sale/check/check_store.h"
#include "cashdesk/sale/check/check_totals.h"
#include "cashdesk/sale/check/sale_lookups.h"
#include "cashdesk/sale/check/sale_state.h"
#include "cashdesk/sale/check/sale_stores.h"
#include "cashdesk/sale/check_buyer.h"
#include "cashdesk/sale/check_list.h"
#include "cashdesk/sale/closing/check_closing.h"
#include "cashdesk/sale/devices/sale_devices.h"
#include "cashdesk/sale/lines/sale_lines.h"
#include "cashdesk/sale/payment/check_reductions.h"
#include "cashdesk/sale/sale_dialogs.h"
#include "common/core/shop/shop_codes.h"
#include "common/ui/mdi/head_lines_window.h"
#include "kelvarn/fiscal_params.h"

class QSplitter;
namespace common {
class TMainHardware;
}
namespace gui {
class AbsorbingSplitter;
}

namespace cashdesk {

class TdlgBonusCalcs;
class TdlgCorrectBarcode;
class TFavouritesPanel;
class TWedgeScanner;

// The sale window: the day's checks of this cash desk, the lines of the current check, scanning,
// line edits, reductions, the buyer, and the checks left from earlier days.
//
// The window owns the check list and routes the rest to parts that own their state: the lines
// (scanning, edits, serial numbers, weighing), the buyer, paying and closing, the hardware service
// (fiscal register, printer, scales), the bottom panel's controls and the favourites panel.
class TfrmCashdesk : public common::TfrmHeadLines {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = common::CodeOf(common::DocType::kSalesCheck);

  // `hardware`: the program's hardware part (the service's settings and status, the fiscal
  // register's state); `dialogs`: the program's dialogs the window shows.
  TfrmCashdesk(common::TMainHardware& hardware, TSaleDialogs dialogs, QWidget* parent = nullptr);
  ~TfrmCashdesk() override;

  void InitChild() override;
  void LoadSettings() override;
  void SaveSettings() override;
  void OpenScannedDocument(int doc_type, int doc_id) override;
  // A goods code, or the number printed on a loyalty card.
  void ScanBarcode(const QString& code) override;
  void ScanOtherCode(const QString& code) override;
  void ReloadForm() override;
  void ProcessEvent(const QString& event_name, int event_count) override;
  // The window shows another check (or the same one anew).
  void HeadsScrolled() override;

  void CreateNewCheck();
  // The favourite goods buttons of this cash desk, built again from the database.
  void FavRestore();
  void FavLogSave() const;
  TFavouritesPanel* FavouritesPanel() const { return pnl_favourites_; }
  void CheckPrevChecks() { list_.CheckPrevChecks(); }
  void SetVisiblity(bool visible) { list_.ShowDeleted(visible); }
  void SetToMarketAgent(int cid) { buyer_.LinkMarketAgent(cid); }
  void DeleteLine() { lines_.Delete(); }
  // The day's cash was handed over (no new fiscal shift today); when the checks that follow count for
  // tomorrow, the list shows tomorrow's checks from now on.
  void SetCashPassed(bool passed, bool tomorrow);
  bool CashPassed() const { return list_.CashPassed(); }

  // The current check and line.
  int CheckID() const { return check_.CheckID(); }
  int ClientID() const { return check_.IntValue("EXT_CONTRAGENT"); }
  void SetClientID(int id) { buyer_.Attach(id); }
  const QString& ClientName() const { return buyer_.Name(); }
  int IntCagentOfCheck() const { return check_.IntValue("INT_CONTRAGENT"); }
  void SetIntCagentOfCheck(int id);
  int TovarID() const { return lines_.TovarID(); }
  QString TovarName() const { return lines_.TovarName(); }
  QString TovarSerial() const { return lines_.TovarSerial(); }
  // The current check is open: it exists, is not closed and not deleted.
  bool CheckIsOpen() const { return check_.IsOpen(); }
  // The current head's value of the field; null without a head.
  fb::Value HeadValue(const char* field) const { return check_.Value(field); }
  void EditHead() { check_.Edit(); }
  // Reads the current head again unless it is being edited.
  void RefreshHead() { check_.Refresh(); }
  // Reads again the checks of the list that changed since the last look, and the current check's
  // lines when another workstation changed it. `own`: a check whose changes so far this window made
  // and read back itself.
  void ReadListChanges(std::optional<int> own = std::nullopt);

  // Reductions as the edits set them; null clears.
  void ReduceBySumm(std::optional<base::Currency> summ) { reductions_.BySumm(summ); }
  void ReduceByPercent(int percent) { reductions_.ByPercent(percent); }
  // The summary under the lines, from the current head.
  void ShowSummary(bool after_reduce_edit = false) { totals_.Show(after_reduce_edit); }
  // The current line's amount from the scales (weighed goods only): "Отримати дані з ваги".
  void WeighLine() { lines_.Weigh(); }
  const TCashdeskBehaviour& Behaviour() const { return behaviour_; }
  // Reads the `cashdesk` behaviour settings again and applies them to the controls.
  void ReadBehaviour();
  TCheckStore Checks() const { return stores_.Checks(); }
  TSaleLookups Lookups() const { return stores_.Lookups(); }

  // Payment and closing.
  void SetPaymentDialog(TdlgBonusCalcs* dialog) { closing_.SetPaymentDialog(dialog); }
  void SetCodeChoiceDialog(TdlgCorrectBarcode* dialog) { lines_.SetCodeChoiceDialog(dialog); }
  // The payment method step; false when it ended without a payment.
  bool btnPayWithBonusClick() { return closing_.ChoosePayment(); }
  // The paid amount as typed so far: the head's paid amount and the change.
  void PayedTyped(const QString& candidate) { closing_.PayedTyped(candidate); }
  void CommitCheck() { closing_.Commit(); }
  void CloseCheckAsUser(int user_id) { closing_.CloseAsUser(user_id); }
  void DeleteCheck() { closing_.Delete(); }
  // A new check with the lines of that one, their amounts negated: a return.
  void MakeReturnOf(int check_id) { closing_.MakeReturnOf(check_id); }

  // The hardware service: fiscal register, printer and scales (none while the service is disabled).
  TSaleDevices& Devices() { return devices_; }
  void btnPrintFiscalCheckClick();
  void CancelRROCheck(int check_id);
  // The fiscal receipt of the current check, filled again at each move to another check; its prints
  // and the reports' fiscal functions are given it.
  void UpdateFiscalReceiptParams();
  const kelvarn::TFiscalReceiptParams& FiscalReceipt() const { return fiscal_receipt_; }
  void RefreshShiftInfo();
  // A current check that waits for its fiscal number says so on the message line.
  void ShowFiscalWait();

  // The parts, for the program.
  TCheckBottomPanel& BottomPanel() const { return *pnl_bottom_; }
  TSaleLines& Lines() { return lines_; }

 protected:
  void keyReleaseEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // What the cashier does on the panel under the lines.
  TCheckBottomPanel::TActions BottomPanelActions();
  // What the lines and closing ask of the window.
  TSaleLines::TWindowSteps LinesSteps();
  TCheckClosing::TWindowSteps ClosingSteps();
  void BuildControls();
  void BuildFavourites();
  // The lines at the layout's height and the panel below at its own; the favourites take the rest.
  void KeepPaneHeights();
  void FillPickLists();
  void AttachCellHandlers();

  common::TMainHardware& hardware_;
  TSaleDialogs dialogs_;
  TCashdeskBehaviour behaviour_;
  TSaleDevices devices_;
  kelvarn::TFiscalReceiptParams fiscal_receipt_;
  // The lines take the focus at the first show only: later ones keep the cashier's.
  bool shown_once_ = false;
  std::unique_ptr<TWedgeScanner> wedge_scanner_;
  TSaleStores stores_;
  // Made first, for the parts that show on it; the window holds it until its splitter does.
  TCheckBottomPanel* pnl_bottom_;
  // The current check, over the list's heads; the parts share it.
  TSaleState check_{fdsHeaders()};
  TCheckTotals totals_{fdsHeaders(), check_, stores_, *pnl_bottom_};
  TSaleLines lines_;
  TCheckReductions reductions_{check_, lines_, totals_};
  TCheckBuyer buyer_{check_, lines_, stores_, totals_, *pnl_bottom_};
  TCheckClosing closing_;
  TCheckList list_{fdsHeaders(), lines_, stores_, dialogs_.choose_option};
  QSplitter* spl_vertical_ = nullptr;
  gui::AbsorbingSplitter* spl_horisontal_ = nullptr;
  TFavouritesPanel* pnl_favourites_ = nullptr;
  // The check the window last showed: a scroll that lands on it again is no move.
  int shown_check_ = -1;
};

}  // namespace cashdesk
