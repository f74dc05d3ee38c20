/*
 * Sends one letter to each ticked client of a list on a background thread and records who has had
 * it, so a repeated run skips them. InitChild opens the list and loads the sender's account; the
 * send button leads through btnAddNodeClick to DoMassSendMail, which copies the letter and the
 * addresses before starting the thread. The thread touches no widget or data set: it posts calls
 * to the main thread, one to store each letter sent and a last one to FinishRun. FinishRun joins
 * the thread, unticks the finished rows and shows the report.
 */
#include "warehouse/clients/mass_mail_window.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/core/shop/field_labels.h"
#include "common/core/shop/shop_codes.h"
#include "common/core/sql/own_transaction.h"
#include "common/ui/host/main_host.h"
#include "common/ui/mail/mail_dialog.h"
#include "common/ui/mail/send_mail.h"
#include "gui/app/icons.h"
#include "gui/app/prompter.h"
#include "gui/grid/data_grid.h"
#include "gui/grid/dataset_model.h"
#include "gui/widgets/align_container.h"
#include "warehouse/widgets/window_classes.h"

namespace warehouse {
namespace {

using common::CodeOf;
using common::CounterpartyType;

constexpr int kLetterPanelHeight = 300;
constexpr int kLabelHeight = 22;

// One table feeds three places: the data set's field labels, the grid's default columns and the
// default settings. A change here reaches all of them, and the names must match the fields of the
// select.
constexpr common::TFieldLabel kRecipientLabels[] = {
    {"ID", "ІД", false, 50},
    {"NAME", "Офіційна назва", false, 220},
    {"ALIAS", "Робоча назва", true, 200},
    {"ADRESS", "Адреса", false, 200},
    {"PHONE", "Телефон", true, 150},
    {"PHAX", "Факс", false, 110},
    {"EMAIL", "Е-пошта", true, 200},
    {"CODE_EAN8", "Код", false, 110},
    {"SENDMAIL", "Відправити", true, 100},
    {"MEM_DATE", "Памятна дата", false, 90},
};

// Decodes the text as UTF-8, the encoding toStdString writes, so Cyrillic text survives the trip
// both ways.
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

TfrmMassSendMail::TfrmMassSendMail(QWidget* parent)
    : common::TfrmParentChild(QLatin1String(window_class::kTfrmMassSendMail),
                              QStringLiteral("frmMassSendMail"), parent) {
  setWindowTitle(QStringLiteral("Поштова розсилка"));
  // Only prepares the query and its three counterparty types; the list is opened later, in
  // InitChild.
  fds_client_list_.SetSelectSql(kMailRecipientsSelect);
  fds_client_list_.SetParam("WHOLESALE", CodeOf(CounterpartyType::kWholesaleBuyer));
  fds_client_list_.SetParam("REGULAR", CodeOf(CounterpartyType::kRegularClient));
  fds_client_list_.SetParam("SUPPLIER_CLIENT", CodeOf(CounterpartyType::kSupplierAndClient));
  fds_client_list_.SetRefreshSql(kMailRecipientRefresh);
  // Needed because rows are posted back: by DoMassSendMail for an unfinished edit and by FinishRun
  // when it clears ticks.
  fds_client_list_.SetUpdateSql(kMailRecipientUpdate);
  fds_client_list_.set_auto_commit(true);
  RegisterDataSet(fds_client_list_);
  BuildControls();
  FormCreate();
}

TfrmMassSendMail::~TfrmMassSendMail() {
  // Closing during a run therefore blocks until the current letter is done. Calls the thread has
  // already queued still run afterwards: sent letters are stored, while FinishRun is skipped
  // because its QPointer is null by then.
  worker_.reset();  // asks the run to stop and waits for the letter on its way
}

// Controls inside the letter panel have it or its group box as parent, so Qt frees them with it.
// The panel and the grid belong to unique_ptr members; the other control pointers are only
// borrowed.
void TfrmMassSendMail::BuildControls() {
  pnl_letter_ = std::make_unique<QWidget>();
  pnl_letter_->setObjectName(QStringLiteral("pnlLetter"));
  auto* columns = new QHBoxLayout(pnl_letter_.get());
  auto* letter = new QVBoxLayout;
  auto* subject_row = new QFormLayout;
  edt_subject_ = new QLineEdit(pnl_letter_.get());
  edt_subject_->setObjectName(QStringLiteral("edtSubject"));
  subject_row->addRow(QStringLiteral("Тема листа"), edt_subject_);
  letter->addLayout(subject_row);
  letter->addWidget(new QLabel(QStringLiteral("Текст листа"), pnl_letter_.get()));
  mem_body_ = new QPlainTextEdit(pnl_letter_.get());
  mem_body_->setObjectName(QStringLiteral("memBody"));
  letter->addWidget(mem_body_, 1);
  chb_attach_ = new QCheckBox(QStringLiteral("Прикріпити файл"), pnl_letter_.get());
  chb_attach_->setObjectName(QStringLiteral("chbAttach"));
  letter->addWidget(chb_attach_);
  columns->addLayout(letter, 1);

  auto* side = new QVBoxLayout;
  chb_change_settings_ = new QCheckBox(QStringLiteral("Змінити налаштування"), pnl_letter_.get());
  chb_change_settings_->setObjectName(QStringLiteral("chbChangeSettings"));
  side->addWidget(chb_change_settings_);
  grp_sender_ = new QGroupBox(pnl_letter_.get());
  auto* sender = new QFormLayout(grp_sender_);
  edt_sender_ = new QLineEdit(grp_sender_);
  edt_sender_->setObjectName(QStringLiteral("edtSender"));
  edt_sender_pass_ = new QLineEdit(grp_sender_);
  edt_sender_pass_->setObjectName(QStringLiteral("edtSenderPass"));
  edt_sender_pass_->setEchoMode(QLineEdit::Password);
  edt_server_ = new QLineEdit(grp_sender_);
  edt_server_->setObjectName(QStringLiteral("edtServer"));
  sender->addRow(QStringLiteral("Відправник"), edt_sender_);
  sender->addRow(QStringLiteral("Пароль"), edt_sender_pass_);
  sender->addRow(QStringLiteral("Сервер"), edt_server_);
  // Matches the settings box, which starts unticked; chbChangeSettingsClick keeps the two in step
  // from then on.
  grp_sender_->setEnabled(false);
  side->addWidget(grp_sender_);
  btn_do_send_mail_ = new QToolButton(pnl_letter_.get());
  btn_do_send_mail_->setObjectName(QStringLiteral("btnDoSendMail"));
  btn_do_send_mail_->setIcon(gui::ThemeIcon("mail-send"));
  btn_do_send_mail_->setText(QStringLiteral("Розіслати"));
  btn_do_send_mail_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btn_do_send_mail_->setToolTip(QStringLiteral("Розпочати розсилку"));
  side->addWidget(btn_do_send_mail_);
  side->addStretch(1);
  columns->addLayout(side);

  auto* list_label = new QLabel(QStringLiteral("Список одержувачів"), this);
  list_label->setObjectName(QStringLiteral("lblClientList"));
  edb_client_list_ = std::make_unique<gui::DataGrid>();
  edb_client_list_->setObjectName(QStringLiteral("edbClientList"));
  // The two top children take fixed heights, 300 + 22 = 322 together; the grid is given none.
  MainPanel()->AddChild(pnl_letter_.get(), gui::Align::kTop, kLetterPanelHeight);
  MainPanel()->AddChild(list_label, gui::Align::kTop, kLabelHeight);
  MainPanel()->AddChild(edb_client_list_.get(), gui::Align::kClient);
  model_ = std::make_unique<gui::DataSetModel>(fds_client_list_);

  // The clicked signal fires for the user's clicks but not for setChecked, so chbAttachClick can
  // untick its own box without being called again.
  connect(chb_attach_, &QCheckBox::clicked, this, [this] { chbAttachClick(); });
  connect(chb_change_settings_, &QCheckBox::clicked, this, [this] { chbChangeSettingsClick(); });
  connect(edt_sender_, &QLineEdit::editingFinished, this, [this] { edtSenderExit(); });
  connect(btn_do_send_mail_, &QToolButton::clicked, this, [this] { btnAddNodeClick(); });
}

void TfrmMassSendMail::InitChild() {
  // Set ahead of the base call so that the base class already sees this window's document type.
  DocumentType = kDocumentType;
  TfrmParentChild::InitChild();
  // This check and the one on the grid's model let InitChild run again without reopening the list
  // or attaching the model twice.
  if (!fds_client_list_.Active()) {
    fds_client_list_.Open();
  }
  common::ApplyFieldLabels(fds_client_list_, kRecipientLabels);
  if (edb_client_list_->source_model() == nullptr) {
    edb_client_list_->SetModel(model_.get());
  }
  LoadSettings();
  LoadSenderSettings();
}

void TfrmMassSendMail::LoadSettings() {
  TfrmParentChild::LoadSettings();
  ApplyDefaultColumns(*edb_client_list_, kRecipientLabels);
}

void TfrmMassSendMail::AddOwnDefaults(const common::TSettingsNode& form_node) const {
  TfrmParentChild::AddOwnDefaults(form_node);
  common::AddFieldLabelDefaults(form_node, "edbClientList", kRecipientLabels);
}

void TfrmMassSendMail::LoadSenderSettings() {
  common::TMainHost* main = Host();
  if (main == nullptr) {
    return;
  }
  // Without a stored address the edits keep what they have.
  if (const auto stored = common::StoredMailAccount(main->ftrRead(), main->UserID())) {
    edt_sender_->setText(Q(stored->sender));
    edt_server_->setText(Q(stored->server));
    edt_sender_pass_->setText(Q(stored->password));
  }
}

void TfrmMassSendMail::SaveSenderSettings() {
  common::TMainHost& main = *Host();
  // The braces fill the account by position: sender, server, password. All three are strings, so a
  // swapped pair would still compile.
  common::StoreMailAccount(main.ftrWrite(), main.UserID(),
                           {edt_sender_->text().toStdString(), edt_server_->text().toStdString(),
                            edt_sender_pass_->text().toStdString()});
}

// Keeps the full path for sending but shows only the last part: "/docs/price.pdf" gives a caption
// ending in "price.pdf". An empty name clears the attachment and leaves the bare caption.
void TfrmMassSendMail::SetMailAttachFileName(const QString& file_name) {
  attach_file_name_ = file_name;
  chb_attach_->setText(QStringLiteral("Прикріпити файл ") + QFileInfo(file_name).fileName());
}

void TfrmMassSendMail::chbAttachClick() {
  if (!chb_attach_->isChecked()) {
    SetMailAttachFileName(QString());
    return;
  }
  const std::optional<QString> chosen =
      gui::CurrentPrompter().OpenFile({QString(), QStringLiteral("Всі файли|*.*"), QString(), QString()});
  // The click has already ticked the box, so a cancelled dialog has to untick it as well as drop
  // the file.
  if (!chosen) {
    SetMailAttachFileName(QString());
    chb_attach_->setChecked(false);
    return;
  }
  SetMailAttachFileName(*chosen);
}

// Unticking only locks the edits and does not restore their text. A run still uses what they hold,
// but btnAddNodeClick stores it only while the box is ticked.
void TfrmMassSendMail::chbChangeSettingsClick() {
  const bool on = chb_change_settings_->isChecked();
  grp_sender_->setEnabled(on);
  if (on) {
    edt_sender_->setFocus();
  }
}

void TfrmMassSendMail::edtSenderExit() {
  // Fills the server from the sender's address only when the server is empty, so a server typed by
  // hand is kept.
  if (edt_server_->text().isEmpty() && !edt_sender_->text().isEmpty()) {
    edt_server_->setText(Q(common::SmtpServerForSender(edt_sender_->text().toStdString())));
  }
}

void TfrmMassSendMail::btnAddNodeClick() {
  if (Sending()) {
    return;
  }
  if (chb_change_settings_->isChecked()) {
    SaveSenderSettings();
  }
  common::TMainHost* main = Host();
  if (main == nullptr || !main->AskLogin(std::string())) {
    return;
  }
  DoMassSendMail();
}

void TfrmMassSendMail::DoMassSendMail() {
  // A tick still being edited in the grid is posted first, so the loop below counts it.
  if (fds_client_list_.IsEditing()) {
    fds_client_list_.Post();
  }
  common::TMainHost& main = *Host();
  // Everything the thread needs is copied out of the widgets here, on the main thread. The
  // sender's address doubles as the login.
  common::TSendMailArgs args;
  args.Host = edt_server_->text().toStdString();
  args.Subject = edt_subject_->text().toStdString();
  args.From = edt_sender_->text().toStdString();
  args.login = args.From;
  args.HTMLBody = mem_body_->toPlainText().toStdString();
  args.password = edt_sender_pass_->text().toStdString();
  args.attach = attach_file_name_.toStdString();
  // Built from subject, body and attachment path, not from the account: sending the same letter
  // from another address still skips the clients who had it.
  const std::string letter_key = MailLetterKey(args.Subject, args.HTMLBody, args.attach);
  const std::set<std::int64_t> had_it = common::InOwnTransaction(
      main.fdbMain(), [&](fb::Transaction& read) { return ClientsSentLetter(read, letter_key); });

  std::vector<TMailRecipient> recipients;
  std::vector<std::int64_t> skipped;
  const int id_field = fds_client_list_.FieldByName("ID").index();
  const int email_field = fds_client_list_.FieldByName("EMAIL").index();
  const int send_field = fds_client_list_.FieldByName("SENDMAIL").index();
  for (int row = 0; row < fds_client_list_.RecordCount(); ++row) {
    const fb::Value send = fds_client_list_.ValueAt(row, send_field);
    const fb::Value email = fds_client_list_.ValueAt(row, email_field);
    // A null tick counts as unticked and is tested before AsBool. Rows dropped here go into
    // neither list and so are not reported as skipped.
    if (send.IsNull() || !send.AsBool() || email.IsNull()) {
      continue;
    }
    const std::int64_t id = fds_client_list_.ValueAt(row, id_field).AsInt64();
    // With clients 5, 8 and 9 ticked and 8 found in had_it, recipients gets 5 and 9 and skipped
    // gets 8.
    if (had_it.contains(id)) {
      skipped.push_back(id);
    } else {
      recipients.push_back({id, email.AsString()});
    }
  }
  // Stays disabled until FinishRun, which also runs when the queue is empty, since the thread is
  // started regardless.
  btn_do_send_mail_->setEnabled(false);
  main.DrawStatusMessage(QStringLiteral("Розсилка: %1 листів у черзі...").arg(recipients.size()));
  // Each letter sent is stored at once on the main thread, even when this window is closed by then.
  const auto store_sent = [main_window = QPointer<QWidget>(main.Widget()), host = &main,
                           letter_key](std::int64_t id) {
    // Using qApp as the context puts the call in the main thread's event loop and does not tie it
    // to this window's life.
    QMetaObject::invokeMethod(
        qApp,
        [main_window, host, letter_key, id] {
          // The host is a raw pointer, so the QPointer to its widget decides whether it may still
          // be used.
          if (main_window) {
            common::InOwnTransaction(host->fdbMain(),
                                     [&](fb::Transaction& write) { StoreLetterSent(write, id, letter_key); });
          }
        },
        Qt::QueuedConnection);
  };
  // Captures copies rather than this, because the window may go away before the queued calls run.
  // The thread only passes self along; it is tested and used on the main thread.
  worker_ = std::make_unique<std::jthread>([self = QPointer<TfrmMassSendMail>(this), recipients, skipped,
                                            args, store_sent](const std::stop_token& stop) {
    TMassMailResult result = SendToEach(recipients, [&](const TMailRecipient& recipient) {
      // Checked between letters, never in the middle of one. An empty result means the letter went
      // out, so this text marks it as not sent.
      if (stop.stop_requested()) {
        return std::string("the window was closed before this letter");
      }
      common::TSendMailArgs letter = args;
      letter.pTo = recipient.email;
      std::string reason = common::SendMailNow(letter);
      if (reason.empty()) {
        // Queued after each success rather than at the end, so a run cut short keeps its record of
        // the letters that did go out.
        store_sent(recipient.id);
      }
      return reason;
    });
    result.had_it = skipped;
    // Qt delivers calls queued from one thread to the same object in order, so every store_sent
    // call runs before FinishRun.
    QMetaObject::invokeMethod(
        qApp,
        [self, result] {
          if (self) {
            self->FinishRun(result);
          }
        },
        Qt::QueuedConnection);
  });
}

void TfrmMassSendMail::FinishRun(const TMassMailResult& result) {
  if (worker_) {
    // The thread queues this call as its last step, so the join has next to nothing to wait for.
    worker_->join();
    worker_.reset();
  }
  btn_do_send_mail_->setEnabled(true);
  // A row sent now or before is unticked; what a run sent is stored per client and letter.
  std::vector<std::int64_t> done = result.sent;
  done.insert(done.end(), result.had_it.begin(), result.had_it.end());
  for (const std::int64_t id : done) {
    // Rows no longer in the list are passed over. If 5 was sent, 8 had the letter before and 9
    // failed, then 5 and 8 lose their ticks and 9 keeps its own, so the next run tries only 9
    // again.
    if (fds_client_list_.Locate("ID", fb::Value(id))) {
      fds_client_list_.Edit();
      fds_client_list_.FieldByName("SENDMAIL").SetAsBoolean(false);
      fds_client_list_.Post();
    }
  }
  last_report_ = Q(MassMailReport(result));
  if (common::TMainHost* main = Host()) {
    // Counts only letters sent in this run; clients skipped because they had it before are not
    // included.
    main->DrawStatusMessage(Q(LettersSentText(static_cast<int>(result.sent.size()))));
  }
  // Only failures turn the report into a warning; skipped clients alone do not.
  if (result.failed.empty()) {
    gui::CurrentPrompter().Inform(last_report_);
  } else {
    gui::CurrentPrompter().Warn(last_report_);
  }
}

}  // namespace warehouse
