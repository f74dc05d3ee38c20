#pragma once

#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/core/shop/shop_codes.h"
#include "common/ui/mdi/head_lines_window.h"
#include "gui/grid/grid_column.h"
#include "repair/accept_dialog.h"
#include "repair/repair_orders.h"
#include "repair/repair_texts.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace repair {

// A confirming login of the closing dialogs: who, with which rights, whether the client gets an SMS
// and, for a refusal, the reason's code.
struct TRepairConfirm {
  int user_id = -1;
  int rights = -1;
  bool send_sms = false;
  std::optional<int> reason{};
};

// What the repair window asks of the program; each gives nothing when cancelled.
struct TRepairServices {
  // A login: user and rights.
  std::function<std::optional<TRepairConfirm>()> login;
  std::function<std::optional<TRepairConfirm>()> confirm_success;
  std::function<std::optional<TRepairConfirm>()> confirm_refusal;
  // The acceptance form, filled for the mode with the item (an earlier order's, or the one to edit).
  std::function<std::optional<TRepairItem>(TAcceptMode mode, const TRepairItem& item)> edit_item;
  std::function<std::optional<QString>()> pick_goods;
};

// The repair desk's working window: the open repair orders (and today's), the current order's
// information, its work and part lines, the discount and the change.
class TfrmRepair : public common::TfrmHeadLines {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = common::CodeOf(common::DocType::kRepair);

  explicit TfrmRepair(TRepairServices services, QWidget* parent = nullptr);
  ~TfrmRepair() override;

  void InitChild() override;
  void LoadSettings() override;
  void OpenScannedDocument(int doc_type, int doc_id) override;
  void ScanBarcode(const QString& code) override;
  void ScanOtherCode(const QString& code) override;
  void ReloadForm() override;
  void ProcessEvent(const QString& event_name, int event_count) override;

  void NewRepair();
  // An earlier order's goods id, serial, state, defect, note, second note, client name and phone.
  void NewCloneRepair(const std::vector<fb::Value>& repair);
  void EditRepair();
  void DelRepair();
  void ReturnToClient(int worker_id);
  void FinishWithSuccess();
  void FinishWithRefusal();
  void AddLine();
  void DeleteLine();
  void UndeleteLines();
  // Typed into the amount or a price cell of the current line: "+"/"-" add to it, an expression
  // is computed; a refused value is said and the line stays.
  void TypedIntoLine(const char* field, const QString& typed);
  void ReduceByMoney(const QString& text);
  void ReduceByPercent(int percent);
  void PaidChanged(const QString& text);
  void ShowRepairInfo();
  void DrawRestCode(const std::string& code);
  // The result SMS of the current order queued again; the message shown after it.
  void ResendSMS();

  int RepairID() const { return HeadID(); }
  bool Committed() const;
  bool Success() const;
  base::Currency AmountToPay() const;
  // The price of the repair before the discount; 0 without an order.
  base::Currency RepairPrice() const;
  std::string Text(const char* field) const;
  TRepairOrders& Orders() { return *orders_; }

  QLabel* lblTovarName() const { return lbl_tovar_name_; }
  QLabel* lblDefect() const { return lbl_defect_; }
  QLabel* lblAddInfo() const { return lbl_add_info_; }
  QLabel* lblCheckSumm() const { return lbl_check_summ_; }
  QLabel* lblRest() const { return lbl_rest_; }
  QLabel* lblRestCode() const { return lbl_rest_code_; }
  QLineEdit* edtReduce() const { return edt_reduce_; }
  QSpinBox* edePercReduce() const { return ede_perc_reduce_; }
  QLineEdit* edtPayed() const { return edt_payed_; }
  QPushButton* Button(const QString& name) const;
  gui::CellStyle HeaderStyle(int row) const;
  TRepairLook LookAt(int row) const;

 private:
  void BuildControls();
  QWidget* BuildInfoPanel();
  QWidget* BuildBottomPanel();
  void AttachCellHandlers();
  void HeadsScrolled() override;
  void UpdateButtons();
  void ShowReduce();
  void ShowPaidOf(int repair_id);
  void Reread();
  // The result SMS queued for the client's phone; false when the phone cannot take one (the user was
  // told).
  bool QueueSms(bool success);
  void QueueResultSms(bool success);
  common::TSettingsNode Behaviour() const;
  TRepairItem CurrentItem() const;
  std::optional<TRepairConfirm> Ask(const std::function<std::optional<TRepairConfirm>()>& dialog) const;

  TRepairServices services_;
  std::unique_ptr<TRepairOrders> orders_;
  QLabel* lbl_tovar_name_ = nullptr;
  QLabel* lbl_defect_ = nullptr;
  QLabel* lbl_add_info_ = nullptr;
  QLabel* lbl_check_summ_ = nullptr;
  QLabel* lbl_rest_code_ = nullptr;
  QLabel* lbl_rest_ = nullptr;
  QLabel* lbl_reduce_ = nullptr;
  QLabel* lbl_perc_reduce_ = nullptr;
  QLabel* txt_clock_ = nullptr;
  QLineEdit* edt_reduce_ = nullptr;
  QSpinBox* ede_perc_reduce_ = nullptr;
  QLineEdit* edt_payed_ = nullptr;
  QTimer tmr_clock_;
  // The program writes the discount fields itself: their handlers stay quiet.
  bool reduce_changing_ = false;
  // The order whose client's paid amount the paid field shows, and whether it was typed.
  int paid_repair_id_ = 0;
  bool paid_typed_ = false;
};

}  // namespace repair
