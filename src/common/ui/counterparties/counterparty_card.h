#pragma once

#include <QDateTime>
#include <QString>
#include <QTimer>
#include <array>
#include <filesystem>

#include "common/ui/windows/dialog_base.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

namespace fb {
class Transaction;
}  // namespace fb

namespace gui {
class ImageBox;
}  // namespace gui

namespace common {

// The card of one counterparty: names, contacts, tax numbers, type, loyalty card, memorable date,
// photo and an opening debt. NewID is -1 for a new counterparty, else the id to edit; after OK it is
// the id saved.
class TdlgAddCAgent : public TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgAddCAgent(QWidget* parent = nullptr);

  int NewID = -1;
  int CType() const;
  void SetCType(int type);

  // Saves the counterparty (and the opening debt) in one transaction; refuses an empty name or alias.
  void btnOKClick() override;
  // A loyalty card code.
  void ScanBarcode(const QString& code) override;
  void OpenScannedDocument(int doc_type, int doc_id) override;

  // Where the picture watch looks: "Pictures" beside the program unless set.
  void SetPicturesFolder(std::filesystem::path folder) { pictures_folder_ = std::move(folder); }
  // One tick of the picture watch.
  void SearchPicture();
  // Shows the picture in the file; false (and the error drawn in the picture) when it cannot be read.
  bool LoadPicture(const QString& file_name);
  bool HasPicture() const { return !photo_.isEmpty(); }

  QLineEdit* edtName() const { return edt_name_; }
  QLineEdit* edtAlias() const { return edt_alias_; }
  QLineEdit* edtPhone() const { return edt_phone_; }
  QLineEdit* edtPDVPercent() const { return edt_pdv_percent_; }
  QLineEdit* edtDebt() const { return edt_debt_; }
  QLineEdit* edtCodeEAN8() const { return edt_code_ean8_; }
  QCheckBox* chbEnableDate() const { return chb_enable_date_; }
  QDateEdit* dtpMemDate() const { return dtp_mem_date_; }
  QComboBox* cmbType() const { return cmb_type_; }
  QLabel* lblInfo() const { return lbl_info_; }

 protected:
  void FormShow() override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The edits of the text columns, in the order of kTextColumns.
  std::array<QLineEdit*, 12> TextEdits() const;
  void ShowNew();
  void ShowExisting();
  void UpdateOk();
  int SaveCounterparty(fb::Transaction& transaction);
  void BookOpeningDebt(fb::Transaction& transaction, int counterparty_id);

  QLineEdit* edt_name_;
  QLineEdit* edt_alias_;
  QLineEdit* edt_address_;
  QLineEdit* edt_phone_;
  QLineEdit* edt_phax_;
  QLineEdit* edt_email_;
  QLineEdit* edt_ipn_;
  QLineEdit* edt_edrpou_;
  QLineEdit* edt_certificate_;
  QLineEdit* edt_license_;
  QLineEdit* edt_pdv_percent_;
  QComboBox* cmb_type_;
  QLineEdit* edt_debt_;
  QLineEdit* edt_code_ean8_;
  QCheckBox* chb_enable_date_;
  QDateEdit* dtp_mem_date_;
  gui::ImageBox* img_cagent_;
  QLabel* lbl_info_;
  QTimer tmr_search_pic_;
  QByteArray photo_;  // the picture shown, as stored
  bool new_cagent_ = true;
  bool duplicate_alias_ = true;
  QDateTime form_shown_;
  std::filesystem::path pictures_folder_;
};

}  // namespace common
