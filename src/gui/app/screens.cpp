/*
 * Places and sizes windows on a monitor chosen by number, measuring against its available area,
 * which leaves out taskbars and docks. Without any screen the window stays untouched.
 */
#include "gui/app/screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace gui {

QScreen* ScreenByNumber(int number) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (number >= 0 && number < screens.size()) {
    return screens[number];
  }
  return QGuiApplication::primaryScreen();
}

void PlaceOnScreen(QWidget* window, int number) {
  QScreen* target = ScreenByNumber(number);
  if (target == nullptr) {
    return;
  }
  const QScreen* current = window->screen();
  // A window at (2020, 150) on a monitor whose corner is (1920, 0) has the offset (100, 150),
  // which is added to the target's corner.
  const QPoint offset =
      current != nullptr ? window->pos() - current->availableGeometry().topLeft() : QPoint();
  window->move(target->availableGeometry().topLeft() + offset);
}

void SizeToScreen(QWidget* window, int number, int percent) {
  QScreen* target = ScreenByNumber(number);
  if (target == nullptr) {
    return;
  }
  const QRect area = target->availableGeometry();
  const QSize size(area.width() * percent / 100, area.height() * percent / 100);
  window->resize(size);
  window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

}  // namespace gui
