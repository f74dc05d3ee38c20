#pragma once

#include <memory>

#include "common/ui/windows/dialog_base.h"
#include "data/sql_dataset.h"

class QLabel;
class QLineEdit;

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace warehouse {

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

}  // namespace warehouse
