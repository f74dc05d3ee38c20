/*
 * Compares, tests and shifts model points and rectangles; the equality and emptiness tests share
 * one tolerance, while PointInModelRect compares exactly.
 */
#include "dbmodel/core/geometry.h"

#include <cmath>

namespace dbm {

bool SameCoordinate(double a, double b) {
  // The limit itself is excluded: values exactly kModelEpsilon apart count as different.
  return std::fabs(a - b) < kModelEpsilon;
}

bool SameModelPoint(const TModelPoint& a, const TModelPoint& b) {
  return SameCoordinate(a.X, b.X) && SameCoordinate(a.Y, b.Y);
}

bool PointInModelRect(const TModelRect& rect, const TModelPoint& point) {
  // All four edges belong to the rectangle, and one with swapped sides contains no point.
  return rect.Left <= point.X && point.X <= rect.Right && rect.Top <= point.Y && point.Y <= rect.Bottom;
}

void OffsetModelRect(TModelRect& rect, double dx, double dy) {
  rect.Left += dx;
  rect.Right += dx;
  rect.Top += dy;
  rect.Bottom += dy;
}

TModelRect ModelRectFromDoubles(double left, double top, double right, double bottom) {
  return {left, top, right, bottom};
}

bool IsModelRectEmpty(const TModelRect& rect) {
  // One collapsed side is enough, so a horizontal line is empty.
  return std::fabs(rect.Right - rect.Left) < kModelEpsilon ||
         std::fabs(rect.Bottom - rect.Top) < kModelEpsilon;
}

bool SameModelRect(const TModelRect& a, const TModelRect& b) {
  return SameCoordinate(a.Left, b.Left) && SameCoordinate(a.Top, b.Top) && SameCoordinate(a.Right, b.Right) &&
         SameCoordinate(a.Bottom, b.Bottom);
}

}  // namespace dbm
