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

// Every movement of one goods item, optionally of one serial number; opens the document of a row.
// Callers set TovarSerial (optional), then TovarID, then TovarName.
class TdlgTovarHistory : public TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgTovarHistory(QWidget* parent = nullptr);
  ~TdlgTovarHistory() override;

  int TovarID() const { return tovar_id_; }
  // Reads the history of the goods item (of the stored serial number) and goes to its newest row.
  void SetTovarID(int id);
  const QString& TovarName() const { return tovar_name_; }
  void SetTovarName(const QString& name);
  const QString& TovarSerial() const { return tovar_serial_; }
  // Used by the next SetTovarID.
  void SetTovarSerial(const QString& serial) { tovar_serial_ = serial; }

  // A goods code: the goods item that a delivery line with that code brought.
  void ScanBarcode(const QString& code) override;
  // Any other code is a serial number: the history of the current goods item for it.
  void ScanOtherCode(const QString& code) override;

  void GotoDocument();
  void SelectTovar();
  void ResetSerial();
  void ShowRestSerial();

  void AddOwnDefaults(const TSettingsNode& form_node) const override;

  data::SqlDataSet& fdsTovarHistory() { return fds_tovar_history_; }

 private:
  void Reopen(const QString& serial);

  data::SqlDataSet fds_tovar_history_{"fdsTovarHistory"};
  std::unique_ptr<gui::DataSetModel> model_;
  std::unique_ptr<gui::DataGrid> egr_tovar_history_;
  int tovar_id_ = 0;
  QString tovar_name_;
  QString tovar_serial_;
};

}  // namespace common
