#pragma once

class QScreen;
class QWidget;

namespace gui {

// The monitor with that number (counted from 0), or the primary one when there is no such monitor.
QScreen* ScreenByNumber(int number);
// Moves a top-level window onto the monitor, keeping its place relative to the monitor's corner.
void PlaceOnScreen(QWidget* window, int number);
// Sizes a window to a share of the monitor's work area (80, 60 or 40 percent) and centres it there.
void SizeToScreen(QWidget* window, int number, int percent);

}  // namespace gui
