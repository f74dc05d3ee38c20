/*
 * Pure arithmetic for zooming, scrolling, moving and resizing, with no state of its own. Zooming
 * walks the ascending kScaleSteps from one end or the other. Moving and resizing work from a
 * starting rectangle and return an offset or a new frame, leaving the input as it was.
 */
#include "dbmodel/editor/editor_geometry.h"

#include <algorithm>

namespace dbm::editor {

std::optional<double> ZoomInStep(double scale) {
  for (const double step : kScaleSteps) {
    if (step > scale) {
      return step;
    }
  }
  return std::nullopt;
}

std::optional<double> ZoomOutStep(double scale) {
  for (auto it = kScaleSteps.rbegin(); it != kScaleSteps.rend(); ++it) {
    if (*it < scale) {
      return *it;
    }
  }
  return std::nullopt;
}

ScrollSetup ScrollRanges(int document_width, int document_height, double scale) {
  ScrollSetup setup;
  // The range is the index of the last pixel: 1000 units at scale 0.25 give 250 pixels and a range
  // of 249.
  setup.horizontal_range = Trunc(document_width * scale + 0.5) - 1;
  setup.vertical_range = Trunc(document_height * scale + 0.5) - 1;
  // The horizontal step truncates, the vertical one rounds.
  setup.horizontal_step = scale >= 1 ? Trunc(scale + 0.0001) : 1;
  // At scale 1.5 this step is 2 while the horizontal one is 1.
  setup.vertical_step = scale >= 1 ? Trunc(scale + 0.5) : 1;
  return setup;
}

TModelPoint ClampMove(const TModelRect& rect, double dx, double dy, int page_width, int page_height) {
  const double right = page_width - 1;
  const double bottom = page_height - 1;
  if (rect.Left + dx < 0) {
    dx = -rect.Left;
  }
  if (rect.Top + dy < 0) {
    dy = -rect.Top;
  }
  // Tests the dx already corrected for the left edge: a rect from 0 to 150 on a page 100 wide ends
  // with dx = -51.
  if (rect.Right + dx > right) {
    dx = right - rect.Right;
  }
  if (rect.Bottom + dy > bottom) {
    dy = bottom - rect.Bottom;
  }
  return {dx, dy};
}

TModelRect ResizeFrame(const TModelRect& start, int handle, const TModelPoint& to) {
  TModelRect frame = start;
  const bool left = handle == 1 || handle == 4 || handle == 8;
  const bool right = handle == 2 || handle == 3 || handle == 6;
  const bool top = handle == 1 || handle == 2 || handle == 5;
  const bool bottom = handle == 3 || handle == 4 || handle == 7;
  if (left) {
    // With Right at 100, a pointer at X = 95 gives Left = 82.
    frame.Left = std::min(to.X, frame.Right - kMinimumObjectSize);
  }
  if (right) {
    frame.Right = std::max(to.X, frame.Left + kMinimumObjectSize);
  }
  if (top) {
    frame.Top = std::min(to.Y, frame.Bottom - kMinimumObjectSize);
  }
  if (bottom) {
    frame.Bottom = std::max(to.Y, frame.Top + kMinimumObjectSize);
  }
  return frame;
}

}  // namespace dbm::editor
