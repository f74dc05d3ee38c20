#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "common/ui/windows/dialog_base.h"
#include "data/sql_dataset.h"

class QDoubleSpinBox;
class QLabel;
class QLineEdit;

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace warehouse {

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
