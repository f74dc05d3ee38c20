#pragma once

#include <QTreeView>
#include <functional>

#include "gui/grid/grid_column.h"

namespace gui {

class TreeModel;

// A tree grid over an in-memory tree: expansion and the current node follow the tree, cells can be
// coloured by the window.
class TreeGrid : public QTreeView {
  Q_OBJECT
 public:
  // Record position in the tree and model column.
  using CellStyler = std::function<CellStyle(int record, int column)>;

  explicit TreeGrid(QWidget* parent = nullptr);

  void SetTreeModel(TreeModel* model);
  TreeModel* tree_model() const { return model_; }

  void FullExpand();
  void FullCollapse();
  // Moves to the node whose key field holds `key` and shows it; false when there is none.
  bool LocateKey(const QVariant& key);
  void SetCellStyler(CellStyler styler);
  const CellStyler& cell_styler() const { return styler_; }
  // Shows only the fields meant to be shown (and those named here, when any).
  void ShowOnlyFields(const QStringList& field_names);

 private:
  void SyncExpansion(const QModelIndex& parent);
  void PlaceTree();

  TreeModel* model_ = nullptr;
  CellStyler styler_;
  bool syncing_ = false;
};

}  // namespace gui
