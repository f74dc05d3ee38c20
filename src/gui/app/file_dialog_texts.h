#pragma once

#include <QIdentityProxyModel>

class QFileDialog;

namespace gui {

// The file list of Qt's file dialog with its types, sizes and dates in the program's language: Qt
// takes them from the system's, so a Ukrainian dialog showed "Folder" and "24 Dec".
class ProgramLanguageFileList : public QIdentityProxyModel {
  Q_OBJECT
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override;
};

// Sets the dialog's file list to ProgramLanguageFileList (the dialog owns it); Qt's own dialog is
// used, as a system one would not take it.
void UseProgramLanguage(QFileDialog& dialog);

}  // namespace gui
