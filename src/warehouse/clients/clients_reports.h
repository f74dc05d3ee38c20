#pragma once

#include <QTimer>
#include <memory>

#include "common/ui/mdi/mdi_child_base.h"
#include "data/sql_dataset.h"
#include "warehouse/widgets/modal_runner.h"
#include "warehouse/widgets/period_list_window.h"

namespace common {
class TdlgGuaranty;
}  // namespace common

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace warehouse {

// "Видані гарантійні талони": the guarantee cards of the checks of the working period, made and
// edited in the guarantee card dialog.
class TfrmGivenGuaranties : public TfrmPeriodList {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 55;

  TfrmGivenGuaranties(common::TdlgGuaranty* card, TModalRunner run_modal, QWidget* parent = nullptr);
  ~TfrmGivenGuaranties() override;

  void btnNewClick();
  void btnEditClick();

  data::SqlDataSet& fdsGuaranties() { return List(); }
  gui::DataGrid* edbGuaranties() const { return &ListGrid(); }

 private:
  common::TdlgGuaranty* dlg_guaranty_;
  TModalRunner run_modal_;
  std::unique_ptr<QWidget> pnl_top_;
};

// "Звіт по постійних клієнтах": the regular clients' turnover of the period, the documents of the
// chosen client and the lines of the chosen document. A detail follows its master once the master's
// cursor has stopped, so that scrolling through the clients reads nothing on the way.
class TfrmRpClients : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 26;
  static constexpr int kFollowDelayMs = 250;

  explicit TfrmRpClients(QWidget* parent = nullptr);
  ~TfrmRpClients() override;

  void InitChild() override;
  void PeriodChanged() override;
  void ReloadForm() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;

  // The details of the current client and document, read now.
  void FollowClient();
  void FollowDocument();

  data::SqlDataSet& fdsClients() { return fds_clients_; }
  data::SqlDataSet& fdsDocuments() { return fds_documents_; }
  data::SqlDataSet& fdsLines() { return fds_lines_; }

 private:
  void ReadClients();
  void ShowGrid(gui::DataGrid& grid, gui::DataSetModel& model, data::SqlDataSet& dataset);

  data::SqlDataSet fds_clients_{"fdsClients"};
  data::SqlDataSet fds_documents_{"fdsDocuments"};
  data::SqlDataSet fds_lines_{"fdsLines"};
  std::unique_ptr<gui::DataSetModel> clients_model_;
  std::unique_ptr<gui::DataSetModel> documents_model_;
  std::unique_ptr<gui::DataSetModel> lines_model_;
  std::unique_ptr<gui::DataGrid> egr_clients_;
  std::unique_ptr<gui::DataGrid> egr_documents_;
  std::unique_ptr<gui::DataGrid> egr_lines_;
  QTimer follow_client_;
  QTimer follow_document_;
};

}  // namespace warehouse
