#pragma once

#include <memory>

#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "common/core/shop/shop_codes.h"
#include "common/ui/mdi/mdi_child_base.h"
#include "data/sql_dataset.h"

class QLabel;
class QPushButton;

namespace common {
class TdlgAddTovar;
class TdlgSelOneGroup;
class TdlgTovarHistory;
}  // namespace common

namespace gui {
class DataGrid;
class DataSetModel;
}  // namespace gui

namespace warehouse {

class TdlgFindReplace;

// The dialogs the goods book opens; they belong to the program.
struct TGoodsBookDialogs {
  common::TdlgAddTovar* card = nullptr;
  common::TdlgSelOneGroup* group_picker = nullptr;
  common::TdlgTovarHistory* history = nullptr;
  // Runs a dialog modally; true on OK.
  std::function<bool(QDialog&)> run_modal;
};

// The book of goods: the goods of the group chosen in the tree, their cards, soft deletion, moves
// between groups and the mass rename of goods names with an undo script.
class TfrmRTovar : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = common::CodeOf(common::DocType::kGoods);

  explicit TfrmRTovar(TGoodsBookDialogs dialogs, QWidget* parent = nullptr);
  ~TfrmRTovar() override;

  void InitChild() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;
  void ScanBarcode(const QString& code) override;
  // Imports the goods of a JSON goods file into the group shown in the tree.
  void LoadDocument(const QString& file_name) override;

  void NewTovar();
  void EditTovar();
  void DeleteTovar();
  void ShowHistory();
  // Picks the group the goods go to; group 0 ends the move mode.
  void SwitchMoveMode();
  // Moves the current goods, or every selected one when several are selected (F6).
  void MoveGoods();
  // Asks for the texts, then renames.
  void FindRename();
  // Replaces `find` by `replacement` in every goods name of the list and writes the undo script;
  // its path, or nothing when a text is empty.
  std::optional<std::filesystem::path> RenameGoods(const QString& find, const QString& replacement);

  // Where the undo scripts go: the program's data folder unless set.
  void SetUndoFolder(std::filesystem::path folder) { undo_folder_ = std::move(folder); }
  int GroupToMoveID() const { return group_to_move_id_; }
  void SetGroupToMove(int id, const QString& name);

  data::SqlDataSet& fdsGroupTovar() { return fds_group_tovar_; }
  gui::DataGrid* egrRTovar() const { return egr_rtovar_.get(); }
  QLabel* lblCategoryName() const { return lbl_category_name_; }
  QLabel* lblGroupToMove() const { return lbl_group_to_move_; }
  QLabel* lblMoveLog() const { return lbl_move_log_; }
  TdlgFindReplace* dlgFindReplace() const { return dlg_find_replace_; }

 private:
  void BuildControls();
  QPushButton* AddButton(const char* name, const QString& text, void (TfrmRTovar::*action)());
  void ShowCategoryName();
  int CurrentTovarID() const;
  void MoveOne(int tovar_id);
  std::filesystem::path UndoFolder() const;

  TGoodsBookDialogs dialogs_;
  data::SqlDataSet fds_group_tovar_{"fdsGroupTovar"};
  std::unique_ptr<gui::DataSetModel> model_;
  std::unique_ptr<gui::DataGrid> egr_rtovar_;
  QWidget* pnl_control_ = nullptr;
  QLabel* lbl_category_name_ = nullptr;
  QLabel* lbl_group_to_move_ = nullptr;
  QLabel* lbl_move_log_ = nullptr;
  TdlgFindReplace* dlg_find_replace_ = nullptr;
  int group_to_move_id_ = 0;
  QString group_to_move_name_;
  std::filesystem::path undo_folder_;
  int tree_listener_ = -1;
  std::optional<std::vector<int>> imported_;  // goods posted by the running import
};

}  // namespace warehouse
