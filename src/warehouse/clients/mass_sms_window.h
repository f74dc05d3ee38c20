#pragma once

#include <memory>

#include "common/ui/mdi/mdi_child_base.h"
#include "data/sql_dataset.h"
#include "warehouse/clients/mass_send.h"

class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace warehouse {

// The SMS mailing: a queue of clients, filled one by one or by a selection, and one outbox row per
// valid number when the message is sent. The queue stays for the next message.
class TfrmMassSendSms : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 75;

  explicit TfrmMassSendSms(QWidget* parent = nullptr);
  ~TfrmMassSendSms() override;

  void InitChild() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;

  void btnAddCustomerClick();
  void btnAddByPurchaseClick();
  // Queues the clients the selection finds and reads the queue again.
  void AddBySelection(const TSmsSelection& selection);
  // Queues one client.
  void AddCustomer(int client_id);
  void btnDeleteClick();
  void btnCleanClick();
  void btnDoExportClick();
  void UpdateSmsCount();

  data::SqlDataSet& fdsSMSQueue() { return fds_sms_queue_; }
  gui::DataGrid* edbSMSQueue() const { return edb_sms_queue_.get(); }
  QPlainTextEdit* memSMSText() const { return mem_sms_text_; }
  QLabel* lblSMSCount() const { return lbl_sms_count_; }

 private:
  void BuildControls();
  // The memo's text as it counts: every line with its line break.
  QString MessageText() const;

  data::SqlDataSet fds_sms_queue_{"fdsSMSQueue"};
  std::unique_ptr<gui::DataSetModel> model_;
  std::unique_ptr<gui::DataGrid> edb_sms_queue_;
  std::unique_ptr<QWidget> pnl_buttons_;
  std::unique_ptr<QWidget> pnl_message_;
  QPlainTextEdit* mem_sms_text_ = nullptr;
  QLabel* lbl_sms_count_ = nullptr;
};

}  // namespace warehouse
