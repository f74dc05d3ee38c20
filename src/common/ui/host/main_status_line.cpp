/*
 * Builds the status bar at the foot of a main window and passes message, scanner and percent
 * values on to the panel widget inside it. InstallStatusBar has to run first, because the other
 * methods here dereference the two widget pointers it sets. The window is the Qt parent of the
 * widgets, which are therefore deleted with it.
 */
#include "common/ui/host/main_status_line.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include "gui/app/status_bar.h"

namespace common {

void TMainStatusLine::InstallStatusBar(QMainWindow& window) {
  status_bar_ = new gui::StatusBar(&window);
  auto* bar = new QStatusBar(&window);
  bar->setSizeGripEnabled(false);
  // Stretch 1 gives the panel widget the width that the permanent warning label leaves.
  bar->addWidget(status_bar_, 1);
  demo_password_ = new QLabel(
      QStringLiteral("Увага: демонстраційний пароль. Змініть його в довіднику працівників."), &window);
  demo_password_->setObjectName(QStringLiteral("lblDemoPassword"));
  demo_password_->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
  demo_password_->hide();
  bar->addPermanentWidget(demo_password_);
  window.setStatusBar(bar);
}

void TMainStatusLine::ShowDemoPasswordWarning(bool shown) {
  demo_password_->setVisible(shown);
}

void TMainStatusLine::DrawStatusMessage(const QString& message) {
  status_bar_->DrawStatusMessage(message);
}

void TMainStatusLine::DrawStatusScaner(const QString& status) {
  status_bar_->DrawStatusScaner(status);
}

void TMainStatusLine::DrawStatusPercent(int percent) {
  status_bar_->DrawStatusPercent(percent);
}

void TMainStatusLine::LayoutStatusBar() {
  // The bar lays its panels out itself: panel 0 takes what the fixed panels leave.
  status_bar_->updateGeometry();
  status_bar_->update();
}

}  // namespace common
