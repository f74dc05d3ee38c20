#pragma once

#include <QAbstractTableModel>

#include "data/dataset.h"
#include "gui/grid/cell_data.h"

namespace gui {

// A table model over a dataset: one row per visible record, one column per field. It follows the
// dataset's changes (posts, inserts, deletes, refreshes) with the matching model signals and keeps
// the view's current row and the dataset's cursor together. Errors of the dataset (a post refused by
// the database) pass to the caller.
class DataSetModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit DataSetModel(data::DataSet& dataset, QObject* parent = nullptr);
  ~DataSetModel() override;

  data::DataSet* dataset() const { return dataset_; }
  // Column of a field by name, -1 when there is none.
  int columnOf(const QString& field) const;
  int currentRow() const;
  bool readOnly() const { return read_only_; }
  void setReadOnly(bool read_only) { read_only_ = read_only; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Moves to the row, starts editing and sets the field's text.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

 public Q_SLOTS:
  // Moves the dataset's cursor (posting a pending edit on the way).
  void setCurrentRow(int row);

 Q_SIGNALS:
  void currentRowChanged(int row);
  void stateChanged();

 private:
  void OnEvent(const data::DataEvent& event);

  data::DataSet* dataset_;
  int listener_ = 0;
  bool resetting_ = false;
  bool read_only_ = false;
};

}  // namespace gui
