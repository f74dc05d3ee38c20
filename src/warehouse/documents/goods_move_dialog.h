#pragma once

#include <QString>

#include "common/ui/windows/dialog_base.h"

class QComboBox;
class QLineEdit;

namespace warehouse {

// Moves an amount of a goods code from one internal counterparty and storage to another.
class TdlgMoveTovar : public common::TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgMoveTovar(QWidget* parent = nullptr);

  // Reading gives the chosen entry's id (-1 without one); writing chooses the entry with the id, if any.
  int SndCAgent() const;
  void SetSndCAgent(int id);
  int SndStorage() const;
  void SetSndStorage(int id);
  int RcvCAgent() const;
  void SetRcvCAgent(int id);
  int RcvStorage() const;
  void SetRcvStorage(int id);
  QString TovarCode() const;
  void SetTovarCode(const QString& code);
  // 0 when the field does not read as a number.
  double Amount() const;
  void SetAmount(double amount);

  void btnOKClick() override;

 protected:
  void FormShow() override;

 private:
  void FillLists();

  QComboBox* cmb_snd_cagent_;
  QComboBox* cmb_snd_storage_;
  QComboBox* cmb_rcv_cagent_;
  QComboBox* cmb_rcv_storage_;
  QLineEdit* edt_tovar_code_;
  QLineEdit* edt_amount_;
};

}  // namespace warehouse
