#pragma once

#include <algorithm>
#include <vector>

namespace dbm {

// Model coordinates are doubles in model units; every equality test allows this much.
inline constexpr double kModelEpsilon = 1e-6;

struct TModelPoint {
  double X = 0;
  double Y = 0;
};

struct TModelRect {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;

  double Width() const { return Right - Left; }
  double Height() const { return Bottom - Top; }
  TModelPoint Center() const { return {(Left + Right) / 2, (Top + Bottom) / 2}; }
};

bool SameCoordinate(double a, double b);
bool SameModelPoint(const TModelPoint& a, const TModelPoint& b);
bool PointInModelRect(const TModelRect& rect, const TModelPoint& point);
void OffsetModelRect(TModelRect& rect, double dx, double dy);
TModelRect ModelRectFromDoubles(double left, double top, double right, double bottom);
inline TModelRect ModelRectFromInts(int left, int top, int right, int bottom) {
  return ModelRectFromDoubles(left, top, right, bottom);
}
bool IsModelRectEmpty(const TModelRect& rect);
bool SameModelRect(const TModelRect& a, const TModelRect& b);

// The items of a that are also in b, each once, in the order of a.
template <typename T>
std::vector<T> IntersectLists(const std::vector<T>& a, const std::vector<T>& b) {
  std::vector<T> out;
  for (const T& item : a) {
    if (std::find(b.begin(), b.end(), item) != b.end() &&
        std::find(out.begin(), out.end(), item) == out.end()) {
      out.push_back(item);
    }
  }
  return out;
}

}  // namespace dbm
