/*
 * Converts values between block code and the Firebird client in both directions: ToParameter for
 * statement parameters, FromColumn for fetched columns. Dates are the delicate part, because the
 * block holds one as a double serial, whole days plus a fraction of a day, while the server side
 * has separate date and time fields. The helpers translate between the two through ticks of a
 * ten-thousandth of a second.
 */
#include "scriptrunner/block/run/value_binding.h"

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <variant>

#include "base/time/date_serial.h"

namespace qvs {
namespace {

// The server keeps times to the ten-thousandth of a second; so do the values between the server
// and the block, so that a value read and bound back is the same value.
constexpr std::int64_t kTicksPerSecond = 10'000;
constexpr std::int64_t kTicksPerDay = 86'400 * kTicksPerSecond;

fb::Timestamp TimestampOf(double serial) {
  double day = std::trunc(serial);
  auto ticks = static_cast<std::int64_t>(std::llround(std::fabs(serial - day) * kTicksPerDay));
  // Rounding can fill up the day: a fraction of 0.9999999999 gives 864000000 ticks, which is no
  // valid time, so it becomes midnight of the next day.
  if (ticks >= kTicksPerDay) {
    ticks -= kTicksPerDay;
    day += 1;
  }
  const base::DateParts date = base::DecodeDate(day);
  const auto seconds = static_cast<int>(ticks / kTicksPerSecond);
  return {{date.year, date.month, date.day},
          {seconds / 3600, seconds / 60 % 60, seconds % 60, static_cast<int>(ticks % kTicksPerSecond)}};
}

double SerialOf(const fb::Date& date) {
  return base::EncodeDate(date.year, date.month, date.day);
}

// Gives the time as a fraction of a day: 18:00 is 648000000 ticks, or 0.75.
double SerialOf(const fb::Time& time) {
  const std::int64_t ticks =
      ((std::int64_t{time.hour} * 60 + time.minute) * 60 + time.second) * kTicksPerSecond + time.fraction;
  return static_cast<double>(ticks) / static_cast<double>(kTicksPerDay);
}

}  // namespace

fb::Value ToParameter(const Variant& value) {
  if (value.IsMarked()) {
    return fb::Value(MarkedValue(value));
  }
  switch (value.Type()) {
    case VarType::kEmpty:
    case VarType::kNull:
    case VarType::kArray:
      return fb::Value();
    case VarType::kBoolean:
      return fb::Value(value.ToBoolean());
    case VarType::kSmallInt:
    case VarType::kInteger:
      return fb::Value(value.ToInt32());
    case VarType::kInt64:
      return fb::Value(value.ToInt64());
    case VarType::kSingle:
    case VarType::kDouble:
      return fb::Value(value.ToDouble());
    case VarType::kDecimal:
      // The two scales have opposite signs: 12.34 is mantissa 1234 with scale 2 in the block and
      // -2 in the parameter. FromColumn negates it back.
      return fb::Value(fb::Numeric{value.DecimalValue().Mantissa(), -value.DecimalValue().Scale()});
    case VarType::kDate:
      return fb::Value(TimestampOf(value.ToDateTime()));
    case VarType::kString:
      return fb::Value(value.StringValue());
  }
  return fb::Value();
}

Variant FromColumn(const fb::Value& value) {
  return std::visit(
      [](const auto& v) -> Variant {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return Variant::Null();
        } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::int16_t> ||
                             std::is_same_v<T, std::int32_t> || std::is_same_v<T, float> ||
                             std::is_same_v<T, double>) {
          return Variant(v);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return Variant::LargeInt(v);
        } else if constexpr (std::is_same_v<T, fb::Numeric>) {
          return Variant(base::Decimal(v.value, -v.scale));
        } else if constexpr (std::is_same_v<T, std::string>) {
          return Variant(v);
        } else if constexpr (std::is_same_v<T, fb::Bytes>) {
          return Variant(v.data);
        } else if constexpr (std::is_same_v<T, fb::Date>) {
          return Variant::Date(SerialOf(v));
        } else if constexpr (std::is_same_v<T, fb::Time>) {
          return Variant::Date(SerialOf(v));
        } else if constexpr (std::is_same_v<T, fb::Timestamp>) {
          // A plain sum would be wrong for negative days: day -1 at 06:00 would give -0.75, which
          // TimestampOf reads as 18:00 on day 0.
          return Variant::Date(base::ComposeDateTime(SerialOf(v.date), SerialOf(v.time)));
        } else {
          return Variant::Null();  // blob ids are read by the statement that owns them
        }
      },
      value.storage());
}

}  // namespace qvs
