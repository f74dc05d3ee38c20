#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "common/ui/windows/dialog_base.h"
#include "fb/transaction.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;

namespace common {

class TMainHost;

// The sender address of a sender text: between "<" and ">" when it has a "<", else what follows the
// first blank when it has one, else the whole text.
std::string MailSenderLoginOf(std::string_view sender);

// The server preset for a sender address: the provider's host for the known public domains, else
// "smtp." + the domain; always on port 587.
std::string SmtpServerForSender(std::string_view sender);

// The mail account password as stored in r_workers, and back. Obfuscation, not encryption: the
// programs must be able to log in with it. A value stored plain before is read as it is.
std::string EncodeMailPassword(std::string_view password);
std::string DecodeMailPassword(std::string_view stored);

// The password of this workstation's own mail account (node "mail" of the host settings), which the
// database keeps among its secrets and gives to this workstation alone.
std::string HostMailPassword(TMainHost& main);

// A worker's mail account as r_workers keeps it (the password decoded).
struct TMailAccount {
  std::string sender;
  std::string server;
  std::string password;
};
// Nothing when the worker has no address stored.
std::optional<TMailAccount> StoredMailAccount(fb::Transaction& read, int user_id);
// Stores and commits.
void StoreMailAccount(fb::Transaction& write, int user_id, const TMailAccount& account);

// The mail dialog: receiver, subject, body and attachment of a letter, and the sender account of
// the logged-in worker (changed only when "Змінити службові налаштування" is ticked).
class TdlgSendMail : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgSendMail(QWidget* parent = nullptr);

  QString MailReceiver() const;
  void SetMailReceiver(const QString& text);
  QString MailSubject() const;
  void SetMailSubject(const QString& text);
  QString MailHTMLBody() const;
  void SetMailHTMLBody(const QString& text);
  QString MailAttachFileName() const { return attach_file_name_; }
  void SetMailAttachFileName(const QString& file_name);
  QString MailSenderName() const;
  QString MailSenderLogin() const;
  QString MailSenderPassw() const;
  QString MailServer() const;

  void btnOKClick() override;

  QLineEdit* edtReceiver() const { return edt_receiver_; }
  QLineEdit* edtSubject() const { return edt_subject_; }
  QPlainTextEdit* memBody() const { return mem_body_; }
  QCheckBox* chbAttach() const { return chb_attach_; }
  QCheckBox* chbChangeSettings() const { return chb_change_settings_; }
  QLineEdit* edtSender() const { return edt_sender_; }
  QLineEdit* edtSenderPass() const { return edt_sender_pass_; }
  QLineEdit* edtServer() const { return edt_server_; }

 protected:
  void FormShow() override;

 private:
  void LoadSenderSettings();
  void SaveSenderSettings();
  void chbAttachClick();
  void chbChangeSettingsClick();
  void edtSenderExit();

  QLineEdit* edt_receiver_;
  QLineEdit* edt_subject_;
  QPlainTextEdit* mem_body_;
  QCheckBox* chb_attach_;
  QCheckBox* chb_change_settings_;
  QGroupBox* grp_sender_;
  QLineEdit* edt_sender_;
  QLineEdit* edt_sender_pass_;
  QLineEdit* edt_server_;
  QString attach_file_name_;
  bool auto_set_file_name_ = false;
};

}  // namespace common
