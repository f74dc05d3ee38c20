/*
 * Independent helpers that split option text and turn figures into exact integers or back into
 * typed text.
 */
#include "step_options.h"

#include <cstdlib>

namespace shop_day {

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const auto end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) {
      return parts;
    }
    start = end + 1;
  }
}

std::int64_t Kop(const data::Field& field) {
  // The division drops the last two digits towards zero, so a raw 12345 gives 123; null counts as
  // 0.
  return field.IsNull() ? 0 : field.AsCurrency().Raw() / 100;
}

std::int64_t Thousandths(const data::Field& field) {
  return field.IsNull() ? 0 : field.AsNumeric().Rescaled(-3).value;
}

std::string Typed(std::int64_t value, int places) {
  std::int64_t scale = 1;
  for (int i = 0; i < places; ++i) {
    scale *= 10;
  }
  const std::int64_t magnitude = std::llabs(value);
  std::string fraction = std::to_string(magnitude % scale);
  // Restores leading zeros: 1205 with two places gives "5", then "05", and so "12,05".
  fraction.insert(0, static_cast<std::size_t>(places) - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0') {
    fraction.pop_back();
  }
  // The sign comes from value, since -50 with two places has a whole part of 0 and must read
  // "-0,5".
  return (value < 0 ? "-" : "") + std::to_string(magnitude / scale) +
         (fraction.empty() ? "" : "," + fraction);
}

}  // namespace shop_day
