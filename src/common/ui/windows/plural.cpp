/*
 * Picks a noun form from the last two digits of the number, ignoring its sign.
 */
#include "common/ui/windows/plural.h"

#include <cmath>

namespace common {

QString PluralForm(double number, const QString& one, const QString& few, const QString& many) {
  const double whole = std::floor(std::fabs(number));
  if (std::fabs(number) != whole) {
    return few;
  }
  const auto last_two = static_cast<long long>(std::fmod(whole, 100.0));
  const long long last = last_two % 10;
  // Tested before the last digit: 111 gives 11 and many, 21 gives one.
  if (last_two >= 11 && last_two <= 14) {
    return many;
  }
  if (last == 1) {
    return one;
  }
  return last >= 2 && last <= 4 ? few : many;
}

}  // namespace common
