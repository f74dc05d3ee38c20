#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "bar/bar_orders.h"
#include "bar/bar_rules.h"
#include "bar/bar_window.h"
#include "bar/print_client.h"
#include "bar/touch_orders.h"
#include "base/numbers/currency.h"
#include "common/core/shop/shop_codes.h"
#include "common/ui/mdi/head_lines_window.h"

class QLabel;
class QMenu;
class QPushButton;

namespace bar {

class TTouchPlan;

// A check closed in its dialog: who confirmed it and what was paid.
struct TCloseCheck {
  TBarLogin login;
  base::Currency payed;
};

// A discount given in its dialog: who confirmed it, the card scanned (empty when none), the sum.
struct TCheckDiscount {
  TBarLogin login;
  QString card;
  base::Currency sum;
};

// What the touch window asks of the program; each is nothing when cancelled.
struct TTouchServices {
  std::function<std::optional<TBarLogin>()> login;
  // The dishes and counts chosen in the dish picker.
  std::function<std::optional<std::vector<std::pair<int, double>>>()> pick_dishes;
  std::function<std::optional<TCloseCheck>(base::Currency to_pay)> close_check;
  std::function<std::optional<TCheckDiscount>(base::Currency sum, base::Currency given)> make_discount;
  // The calculator under a field.
  std::function<std::optional<double>(QWidget& under)> calculate;
  // One of the options, by its position; `preselected` is chosen at the start (-1: none).
  std::function<std::optional<int>(const QString& title, const QStringList& options, int preselected)>
      choose_option;
  // The cash in and out dialog and the guest bill.
  std::function<void()> take_money;
  std::function<void()> print_check;
};

// The bar's window for a touch screen: the plan of the café's halls with their tables, the checks of
// the table chosen and the dishes of the current check, and large buttons for what a waiter does.
// Every change asks for a login first.
class TfrmTouchBar : public common::TfrmHeadLines {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = common::CodeOf(common::DocType::kCheckOrder);

  explicit TfrmTouchBar(TTouchServices services, QWidget* parent = nullptr);
  ~TfrmTouchBar() override;

  void InitChild() override;
  void LoadSettings() override;
  void SaveSettings() override;
  void OpenScannedDocument(int doc_type, int doc_id) override;
  void ReloadForm() override;
  void ProcessEvent(const QString& event_name, int event_count) override;

  // The table (or bar counter) whose checks are shown.
  void SelectTable(int table_id, const QString& caption);
  int ActiveTable() const { return active_table_; }
  void RefreshTableCaptions();

  void NewCheck();
  void AddDish();
  void RemoveDish();
  void MoveDishesToCheck();
  void MoveCheckToTable(int table_id);
  void CloseOrRollbackCheck();
  void MakeDiscount();
  void ToggleClosedChecks();
  void ShowStatistics();
  // "Друкувати замовлення": the dishes not sent yet go to the kitchen's and the bar's printers.
  void PrintOrder();
  void TickDish(int line_id, bool ticked);
  void TapVisitors();
  void TapAmount();

  // Plan editing (rights 3 and above).
  void SetEditPlotAllowed(bool allowed);
  bool EditPlotAllowed() const;
  void AddTable(QWidget* hall);
  void DeleteTable(QWidget* table);
  void RenameTable(QWidget* table);
  void ChangeHallColour(QWidget* hall);
  void SavePlan();

  int CheckID() const { return HeadID(); }
  int CheckState() const { return IntField(fdsHeaders(), "ORDER_STATE"); }
  TTouchPlan* pnlPlot() const { return plan_; }
  QLabel* lblActiveTable() const { return lbl_active_table_; }
  QPushButton* ActionButton(const QString& name) const;
  QMenu* pppPlot() const { return ppp_plot_; }
  QMenu* MoveTableMenu() const { return move_menu_; }
  TdtmPrintClient& PrintClient() { return print_client_; }
  const std::set<int>& TickedDishes() const { return ticked_; }

 private:
  void BuildControls();
  QWidget* BuildInfoPanel();
  void BuildPlotMenu();
  void BuildMoveTableMenu();
  void HeadsScrolled() override;
  void ShowCloseCaption();
  void Reread();
  std::optional<TBarLogin> Login(int least_rights);
  TBarRules Rules() const;
  void OpenPlotMenu(QWidget* target, const QPoint& global);

  TTouchServices services_;
  std::unique_ptr<TTouchOrders> orders_;
  std::unique_ptr<TBarOrders> bar_orders_;
  TdtmPrintClient print_client_;
  std::set<int> ticked_;
  // The check the ticked dishes belong to.
  int ticked_check_ = 0;
  int active_table_ = 0;
  bool show_closed_ = false;
  TTouchPlan* plan_ = nullptr;
  QLabel* lbl_active_table_ = nullptr;
  QPushButton* btn_close_ = nullptr;
  QPushButton* btn_closed_ = nullptr;
  QMenu* ppp_plot_ = nullptr;
  QMenu* move_menu_ = nullptr;
  QAction* act_edit_plot_ = nullptr;
  QWidget* menu_target_ = nullptr;
};

}  // namespace bar
