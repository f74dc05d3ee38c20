#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "common/ui/windows/dialog_base.h"
#include "data/sql_dataset.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace warehouse {

// Moves an amount of a goods code from one internal counterparty and storage to another.
class TdlgMoveTovar : public common::TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgMoveTovar(QWidget* parent = nullptr);

  // Reading gives the chosen entry's id (-1 without one); writing chooses the entry with the id, if any.
  int SndCAgent() const;
  void SetSndCAgent(int id);
  int SndStorage() const;
  void SetSndStorage(int id);
  int RcvCAgent() const;
  void SetRcvCAgent(int id);
  int RcvStorage() const;
  void SetRcvStorage(int id);
  QString TovarCode() const;
  void SetTovarCode(const QString& code);
  // 0 when the field does not read as a number.
  double Amount() const;
  void SetAmount(double amount);

  void btnOKClick() override;

 protected:
  void FormShow() override;

 private:
  void FillLists();

  QComboBox* cmb_snd_cagent_;
  QComboBox* cmb_snd_storage_;
  QComboBox* cmb_rcv_cagent_;
  QComboBox* cmb_rcv_storage_;
  QLineEdit* edt_tovar_code_;
  QLineEdit* edt_amount_;
};

// Writes an amount of a goods item off, under the login typed into the dialog.
class TdlgOffTovar : public common::TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgOffTovar(QWidget* parent = nullptr);

  // Fills the code choice with the codes the goods came in under.
  void SetTovarID(int id);
  // "1.5" and "1,5" read alike; 0 when the field does not read as a number.
  double Amount() const;
  void SetAmount(double amount);

  QComboBox* cmbTovarCode() const { return cmb_tovar_code_; }
  QLineEdit* edtReason() const { return edt_reason_; }
  QLineEdit* edtUserName() const { return edt_user_name_; }
  QLineEdit* edtPassword() const { return edt_password_; }

  void btnOKClick() override;

 private:
  QLineEdit* edt_amount_;
  QLineEdit* edt_reason_;
  QComboBox* cmb_tovar_code_;
  QLineEdit* edt_user_name_;
  QLineEdit* edt_password_;
};

// Adds a goods item to the open order of one of the suppliers that delivered it before.
class TdlgOrderTovar : public common::TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgOrderTovar(QWidget* parent = nullptr);
  ~TdlgOrderTovar() override;

  int TovarID() const { return tovar_id_; }
  void SetTovarID(int id);

  data::SqlDataSet& fdsDeliveries() { return fds_deliveries_; }
  QLineEdit* edtAmount() const { return edt_amount_; }

  void btnOKClick() override;

 protected:
  void FormShow() override;

 private:
  data::SqlDataSet fds_deliveries_{"fdsDeliveries"};
  std::unique_ptr<gui::DataSetModel> model_;
  std::unique_ptr<gui::DataGrid> grid_;
  QLabel* lbl_tovar_name_;
  QLineEdit* edt_amount_;
  int tovar_id_ = -1;
};

// The price changes of a goods item, and a new incoming and sale price for every code it came in under,
// set by a manager's login.
class TdlgPriceHistory : public common::TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgPriceHistory(QWidget* parent = nullptr);
  ~TdlgPriceHistory() override;

  void SetTovarID(int id);
  QString TovarCode() const { return tovar_code_; }
  void SetTovarCode(const QString& code);
  void SetTovarName(const QString& name);

  data::SqlDataSet& fdsHistory() { return fds_history_; }
  QDoubleSpinBox* edtIncPrice() const { return edt_inc_price_; }
  QDoubleSpinBox* edtOutPrice() const { return edt_out_price_; }
  QLineEdit* edtManager() const { return edt_manager_; }
  QLineEdit* edtPassword() const { return edt_password_; }
  QLineEdit* edtReason() const { return edt_reason_; }
  QDoubleSpinBox* edtRevalued() const { return edt_revalued_; }

  void btnOKClick() override;
  void reject() override;
  // A scanned staff card (type 13) is the manager's login.
  void OpenScannedDocument(int doc_type, int doc_id) override;
  void ScanBarcode(const QString& code) override;

 protected:
  void FormShow() override;

 private:
  void ReopenHistory();
  void FollowReason();
  // Writes the new prices when the login allows it; says in the status bar how it went.
  void StorePrices(const std::optional<common::TStaffCard>& card);

  data::SqlDataSet fds_history_{"fdsHistory"};
  std::unique_ptr<gui::DataSetModel> model_;
  std::unique_ptr<gui::DataGrid> grid_;
  QLabel* lbl_title_;
  QDoubleSpinBox* edt_inc_price_;
  QDoubleSpinBox* edt_out_price_;
  QLineEdit* edt_manager_;
  QLineEdit* edt_password_;
  QLineEdit* edt_reason_;
  QDoubleSpinBox* edt_revalued_;
  int tovar_id_ = 0;
  QString tovar_code_;
  QString tovar_name_;
};

}  // namespace warehouse
