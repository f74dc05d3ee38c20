#pragma once

#include <QString>

#include "common/ui/windows/dialog_base.h"

class QTableWidget;

namespace cashdesk {

// "Уточнення коду товару": the codes under which one goods item came in (delivery date, prices,
// quantity), so that the cashier picks the code of the batch on the counter.
class TdlgCorrectBarcode : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgCorrectBarcode(QWidget* parent = nullptr);

  int TovarID() const { return tovar_id_; }
  // Loads the codes of those goods.
  void SetTovarID(int tovar_id);
  // The code of the current row, empty when there is none.
  QString TovarCode() const;
  QTableWidget* Codes() const { return codes_; }

 private:
  QTableWidget* codes_;
  int tovar_id_ = 0;
};

}  // namespace cashdesk
