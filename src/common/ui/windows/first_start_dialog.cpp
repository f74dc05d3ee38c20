/*
 * Asks for the name, login and password of the first administrator and creates that worker in the
 * main database. Each edit of a field re-evaluates whether the OK button is enabled; pressing it
 * runs btnOKClick, which compares the two passwords before it touches the database. A refusal
 * leaves btnOKClick by an exception, so the base never reaches accept() and the dialog stays open
 * with what was typed. On success the new worker's id is kept in worker_id_.
 */
#include "common/ui/windows/first_start_dialog.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/core/program/abort.h"
#include "common/core/program/main_services.h"
#include "common/core/shop/first_administrator.h"
#include "common/ui/host/main_host.h"
#include "common/ui/windows/window_classes.h"
#include "fb/error.h"
#include "gui/app/prompter.h"

namespace common {
namespace {

// Shows the text, then leaves by an exception and never returns; callers do any clean-up of the
// fields before calling it.
[[noreturn]] void Refuse(const QString& text) {
  ShowErrorAndAbort(
      [](const std::string& message) { gui::CurrentPrompter().ShowError(QString::fromStdString(message)); },
      text.toStdString());
}

}  // namespace

TdlgFirstStart::TdlgFirstStart(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgFirstStart), QStringLiteral("dlgFirstStart"), parent),
      edt_name_(new QLineEdit(this)),
      edt_login_(new QLineEdit(this)),
      edt_password_(new QLineEdit(this)),
      edt_password_again_(new QLineEdit(this)) {
  setWindowTitle(QStringLiteral("Перший запуск"));
  auto* info = new QLabel(QStringLiteral("У базі даних ще немає працівника, який може увійти. Створіть "
                                         "адміністратора: він заведе інших працівників у довіднику "
                                         "працівників."),
                          this);
  info->setWordWrap(true);
  ContentLayout()->addWidget(info);
  edt_name_->setObjectName(QStringLiteral("edtName"));
  edt_login_->setObjectName(QStringLiteral("edtLogin"));
  edt_password_->setObjectName(QStringLiteral("edtPassword"));
  edt_password_again_->setObjectName(QStringLiteral("edtPasswordAgain"));
  for (QLineEdit* password : {edt_password_, edt_password_again_}) {
    password->setEchoMode(QLineEdit::Password);
  }
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Ім'я адміністратора:"), edt_name_);
  form->addRow(QStringLiteral("Логін:"), edt_login_);
  form->addRow(QStringLiteral("Пароль:"), edt_password_);
  form->addRow(QStringLiteral("Пароль ще раз:"), edt_password_again_);
  ContentLayout()->addLayout(form);
  for (QLineEdit* edit : {edt_name_, edt_login_, edt_password_, edt_password_again_}) {
    connect(edit, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
  }
  FormCreate();
  // The fields start empty and have emitted no textChanged yet, so without this call OK would be
  // enabled at the first showing.
  UpdateOk();
}

// Name and login count only after trimming, the passwords as typed: a login of two blanks keeps OK
// disabled, a password of two blanks does not.
void TdlgFirstStart::UpdateOk() {
  btnOK()->setEnabled(!edt_name_->text().trimmed().isEmpty() && !edt_login_->text().trimmed().isEmpty() &&
                      !edt_password_->text().isEmpty() && !edt_password_again_->text().isEmpty());
}

void TdlgFirstStart::btnOKClick() {
  TfrmParentDlg::btnOKClick();
  if (edt_password_->text() != edt_password_again_->text()) {
    // Clearing the field also fires textChanged, so OK stays disabled until the password is
    // repeated. Both steps come before Refuse, which does not return.
    edt_password_again_->clear();
    edt_password_again_->setFocus();
    Refuse(QStringLiteral("Паролі не збігаються. Введіть пароль ще раз."));
  }
  TMainHost* main = Host();
  if (main == nullptr) {
    return;
  }
  try {
    worker_id_ = CreateFirstAdministrator(main->fdbMain(), edt_name_->text().trimmed().toStdString(),
                                          edt_login_->text().trimmed().toStdString(),
                                          edt_password_->text().toStdString());
  } catch (const fb::Error& refused) {
    // Refuse throws out of this handler, so the success line below is not logged and worker_id_
    // keeps its earlier value. Errors of other types pass through untranslated.
    Refuse(QString::fromStdString(DatabaseErrorText(refused.what())));
  }
  WriteToLog("The first administrator was created, worker " + std::to_string(worker_id_), LogLevel::kNormal);
}

}  // namespace common
