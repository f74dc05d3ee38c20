#pragma once

#include <QAbstractItemModel>
#include <vector>

#include "data/mem_tree.h"
#include "gui/grid/cell_data.h"

namespace gui {

// A tree model over an in-memory tree: each record under the record its parent field names, one
// column per field. The view's current index and the tree's cursor move together; the expanded
// state lives in the tree and is announced by expansionChanged.
class TreeModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  explicit TreeModel(data::MemTree& tree, QObject* parent = nullptr);
  ~TreeModel() override;

  data::MemTree* tree() const { return tree_; }
  QModelIndex indexOfRecord(int record, int column = 0) const;
  int recordOf(const QModelIndex& index) const;
  QModelIndex currentIndex() const;
  bool isExpanded(const QModelIndex& index) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 public Q_SLOTS:
  void setCurrentIndex(const QModelIndex& index);
  void setExpanded(const QModelIndex& index, bool expanded);

 Q_SIGNALS:
  void currentIndexChanged(const QModelIndex& index);
  void expansionChanged();

 private:
  void OnEvent(const data::DataEvent& event);
  void BeginReset();
  void EndReset();

  data::MemTree* tree_;
  int listener_ = 0;
  bool resetting_ = false;
  std::vector<int> parents_;  // parent of each record when the model was last reset
};

}  // namespace gui
