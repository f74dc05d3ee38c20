#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "common/ui/windows/dialog_base.h"

class QCheckBox;
class QDateEdit;
class QDialog;
class QLabel;
class QLineEdit;
class QToolButton;

namespace common {

class TdlgSelTovar;

// "Гарантійний талон": creates or edits one guarantee card of goods sold. Callers give the check and
// the goods of a new card; a card that is loaded brings its own. After OK the dialog starts a new card
// the next time it shows.
class TdlgGuaranty : public TfrmParentDlg {
  Q_OBJECT
 public:
  // The goods chosen for the card: the id and name, nothing when cancelled.
  struct TGoods {
    int id = 0;
    QString name;
  };
  using GoodsChooser = std::function<std::optional<TGoods>()>;

  explicit TdlgGuaranty(QWidget* parent = nullptr);

  // 0 or less: a new card. Writing loads the card.
  int GuarantyID() const { return guaranty_id_; }
  void SetGuarantyID(int id);
  void SetCheckID(int id) { check_id_ = id; }
  void SetTovarID(int id) { tovar_id_ = id; }
  void SetTovarName(const QString& name);
  void SetGoodsChooser(GoodsChooser chooser) { choose_goods_ = std::move(chooser); }

  void btnOKClick() override;
  void btnSelTovarClick();

  QLabel* lblTovarName() const { return lbl_tovar_name_; }
  QLineEdit* edtSerial() const { return edt_serial_; }
  QLineEdit* edtClientName() const { return edt_client_name_; }
  QLineEdit* edtClientAddress() const { return edt_client_address_; }
  QLineEdit* edtAddInfo() const { return edt_add_info_; }
  QDateEdit* dtpEmited() const { return dtp_emited_; }
  QDateEdit* dtpBefore() const { return dtp_before_; }
  QCheckBox* chbExtended() const { return chb_extended_; }
  QDateEdit* dtpExtended() const { return dtp_extended_; }

 protected:
  void FormShow() override;

 private:
  void ClearFields();
  void UpdateOkButton();
  // Writes the card: a new row, or the loaded one. Returns its id.
  int StoreCard();

  int guaranty_id_ = 0;
  int check_id_ = 0;
  int tovar_id_ = 0;
  QString tovar_name_;
  GoodsChooser choose_goods_;
  QLabel* lbl_tovar_name_;
  QToolButton* btn_sel_tovar_;
  QLineEdit* edt_serial_;
  QLineEdit* edt_client_name_;
  QLineEdit* edt_client_address_;
  QLineEdit* edt_add_info_;
  QDateEdit* dtp_emited_;
  QDateEdit* dtp_before_;
  QCheckBox* chb_extended_;
  QDateEdit* dtp_extended_;
};

// The card's goods chosen with the goods picker (no editing of goods from there).
TdlgGuaranty::GoodsChooser PickedGoodsChooser(TdlgSelTovar& picker, std::function<bool(QDialog&)> run_modal);

}  // namespace common
