#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "cashdesk/sale/cashdesk_window.h"
#include "cashdesk/vet/vet_desk.h"
#include "common/ui/mdi/head_lines_window.h"
#include "gui/grid/grid_column.h"

class QLabel;
class QPushButton;
class QSplitter;
class QHBoxLayout;

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace cashdesk {

class TVetClientPanel;

// "Ветслужба", the veterinary front desk: today's checks of the desk with the kind of visit of each,
// the card of the current client and the client's earlier checks, the lines of the check chosen in
// either list. A scanned or picked service goes into the client's open check; the button of the
// worker who served the client closes it.
class TfrmVetService : public common::TfrmHeadLines {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = common::CodeOf(common::DocType::kSalesCheck);

  struct TServices {
    std::function<std::optional<TLogin>()> login;
    // The goods picker: the picked goods' code, or nothing.
    std::function<std::optional<QString>()> pick_goods;
  };

  explicit TfrmVetService(TServices services, QWidget* parent = nullptr);
  ~TfrmVetService() override;

  void InitChild() override;
  void LoadSettings() override;
  void ScanBarcode(const QString& code) override;
  // A staff card closes the current check as its worker, like the worker's button.
  void OpenScannedDocument(int doc_type, int doc_id) override;
  void ReloadForm() override;

  int ClientID() const { return client_id_; }
  // The client of the desk: the card shows it, its earlier checks show, and an open check of no
  // client becomes the client's.
  void SetClientID(int client_id);
  void CreateNewCheck();
  // "Відмінити поточний чек": after a login, a closed check is opened again, a deleted one restored
  // and an open one deleted.
  void DeleteCheck();
  // The worker's button: the check is closed as that worker's.
  void WorkerButtonClick(int worker_id);
  void DrawCheckSumm();
  int CheckID() const { return HeadID(); }
  bool CheckIsOpen() const;

  data::SqlDataSet& fdsHistory() { return fds_history_; }
  gui::DataGrid* egrHistory() const { return egr_history_.get(); }
  TVetClientPanel* ClientPanel() const { return client_panel_; }
  QLabel* lblCheckSumm() const { return lbl_check_summ_; }
  const std::vector<QPushButton*>& WorkerButtons() const { return worker_buttons_; }

 protected:
  void HeadsScrolled() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  void BuildControls();
  QWidget* BuildLinesPanel();
  void ConfigureDatasets();
  void FillPickLists();
  void AddWorkerButtons();
  // A named client's open check changes hands only when the receptionist agrees.
  bool ConfirmCheckMove(int owner, int client_id);
  void OpenHistory(std::optional<int> client_id);
  // The lines follow the check chosen in that list.
  void LinesFollow(data::SqlDataSet& list);
  void CheckTypeChanged();
  void EditLineNote();
  void EditHead();
  void PostOrCancelEditedLine();
  gui::CellStyle CheckStyle(const data::DataSet& checks, int row) const;
  TVetDesk Desk() const;
  TCheckStore Checks() const;

  TServices services_;
  data::SqlDataSet fds_history_{"fdsHistory"};
  std::unique_ptr<gui::DataSetModel> history_model_;
  std::unique_ptr<gui::DataGrid> egr_history_;
  TVetClientPanel* client_panel_ = nullptr;
  QSplitter* spl_checks_ = nullptr;
  QLabel* lbl_check_summ_ = nullptr;
  QHBoxLayout* worker_row_ = nullptr;
  std::vector<QPushButton*> worker_buttons_;
  int client_id_ = -1;
  // The check the window last moved to.
  int shown_check_ = 0;
  bool scrolling_ = false;
};

}  // namespace cashdesk
