#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>

#include "cashdesk/sale/cashdesk_behaviour.h"
#include "cashdesk/sale/check_store.h"
#include "cashdesk/sale/check_summary.h"
#include "cashdesk/sale/favourites_panel.h"
#include "cashdesk/fiscal/rro_fiscal.h"
#include "cashdesk/sale/print_jobs.h"
#include "cashdesk/sale/sale_lookups.h"
#include "common/core/shop/shop_codes.h"
#include "common/ui/windows/head_lines_window.h"
#include "gui/grid/grid_column.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QSplitter;
class QDialog;

namespace cashdesk {

class TdlgBonusCalcs;
class TServiceCalls;
class TWedgeScanner;
class TdlgCorrectBarcode;

// A worker who logged in.
struct TLogin {
  int user_id = -1;
  int rights = -1;
};

// The services the sale window asks of the program: the login of a worker (nothing when
// cancelled), the choice between options (index, -1 when none), the goods picker (a code, or
// nothing), the scales (the reply's weight in grams, or nothing when they did not answer "ok").
struct TCashdeskServices {
  std::function<std::optional<TLogin>()> login;
  std::function<int(const QString& question, const QStringList& options)> choose_option;
  std::function<std::optional<QString>()> pick_goods;
  // The goods picker for a favourite button: the goods and its name.
  std::function<std::optional<TPickedGoods>()> pick_favourite;
  std::function<std::optional<int>()> read_scales;
  // Shows a dialog modally; true on OK.
  std::function<bool(QDialog&)> run_modal;
};

// The sale window: the day's checks of this cash desk, the lines of the current check, scanning,
// line edits, reductions, the buyer, and the checks left from earlier days.
class TfrmCashdesk : public common::TfrmHeadLines {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = common::CodeOf(common::DocType::kSalesCheck);

  explicit TfrmCashdesk(TCashdeskServices services, QWidget* parent = nullptr);
  ~TfrmCashdesk() override;

  void InitChild() override;
  void LoadSettings() override;
  void SaveSettings() override;
  void OpenScannedDocument(int doc_type, int doc_id) override;
  void ScanBarcode(const QString& code) override;
  void ScanOtherCode(const QString& code) override;
  void ReloadForm() override;
  void ProcessEvent(const QString& event_name, int event_count) override;

  void CreateNewCheck();
  // The favourite goods buttons of this cash desk, built again from the database.
  void FavRestore();
  void FavLogSave() const;
  TFavouritesPanel* FavouritesPanel() const { return pnl_favourites_; }
  void CheckPrevChecks();
  void SetVisiblity(bool visible);
  void SetToMarketAgent(int cid);
  void DeleteLine();
  // The day's cash was handed over: the list shows tomorrow's checks from now on.
  void SetCashPassed(bool passed);
  bool CashPassed() const { return cash_passed_; }

  int CheckID() const { return HeadID(); }
  int ClientID() const;
  void SetClientID(int id);
  const QString& ClientName() const { return client_name_; }
  int IntCagentOfCheck() const;
  void SetIntCagentOfCheck(int id);
  int TovarID() const;
  QString TovarName() const;
  QString TovarSerial() const;
  // The current check is open: it exists, is not closed and not deleted.
  bool CheckIsOpen() const;

  // Reductions as the edits set them; null clears.
  void ReduceBySumm(std::optional<base::Currency> summ);
  void ReduceByPercent(int percent);
  // The summary under the lines, from the current head.
  void ShowSummary(bool after_reduce_edit = false);
  void ShowStockLine();
  // The current line's amount from the scales (weighed goods only): "Отримати дані з ваги".
  void WeighLine();
  const TCashdeskBehaviour& Behaviour() const { return behaviour_; }
  // Reads the `cashdesk` behaviour settings again and applies them to the controls.
  void ReadBehaviour();

  // Payment and closing.
  void SetPaymentDialog(TdlgBonusCalcs* dialog) { payment_dialog_ = dialog; }
  void SetCodeChoiceDialog(TdlgCorrectBarcode* dialog) { code_dialog_ = dialog; }
  // The code of the current line's batch, chosen among the codes its goods came under.
  void ChooseLineCode();
  // The payment method step; false when it ended without a payment.
  bool btnPayWithBonusClick();
  // The paid amount as typed so far: the head's paid amount and the change.
  void PayedTyped(const QString& candidate);
  void CommitCheck();
  void CloseCheckAsUser(int user_id);
  void DeleteCheck();
  // A new check with the lines of that one, their amounts negated: a return.
  void MakeReturnOf(int check_id);

