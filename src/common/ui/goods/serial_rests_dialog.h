#pragma once

#include <memory>

#include <QString>

#include "common/ui/windows/dialog_base.h"
#include "data/sql_dataset.h"

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace common {

// The stock of one goods item by serial number.
class TdlgRestSerial : public TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgRestSerial(QWidget* parent = nullptr);
  ~TdlgRestSerial() override;

  int TovarID() const { return tovar_id_; }
  // Reads the serial numbers of the goods item again.
  void SetTovarID(int id);
  const QString& TovarName() const { return tovar_name_; }
  void SetTovarName(const QString& name) { tovar_name_ = name; }
  // The serial number of the current row; "" without one.
  QString TovarSerial() const;
  // The goods history of the current serial number.
  void ShowDocHistory();

  void AddOwnDefaults(const TSettingsNode& form_node) const override;

  data::SqlDataSet& fdsRestSerial() { return fds_rest_serial_; }

 private:
  data::SqlDataSet fds_rest_serial_{"fdsRestSerial"};
  std::unique_ptr<gui::DataSetModel> model_;
  std::unique_ptr<gui::DataGrid> egr_rest_serial_;
  int tovar_id_ = 0;
  QString tovar_name_;
};

}  // namespace common
