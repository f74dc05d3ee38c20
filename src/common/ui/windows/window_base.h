#pragma once

#include <QDialog>
#include <QString>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/core/settings/settings_node.h"
#include "common/core/shop/field_labels.h"
#include "common/core/shop/quick_filter.h"
#include "common/core/shop/scan_route.h"
#include "common/core/shop/shop_codes.h"
#include "common/core/shop/staff_card.h"

class QLineEdit;

namespace data {
class SqlDataSet;
class StoredProc;
}  // namespace data
namespace gui {
class DataGrid;
class HotKeys;
}  // namespace gui

namespace common {

class TdlgMngColumns;
// The main window as a window sees it; a file that asks it for more than its address includes
// "common/ui/host/main_host.h" (or the part it needs, such as "main_hardware.h") itself.
class TMainHost;
TMainHost* CurrentMainHost();

// Where a code comes from: a scanner reads it off a card or label, a person types it (Ctrl+B, a code
// typed into a grid line).
enum class TCodeSource { kScanner, kTyped };

// Base of every window and dialog of the programs except their main windows. Stored layouts are
// keyed by the class name (`TdlgLogin`); the object name is the form's name (`dlgLogin`). A
// descendant builds its controls, registers its datasets and stored procedures and then calls
// FormCreate, which wires them to the program's connection and sets up its grids.
class TfrmParentBase : public QDialog {
  Q_OBJECT

 public:
  TfrmParentBase(QString class_name, const QString& form_name, QWidget* parent = nullptr);
  ~TfrmParentBase() override;

  const QString& ClassName() const { return class_name_; }

  // Components that are not widgets.
  void RegisterDataSet(data::SqlDataSet& dataset);
  // Another dataset takes a registered one's place (and its turn when the datasets are bound).
  void ReplaceDataSet(data::SqlDataSet& registered, data::SqlDataSet& dataset);
  void RegisterStoredProc(data::StoredProc& proc);
  const std::vector<data::SqlDataSet*>& DataSets() const { return datasets_; }

  bool FullyLoaded() const { return fully_loaded_; }
  void SetFullyLoaded(bool loaded) { fully_loaded_ = loaded; }
  const TQuickFilter& QuickFilter() const { return filter_; }
  // The goods-group path filter (FFilterGroups).
  void SetFilterGroups(const std::string& groups) { filter_.groups = groups; }

  // This window's layout node in the current settings layer; nil without one, or in genconfig mode.
  TSettingsNode FormSettings() const;
  void LoadYourself() { LoadSettings(); }
  // A configuration made before this window existed has no layout for the grid: its default
  // columns, titles and widths.
  void ApplyDefaultColumns(gui::DataGrid& grid, std::span<const TFieldLabel> labels) const;

  virtual void LoadSettings();
  virtual void SaveSettings();
  virtual void OpenScannedDocument(int doc_type, int doc_id);
  virtual void ScanBarcode(const QString& code);
  virtual void ScanOtherCode(const QString& code);
  virtual void ShowHelp();
  // Routes a scanned or typed code: an internal barcode of this database opens its document, a
  // goods barcode goes to ScanBarcode, anything else to ScanOtherCode. A staff card reaches
  // OpenScannedDocument only when scanned and taken by the database: one typed by hand is no card.
  virtual void ScanInput(const QString& scanned_code, TCodeSource source = TCodeSource::kScanner);
  // A worker who proved himself otherwise (a login just made) goes on as if his card had been scanned.
  void PresentStaffCard(const TStaffCard& card);
  // While OpenScannedDocument handles a staff card: the card as the database took it.
  const std::optional<TStaffCard>& StaffCard() const { return staff_card_; }
  // A dialog where a staff card logs its worker in (a login, or the confirmation of a cash
  // operation). The hardware service's socket is no scanner at the workstation: no card from it is
  // taken there.
  virtual bool LogsInByCard() const { return false; }
  virtual void ReloadForm();
  virtual void ProcessEvent(const QString& event_name, int event_count);
  // The generated default configuration: what a kind of window adds to its node.
  virtual void AddOwnDefaults(const TSettingsNode& form_node) const;

  // Upper-cases letters typed at the start of a word (edit boxes of names).
  static void CapitalizeKeyPress(QLineEdit* edit);

  // The grid that holds the focus, or null.
  gui::DataGrid* FocusedGrid() const;
  void SetQuickFilter(gui::DataGrid& grid);
  void ResetQuickFilter(gui::DataGrid& grid);
  void ShowColumnChooser(gui::DataGrid& grid);
  gui::HotKeys& HotKeys() const { return *hot_keys_; }
  // The column chooser: the program's one, else one of this window's own.
  TdlgMngColumns& ColumnChooser();

 protected:
  // The dataset's record filter becomes this window's quick filter (group path and field text).
  void InstallRecordFilter(data::SqlDataSet& dataset);
  // Wires datasets, stored procedures, grids and edit boxes; descendants that add to it call it first.
  virtual void FormCreate();
  // The main window as every window sees it, or null (a window used without a program around it).
  static TMainHost* Host() { return CurrentMainHost(); }
  void WriteToLog(const std::string& text, int level) const;
  void WriteToLog(const std::string& text, LogLevel level) const { WriteToLog(text, CodeOf(level)); }
  // A window is not a dialog: Esc and Enter are no closing keys here (TfrmParentDlg restores them).
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SetupComponent(QObject& component);
  void BindDataSet(data::SqlDataSet& dataset) const;
  void ApplyAmountFormat(data::SqlDataSet& dataset) const;
  void LoadGrid(gui::DataGrid& grid, const TSettingsNode& form_settings);
  void BindHotKeys();
  void AskCode();
  void AskMakeDefaultConfig();
  void TakeScannedStaffCard(const TScanRoute& route, TCodeSource source);

  QString class_name_;
  std::vector<data::SqlDataSet*> datasets_;
  std::vector<data::StoredProc*> procs_;
  bool fully_loaded_ = false;
  TQuickFilter filter_;
  gui::HotKeys* hot_keys_;  // owned by the window
  TdlgMngColumns* own_chooser_ = nullptr;
  std::optional<TStaffCard> staff_card_;
};

}  // namespace common
