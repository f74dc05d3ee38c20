#include "gui/app/icons.h"

#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace gui {
namespace {

struct ImageListEntry {
  ImageList list;
  int index;
  const char* name;
};

// The indices the windows use, with the picture each stands for.
constexpr ImageListEntry kImageLists[] = {
    {ImageList::kSmall, 0, "emblem-default"},   // hardware service OK
    {ImageList::kSmall, 1, "dialog-question"},  // status not known yet
    {ImageList::kSmall, 2, "dialog-error"},     // error
    {ImageList::kSmall, 3, "dialog-warning"},   // warning
    {ImageList::kMain, 29, "user-trash-full"},  // deleted documents are shown
    {ImageList::kMain, 30, "user-trash"},       // deleted documents are hidden
};

}  // namespace

void UseIconTheme() {
  // Platforms without a desktop theme (offscreen, minimal) give no search path at all.
  QStringList paths = QIcon::themeSearchPaths();
  for (const QString& folder : QStandardPaths::locateAll(
           QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory)) {
    if (!paths.contains(folder)) {
      paths << folder;
    }
  }
  QIcon::setThemeSearchPaths(paths);
  QIcon::setThemeName(QString::fromLatin1(kIconTheme));
  QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
}

QIcon ThemeIcon(const char* name) {
  if (QIcon::themeName() != QLatin1String(kIconTheme)) {
    UseIconTheme();
  }
  return QIcon::fromTheme(QString::fromLatin1(name));
}

QIcon ImageListIcon(ImageList list, int index) {
  for (const ImageListEntry& entry : kImageLists) {
    if (entry.list == list && entry.index == index) {
      return ThemeIcon(entry.name);
    }
  }
  return {};
}

}  // namespace gui
