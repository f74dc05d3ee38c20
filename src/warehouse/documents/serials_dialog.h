#pragma once

#include <memory>

#include <QString>

#include "common/ui/windows/dialog_base.h"
#include "data/sql_dataset.h"

class QPushButton;

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace warehouse {

// The serial numbers of one document line: a scanned serial is stored at once, as is a deletion.
class TdlgSerials : public common::TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgSerials(QWidget* parent = nullptr);
  ~TdlgSerials() override;

  void SetDocID(int id) { doc_id_ = id; }
  void SetDocType(int type) { doc_type_ = type; }
  // Shows the serials of the line.
  void SetPosID(int id);
  // The goods code written into new serial rows; shows the list again.
  void SetTovarCode(const QString& code);

  void ScanOtherCode(const QString& code) override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;

  data::SqlDataSet& fdsSerials() { return fds_serials_; }
  QPushButton* btnDelete() const { return btn_delete_; }

 private:
  void Reopen();

  data::SqlDataSet fds_serials_{"fdsSerials"};
  std::unique_ptr<gui::DataSetModel> model_;
  std::unique_ptr<gui::DataGrid> grid_;
  QPushButton* btn_delete_;
  int doc_id_ = 0;
  int doc_type_ = 0;
  int pos_id_ = 0;
  QString tovar_code_;
};

}  // namespace warehouse
