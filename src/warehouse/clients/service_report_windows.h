#pragma once

#include <QString>
#include <memory>

#include "common/ui/windows/dialog_base.h"
#include "data/sql_dataset.h"
#include "warehouse/widgets/period_list_window.h"

class QCheckBox;
class QToolButton;

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace warehouse {

// The lines of client orders of the period with their execution state, coloured by it; the check box
// adds every unfinished order of any date.
class TfrmServClients : public TfrmPeriodList {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 61;

  explicit TfrmServClients(QWidget* parent = nullptr);
  ~TfrmServClients() override;

  void InitChild() override;

  data::SqlDataSet& fdsServices() { return List(); }
  gui::DataGrid* edbServices() const { return &ListGrid(); }
  QCheckBox* chbShowAll() const { return chb_show_all_; }

 protected:
  void SetOwnParams() override;
  void FormatFields() override;

 private:
  void ShowStates();

  std::unique_ptr<QWidget> pnl_top_;
  QCheckBox* chb_show_all_ = nullptr;
};

// The service history of one serial number.
class TdlgGuarantiesHistory : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgGuarantiesHistory(QWidget* parent = nullptr);
  ~TdlgGuarantiesHistory() override;

  // Opens the history of that serial number.
  void SetSerialNumber(const QString& serial);
  void btnOKClick() override;

  data::SqlDataSet& fdsHistory() { return fds_history_; }

 protected:
  void reject() override;

 private:
  data::SqlDataSet fds_history_{"fdsHistory"};
  std::unique_ptr<gui::DataSetModel> model_;
  std::unique_ptr<gui::DataGrid> edb_history_;
};

// The repair desk's services of the period by serial number, with their documents and histories.
class TfrmServGuaranties : public TfrmPeriodList {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 62;

  explicit TfrmServGuaranties(QWidget* parent = nullptr);
  ~TfrmServGuaranties() override;

  // "Перейти до виділеного документу".
  void OpenCurrentDocument();
  // "Історія обслуговувань": the history dialog for the current row's serial number.
  void ShowHistory();
  TdlgGuarantiesHistory& HistoryDialog();

  data::SqlDataSet& fdsGuaranties() { return List(); }
  gui::DataGrid* edbGuaranties() const { return &ListGrid(); }

 private:
  std::unique_ptr<QWidget> pnl_top_;
};

}  // namespace warehouse
