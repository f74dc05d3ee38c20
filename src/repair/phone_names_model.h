#pragma once

#include <QVariant>

#include "gui/dataset_model.h"
#include "repair/repair_texts.h"

namespace repair {

// Rows as the grids of the desk show them: phone names without their long common phrase.
class TPhoneNamesModel : public gui::DataSetModel {
 public:
  using gui::DataSetModel::DataSetModel;

  QVariant data(const QModelIndex& index, int role) const override {
    QVariant value = gui::DataSetModel::data(index, role);
    if (role == Qt::DisplayRole && index.isValid() && dataset()->GetField(index.column()).name() == "TOVAR_NAME") {
      return QString::fromStdString(DisplayTovarName(value.toString().toStdString()));
    }
    return value;
  }
};

}  // namespace repair
