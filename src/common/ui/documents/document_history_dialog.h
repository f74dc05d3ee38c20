#pragma once

#include <memory>

#include "common/ui/windows/dialog_base.h"
#include "data/sql_dataset.h"

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace common {

// The saved versions of one document, newest first, and the lines of the chosen version. Callers
// set DocumentType, then DocumentID.
class TdlgDocHistory : public TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgDocHistory(QWidget* parent = nullptr);
  ~TdlgDocHistory() override;

  // Closes an open history (its layout saved) and keeps the type for the next DocumentID.
  void SetDocumentType(int type);
  // Opens the history of the document when it is closed.
  void SetDocumentID(int id);
  // A goods code goes to that line of the version shown.
  void ScanBarcode(const QString& code) override;
  void AddOwnDefaults(const TSettingsNode& form_node) const override;

  data::SqlDataSet& fdsHeadersHistory() { return fds_headers_history_; }
  data::SqlDataSet& fdsContentsHistory() { return fds_contents_history_; }

 private:
  void LabelFields();

  data::SqlDataSet fds_headers_history_{"fdsHeadersHistory"};
  data::SqlDataSet fds_contents_history_{"fdsContentsHistory"};
  std::unique_ptr<gui::DataSetModel> headers_model_;
  std::unique_ptr<gui::DataSetModel> contents_model_;
  std::unique_ptr<gui::DataGrid> grd_headers_;
  std::unique_ptr<gui::DataGrid> grd_contents_;
};

}  // namespace common
