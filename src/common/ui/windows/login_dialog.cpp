/*
 * Asks for a user name and password, or takes a scanned staff card, and keeps the resulting user
 * id and rights until the next showing. Each showing first resets both to -1; then either OK runs
 * the database check or a matching card fills them and closes the dialog. The public constructor
 * also registers the dialog with the main host as its login handler, so that the host can ask for
 * a login by passing only a message.
 */
#include "common/ui/windows/login_dialog.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "common/core/shop/cash_handover.h"
#include "common/core/shop/demo_password.h"
#include "common/core/shop/shop_codes.h"
#include "common/ui/host/main_host.h"
#include "common/ui/windows/window_classes.h"

namespace common {
namespace {

constexpr int kBaseHeight = 160;

}  // namespace

TdlgLogin::TdlgLogin(QWidget* parent)
    : TdlgLogin(QLatin1String(window_class::kTdlgLogin), QStringLiteral("dlgLogin"), parent) {
  if (TMainHost* main = Host()) {
    // The host keeps this handler and the dialog does not withdraw it when destroyed. The QPointer
    // turns null at that moment, and a later call then answers as if the login had been cancelled.
    main->SetLoginHandler([self = QPointer<TdlgLogin>(this)](const std::string& info) -> std::optional<int> {
      return self.isNull() ? std::nullopt : self->Login(QString::fromStdString(info));
    });
  }
}

TdlgLogin::TdlgLogin(QString class_name, const QString& form_name, QWidget* parent)
    : TfrmParentDlg(std::move(class_name), form_name, parent),
      lbl_info_(new QLabel(this)),
      edt_username_(new QLineEdit(this)),
      edt_password_(new QLineEdit(this)) {
  setWindowTitle(QStringLiteral("Авторизація"));
  // Never smaller than its fields: a login with more of its own (the correction of a posted line) too.
  layout()->setSizeConstraint(QLayout::SetMinimumSize);
  lbl_info_->setObjectName(QStringLiteral("lblInfo"));
  lbl_info_->setWordWrap(true);
  lbl_info_->hide();
  edt_username_->setObjectName(QStringLiteral("edtUsername"));
  edt_password_->setObjectName(QStringLiteral("edtPassword"));
  edt_password_->setEchoMode(QLineEdit::Password);
  ContentLayout()->addWidget(lbl_info_);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Ім'я користувача:"), edt_username_);
  form->addRow(QStringLiteral("Пароль доступу:"), edt_password_);
  ContentLayout()->addLayout(form);
  connect(edt_username_, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
  connect(edt_password_, &QLineEdit::textChanged, this, [this] { UpdateOk(); });

  resize(width(), kBaseHeight);
  FormCreate();
}

TdlgLogin::~TdlgLogin() = default;

void TdlgLogin::SetMessageInfo(const QString& text) {
  message_info_ = text;
  lbl_info_->setText(text);
  lbl_info_->setVisible(!text.isEmpty());
  // heightForWidth() returns -1 when the label has no height that depends on width; the max with 0
  // below keeps that from shrinking the dialog under its base height.
  const int label_height = text.isEmpty() ? 0 : lbl_info_->heightForWidth(std::max(1, lbl_info_->width()));
  resize(width(), kBaseHeight + std::max(0, label_height));
}

std::optional<int> TdlgLogin::Login(const QString& info) {
  SetMessageInfo(info);
  if (exec() != QDialog::Accepted) {
    return std::nullopt;
  }
  // This is whatever OK or the card left, which can be -1, so the caller checks the id as well as
  // the presence of a value.
  return user_id_;
}

// The user name survives from the previous showing while the password does not, so the focus goes
// to the password as soon as a name is there.
void TdlgLogin::FormShow() {
  TfrmParentDlg::FormShow();
  WriteToLog(objectName().toStdString() + " shown", LogLevel::kNormal);
  ClearLogin();
  edt_password_->clear();
  // Needed besides UpdateOk(): clearing an already empty edit emits no textChanged, so the button
  // would keep its old state.
  btnOK()->setEnabled(false);
  (edt_username_->text().isEmpty() ? edt_username_ : edt_password_)->setFocus();
}

void TdlgLogin::UpdateOk() {
  btnOK()->setEnabled(!edt_username_->text().isEmpty() && !edt_password_->text().isEmpty());
}

void TdlgLogin::ClearLogin() {
  user_id_ = -1;
  user_rights_ = -1;
}

void TdlgLogin::btnOKClick() {
  TfrmParentDlg::btnOKClick();
  // Cleared before the check, so a missing host or an exception from CheckLogin leaves -1 and not
  // the result of an earlier attempt.
  ClearLogin();
  TMainHost* main = Host();
  if (main == nullptr) {
    return;
  }
  // A transaction of its own that may write: the database counts the failed attempts, which a
  // read-only transaction could not.
  const THandoverLogin login =
      CheckLogin(main->fdbMain(), edt_username_->text().toStdString(), edt_password_->text().toStdString());
  user_id_ = login.user_id;
  user_rights_ = login.rights;
  // Only a positive id counts as a worker whose password can be tested against the demo one.
  if (user_id_ > 0) {
    main->ShowDemoPasswordWarning(UsesDemoPassword(main->ftrRead(), user_id_));
  }
}

void TdlgLogin::CtrlEnterPressed() {
  // The button's state stands for "both edits are filled", so the shortcut does nothing while
  // either is empty.
  if (btnOK()->isEnabled()) {
    AcceptWithOk();
  }
}

void TdlgLogin::OpenScannedDocument(int doc_type, int doc_id) {
  // Only a card the database took (scanned, its secret right) logs its worker in.
  if (doc_type != kStaffCardType || !StaffCard() || StaffCard()->worker_id != doc_id) {
    return;
  }
  // Closes with accept() and not through OK, because btnOKClick() would clear these values and
  // check the edits, which may be empty.
  user_id_ = StaffCard()->worker_id;
  user_rights_ = StaffCard()->rights;
  SetMessageInfo(QString());
  accept();
}

}  // namespace common
