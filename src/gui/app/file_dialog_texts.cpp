/*
 * Puts Ukrainian or locale-formatted text into the rows of Qt's file dialog. UseProgramLanguage
 * puts the proxy model between the dialog and its QFileSystemModel, and data() then answers
 * display requests for the size, type and date columns itself.
 */
#include "gui/app/file_dialog_texts.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>

namespace gui {

namespace {

// The columns of QFileSystemModel.
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

}  // namespace

QVariant ProgramLanguageFileList::data(const QModelIndex& index, int role) const {
  const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
  // Other roles (icons, alignment, edit text) and any source model that is not a QFileSystemModel
  // pass through unchanged.
  if (role != Qt::DisplayRole || files == nullptr || !index.isValid()) {
    return QIdentityProxyModel::data(index, role);
  }
  const QModelIndex source = mapToSource(index);
  const QFileInfo info = files->fileInfo(source);
  switch (index.column()) {
    case kSizeColumn:
      return info.isDir() ? QString() : QLocale().formattedDataSize(info.size());
    case kTypeColumn:
      // A file's type comes from the MIME database, which already reads the program's language.
      if (info.isRoot()) {
        return QStringLiteral("Диск");
      }
      return info.isDir() ? QVariant(QStringLiteral("Тека")) : QIdentityProxyModel::data(index, role);
    case kDateColumn:
      return QLocale().toString(info.lastModified(), QLocale::ShortFormat);
    default:
      return QIdentityProxyModel::data(index, role);
  }
}

void UseProgramLanguage(QFileDialog& dialog) {
  // Must come before setProxyModel, which does nothing while a native dialog is in use.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setProxyModel(new ProgramLanguageFileList(&dialog));
}

}  // namespace gui
