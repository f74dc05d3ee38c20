#pragma once

#include <QString>
#include <optional>

#include "common/ui/windows/dialog_base.h"

class QLabel;
class QLineEdit;

namespace common {

// The login of the programs: a user name and password checked by LOGIN_USER, or a scanned staff card
// (internal barcode of document type 13) that the database took. Callers set MessageInfo, show the
// dialog and after OK judge UserID and UserRights (-1 when no login succeeded in this showing).
class TdlgLogin : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgLogin(QWidget* parent = nullptr);
  ~TdlgLogin() override;

  int UserID() const { return user_id_; }
  int UserRights() const { return user_rights_; }
  const QString& MessageInfo() const { return message_info_; }
  // Shown above the edits; the dialog is 160 pixels high plus the message's height.
  void SetMessageInfo(const QString& text);

  // Shows the dialog with the message: the id of the user who logged in, nothing when cancelled.
  std::optional<int> Login(const QString& info);

  void btnOKClick() override;
  void OpenScannedDocument(int doc_type, int doc_id) override;
  bool LogsInByCard() const override { return true; }

  QLabel* lblInfo() const { return lbl_info_; }
  QLineEdit* edtUsername() const { return edt_username_; }
  QLineEdit* edtPassword() const { return edt_password_; }

 protected:
  // For descendants: a login of their own, which leaves the program's login handler alone.
  TdlgLogin(QString class_name, const QString& form_name, QWidget* parent);
  void FormShow() override;
  // Ctrl+Enter logs in like OK: closing without the check would hand back the previous login.
  void CtrlEnterPressed() override;

 private:
  void UpdateOk();
  void ClearLogin();

  QLabel* lbl_info_;
  QLineEdit* edt_username_;
  QLineEdit* edt_password_;
  int user_id_ = -1;
  int user_rights_ = -1;
  QString message_info_;
};

}  // namespace common
