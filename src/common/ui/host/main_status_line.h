#pragma once

#include <QString>

class QLabel;
class QMainWindow;

namespace gui {
class StatusBar;
}

namespace common {

// The main window's status bar: the message panel, the scanner's state, the progress percentage
// and the hardware service's icon, and a warning while a demo password is in use.
class TMainStatusLine {
 public:
  void DrawStatusMessage(const QString& message);
  void DrawStatusScaner(const QString& status);
  void DrawStatusPercent(int percent);
  void LayoutStatusBar();
  // Shown after a login with a password the demo publishes, hidden after any other.
  void ShowDemoPasswordWarning(bool shown);
  gui::StatusBar* StatusBar() const { return status_bar_; }
  QLabel* DemoPasswordWarning() const { return demo_password_; }

 protected:
  TMainStatusLine() = default;
  ~TMainStatusLine() = default;
  TMainStatusLine(const TMainStatusLine&) = delete;
  TMainStatusLine& operator=(const TMainStatusLine&) = delete;

  // Puts the status bar at the foot of the window, which owns it.
  void InstallStatusBar(QMainWindow& window);

 private:
  gui::StatusBar* status_bar_ = nullptr;
  QLabel* demo_password_ = nullptr;
};

}  // namespace common
