#pragma once

#include <QString>
#include <memory>

#include "common/ui/windows/dialog_base.h"
#include "data/sql_dataset.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace repair {

// "Пошук": repair orders, those long handed back too, found by a text, with the lines of the one
// chosen. Its clone button closes it with kClone, for the order to be accepted again.
class TdlgSearchRepared : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  static constexpr int kClone = 12;

  explicit TdlgSearchRepared(QWidget* parent = nullptr);
  ~TdlgSearchRepared() override;

  // Searches for the text; the caller shows the dialog.
  void DoSearch(const QString& text);
  void btnGoClick();
  // The current result's order; 0 without one.
  int ResultID() const;

  QLineEdit* edtSearch() const { return edt_search_; }
  QPushButton* btnCloneRep() const { return btn_clone_; }
  QLabel* lblSelectedTovar() const { return lbl_selected_; }
  QLabel* lblAddInfo() const { return lbl_add_info_; }
  data::SqlDataSet& fdsSearchResult() { return fds_result_; }
  data::SqlDataSet& fdsContents() { return fds_contents_; }

 protected:
  void FormShow() override;

 private:
  void ResultScrolled();

  data::SqlDataSet fds_result_{"fdsSearchResult"};
  data::SqlDataSet fds_contents_{"fdsContents"};
  std::unique_ptr<gui::DataSetModel> result_model_;
  std::unique_ptr<gui::DataSetModel> contents_model_;
  std::unique_ptr<gui::DataGrid> edb_result_;
  std::unique_ptr<gui::DataGrid> edb_contents_;
  QLineEdit* edt_search_;
  QPushButton* btn_go_;
  QPushButton* btn_clone_;
  QLabel* lbl_selected_;
  QLabel* lbl_add_info_;
};

}  // namespace repair
