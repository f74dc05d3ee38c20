/*
 * Counts each figure as it is checked, agreeing or not, and builds a message only while none is
 * held, so later disagreements leave the first one's text alone.
 */
#include "day_figures.h"

namespace shop_day {

void TFigures::Compare(const std::string& name, const nlohmann::json& expected, const nlohmann::json& shown) {
  ++compared_;
  if (!first_disagreement_ && expected != shown) {
    first_disagreement_ = name + ": the day's work gives " + expected.dump() + ", shown is " + shown.dump();
  }
}

void TFigures::Require(const std::string& name, bool holds, const std::string& detail) {
  ++compared_;
  if (!first_disagreement_ && !holds) {
    first_disagreement_ = name + (detail.empty() ? "" : ": " + detail);
  }
}

}  // namespace shop_day
