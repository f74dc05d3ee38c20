#pragma once

#include <vector>

#include "cashdesk/clients/birthday_greetings.h"
#include "common/ui/windows/dialog_base.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace cashdesk {

// "Завтрашні іменинники": the clients whose memorable date is tomorrow, to be ticked and greeted by
// SMS (or every regular client at once). The dialog only queues the messages.
class TdlgBirthdays : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgBirthdays(QWidget* parent = nullptr);

  void btnSendSMSClick();
  void UpdateSMSInfo();
  const std::vector<TBirthdayClient>& Clients() const { return clients_; }
  void SetTicked(int row, bool ticked);

  QTableWidget* edbBirthday() const { return grid_; }
  QPlainTextEdit* memSMSText() const { return mem_sms_text_; }
  QCheckBox* chbSendAll() const { return chb_send_all_; }
  QPushButton* btnSendSMS() const { return btn_send_sms_; }
  QLabel* lblInfo() const { return lbl_info_; }

 protected:
  void FormShow() override;

 private:
  void LoadClients();
  int SelectedCount() const;
  std::string Greeting() const;

  QTableWidget* grid_;
  QPlainTextEdit* mem_sms_text_;
  QCheckBox* chb_send_all_;
  QPushButton* btn_send_sms_;
  QLabel* lbl_info_;
  std::vector<TBirthdayClient> clients_;
  TSmsBudget budget_;
  int total_customers_ = 0;
};

}  // namespace cashdesk
