#pragma once

#include <QIcon>

namespace gui {

// The icon theme every program draws its pictures from, whatever the desktop's own theme is.
inline constexpr const char* kIconTheme = "Adwaita";

// Makes kIconTheme the theme that QIcon::fromTheme reads (the application does it at start).
void UseIconTheme();
// A picture of the theme by its freedesktop name; a null icon when the theme lacks it.
QIcon ThemeIcon(const char* name);

// The image lists the windows name pictures by: the main window's list and the small one of the
// hardware-service status.
enum class ImageList { kMain, kSmall };
// The picture at an index of a list; a null icon for an index no window uses.
QIcon ImageListIcon(ImageList list, int index);

}  // namespace gui
