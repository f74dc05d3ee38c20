#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "data/sql_dataset.h"
#include "fb/value.h"

class QDialog;
class QWidget;

namespace gui {
class DataGrid;
}

namespace cashdesk {

class TCheckBottomPanel;
class TCheckTotals;
class TdlgCorrectBarcode;
class TSaleState;
class TSaleStores;
struct TCashdeskBehaviour;

// The lines of the sale window's current check: goods codes and serial numbers scanned or typed,
// the amount and price rules, posting and deleting, the code choice, weighing and the stock line.
// The database fills goods, prices and sums when a line is posted with a code and an amount.
//
// The part owns the lines' dataset (a detail of the check list, which the window hands the grid) and
// is the only one that changes it.
class TSaleLines {
 public:
  // What the lines ask of the window they are in.
  struct TWindowSteps {
    // A new check, for goods scanned while none is open.
    std::function<void()> new_check;
    // The list of checks read again after a change of the check (`own`: its changes were read back).
    std::function<void(int own)> read_list_changes;
    // The window's layout, kept while the lines are opened again.
    std::function<void()> save_layout;
    std::function<void()> load_layout;
    // A code scanned as the window takes it (a loyalty card before goods).
    std::function<void(const QString& code)> scan;
    // The scales' weight in grams; nothing when they did not answer "ok".
    std::function<std::optional<int>()> read_scales;
    // Shows a dialog modally; true on OK. None: no dialog is shown.
    std::function<bool(QDialog&)> run_modal;
  };

  // `window` holds the lines (the panel's message line shows while it does), `grid` shows them.
  TSaleLines(QWidget& window, gui::DataGrid& grid, TSaleState& check, const TCashdeskBehaviour& behaviour,
             const TSaleStores& stores, TCheckTotals& totals, TCheckBottomPanel& panel, TWindowSteps steps)
      : window_(window),
        grid_(grid),
        check_(check),
        behaviour_(behaviour),
        stores_(stores),
        totals_(totals),
        panel_(panel),
        steps_(std::move(steps)) {}

  data::SqlDataSet& DataSet() { return lines_; }
  const data::SqlDataSet& DataSet() const { return lines_; }

  // The lines' statements and own handlers: defaults, the rules before and after a post, the serial
  // kept per line.
  void ConfigureDataset();
  // The rules of the fields a cashier types into (once the fields exist).
  void AttachFieldRules();

  void ScanBarcode(const QString& scanned);
  // A code that is no goods code: a serial number of the current or a new line, or a range of them.
  void ScanSerial(const QString& scanned);
  // Posts a line being edited when it has an amount and a code.
  void PostEdited();
  // Posts it as above; one that cannot be posted is dropped.
  void PostOrCancelEdited();
  void Delete();
  // The current line's amount from the scales (weighed goods only).
  void Weigh();
  void SetCodeChoiceDialog(TdlgCorrectBarcode* dialog) { code_dialog_ = dialog; }
  // The code of the current line's batch, chosen among the codes its goods came under.
  void ChooseCode();
  void ShowStockLine();

  // The current line's goods; 0, or empty, without a line.
  int TovarID() const;
  QString TovarName() const;
  QString TovarSerial() const;
  // A line is being typed or changed.
  bool Editing() const;
  // Drops the edit of the current line.
  void CancelEdit() { lines_.Cancel(); }
  // Reads the check's lines again whole (the database wrote them), or the current one alone.
  void ReadAll() { lines_.FullRefresh(); }
  void ReadCurrent() { lines_.Refresh(); }
  // Lines marked deleted show too.
  void ShowDeleted(bool shown) { lines_.SetParam("SHOWDEL", shown ? 1 : 0); }

  // The serial number scanned last, kept for the range rule until the next post or move.
  const std::string& PrevSerial() const { return prev_serial_; }
  void ForgetSerial() { prev_serial_.clear(); }

 private:
  void AmountChanged();
  void BeforePost();
  void AfterPost();
  void AfterDelete();
  void CellExpression(data::Field& field, const std::string& text);
  void TypedCode(const std::string& text);
  void TypedTovarID(const std::string& text);
  void ScanLater(const std::string& code);
  void AddSerialRange(const std::string& code);
  void AddSerial(const std::string& code);
  // The line after a code the database did not know is gone, and the cashier told.
  void DropUnknown(const QString& code);

  QWidget& window_;
  gui::DataGrid& grid_;
  TSaleState& check_;
  const TCashdeskBehaviour& behaviour_;
  const TSaleStores& stores_;
  TCheckTotals& totals_;
  TCheckBottomPanel& panel_;
  TWindowSteps steps_;
  data::SqlDataSet lines_{"fdsContents"};
  TdlgCorrectBarcode* code_dialog_ = nullptr;
  std::string prev_serial_;
  // The line the last serial number went to: the grid settling on it again is no move.
  fb::Value prev_serial_line_;
};

}  // namespace cashdesk
