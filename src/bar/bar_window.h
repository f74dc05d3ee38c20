#pragma once

#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "bar/bar_orders.h"
#include "bar/bar_rules.h"
#include "bar/user_action_log.h"
#include "common/ui/mdi_child_base.h"
#include "data/sql_dataset.h"
#include "gui/grid_column.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace bar {

// A worker who logged in.
struct TBarLogin {
  int user_id = -1;
  int rights = -1;
};

// What the order window asks of the program: a login (nothing when cancelled), a goods code from
// the picker (nothing when cancelled).
struct TBarServices {
  std::function<std::optional<TBarLogin>()> login;
  std::function<std::optional<QString>()> pick_goods;
};

// The classic order window of the bar: the orders of the current shift at this cash desk, the lines
// of the current one, the tables coloured by state, the amount to pay and the change, and the state
// buttons. Every change goes through TBarOrders; every user action is written to the user-action log.
class TfrmBar : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 46;

  explicit TfrmBar(TBarServices services, QWidget* parent = nullptr);
  ~TfrmBar() override;

  void InitChild() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;
  void OpenScannedDocument(int doc_type, int doc_id) override;
  void ScanBarcode(const QString& code) override;
  void ReloadForm() override;
  void ProcessEvent(const QString& event_name, int event_count) override;
  void DocSavePos() override;
  void DocLoadPos() override;

  // Reads the order list's settings again (the login calls it).
  void ReloadUserSettings();
  void NewOrder();
  void DelOrder();
  void ChangeOrderState(int new_state);
  void SaveDocToHistory();
  void DeleteLine();
  void AddGoods();
  // Typed into the amount cell: "+"/"-" add to it, an expression is computed.
  void ChangeAmount(const QString& typed);
  void ChangePrice(const QString& typed);
  void SendToKitchen();
  void MarkLinesReady();
  void MarkOrderPaid();
  void TickLine(int line_id, bool ticked);
  // A table cell pressed: the left button finds the table's order, the right one (or Ctrl) moves there.
  void TablePanelClick(int table_id, bool move);
  void BuildTablePanel();
  void RefreshTableTimes();
  void ShowAmountToPay();
  void PaidChanged(const QString& text);

  int OrderID() const;
  int OrderState() const;
  int LineID() const;
  const TBarRules& Rules() const { return rules_; }
  const std::set<int>& TickedLines() const { return ticked_; }
  TBarOrders& Orders() { return *orders_; }

  data::SqlDataSet& fdsHeaders() { return fds_headers_; }
  data::SqlDataSet& fdsContents() { return fds_contents_; }
  gui::DataGrid* edbHeaders() const { return edb_headers_; }
  gui::DataGrid* edbContents() const { return edb_contents_; }
  QWidget* pnlTables() const { return pnl_tables_; }
  QPushButton* TableCell(int table_id) const;
  QLabel* lblToPay() const { return lbl_to_pay_; }
  QLabel* lblRest() const { return lbl_rest_; }
  QLineEdit* edtPayed() const { return edt_payed_; }

 private:
  void BuildControls();
  QWidget* BuildBottomPanel();
  void ConfigureDataSets();
  void AttachCellHandlers();
  void FillTablePickList();
  gui::CellStyle HeaderStyle(int row) const;
  gui::CellStyle LineStyle(int row) const;
  void HeadsScrolled();
  void Reread();
  void LogUserAction(const std::string& text) const;
  bool LoggedIn() const;
  std::optional<TBarLogin> Login() const;
  int Head(const char* field) const;
  // The typed text as the cell's new number; nothing when it is malformed (the user was told).
  std::optional<double> CellNumber(const char* field, const QString& typed) const;
  bool eventFilter(QObject* watched, QEvent* event) override;
  std::string LineText(const char* field) const;

  TBarServices services_;
  TBarRules rules_;
  std::unique_ptr<TBarOrders> orders_;
  std::unique_ptr<TUserActionLog> action_log_;
  std::set<int> ticked_;
  data::SqlDataSet fds_headers_{"fdsHeaders"};
  data::SqlDataSet fds_contents_{"fdsContents"};
  std::string lines_select_;
  gui::DataSetModel* headers_model_ = nullptr;
  gui::DataSetModel* contents_model_ = nullptr;
  gui::DataGrid* edb_headers_ = nullptr;
  gui::DataGrid* edb_contents_ = nullptr;
  QWidget* pnl_tables_ = nullptr;
  QLabel* lbl_to_pay_ = nullptr;
  QLabel* lbl_rest_ = nullptr;
  QLineEdit* edt_payed_ = nullptr;
  QPushButton* btn_del_ = nullptr;
  QTimer tmr_tables_;
  int pos_header_ = 0;
  int pos_content_ = 0;
  int heads_listener_ = -1;
  bool redraw_in_process_ = false;
};

}  // namespace bar
