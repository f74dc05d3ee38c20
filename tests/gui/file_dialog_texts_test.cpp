/*
 * Lists a temporary directory holding one folder and one 2048-byte file through a proxy model laid
 * over QFileSystemModel. The size, type and date columns are compared with what the default
 * QLocale or the source model gives, and the icon column must pass through. At the end a real
 * QFileDialog is checked to have received the same kind of proxy.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include "gui/app/file_dialog_texts.h"

namespace gui {
namespace {

// The detail columns of Qt's file dialog took the type ("Folder") and the dates ("24 Dec") from the
// system's language; the programs speak Ukrainian whatever the system's.
TEST(FileDialogTextsTest, TypesAndDatesAreInTheProgramsLanguage) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Звіти")));
  QFile file(dir.filePath(QStringLiteral("ціни.csv")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(2048, 'x'));
  // Closing flushes the buffered bytes, so the model finds the full 2048 bytes on disk.
  file.close();

  QFileSystemModel files;
  ProgramLanguageFileList list;
  list.setSourceModel(&files);
  const QModelIndex root = list.mapFromSource(files.setRootPath(dir.path()));
  // QFileSystemModel reads directories in the background and reports rows through the event loop.
  // Without this wait the list could still be empty when the rows are looked up.
  ASSERT_TRUE(QTest::qWaitFor([&] { return list.rowCount(root) == 2; }));
  // Finds a row by its shown name, so the test does not depend on the sort order. A missing name
  // gives -1, which the ASSERT_GE checks below turn into a failure.
  const auto row_of = [&](const QString& name) {
    for (int row = 0; row < list.rowCount(root); ++row) {
      if (list.index(row, 0, root).data().toString() == name) {
        return row;
      }
    }
    return -1;
  };
  const int folder = row_of(QStringLiteral("Звіти"));
  const int csv = row_of(QStringLiteral("ціни.csv"));
  ASSERT_GE(folder, 0);
  ASSERT_GE(csv, 0);
  EXPECT_EQ(list.index(folder, 2, root).data().toString(), QStringLiteral("Тека"));
  EXPECT_EQ(list.index(csv, 2, root).data(), files.index(file.fileName(), 2).data())
      << "a file's type is the MIME database's, in the program's language already";
  EXPECT_EQ(list.index(csv, 1, root).data().toString(), QLocale().formattedDataSize(2048));
  const QDateTime changed = QFileInfo(file).lastModified();
  EXPECT_EQ(list.index(csv, 3, root).data().toString(), QLocale().toString(changed, QLocale::ShortFormat));
  EXPECT_EQ(list.index(csv, 0, root).data(Qt::DecorationRole).isNull(),
            files.index(file.fileName()).data(Qt::DecorationRole).isNull())
      << "what is not text stays the model's";

  QFileDialog dialog;
  UseProgramLanguage(dialog);
  EXPECT_NE(qobject_cast<ProgramLanguageFileList*>(dialog.proxyModel()), nullptr);
}

}  // namespace
}  // namespace gui
