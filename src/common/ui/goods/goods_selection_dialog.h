#pragma once

#include <memory>

#include <QString>
#include <vector>

#include "common/ui/windows/dialog_base.h"
#include "data/mem_tree.h"
#include "data/sql_dataset.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QWidget;

namespace gui {
class DataGrid;
class DataSetModel;
class TreeGrid;
class TreeModel;
}  // namespace gui

namespace common {

// Picks one goods item by browsing the group tree, narrowed by the tag values of the group, with the
// picture, description and supplier prices of the goods under the cursor beside the list.
class TdlgTovarSelection : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgTovarSelection(QWidget* parent = nullptr);
  ~TdlgTovarSelection() override;

  // The goods under the cursor, -1 without one.
  int TovarID() const;
  void SetTovarID(int id);
  int GroupID() const;
  void SetGroupID(int id);

  // Rebuilds the tag rows of the current group while the extra filter is ticked.
  void BuildTagPanel();
  // The last enabled value list filters the goods; without one every goods item passes.
  void ApplyTagFilter();
  // Switches a tag row in or out of the filter.
  void ToggleTagRow(int row);
  // Shows the card of the goods under the cursor.
  void ShowTovarCard();

  void AddOwnDefaults(const TSettingsNode& form_node) const override;

  data::SqlDataSet& fdsSelectTovar() { return fds_select_tovar_; }
  data::SqlDataSet& fdsPrices() { return fds_prices_; }
  QCheckBox* chbFilterTags() const { return chb_filter_tags_; }
  QWidget* pnlTags() const { return pnl_tags_; }
  QLabel* imgTovarPict() const { return img_tovar_pict_; }
  QPlainTextEdit* memDescription() const { return mem_description_; }
  // The control of a tag row: a value list or a digits-only edit.
  QWidget* TagControl(int row) const { return tag_rows_.at(row).control; }
  QPushButton* TagButton(int row) const { return tag_rows_.at(row).button; }
  int TagRowCount() const { return static_cast<int>(tag_rows_.size()); }

 protected:
  void FormShow() override;

 private:
  struct TTagRow {
    int tag_id;
    QWidget* control;
    QPushButton* button;
  };

  void LoadGroups();
  void OpenGoods();
  // The groups, and the goods of the current one.
  void LoadTree();
  void AddTagRow(int tag_id, const QString& name, bool list);
  void ShowPicture(const fb::Value& photo);

  data::SqlDataSet fds_group_tree_{"fdsGroupTree"};
  data::MemTree mte_group_tree_{"mteGroupTree"};
  data::SqlDataSet fds_select_tovar_{"fdsSelectTovar"};
  data::SqlDataSet fds_prices_{"fdsPrices"};
  std::unique_ptr<gui::TreeModel> tree_model_;
  std::unique_ptr<gui::TreeGrid> edb_group_tree_;
  std::unique_ptr<gui::DataSetModel> goods_model_;
  std::unique_ptr<gui::DataGrid> edb_select_tovar_;
  std::unique_ptr<gui::DataSetModel> prices_model_;
  std::unique_ptr<gui::DataGrid> edb_prices_;
  QWidget* pnl_tags_;
  QCheckBox* chb_filter_tags_;
  QLabel* img_tovar_pict_;
  QPlainTextEdit* mem_description_;
  QSplitter* split_ = nullptr;
  std::vector<TTagRow> tag_rows_;
};

}  // namespace common
