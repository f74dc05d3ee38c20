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
#include "bar/print_client.h"
#include "bar/user_action_log.h"
#include "common/core/shop/shop_codes.h"
#include "common/ui/mdi/head_lines_window.h"
#include "gui/grid/grid_column.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace bar {

class TScalePoller;
class TTablesPanel;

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
class TfrmBar : public common::TfrmHeadLines {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = common::CodeOf(common::DocType::kCheckOrder);

  explicit TfrmBar(TBarServices services, QWidget* parent = nullptr);
  ~TfrmBar() override;

  void InitChild() override;
  void OpenScannedDocument(int doc_type, int doc_id) override;
  void ScanBarcode(const QString& code) override;
  void ReloadForm() override;
  void ProcessEvent(const QString& event_name, int event_count) override;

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
  // The scale: asked after a weighed goods' line is added, or by btnRefreshWeight for the current
  // line; a weight above 0 becomes the line's amount.
  void RefreshWeight();
  void ApplyWeight(const QString& text);

  int OrderID() const { return HeadID(); }
  data::SqlDataSet& fdsDividedCheck() { return fds_divided_check_; }
  int OrderState() const { return IntField(fdsHeaders(), "ORDER_STATE"); }
  const TBarRules& Rules() const { return rules_; }
  const std::set<int>& TickedLines() const { return ticked_; }
  TBarOrders& Orders() { return *orders_; }
  TdtmPrintClient& PrintClient() { return print_client_; }
  TScalePoller* Scale() const { return scale_.get(); }
  QPushButton* btnRefreshWeight() const { return btn_refresh_weight_; }

  QWidget* pnlTables() const;
  QPushButton* TableCell(int table_id) const;
  QLabel* lblToPay() const { return lbl_to_pay_; }
  QLabel* lblRest() const { return lbl_rest_; }
  QLineEdit* edtPayed() const { return edt_payed_; }

 private:
  void BuildControls();
  QWidget* BuildBottomPanel();
  void AttachCellHandlers();
  void FillTablePickList();
  gui::CellStyle HeaderStyle(int row) const;
  gui::CellStyle LineStyle(int row) const;
  void HeadsScrolled() override;
  void Reread();
  void LogUserAction(const std::string& text) const;
  bool LoggedIn() const;
  std::optional<TBarLogin> Login() const;
  std::string LineText(const char* field) const;
  void OpenScale();
  // A new line of weighed goods is weighed at once.
  void WeighNewLine(int line_id);
  // The lines not sent yet go to the kitchen's and the bar's printers.
  void PrintKitchenTickets();

  TBarServices services_;
  TBarRules rules_;
  std::unique_ptr<TBarOrders> orders_;
  std::unique_ptr<TUserActionLog> action_log_;
  std::set<int> ticked_;
  std::string lines_select_;
  data::SqlDataSet fds_divided_check_{"fdsDividedCheck"};
  TTablesPanel* pnl_tables_ = nullptr;
  QLabel* lbl_to_pay_ = nullptr;
  QLabel* lbl_rest_ = nullptr;
  QLineEdit* edt_payed_ = nullptr;
  QPushButton* btn_del_ = nullptr;
  QPushButton* btn_refresh_weight_ = nullptr;
  std::unique_ptr<TScalePoller> scale_;
  TdtmPrintClient print_client_;
  QTimer tmr_tables_;
  bool redraw_in_process_ = false;
};

}  // namespace bar
