#pragma once

#include <QString>
#include <functional>

#include "common/ui/mdi/mdi_child_base.h"
#include "warehouse/widgets/money_grids.h"
#include "warehouse/widgets/text_search_dialogs.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace common {
class TSynYAMLSyn;
}  // namespace common

namespace gui {
class CodeEditor;
}  // namespace gui

namespace warehouse {

class TdlgNewConfigItem;

// The YAML settings blocks every program reads (S_BLOCKYAML) and the named SQL blocks (s_blockexecs),
// edited as text: a settings block is stored only when it parses, in the YAML library's form.
class TfrmConfEditor : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 52;
  // What a leaf of the tree holds.
  enum class TItemSyntax { kSettings = 0, kSqlBlock = 1 };

  struct TDialogs {
    TdlgNewConfigItem* new_item;
    TdlgTextSearch* search;
    TdlgTextReplace* replace;
  };
  using TConfirmReplace = std::function<TReplaceAnswer(const QString& found)>;

  TfrmConfEditor(TDialogs dialogs, TModalRunner run_modal, QWidget* parent = nullptr);
  ~TfrmConfEditor() override;

  void InitChild() override;

  // Both roots with their leaves, everything expanded, the first leaf chosen.
  void BuildTree();
  // Loads the leaf into the editor.
  void SelectItem(QTreeWidgetItem* item);
  // Stores the chosen item; false (and the reason shown) when a settings block does not parse.
  bool SaveToDB();
  // Loads the chosen item again, dropping the edits.
  void CancelChanges();
  void DeleteItem();
  void NewItem();
  void LoadFromFile();
  void SaveToFile();
  // The search (or replace) dialog, then the search; F3 searches again with the same settings.
  void ShowSearch(bool replace);
  void SearchAgain();
  // Runs a search with the options given; true when something was found.
  bool RunSearch(const TSearchOptions& options, bool replace);
  // Who confirms each replacement; the confirm dialog unless set.
  void SetConfirmReplace(TConfirmReplace confirm) { confirm_ = std::move(confirm); }

  QTreeWidget* trvConfig() const { return trv_config_; }
  gui::CodeEditor* edtConfig() const { return edt_config_; }
  QLabel* lblInfo() const { return lbl_info_; }
  QPushButton* btnSaveToDB() const { return btn_save_to_db_; }
  QTreeWidgetItem* CurrentItem() const;
  // The leaf of that kind and row id, or null.
  QTreeWidgetItem* FindItem(TItemSyntax syntax, int id) const;

 private:
  void LoadSettingsBlock(int id);
  void LoadSqlBlock(int id);
  bool SaveSettingsBlock(int id);
  void SaveSqlBlock(int id);
  QString FileFilter() const;
  TReplaceAnswer ConfirmWithDialog(const QString& found);

  TDialogs dialogs_;
  TModalRunner run_modal_;
  TConfirmReplace confirm_;
  QTreeWidget* trv_config_ = nullptr;
  gui::CodeEditor* edt_config_ = nullptr;
  common::TSynYAMLSyn* syn_yaml_ = nullptr;
  QLabel* lbl_info_ = nullptr;
  QPushButton* btn_save_to_db_ = nullptr;
  TSearchOptions search_;
  bool search_from_caret_ = false;
};

}  // namespace warehouse
