#pragma once

#include <QStringList>

#include "common/ui/windows/dialog_base.h"
#include "fb/transaction.h"

class QListWidget;

namespace warehouse {

// The choice of the report templates that make up one composite print.
class TdlgComposite : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgComposite(QWidget* parent = nullptr);

  // Fills the list with every template (by document type) and IDs with "type=template id" per item.
  void Fill(fb::Transaction& read);
  void SetChecked(int row, bool checked);

  // One entry per item: document type, "=", template id.
  const QStringList& IDs() const { return ids_; }
  // The entries of the ticked items after OK, in list order.
  const QStringList& Composites() const { return composites_; }

  void btnOKClick() override;

 protected:
  void FormShow() override;
  // Ctrl+Enter collects the choice like OK.
  void CtrlEnterPressed() override;

 private:
  QListWidget* clbReports_;
  QStringList ids_;
  QStringList composites_;
};

}  // namespace warehouse
