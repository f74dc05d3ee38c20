/*
 * Shows a small form with two line edits, one for the text to look for and one for its
 * replacement, and hands both texts to the caller through plain accessors. The edits hold the only
 * copy of the texts. Nothing is trimmed or checked here; TfrmRTovar::RenameGoods refuses an empty
 * text.
 */
#include "warehouse/books/find_replace_dialog.h"

#include <QFormLayout>
#include <QLineEdit>

#include "warehouse/widgets/window_classes.h"

namespace warehouse {

TdlgFindReplace::TdlgFindReplace(QWidget* parent)
    : common::TfrmParentDlg(QLatin1String(window_class::kTdlgFindReplace), QStringLiteral("dlgFindReplace"),
                            parent),
      edt_find_(new QLineEdit(this)),
      edt_replace_with_(new QLineEdit(this)) {
  setWindowTitle(QStringLiteral("Пошук і заміна"));
  edt_find_->setObjectName(QStringLiteral("edtFind"));
  edt_replace_with_->setObjectName(QStringLiteral("edtReplaceWith"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Знайти"), edt_find_);
  form->addRow(QStringLiteral("Замінити на"), edt_replace_with_);
  ContentLayout()->addLayout(form);
  FormCreate();
}

QString TdlgFindReplace::TextFind() const {
  return edt_find_->text();
}

void TdlgFindReplace::SetTextFind(const QString& text) {
  edt_find_->setText(text);
}

QString TdlgFindReplace::TextReplace() const {
  return edt_replace_with_->text();
}

void TdlgFindReplace::SetTextReplace(const QString& text) {
  edt_replace_with_->setText(text);
}

}  // namespace warehouse
