#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "common/ui/windows/dialog_base.h"
#include "data/sql_dataset.h"
#include "warehouse/reports/report_window.h"

class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace warehouse {

// One order to a supplier: its head and its lines, which can be deleted; the order is finished,
// cleared or deleted from here, or its supplier shown in the report.
class TdlgExtOrderInfo : public common::TfrmParentDlg {
  Q_OBJECT

 public:
  // How the dialog was closed, besides OK (show the supplier) and cancel.
  enum TOutcome { kFinished = 2, kCleared = 3, kDeleted = 4 };

  explicit TdlgExtOrderInfo(QWidget* parent = nullptr);
  ~TdlgExtOrderInfo() override;

  int OrderID() const { return order_id_; }
  void SetOrderID(int id);

  void FinishOrder();
  void ClearOrder();
  void DeleteOrder();

  QLabel* lblHead() const { return lbl_head_; }
  data::SqlDataSet& fdsLines() { return fds_lines_; }

 private:
  // Runs the statement on the order; says in the status bar when it fails. The dialog closes anyway.
  bool RunOnOrder(const char* sql, const QString& failure, int outcome);

  data::SqlDataSet fds_lines_{"fdsOrderLines"};
  std::unique_ptr<gui::DataSetModel> model_;
  std::unique_ptr<gui::DataGrid> grid_;
  QLabel* lbl_head_;
  int order_id_ = 0;
};

// The movement and the stock of the goods of the chosen group over the working period, with the
// orders to suppliers made from it: the missing goods, a supplier's goods or one goods item.
class TfrmRpRestTovar : public TfrmReportBase {
  Q_OBJECT

 public:
  static constexpr int kDocumentType = 37;

  explicit TfrmRpRestTovar(QWidget* parent = nullptr);
  ~TfrmRpRestTovar() override;

  void InitChild() override;
  void PeriodChanged() override;
  void IntCagentChanged() override;
  void ScanBarcode(const QString& code) override;

  // 1 all goods, 2 goods in stock, 3 goods that moved.
  void ShowGoods(int show_all);
  void ChooseStorage(int index);
  // The report of the goods the supplier brings (null: every goods item).
  void SetSupplier(const fb::Value& supplier);
  void SelectSupplier();

  // The open orders of the period as buttons in the bottom bar.
  void BuildOrderButtons();
  void OpenOrderInfo(int order_id);
  // A new order of every goods item below its minimum, opened in the order window; gives its id.
  int OrderMissingGoods();
  // A new order to the supplier last picked, of its goods below their minimum; gives its id.
  int OrderSupplierGoods();
  // The current row's goods into the chosen order (a new one when there is none); gives the order id.
  int OrderSelectedGoods();

  void ShowGoodsHistory();
  void ShowPriceHistory();
  void EditGoods();
  void WriteOff();
  void Move();
  void Order();

  data::SqlDataSet& fdsMoves() { return *fds_moves_; }
  gui::DataGrid* edbMoves() const;
  QComboBox* cmbStorage() const { return cmb_storage_; }
  const std::vector<QToolButton*>& OrderButtons() const { return order_buttons_; }
  TdlgExtOrderInfo& OrderInfo();

 private:
  QToolButton* AddOrderButton(int order_id, const QString& caption);
  int ChosenOrder() const;
  int CurrentId(const char* field) const;

  data::SqlDataSet* fds_moves_;
  TMoneyGrid* moves_;
  QComboBox* cmb_storage_ = nullptr;
  QButtonGroup* show_group_ = nullptr;
  QWidget* order_bar_ = nullptr;
  QButtonGroup* order_group_ = nullptr;
  std::vector<QToolButton*> order_buttons_;
  int picked_supplier_ = 0;
  QString picked_alias_;
};

}  // namespace warehouse
