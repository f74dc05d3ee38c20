/*
 * Shows a form for a letter and its sender account, and moves that account between the form, the
 * database and the host settings. When the form is shown, the sender fields are filled from the
 * worker's stored account or, failing that, from the workstation's. OK writes them back only if
 * the settings box is ticked. The letter itself is only held here, for callers to read through the
 * getters. Passwords are encoded on the way into the database and decoded on the way out.
 */
#include "common/ui/mail/mail_dialog.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "base/text/ascii_case.h"
#include "common/core/settings/app_settings.h"
#include "common/core/settings/credential_codec.h"
#include "common/ui/host/main_host.h"
#include "common/ui/windows/window_classes.h"
#include "fb/statement.h"
#include "gui/app/prompter.h"

namespace common {
namespace {

// Tells DecodeMailPassword that a value is encoded and not stored plain. With a different prefix,
// values already stored would be taken as plain text.
constexpr std::string_view kStoredPasswordPrefix = "obf1:";

// The public mail domains whose providers' servers are preset.
const std::map<std::string, std::string, std::less<>> kProviderServers = {
    {"gmail.com", "smtp.gmail.com"},
    {"outlook.com", "smtp-mail.outlook.com"},
    {"hotmail.com", "smtp-mail.outlook.com"},
    {"ukr.net", "smtp.ukr.net"},
};

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

using base::AsciiLower;

}  // namespace

// For "Shop <me@x>" the brackets are at 5 and 10, so 10 - 5 - 1 = 4 characters, "me@x", are taken.
// Without a closing bracket everything after "<" is taken.
std::string MailSenderLoginOf(std::string_view sender) {
  if (const auto open = sender.find('<'); open != std::string_view::npos) {
    const auto close = sender.find('>', open);
    return std::string(
        sender.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1));
  }
  if (const auto blank = sender.find(' '); blank != std::string_view::npos) {
    return std::string(sender.substr(blank + 1));
  }
  return std::string(sender);
}

std::string SmtpServerForSender(std::string_view sender) {
  // The address alone: a name and angle brackets around it would end up in the host name.
  const std::string address = MailSenderLoginOf(sender);
  const auto at = address.find('@');
  const std::string domain = AsciiLower(at == std::string::npos ? address : address.substr(at + 1));
  const auto known = kProviderServers.find(domain);
  return (known != kProviderServers.end() ? known->second : "smtp." + domain) + ":587";
}

std::string EncodeMailPassword(std::string_view password) {
  return std::string(kStoredPasswordPrefix) + EncodeStoredCredential(password);
}

std::string DecodeMailPassword(std::string_view stored) {
  if (!stored.starts_with(kStoredPasswordPrefix)) {
    return std::string(stored);
  }
  return DecodeStoredCredential(stored.substr(kStoredPasswordPrefix.size()));
}

std::string HostMailPassword(TMainHost& main) {
  return main.GetUserToken(-1, "mail", main.ClientIPAddress());
}