  // Fiscal register and service printer (none while the service is disabled).
  TRROFiscal* Fiscal() { return fiscal_.get(); }
  // Runs a call to the hardware service off the window's thread, with its progress window and
  // cancel; the call's error is raised here.
  void RunServiceCall(const QString& text, const std::function<void()>& call);
  TServiceCalls& ServiceCalls() { return *service_calls_; }
  kelvarn::TKelvarnClient* KelvarnClient() { return kelvarn_client_.get(); }
  void btnPrintFiscalCheckClick();
  void CancelRROCheck(int check_id);
  void UpdateFiscalReceiptParams();
  void RefreshShiftInfo();
  TKelvarnPrintJobs PrintJobs();
  // Sends a print document to the service's printer; failures are logged and shown.
  void PrintToKelvarn(const TPrintDocument& document);
  QLabel* lblShiftInfo() const { return lbl_shift_info_; }

  QLabel* lblRestNow() const { return lbl_rest_now_; }
  QLabel* lblCheckSumm() const { return lbl_check_summ_; }
  QLabel* lblRest() const { return lbl_rest_; }
  QLabel* txtClock() const { return txt_clock_; }
  QLineEdit* edtReduce() const { return edt_reduce_; }
  QSpinBox* edePercReduce() const { return ede_perc_reduce_; }
  QLineEdit* edtPayed() const { return edt_payed_; }
  const std::string& PrevSerial() const { return prev_serial_; }

 protected:
  void keyReleaseEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  QWidget* BuildBottomPanel();
  void BuildFavourites();
  void ConfigureHeaders();
  void ConfigureContents();
  void HeadsScrolled() override;
  TCheckStore Checks() const;
  TSaleLookups Lookups() const;
  void ApplyBehaviour();
  void OpenHeaders(const QDate& start, const QDate& stop);
  void OpenDayHeaders();
  void FillPickLists();
  void AttachCellHandlers();
  void AddCloseCheckButton();
  gui::CellStyle HeaderStyle(int row) const;
  gui::CellStyle LineStyle() const;
  void ShowClock();

  // Lines.
  void PostEditedLine();
  void PostOrCancelEditedLine();
  void AmountChanged();
  void BeforeLinePost();
  void AfterLinePost();
  void AfterLineDelete();
  void TypedCode(const std::string& text);
  void TypedTovarID(const std::string& text);
  void CellExpression(data::Field& field, const std::string& text);
  void AddSerialRange(const std::string& code);
  void AddSerial(const std::string& code);
  // The weight the service's scales report, in grams; none when they do not answer "ok".
  std::optional<int> ReadServiceScales();
  void RefreshHead();
  void EditHead();

  // Buyers and reminders.
  void ShowMemorableDate(const QString& name, int year_day);
  void BirthdayReminder();
  void ShowRestMessage(const QString& text, const QColor& colour);

  bool Editing(const data::SqlDataSet& dataset) const;

  void CreateFiscal();
  void ShowFiscalError(const std::exception& error);
  bool Confirm(const QString& question);
  fb::Value HeadValue(const char* field) const;

  TCashdeskServices services_;
  TCashdeskBehaviour behaviour_;
  TdlgBonusCalcs* payment_dialog_ = nullptr;
  TdlgCorrectBarcode* code_dialog_ = nullptr;
  std::unique_ptr<TServiceCalls> service_calls_;
  std::unique_ptr<TWedgeScanner> wedge_scanner_;
  std::unique_ptr<kelvarn::TKelvarnClient> kelvarn_client_;
  std::unique_ptr<fb::Attachment> fiscal_db_;
  std::unique_ptr<TRROFiscal> fiscal_;
  QSplitter* spl_vertical_ = nullptr;
  QSplitter* spl_horisontal_ = nullptr;
  QWidget* pnl_bottom_ = nullptr;
  TFavouritesPanel* pnl_favourites_ = nullptr;
  QPushButton* btn_del_pos_ = nullptr;
  QPushButton* btn_refresh_weight_ = nullptr;
  QPushButton* btn_pay_with_bonus_ = nullptr;
  QPushButton* btn_print_fiscal_check_ = nullptr;
  QPushButton* btn_close_check_ = nullptr;
  QLabel* lbl_rest_now_ = nullptr;
  QLabel* lbl_check_summ_ = nullptr;
  QLabel* lbl_rest_ = nullptr;
  QLabel* lbl_shift_info_ = nullptr;
  QLabel* txt_clock_ = nullptr;
  QLineEdit* edt_reduce_ = nullptr;
  QSpinBox* ede_perc_reduce_ = nullptr;
  QLineEdit* edt_payed_ = nullptr;
  QTimer tmr_cashdesk_clock_;

  std::string prev_serial_;
  // The line the last serial number went to: the grid settling on it again is no move.
  fb::Value prev_serial_line_;
  // The check the window last showed: a scroll that lands on it again is no move.
  int shown_check_ = -1;
  bool cash_passed_ = false;
  QString client_name_;
  // Reduction edits and the summary write each other's controls; the flag keeps them quiet.
  bool showing_summary_ = false;
};

}  // namespace cashdesk
