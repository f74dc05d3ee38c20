/*
 * Presents an in-memory tree as a Qt item model and turns the tree's events into model signals.
 * Every index carries its record number as internal id, while its row is the record's position
 * among its siblings. parents_ holds each record's parent as of the last reset; parent() answers
 * from it, and a difference from the tree reveals a moved record. Structural events become full
 * resets, bracketed by BeginReset and EndReset.
 */
#include "gui/grid/tree_model.h"

#include <algorithm>

#include "gui/grid/cell_data.h"

namespace gui {

TreeModel::TreeModel(data::MemTree& tree, QObject* parent) : QAbstractItemModel(parent), tree_(&tree) {
  listener_ = tree_->AddListener([this](const data::DataEvent& e) { OnEvent(e); });
  // No reset has begun, so this only fills parents_ from the tree as it stands.
  EndReset();
}

TreeModel::~TreeModel() {
  if (tree_ != nullptr) {
    tree_->RemoveListener(listener_);
  }
}

// resetting_ lets the announcing event and the completing one both call this, while the views see
// a single beginResetModel.
void TreeModel::BeginReset() {
  if (!resetting_) {
    resetting_ = true;
    beginResetModel();
  }
}

void TreeModel::EndReset() {
  // The parents are read again before endResetModel, because views query the model as soon as that
  // signal reaches them.
  parents_.clear();
  if (tree_ != nullptr && tree_->Active()) {
    for (int record = 0; record < tree_->RecordCount(); ++record) {
      parents_.push_back(tree_->ParentOf(record));
    }
  }
  if (resetting_) {
    resetting_ = false;
    endResetModel();
  }
}

void TreeModel::OnEvent(const data::DataEvent& event) {
  using Kind = data::DataEvent::Kind;
  switch (event.kind) {
    case Kind::kAboutToReset:
    case Kind::kAboutToInsert:
    case Kind::kAboutToRemove:
      // Records change places in the tree: the simplest sound answer is a reset.
      BeginReset();
      break;
    case Kind::kReset:
    case Kind::kInserted:
    case Kind::kRemoved:
      // Does nothing if the announcing event already began the reset; it covers a completion that
      // arrives alone.
      BeginReset();
      EndReset();
      break;
    case Kind::kRowChanged: {
      const int record = event.row;
      if (record < 0 || record >= static_cast<int>(parents_.size())) {
        break;
      }
      // A changed parent moves the record to another branch, which dataChanged cannot express, so
      // the model is reset. Otherwise a repaint of the row is enough.
      if (tree_->ParentOf(record) != parents_[static_cast<std::size_t>(record)]) {
        BeginReset();
        EndReset();
      } else if (columnCount() > 0) {
        Q_EMIT dataChanged(indexOfRecord(record, 0), indexOfRecord(record, columnCount() - 1));
      }
      break;
    }
    case Kind::kCurrentChanged:
      Q_EMIT currentIndexChanged(indexOfRecord(event.row));
      break;
    case Kind::kLayoutChanged:
      Q_EMIT expansionChanged();
      break;
    case Kind::kDestroyed:
      BeginReset();
      // Cleared between the two calls, so EndReset leaves parents_ empty and the views find no
      // rows. The destructor then has no listener to remove.
      tree_ = nullptr;
      EndReset();
      break;
    case Kind::kStateChanged:
      break;
  }
}

// Finds the row by searching the siblings: if the parent's children are 4, 9 and 12, record 9 gets
// row 1 and internal id 9. With the tree gone parents_ is empty, so the range check returns before
// tree_ is used.
QModelIndex TreeModel::indexOfRecord(int record, int column) const {
  if (record < 0 || record >= static_cast<int>(parents_.size())) {
    return {};
  }
  const auto& siblings = tree_->ChildrenOf(parents_[static_cast<std::size_t>(record)]);
  const auto it = std::find(siblings.begin(), siblings.end(), record);
  if (it == siblings.end()) {
    return {};
  }
  return createIndex(static_cast<int>(it - siblings.begin()), column, static_cast<quintptr>(record));
}

int TreeModel::recordOf(const QModelIndex& index) const {
  // -1 stands for the invisible root, and ChildrenOf is called with it for the top-level records.
  return index.isValid() ? static_cast<int>(index.internalId()) : -1;
}

QModelIndex TreeModel::currentIndex() const {
  return tree_ != nullptr ? indexOfRecord(tree_->RecNo()) : QModelIndex();
}

bool TreeModel::isExpanded(const QModelIndex& index) const {
  return index.isValid() && tree_->IsExpanded(recordOf(index));
}

void TreeModel::setExpanded(const QModelIndex& index, bool expanded) {
  if (index.isValid() && tree_ != nullptr) {
    tree_->SetExpanded(recordOf(index), expanded);
  }
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (tree_ == nullptr || row < 0 || column < 0 || column >= columnCount() ||
      (parent.isValid() && parent.column() != 0)) {
    return {};
  }
  const auto& children = tree_->ChildrenOf(recordOf(parent));
  if (row >= static_cast<int>(children.size())) {
    return {};
  }
  return createIndex(row, column, static_cast<quintptr>(children[static_cast<std::size_t>(row)]));
}

QModelIndex TreeModel::parent(const QModelIndex& child) const {
  const int record = recordOf(child);
  if (record < 0 || record >= static_cast<int>(parents_.size())) {
    return {};
  }
  // A top-level record has a negative parent, for which indexOfRecord returns the invalid index
  // that Qt expects for the root.
  return indexOfRecord(parents_[static_cast<std::size_t>(record)]);
}

int TreeModel::rowCount(const QModelIndex& parent) const {
  if (tree_ == nullptr || !tree_->Active() || (parent.isValid() && parent.column() != 0)) {
    return 0;
  }
  return static_cast<int>(tree_->ChildrenOf(recordOf(parent)).size());
}

int TreeModel::columnCount(const QModelIndex&) const {
  return tree_ != nullptr ? tree_->FieldCount() : 0;
}

QVariant TreeModel::data(const QModelIndex& index, int role) const {
  const int record = recordOf(index);
  // The record number comes from the index and may be older than the tree's present contents, so
  // it is checked against the current count.
  if (tree_ == nullptr || record < 0 || record >= tree_->RecordCount() || index.column() >= columnCount()) {
    return {};
  }
  const data::Field& field = tree_->GetField(index.column());
  const fb::Value& value = tree_->ValueAt(record, index.column());
  return CellData(field, value, role);
}

QVariant TreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
    return {};
  }
  const data::Field& field = tree_->GetField(section);
  return HeaderData(field, role);
}

void TreeModel::setCurrentIndex(const QModelIndex& index) {
  const int record = recordOf(index);
  // Skipping the record that is already current keeps a view and the tree from answering each
  // other's change signals endlessly.
  if (tree_ != nullptr && tree_->Active() && record >= 0 && record != tree_->RecNo()) {
    tree_->SetRecNo(record);
  }
}

}  // namespace gui