TdlgSendMail::TdlgSendMail(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgSendMail), QStringLiteral("dlgSendMail"), parent),
      edt_receiver_(new QLineEdit(this)),
      edt_subject_(new QLineEdit(this)),
      mem_body_(new QPlainTextEdit(this)),
      chb_attach_(new QCheckBox(QStringLiteral("Прикріпити файл"), this)),
      chb_change_settings_(new QCheckBox(QStringLiteral("Змінити службові налаштування"), this)),
      grp_sender_(new QGroupBox(this)),
      edt_sender_(new QLineEdit(grp_sender_)),
      edt_sender_pass_(new QLineEdit(grp_sender_)),
      edt_server_(new QLineEdit(grp_sender_)) {
  setWindowTitle(QStringLiteral("Відправка пошти"));
  edt_receiver_->setObjectName(QStringLiteral("edtReceiver"));
  edt_subject_->setObjectName(QStringLiteral("edtSubject"));
  mem_body_->setObjectName(QStringLiteral("memBody"));
  chb_attach_->setObjectName(QStringLiteral("chbAttach"));
  chb_change_settings_->setObjectName(QStringLiteral("chbChangeSettings"));
  edt_sender_->setObjectName(QStringLiteral("edtSender"));
  edt_sender_pass_->setObjectName(QStringLiteral("edtSenderPass"));
  edt_sender_pass_->setEchoMode(QLineEdit::Password);
  edt_server_->setObjectName(QStringLiteral("edtServer"));

  auto* letter = new QFormLayout;
  letter->addRow(QStringLiteral("Одержувач"), edt_receiver_);
  letter->addRow(QStringLiteral("Тема листа"), edt_subject_);
  ContentLayout()->addLayout(letter);
  ContentLayout()->addWidget(new QLabel(QStringLiteral("Текст листа"), this));
  ContentLayout()->addWidget(mem_body_, 1);
  ContentLayout()->addWidget(chb_attach_);
  ContentLayout()->addWidget(chb_change_settings_);
  auto* sender = new QFormLayout(grp_sender_);
  sender->addRow(QStringLiteral("Відправник"), edt_sender_);
  sender->addRow(QStringLiteral("Пароль"), edt_sender_pass_);
  sender->addRow(QStringLiteral("Сервер"), edt_server_);
  ContentLayout()->addWidget(grp_sender_);
  // Matches the unticked settings box; chbChangeSettingsClick keeps the two in step from then on.
  grp_sender_->setEnabled(false);

  connect(chb_attach_, &QCheckBox::clicked, this, [this] { chbAttachClick(); });
  connect(chb_change_settings_, &QCheckBox::clicked, this, [this] { chbChangeSettingsClick(); });
  // editingFinished comes on Enter or loss of focus, so the server is derived from a finished
  // address and not from each keystroke.
  connect(edt_sender_, &QLineEdit::editingFinished, this, [this] { edtSenderExit(); });
  resize(520, 480);
  FormCreate();
}

QString TdlgSendMail::MailReceiver() const {
  return edt_receiver_->text();
}
void TdlgSendMail::SetMailReceiver(const QString& text) {
  edt_receiver_->setText(text);
}
QString TdlgSendMail::MailSubject() const {
  return edt_subject_->text();
}
void TdlgSendMail::SetMailSubject(const QString& text) {
  edt_subject_->setText(text);
}
QString TdlgSendMail::MailHTMLBody() const {
  return mem_body_->toPlainText();
}
void TdlgSendMail::SetMailHTMLBody(const QString& text) {
  mem_body_->setPlainText(text);
}
QString TdlgSendMail::MailSenderName() const {
  return edt_sender_->text();
}
QString TdlgSendMail::MailSenderLogin() const {
  return Q(MailSenderLoginOf(edt_sender_->text().toStdString()));
}
QString TdlgSendMail::MailSenderPassw() const {
  return edt_sender_pass_->text();
}
QString TdlgSendMail::MailServer() const {
  return edt_server_->text();
}

// Keeps the whole path for the sender of the letter but shows only the file's own name beside the
// box. An empty name unticks the box and leaves the caption without a file. chbAttachClick also
// comes through here with the user's choice.
void TdlgSendMail::SetMailAttachFileName(const QString& file_name) {
  attach_file_name_ = file_name;
  chb_attach_->setText(QStringLiteral("Прикріпити файл ") + QFileInfo(file_name).fileName());
  if (file_name.isEmpty()) {
    chb_attach_->setChecked(false);
    return;
  }
  // The tick below comes from the program; the click handler must not open the file dialog for it.
  auto_set_file_name_ = true;
  chb_attach_->setChecked(true);
}

// Keeps the tick and the file name in agreement: unticking forgets the file, ticking asks for one.
void TdlgSendMail::chbAttachClick() {
  if (auto_set_file_name_) {
    auto_set_file_name_ = false;
    return;
  }
  if (!chb_attach_->isChecked()) {
    attach_file_name_.clear();
    return;
  }
  const auto chosen = gui::CurrentPrompter().OpenFile({QString(), QStringLiteral("Всі файли|*.*"), {}, {}});
  if (chosen) {
    SetMailAttachFileName(*chosen);
    // SetMailAttachFileName has just raised the flag, but this choice came from a real click. Left
    // raised, it would make the handler swallow the user's next click.
    auto_set_file_name_ = false;
  } else {
    // A cancelled file choice must not leave a ticked box with no file behind it.
    attach_file_name_.clear();
    chb_attach_->setChecked(false);
  }
}

