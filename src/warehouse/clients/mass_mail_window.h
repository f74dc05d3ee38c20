#pragma once

#include <QString>
#include <memory>
#include <thread>

#include "common/ui/mdi/mdi_child_base.h"
#include "data/sql_dataset.h"
#include "warehouse/clients/mass_send.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace warehouse {

// Mails one letter to every ticked client with an address, one after another on a worker thread;
// a sent row is unticked, so running it again after a failure reaches only those left.
class TfrmMassSendMail : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 56;

  explicit TfrmMassSendMail(QWidget* parent = nullptr);
  ~TfrmMassSendMail() override;

  void InitChild() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;

  QString MailAttachFileName() const { return attach_file_name_; }
  void SetMailAttachFileName(const QString& file_name);

  // The send button: saves changed sender settings, asks for a login and starts the run.
  void btnAddNodeClick();
  bool Sending() const { return worker_ != nullptr; }
  // The last run's report, as the message box showed it.
  const QString& LastReport() const { return last_report_; }

  data::SqlDataSet& fdsClientList() { return fds_client_list_; }
  gui::DataGrid* edbClientList() const { return edb_client_list_.get(); }
  QLineEdit* edtSubject() const { return edt_subject_; }
  QPlainTextEdit* memBody() const { return mem_body_; }
  QCheckBox* chbAttach() const { return chb_attach_; }
  QCheckBox* chbChangeSettings() const { return chb_change_settings_; }
  QLineEdit* edtSender() const { return edt_sender_; }
  QLineEdit* edtSenderPass() const { return edt_sender_pass_; }
  QLineEdit* edtServer() const { return edt_server_; }
  QToolButton* btnDoSendMail() const { return btn_do_send_mail_; }

 private:
  void BuildControls();
  void LoadSenderSettings();
  void SaveSenderSettings();
  void chbAttachClick();
  void chbChangeSettingsClick();
  void edtSenderExit();
  void DoMassSendMail();
  void FinishRun(const TMassMailResult& result);

  data::SqlDataSet fds_client_list_{"fdsClientList"};
  std::unique_ptr<gui::DataSetModel> model_;
  std::unique_ptr<gui::DataGrid> edb_client_list_;
  std::unique_ptr<QWidget> pnl_letter_;
  QLineEdit* edt_subject_ = nullptr;
  QPlainTextEdit* mem_body_ = nullptr;
  QCheckBox* chb_attach_ = nullptr;
  QCheckBox* chb_change_settings_ = nullptr;
  QGroupBox* grp_sender_ = nullptr;
  QLineEdit* edt_sender_ = nullptr;
  QLineEdit* edt_sender_pass_ = nullptr;
  QLineEdit* edt_server_ = nullptr;
  QToolButton* btn_do_send_mail_ = nullptr;
  QString attach_file_name_;
  QString last_report_;
  std::unique_ptr<std::jthread> worker_;
};

}  // namespace warehouse
