#pragma once

#include <array>
#include <cmath>
#include <optional>

#include "dbmodel/core/geometry.h"

namespace dbm::editor {

// Truncation toward zero, as every pixel computation of the editor rounds.
inline int Trunc(double value) {
  return static_cast<int>(std::trunc(value));
}

// The zoom steps of the diagram editor.
inline constexpr std::array<double, 21> kScaleSteps = {0.1, 0.25, 0.5, 0.75, 1,  1.5, 2,  3,  4,  5, 6,
                                                       7,   8,    9,   10,   11, 12,  13, 14, 15, 16};
inline bool CanZoomIn(double scale) {
  return scale < 16;
}
inline bool CanZoomOut(double scale) {
  return scale > 0.1;
}
// The first step above (below) the scale; nothing when there is none.
std::optional<double> ZoomInStep(double scale);
std::optional<double> ZoomOutStep(double scale);

// The extent of the diagram in pixels and the line increment of each scroll bar.
struct ScrollSetup {
  int horizontal_range = 0;
  int horizontal_step = 1;
  int vertical_range = 0;
  int vertical_step = 1;
};
ScrollSetup ScrollRanges(int document_width, int document_height, double scale);

// Wheel turns: the delta in whole notches, truncated toward zero.
inline int WheelNotches(int delta) {
  return delta / 120;
}

// The offset that keeps `rect` moved by it inside the page from (0, 0) to (width - 1, height - 1);
// the right and bottom edges win over the left and top ones.
TModelPoint ClampMove(const TModelRect& rect, double dx, double dy, int page_width, int page_height);

// The rectangle a dragged handle (1..8) makes of `start`, the handle's edges at `to`, never
// narrower or lower than 18 units: the moved edge yields.
TModelRect ResizeFrame(const TModelRect& start, int handle, const TModelPoint& to);
inline constexpr double kMinimumObjectSize = 18;

}  // namespace dbm::editor