void TdlgSendMail::chbChangeSettingsClick() {
  grp_sender_->setEnabled(chb_change_settings_->isChecked());
}

void TdlgSendMail::edtSenderExit() {
  // Fills in a missing server only, so one that was loaded or typed is kept when the sender
  // changes.
  if (edt_server_->text().isEmpty() && !edt_sender_->text().isEmpty()) {
    edt_server_->setText(Q(SmtpServerForSender(edt_sender_->text().toStdString())));
  }
}

void TdlgSendMail::FormShow() {
  TfrmParentDlg::FormShow();
  // A file name set before the form is shown leaves the flag raised; clearing it lets the user's
  // first click through.
  auto_set_file_name_ = false;
  LoadSenderSettings();
}

std::optional<TMailAccount> StoredMailAccount(fb::Transaction& read, int user_id) {
  // The database gives the account to its own worker's login only.
  fb::Statement query(read, "select email, emailsmtp, emailpass from worker_mail_account(:id)");
  query.SetParam("id", user_id);
  query.Execute();
  // A null server or password becomes an empty string, so only a null address makes the account
  // count as absent.
  const auto text = [&](std::size_t column) {
    return query.IsNull(column) ? std::string() : query.Get(column).AsString();
  };
  std::optional<TMailAccount> account;
  // No row and a null address both return nothing, which sends LoadSenderSettings to the
  // workstation's account.
  if (query.Fetch() && !query.IsNull(0)) {
    account = TMailAccount{text(0), text(1), DecodeMailPassword(text(2))};
  }
  query.Close();
  return account;
}

void StoreMailAccount(fb::Transaction& write, int user_id, const TMailAccount& account) {
  // The parameters are bound by name, so the order of the SetParam calls need not follow that of
  // the procedure's arguments.
  fb::Statement update(write, "execute procedure worker_mail_save(:id, :email, :pass, :smtp)");
  update.SetParam("email", account.sender);
  update.SetParam("pass", EncodeMailPassword(account.password));
  update.SetParam("smtp", account.server);
  update.SetParam("id", user_id);
  update.Execute();
  // Commits the caller's transaction, so other changes pending in it are made permanent as well.
  write.Commit();
}

// Replaces all three sender fields together, so they come from one account and are never a mixture
// of the worker's and the workstation's.
void TdlgSendMail::LoadSenderSettings() {
  TMainHost& main = MainHost();
  if (const std::optional<TMailAccount> stored = StoredMailAccount(main.ftrRead(), main.UserID())) {
    edt_sender_->setText(Q(stored->sender));
    edt_server_->setText(Q(stored->server));
    edt_sender_pass_->setText(Q(stored->password));
    return;
  }
  // The workstation's fallback account from the host settings.
  const TSettingsNode fallback =
      main.HostSettings() ? main.HostSettings()->Root().Node("mail") : TSettingsNode();
  // Missing host settings, a missing "mail" node and an empty sender all end as an empty address.
  const std::string address = fallback.IsNil() ? "" : fallback.GetStr("sender");
  edt_sender_->setText(Q(address));
  // Without an address the password is not asked for and all three fields end up empty.
  edt_sender_pass_->setText(Q(address.empty() ? "" : HostMailPassword(main)));
  // The server is derived from the address here; the host settings are read for the sender alone.
  edt_server_->setText(address.empty() ? QString() : Q(SmtpServerForSender(address)));
}

void TdlgSendMail::SaveSenderSettings() {
  TMainHost& main = MainHost();
  StoreMailAccount(main.ftrWrite(), main.UserID(),
                   {edt_sender_->text().toStdString(), edt_server_->text().toStdString(),
                    edt_sender_pass_->text().toStdString()});
}

void TdlgSendMail::btnOKClick() {
  TfrmParentDlg::btnOKClick();
  // The tick alone decides: edited fields are not saved once the box is unticked again, and
  // unchanged ones are saved while it is ticked.
  if (chb_change_settings_->isChecked()) {
    SaveSenderSettings();
  }
}

}  // namespace common
