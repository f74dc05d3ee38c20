#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "common/core/shop/goods_marks.h"
#include "common/ui/windows/dialog_base.h"
#include "data/mem_tree.h"
#include "data/sql_dataset.h"

class QPushButton;

namespace gui {
class DataGrid;
class DataSetModel;
class TreeGrid;
class TreeModel;
}  // namespace gui

namespace common {

// The goods picker of every program: the group tree, and the goods of the chosen group with stock,
// prices and colour marks. Created once; the goods list is read once, on a worker thread, and kept.
class TdlgSelTovar : public TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgSelTovar(QWidget* parent = nullptr);
  ~TdlgSelTovar() override;

  // The goods card of the program: shown for a goods id, true on OK. Without one the picker offers
  // no new or edited goods.
  using GoodsCard = std::function<bool(int tovar_id)>;
  void SetGoodsCard(GoodsCard card);

  int TovarID() const;
  // Positions on the goods item, switching the group filter off when it hides it; 0 does nothing.
  // While the rows are being read it positions once they are there.
  void SetTovarID(int id);
  QString TovarName() const;
  QString TovarCode() const;
  // Positions on the code; a code that no goods item has opens a new goods card.
  void SetTovarCode(const QString& code);
  double TovarPrice() const;
  double TovarIncPrice() const;
  int GroupID() const;
  const QString& TovarSerial() const { return tovar_serial_; }
  void SetTovarSerial(const QString& serial) { tovar_serial_ = serial; }
  const QString& QueryCode() const { return query_code_; }
  void SetQueryCode(const QString& code) { query_code_ = code; }
  bool AllowEdits() const { return allow_edits_; }
  void SetAllowEdits(bool allow);

  // True while the worker thread reads the goods list.
  bool Loading() const { return loading_; }
  // Processes events until the goods list is read (the programs never wait; tests and benchmarks do).
  void WaitLoaded();
  // A goods item stored elsewhere (the goods book's card): its row is read again, or added.
  void TovarSaved(int tovar_id);

  void LoadSettings() override;
  void AddOwnDefaults(const TSettingsNode& form_node) const override;
  void ScanBarcode(const QString& code) override;
  void ScanOtherCode(const QString& code) override;

  // The buttons' actions.
  void NewTovar();
  void EditTovar();
  void DeleteTovar();
  void AppendToDocument();
  void ShowRestSerial();
  void WebSearch();
  void ToggleCollapse();
  void RefreshList();
  // Moves the group tree to a group and filters the goods by it.
  void SelectGroup(int group_id);

  // Marks of a goods row (a row of the dataset) as the grid draws them.
  GoodsMarks RowMarks(int row) const;
  // The address the web search opens for QueryCode.
  QString WebSearchUrl() const;

  data::SqlDataSet& fdsGroupTovar() { return fds_group_tovar_; }
  gui::DataGrid* edbSelectTovar() const { return edb_select_tovar_.get(); }
  gui::TreeGrid* edbGroupTree() const { return edb_group_tree_.get(); }

 protected:
  void FormShow() override;

 private:
  void BuildButtons();
  void StartLoad();
  void FinishLoad(std::shared_ptr<data::FetchedRows> rows, const std::string& error);
  void JoinLoader();
  void LabelGoodsFields();
  void GroupChosen();
  void ApplyGroupFilter(int group_id);
  bool LocateTovar(int id);
  bool LocateCode(const QString& code);
  void MoveTreeToRoot();
  void ExpandRootOnly();
  bool GroupsExpanded() const;
  int NewTovarRow();
  void ReadSwitches();

  data::SqlDataSet fds_group_tovar_{"fdsGroupTovar"};
  data::SqlDataSet fds_group_tree_{"fdsGroupTree"};
  data::MemTree mte_group_tree_{"mteGroupTree"};
  std::unique_ptr<gui::DataSetModel> goods_model_;
  std::unique_ptr<gui::TreeModel> tree_model_;
  std::unique_ptr<gui::DataGrid> edb_select_tovar_;
  std::unique_ptr<gui::TreeGrid> edb_group_tree_;
  QPushButton* btn_delete_;
  QPushButton* btn_new_;
  QPushButton* btn_edit_;
  QPushButton* btn_rest_serial_;
  QPushButton* btn_web_search_;

  GoodsCard goods_card_;
  QString tovar_serial_;
  QString query_code_;
  bool allow_edits_ = false;
  bool loading_ = false;
  std::optional<int> pending_tovar_id_;  // asked for while the rows were on their way
  bool groups_expanded_ = false;
  bool highlight_parent_groups_ = true;
  GoodsMarkSettings mark_settings_;
  std::thread loader_;
};

}  // namespace common
