#pragma once

#include <QDialog>
#include <functional>
#include <optional>

#include "repair/repair_orders.h"

class QDateTimeEdit;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;

namespace repair {

// The form an item is accepted or edited in: the goods (by code, or from the picker), its state,
// serial number and defect, the completeness, the due time and the client's details.
class TdlgIncRepair : public QDialog {
  Q_OBJECT
 public:
  // The goods id of a code, nothing when no goods have it.
  using GoodsLookup = std::function<std::optional<int>(const QString& code)>;
  using GoodsPicker = std::function<std::optional<QString>()>;

  TdlgIncRepair(GoodsLookup lookup, GoodsPicker picker, QWidget* parent = nullptr);

  // Fills the fields from the item; the goods code is shown for its id.
  void SetItem(const TRepairItem& item, const QString& goods_code);
  // The item with the form's fields written over it.
  TRepairItem Item(TRepairItem item) const;

  QLineEdit* Field(const QString& name) const;

 private:
  QLineEdit* AddField(const char* name, const char* label, int max_length);
  void UpdateOk();

  GoodsLookup lookup_;
  GoodsPicker picker_;
  std::optional<int> goods_id_;
  QDateTimeEdit* edt_before_;
  QDialogButtonBox* buttons_;
};

}  // namespace repair
