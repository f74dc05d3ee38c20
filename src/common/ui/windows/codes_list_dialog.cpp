/*
 * Shows a list of codes that the caller fills through SetCodesList, and answers with one of three
 * results: OK, Cancel or kClearList. The dialog clears nothing itself on that last answer; acting
 * on it is left to the caller.
 */
#include "common/ui/windows/codes_list_dialog.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/ui/windows/window_classes.h"

namespace common {

TdlgCodesList::TdlgCodesList(QWidget* parent)
    : TfrmParentDlg(QLatin1String(window_class::kTdlgCodesList), QStringLiteral("dlgCodesList"), parent),
      lst_codes_(new QListWidget(this)),
      btn_clear_(new QPushButton(QStringLiteral("Очистити"), this)) {
  setWindowTitle(QStringLiteral("Список невідомих кодів"));
  lst_codes_->setObjectName(QStringLiteral("lstCodes"));
  btn_clear_->setObjectName(QStringLiteral("btnClear"));
  btn_clear_->setToolTip(QStringLiteral("Очистити список"));
  ContentLayout()->addWidget(lst_codes_, 1);
  ContentLayout()->addWidget(btn_clear_, 0, Qt::AlignLeft);
  // Closes through done() and not AcceptWithOk, so btnOKClick does not run and the layout is not
  // saved on this way out.
  connect(btn_clear_, &QPushButton::clicked, this, [this] { done(kClearList); });
  FormCreate();
}

void TdlgCodesList::SetCodesList(const QStringList& codes) {
  lst_codes_->clear();
  lst_codes_->addItems(codes);
}

}  // namespace common
