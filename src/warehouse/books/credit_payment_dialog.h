#pragma once

#include "common/ui/windows/dialog_base.h"

class QCheckBox;
class QComboBox;

namespace warehouse {

// Turns the queued goods credit of a counterparty into a sales document: a new one or one of its open
// documents of the chosen kind.
class TdlgPayCredyt : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgPayCredyt(QWidget* parent = nullptr);

  // Stores the counterparty and fills the list of its open documents of the chosen kind.
  void SetExtContragent(int id);
  int ExtContragent() const { return ext_contragent_; }
  // 2 outgoing delivery, 3 goods check, 9 bill.
  int DocType() const;
  // 0 for a new document.
  int DocID() const;
  bool AutoClose() const;
  // Runs the conversion; a failure keeps the dialog open and converts nothing.
  void btnOKClick() override;

  QComboBox* cmbDocType() const { return cmb_doc_type_; }
  QComboBox* cmbDocs() const { return cmb_docs_; }
  QCheckBox* chbAutoClose() const { return chb_auto_close_; }

 private:
  void FillDocs();

  QComboBox* cmb_doc_type_;
  QComboBox* cmb_docs_;
  QCheckBox* chb_auto_close_;
  int ext_contragent_ = -1;
};

}  // namespace warehouse
