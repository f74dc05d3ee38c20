/*
 * Presents a dataset as a Qt table model, with records as rows and fields as columns. Reads go
 * straight to the dataset and no cell values are kept here. Changes come back as dataset events,
 * which OnEvent turns into the model's begin/end calls and signals, so an edit made through
 * setData reaches the views by the same path as one made elsewhere. The dataset may be destroyed
 * first: the pointer then becomes null and the model reports no rows or columns.
 */
#include "gui/grid/dataset_model.h"

#include "data/field.h"
#include "gui/grid/cell_data.h"

namespace gui {

DataSetModel::DataSetModel(data::DataSet& dataset, QObject* parent)
    : QAbstractTableModel(parent), dataset_(&dataset) {
  listener_ = dataset_->AddListener([this](const data::DataEvent& e) { OnEvent(e); });
}

DataSetModel::~DataSetModel() {
  // Null once the dataset has announced its own destruction; otherwise the listener must go, since
  // it captures this.
  if (dataset_ != nullptr) {
    dataset_->RemoveListener(listener_);
  }
}

void DataSetModel::OnEvent(const data::DataEvent& event) {
  using Kind = data::DataEvent::Kind;
  switch (event.kind) {
    case Kind::kAboutToReset:
      // A reset may be announced more than once before it completes; the flag lets only the first
      // announcement open it, keeping begin and end paired.
      if (!resetting_) {
        resetting_ = true;
        beginResetModel();
      }
      break;
    case Kind::kReset:
      // A reset that was not announced is opened here, so endResetModel always has its begin.
      if (!resetting_) {
        beginResetModel();
      }
      resetting_ = false;
      endResetModel();
      break;
    case Kind::kAboutToInsert:
      // First and last are inclusive, so row 3 to 3 means one inserted row.
      beginInsertRows({}, event.row, event.row);
      break;
    case Kind::kInserted:
      endInsertRows();
      break;
    case Kind::kAboutToRemove:
      beginRemoveRows({}, event.row, event.row);
      break;
    case Kind::kRemoved:
      endRemoveRows();
      break;
    case Kind::kRowChanged:
      if (event.row >= 0 && event.row < rowCount() && columnCount() > 0) {
        Q_EMIT dataChanged(index(event.row, 0), index(event.row, columnCount() - 1));
      }
      break;
    case Kind::kCurrentChanged:
      Q_EMIT currentRowChanged(event.row);
      break;
    case Kind::kStateChanged:
      Q_EMIT stateChanged();
      break;
    case Kind::kDestroyed:
      beginResetModel();
      dataset_ = nullptr;
      endResetModel();
      break;
    case Kind::kLayoutChanged:
      break;
  }
}

int DataSetModel::columnOf(const QString& field) const {
  const data::Field* f = dataset_ != nullptr ? dataset_->FindField(field.toStdString()) : nullptr;
  return f != nullptr ? f->index() : -1;
}

int DataSetModel::currentRow() const {
  return dataset_ != nullptr ? dataset_->RecNo() : -1;
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
  // A table has no child rows, so a valid parent gives 0.
  return parent.isValid() || dataset_ == nullptr ? 0 : dataset_->RecordCount();
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() || dataset_ == nullptr ? 0 : dataset_->FieldCount();
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
  // Without a dataset both counts are 0, so this test also guards the dereferences below.
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
    return {};
  }
  const data::Field& field = dataset_->GetField(index.column());
  const fb::Value& value = dataset_->ValueAt(index.row(), index.column());
  return CellData(field, value, role);
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  const data::Field& field = dataset_->GetField(section);
  return HeaderData(field, role);
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
  if (!index.isValid() || index.column() >= columnCount()) {
    return Qt::NoItemFlags;
  }
  Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  if (!read_only_ && !dataset_->GetField(index.column()).read_only()) {
    flags |= Qt::ItemIsEditable;
  }
  return flags;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) || index.row() >= rowCount()) {
    return false;
  }
  // The field calls below take no row, so the cursor has to be on the edited record first.
  if (dataset_->RecNo() != index.row()) {
    dataset_->SetRecNo(index.row());
  }
  data::Field& field = dataset_->GetField(index.column());
  const std::string text = value.toString().toStdString();
  // An editor closed on the text it was opened with changes nothing: the row is not put into edit
  // (a later Esc or a move of the cursor would otherwise find a change that was never made).
  if (text == field.EditText()) {
    return true;
  }
  dataset_->Edit();
  field.SetText(text);
  return true;
}

void DataSetModel::setCurrentRow(int row) {
  // The row already current is ignored, so answering currentRowChanged with this call does not
  // move the cursor again.
  if (dataset_ != nullptr && dataset_->Active() && row != dataset_->RecNo() && row >= 0 && row < rowCount()) {
    dataset_->SetRecNo(row);
  }
}

}  // namespace gui
