#pragma once

#include <memory>
#include <optional>

#include "common/ui/mdi/mdi_child_base.h"
#include "data/sql_dataset.h"
#include "warehouse/labels/labels_queue.h"
#include "warehouse/widgets/modal_runner.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

namespace common {
class TdlgGroupList;
class TdlgSelTovar;
class TdlgTovarHistory;
}  // namespace common

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace warehouse {

struct TLabelsQueueDialogs {
  common::TdlgSelTovar* goods_picker = nullptr;
  common::TdlgGroupList* group_list = nullptr;
  common::TdlgTovarHistory* goods_history = nullptr;
};

// "Штрих-коди": the shared print queue of barcode labels and price tags. Goods come in by scanning,
// typing, the goods picker or whole groups; the window counts the sheets of the chosen label format,
// converts the queue between the print types, keeps queues under a name, and prints the labels and
// the price tags through the templates of its document type.
class TfrmBarcodes : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 5;

  TfrmBarcodes(TLabelsQueueDialogs dialogs, TModalRunner run_modal, QWidget* parent = nullptr);
  ~TfrmBarcodes() override;

  void InitChild() override;
  void ReloadForm() override;
  void RefreshData() override;
  void ScanBarcode(const QString& code) override;
  QString NoPrintDataReason() const override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;

  TPrintType PrintType() const;
  // The choice of a print type as its drop-down closes: the whole queue may follow it.
  void ChoosePrintType(TPrintType type);
  void SetSkipLabels(int count);
  void SetSkipHoles(bool on);
  // Labels on a sheet of the chosen format.
  int LabelsPerSheet() const;

  void btnAddTovarClick();
  // A goods item chosen in the picker, as a new line.
  void AddTovar(const QString& code, double price);
  void btnAddGroupClick();
  void AddGroups(const std::vector<int>& groups);
  void btnClearClick();
  void btnSaveQueueClick();
  void btnLoadQueueClick();
  void btnAddQueueClick();
  void btnHistoryClick();

  data::SqlDataSet& fdsPrintList() { return fds_print_list_; }
  data::SqlDataSet& fdsLabels() { return fds_labels_; }
  data::SqlDataSet& fdsPriceTags() { return fds_price_tags_; }
  gui::DataGrid* edbPrintList() const { return edb_print_list_.get(); }
  QComboBox* cmbPrintType() const { return cmb_print_type_; }
  QComboBox* cmbLabelSize() const { return cmb_label_size_; }
  QComboBox* cmbSavedQueues() const { return cmb_saved_queues_; }
  QSpinBox* edtSkipLabels() const { return edt_skip_labels_; }
  QCheckBox* chbSkipHoles() const { return chb_skip_holes_; }
  QLabel* lblTotal() const { return lbl_total_; }

 private:
  void BuildControls();
  QWidget* BuildToolbar();
  void OpenQueue();
  void FillLabelFormats();
  void FillSavedQueues();
  void ReopenPrintData();
  // A new line of the code at the chosen print type; setting its amount posts it, and the stored line
  // comes back with its goods.
  void AppendLine(int tovar_id, const std::string& code, std::optional<double> price);
  void FocusAmount();
  void TypedTovarId(const QString& text);
  std::optional<int> ChosenSavedQueue() const;
  // Runs a change of the queue in its own transaction; the queue and the counts are read again.
  template <typename Change>
  void ChangeQueue(Change change);

  TLabelsQueueDialogs dialogs_;
  TModalRunner run_modal_;
  data::SqlDataSet fds_print_list_{"fdsPrintList"};
  data::SqlDataSet fds_labels_{"fdsLabels"};
  data::SqlDataSet fds_price_tags_{"fdsPriceTags"};
  // Left null until the user first sets them.
  std::optional<int> empty_count_;
  std::optional<bool> skip_holes_;
  std::unique_ptr<gui::DataSetModel> model_;
  std::unique_ptr<QWidget> pnl_top_;
  std::unique_ptr<gui::DataGrid> edb_print_list_;
  QComboBox* cmb_print_type_ = nullptr;
  QComboBox* cmb_label_size_ = nullptr;
  QComboBox* cmb_saved_queues_ = nullptr;
  QSpinBox* edt_skip_labels_ = nullptr;
  QCheckBox* chb_skip_holes_ = nullptr;
  QLabel* lbl_total_ = nullptr;
};

}  // namespace warehouse
