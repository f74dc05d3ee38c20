#pragma once

#include <QString>

#include "common/ui/windows/dialog_base.h"

class QListWidget;
class QToolButton;

namespace common {

// A kept list of free-text values (reasons of payments, of cash in and out): the rows of s_settings
// with one key_name, shown sorted; added and deleted values are stored at once.
class TdlgValuesList : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgValuesList(QWidget* parent = nullptr);

  const QString& ValueType() const { return value_type_; }
  // Reads the values of the key.
  void SetValueType(const QString& key_name);
  // The selected value; empty when none is selected.
  QString CurrentValue() const;

  void AddValue();
  void DeleteValue();

  QListWidget* lstValues() const { return lst_values_; }

 private:
  QString value_type_;
  QListWidget* lst_values_;
  QToolButton* btn_add_;
  QToolButton* btn_del_;
};

}  // namespace common
