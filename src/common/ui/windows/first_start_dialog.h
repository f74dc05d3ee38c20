#pragma once

#include "common/ui/windows/dialog_base.h"

class QLineEdit;

namespace common {

// "Перший запуск": on a database where nobody can log in yet, the first program started creates the
// administrator, with the password typed twice. OK stores him and closes; a refusal (the passwords
// differ, somebody else was first) is said and keeps what was typed.
class TdlgFirstStart : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgFirstStart(QWidget* parent = nullptr);

  void btnOKClick() override;
  // The administrator's id after OK.
  int WorkerID() const { return worker_id_; }

  QLineEdit* edtName() const { return edt_name_; }
  QLineEdit* edtLogin() const { return edt_login_; }
  QLineEdit* edtPassword() const { return edt_password_; }
  QLineEdit* edtPasswordAgain() const { return edt_password_again_; }

 private:
  void UpdateOk();

  QLineEdit* edt_name_;
  QLineEdit* edt_login_;
  QLineEdit* edt_password_;
  QLineEdit* edt_password_again_;
  int worker_id_ = -1;
};

}  // namespace common
