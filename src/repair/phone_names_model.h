#pragma once

#include <QVariant>

#include "gui/grid/dataset_model.h"
#include "repair/repair_texts.h"

namespace repair {

// Rows as the grids of the desk show them: phone names without their long common phrase, and the
// client's device password masked (it is for the master's eyes, in the acceptance form).
class TPhoneNamesModel : public gui::DataSetModel {
 public:
  using gui::DataSetModel::DataSetModel;

  QVariant data(const QModelIndex& index, int role) const override {
    QVariant value = gui::DataSetModel::data(index, role);
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) {
      return value;
    }
    const std::string& field = dataset()->GetField(index.column()).name();
    if (field == "TOVAR_NAME" && role == Qt::DisplayRole) {
      return QString::fromStdString(DisplayTovarName(value.toString().toStdString()));
    }
    if (field == "CLIENT_PASSWORD" && !value.toString().isEmpty()) {
      return QString::fromLatin1(kMaskedPassword);
    }
    return value;
  }
};

}  // namespace repair
