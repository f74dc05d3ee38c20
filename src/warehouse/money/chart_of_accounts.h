#pragma once

#include <QString>

#include "common/ui/mdi/mdi_child_base.h"
#include "common/ui/windows/dialog_base.h"
#include "data/sql_dataset.h"
#include "fb/value.h"
#include "warehouse/widgets/money_grids.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace warehouse {

// The data of a new account.
class TdlgEditAccount : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgEditAccount(QWidget* parent = nullptr);

  QString AccCode() const;
  void SetAccCode(const QString& code);
  QString AccName() const;
  void SetAccName(const QString& name);
  QString AccNote() const;
  void SetAccNote(const QString& note);
  void SetAccParent(const QString& text);
  bool MakeSubAccounts() const;
  // Refuses an account without a code or a name.
  void btnOKClick() override;

  QCheckBox* chbMakeSubAccounts() const { return chb_make_sub_accounts_; }

 protected:
  void FormShow() override;

 private:
  QLabel* lbl_parent_acc_;
  QLineEdit* edt_code_;
  QLineEdit* edt_name_;
  QLineEdit* edt_note_;
  QCheckBox* chb_make_sub_accounts_;
};

// One bookkeeping entry: debit and credit account and the sum.
class TdlgEditEntry : public common::TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgEditEntry(QWidget* parent = nullptr);

  // Fills the account lists from the chart; the first showing does it when nobody did before.
  void FillAccounts(fb::Attachment& attachment);
  int DtID() const;
  void SetDtID(int id);
  int KtID() const;
  void SetKtID(int id);
  // The sum to four decimals, as typed with "," or ".".
  fb::Numeric AccSumm() const;
  void SetAccSumm(const fb::Numeric& summ);
  void SetReason(const QString& reason);

  QComboBox* cmbDt() const { return cmb_dt_; }
  QComboBox* cmbKt() const { return cmb_kt_; }
  QLineEdit* edtSumm() const { return edt_summ_; }

 private:
  QComboBox* cmb_dt_;
  QComboBox* cmb_kt_;
  QLineEdit* edt_summ_;
  QLabel* lbl_reason_;
};

// The chart of accounts as a tree in code order: synthetic accounts and their sub-accounts, edited in
// place; a new account may get one sub-account per active storage at once.
class TfrmRAccounts : public common::TfrmParentChild {
  Q_OBJECT
 public:
  static constexpr int kDocumentType = 74;

  TfrmRAccounts(TdlgEditAccount* edit_account, TModalRunner run_modal, QWidget* parent = nullptr);
  ~TfrmRAccounts() override;

  void InitChild() override;
  void LoadSettings() override;
  void AddOwnDefaults(const common::TSettingsNode& form_node) const override;

  void AddAccount();
  void AddSubAccount();
  void DeleteAccount();

  data::SqlDataSet& fdsAccounts() { return fds_accounts_; }

 private:
  void AddUnder(int parent_id, const QString& parent_text);

  data::SqlDataSet fds_accounts_{"fdsAccounts"};
  TMoneyGrid accounts_{fds_accounts_, "egrAccounts"};
  TdlgEditAccount* dlg_edit_account_;
  TModalRunner run_modal_;
};

}  // namespace warehouse
