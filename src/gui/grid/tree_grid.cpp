/*
 * Keeps a tree view in step with a model that itself remembers the expanded nodes and the current
 * record. User actions go from the view's signals into the model, and changes in the model come
 * back through its signals. Two guards stop the echo: syncing_ while expansion is being copied to
 * the view, and a comparison of nodes before the current index is passed on. The delegate asks the
 * grid for its styler whenever a cell is prepared for drawing.
 */
#include "gui/grid/tree_grid.h"

#include <QHeaderView>
#include <QStyledItemDelegate>

#include "gui/grid/tree_model.h"

namespace gui {

namespace {

// Applies the window's colours to a cell before it is drawn.
class TreeDelegate : public QStyledItemDelegate {
 public:
  explicit TreeDelegate(TreeGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // Without a styler or a model the cell keeps its standard look.
    if (!grid_->cell_styler() || grid_->tree_model() == nullptr) {
      return;
    }
    const CellStyle style = grid_->cell_styler()(grid_->tree_model()->recordOf(index), index.column());
    if (style.background) {
      option->backgroundBrush = *style.background;
    }
    if (style.foreground) {
      option->palette.setColor(QPalette::Text, *style.foreground);
      // Selected cells are drawn with HighlightedText, so the colour has to be set there too or it
      // would vanish on selection.
      option->palette.setColor(QPalette::HighlightedText, *style.foreground);
    }
    if (style.bold) {
      option->font.setBold(true);
    }
  }

 private:
  TreeGrid* grid_;
};

}  // namespace

TreeGrid::TreeGrid(QWidget* parent) : QTreeView(parent) {
  setItemDelegate(new TreeDelegate(this));
  // Lets the view measure one row and use its height for all, which is quicker on large trees but
  // requires rows of equal height.
  setUniformRowHeights(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
    // Only what the user or expand() opens is written to the model. During SyncExpansion the state
    // is coming from the model and must not be sent back.
    if (!syncing_ && model_ != nullptr) {
      model_->setExpanded(index, true);
    }
  });
  connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
    if (!syncing_ && model_ != nullptr) {
      model_->setExpanded(index, false);
    }
  });
}

// Accepts null to detach. Signals of the former model are cut first, so it can no longer move this
// view.
void TreeGrid::SetTreeModel(TreeModel* model) {
  if (model_ != nullptr) {
    disconnect(model_, nullptr, this, nullptr);
  }
  model_ = model;
  setModel(model);
  if (model == nullptr) {
    return;
  }
  // Connected after setModel, because that call gives the view a new selection model.
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    // Compares at column 0, so moving sideways within a record does not set the model's current
    // record again.
    if (!syncing_ && current.isValid() && model_->currentIndex() != current.siblingAtColumn(0)) {
      model_->setCurrentIndex(current);
    }
  });
  connect(model, &TreeModel::currentIndexChanged, this, [this](const QModelIndex& index) {
    if (index.isValid() && currentIndex().siblingAtColumn(0) != index.siblingAtColumn(0)) {
      setCurrentIndex(index);
      scrollTo(index);
    }
  });
  connect(model, &TreeModel::expansionChanged, this, [this] { SyncExpansion({}); });
  // A reset makes the view forget which nodes were open. This connection is made after setModel,
  // so it runs after the view's own reset handling and can open them again.
  connect(model, &QAbstractItemModel::modelReset, this, [this] { SyncExpansion({}); });
  for (int column = 0; column < model->columnCount(); ++column) {
    setColumnHidden(column, !model->headerData(column, Qt::Horizontal, kFieldVisibleRole).toBool());
  }
  PlaceTree();
  SyncExpansion({});
}

// The list alone decides: a column is shown exactly when its field name is in it, ignoring case,
// and the field's own visible flag is not asked.
void TreeGrid::ShowOnlyFields(const QStringList& field_names) {
  if (model_ == nullptr) {
    return;
  }
  for (int column = 0; column < model_->columnCount(); ++column) {
    const QString name = model_->headerData(column, Qt::Horizontal, kFieldNameRole).toString();
    setColumnHidden(column, !field_names.contains(name, Qt::CaseInsensitive));
  }
  PlaceTree();
}

void TreeGrid::PlaceTree() {
  // The branches are drawn in the first column shown; a hidden key column would take them along.
  for (int visual = 0; visual < header()->count(); ++visual) {
    const int column = header()->logicalIndex(visual);
    if (!isColumnHidden(column)) {
      setTreePosition(column);
      return;
    }
  }
}

// Copies the model's expansion state to the view for everything below parent. It also descends
// into collapsed nodes, so their inner state is right when they are opened later.
void TreeGrid::SyncExpansion(const QModelIndex& parent) {
  if (model_ == nullptr) {
    return;
  }
  // The previous value is restored instead of false, since a nested call would otherwise lift the
  // guard while the outer loop is still running.
  const bool was_syncing = syncing_;
  syncing_ = true;
  for (int row = 0; row < model_->rowCount(parent); ++row) {
    const QModelIndex child = model_->index(row, 0, parent);
    if (model_->rowCount(child) == 0) {
      continue;
    }
    setExpanded(child, model_->isExpanded(child));
    SyncExpansion(child);
  }
  syncing_ = was_syncing;
}

void TreeGrid::FullExpand() {
  if (model_ != nullptr) {
    // The tree's flags change first, as SyncExpansion only copies what it finds there.
    model_->tree()->ExpandAll();
    SyncExpansion({});
  }
}

void TreeGrid::FullCollapse() {
  if (model_ != nullptr) {
    model_->tree()->CollapseAll();
    SyncExpansion({});
  }
}

// A key that reads as an integer is sought as a 64-bit integer, even when it came as text: "15"
// looks for 15, while "A7" is sought as a string.
bool TreeGrid::LocateKey(const QVariant& key) {
  if (model_ == nullptr) {
    return false;
  }
  bool ok = false;
  const qlonglong number = key.toLongLong(&ok);
  const fb::Value value =
      ok ? fb::Value(static_cast<std::int64_t>(number)) : fb::Value(key.toString().toStdString());
  if (!model_->tree()->LocateKey(value)) {
    return false;
  }
  // The successful search has made the found node the tree's current record, so its index is read
  // back from the model.
  const QModelIndex index = model_->currentIndex();
  // Show the node: its ancestors open.
  for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) {
    // syncing_ is false here, so the opened ancestors are also recorded in the model and survive a
    // later sync.
    expand(p);
  }
  setCurrentIndex(index);
  scrollTo(index);
  return true;
}

void TreeGrid::SetCellStyler(CellStyler styler) {
  styler_ = std::move(styler);
  // Styles are read at drawing time, so a repaint is all that a new styler needs.
  viewport()->update();
}

}  // namespace gui
