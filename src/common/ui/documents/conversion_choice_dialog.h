#pragma once

#include <QString>
#include <vector>

#include "common/ui/windows/dialog_base.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;

namespace common {

// Turns the current document into a document of another type through the database (a new one, or an
// open one of the same counterparty), or into a payment.
class TdlgSelConvert : public TfrmParentDlg {
  Q_OBJECT

 public:
  // The target type that makes a payment out of the document.
  static constexpr int kPaymentType = 8;

  explicit TdlgSelConvert(QWidget* parent = nullptr);

  // The source document; set it before DocType.
  void SetDocID(int id) { doc_id_ = id; }
  // Reads the source document's counterparty for the list of open target documents.
  void SetDocType(int type);
  int DocType() const { return doc_type_; }
  void SetUserID(int id) { user_id_ = id; }
  // The target types offered, in this order.
  void SetVisibled(const std::vector<int>& types);
  int ExtContragent() const { return ext_contragent_; }
  void SetExtContragent(int id) { ext_contragent_ = id; }
  int NewDocType() const;
  int NewDocID() const { return new_doc_id_; }
  bool PrintNewDoc() const;

  // Fills the open documents of the chosen target type.
  void lstDoctypesClick();
  void btnOKClick() override;

  QListWidget* lstDoctypes() const { return lst_doctypes_; }
  QComboBox* cmbDocNumber() const { return cmb_doc_number_; }
  QLineEdit* edtNote() const { return edt_note_; }

 protected:
  void FormShow() override;

 private:
  void ConvertToPayment();
  void ConvertInDatabase();
  // The operator of the payment: the one of the newest posted check of the last ten days here.
  int PaymentOperator() const;

  std::vector<std::pair<int, QString>> doc_types_;
  QListWidget* lst_doctypes_;
  QComboBox* cmb_doc_number_;
  QLineEdit* edt_note_;
  QCheckBox* chb_print_new_doc_;
  QCheckBox* chb_goto_doc_;
  int doc_id_ = 0;
  int doc_type_ = 0;
  int user_id_ = 0;
  int ext_contragent_ = 0;
  int new_doc_id_ = 0;
};

}  // namespace common
