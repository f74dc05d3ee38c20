/*
 * Compares two database values in two ways: CompareKeyValues gives an order for lining up rows,
 * and SameValue tells whether a stored value would have to change. Both try the kinds in turn
 * through shared helpers that return nothing when a value is not of their kind, so numbers are
 * tried first, then texts and bytes, then dates. The two can disagree on purpose: keys that differ
 * in trailing blanks are equal, while the same texts are different values unless fixed_text is
 * set.
 */
#include "scriptrunner/datacompare/cell_compare.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "fb/error.h"

namespace qvs {
namespace {

using Wide = __int128;

// An exact number: mantissa * 10^scale.
struct Exact {
  Wide mantissa = 0;
  int scale = 0;
};

// Integers count as scale 0, so they compare digit for digit with NUMERIC values. Floating-point
// values have no exact form here.
std::optional<Exact> ExactOf(const fb::Value& value) {
  if (const auto* n = std::get_if<fb::Numeric>(&value.storage())) {
    return Exact{n->value, n->scale};
  }
  if (const auto* n = std::get_if<std::int16_t>(&value.storage())) {
    return Exact{*n, 0};
  }
  if (const auto* n = std::get_if<std::int32_t>(&value.storage())) {
    return Exact{*n, 0};
  }
  if (const auto* n = std::get_if<std::int64_t>(&value.storage())) {
    return Exact{*n, 0};
  }
  return std::nullopt;
}

bool IsFloating(const fb::Value& value) {
  return value.Is<double>() || value.Is<float>();
}

template <typename T>
int Sign(const T& a, const T& b) {
  // Needs nothing but operator<; two values of which neither is less give 0.
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Both at the finer scale; scales are at most 18 apart, so the product stays inside 128 bits.
int CompareExact(Exact a, Exact b) {
  // At most one of the two loops runs. For 1.5 as 15 at scale -1 against 1.50 as 150 at scale -2,
  // the first mantissa becomes 150 and the result is 0.
  while (a.scale > b.scale) {
    a.mantissa *= 10;
    --a.scale;
  }
  while (b.scale > a.scale) {
    b.mantissa *= 10;
    --b.scale;
  }
  return Sign(a.mantissa, b.mantissa);
}

// Nothing means that at least one side is no number, and the caller goes on to the next kind.
std::optional<int> CompareNumbers(const fb::Value& a, const fb::Value& b) {
  const std::optional<Exact> exact_a = ExactOf(a);
  const std::optional<Exact> exact_b = ExactOf(b);
  if (exact_a && exact_b) {
    return CompareExact(*exact_a, *exact_b);
  }
  if ((exact_a || IsFloating(a)) && (exact_b || IsFloating(b))) {
    // As soon as one side is floating, both are compared as doubles, so a large integer is rounded
    // first: 9007199254740993 equals the double 9007199254740992.
    return Sign(a.AsDouble(), b.AsDouble());
  }
  return std::nullopt;
}

// Firebird's comparison of texts of unequal length: the shorter one padded with `pad`.
int PadCompare(std::string_view a, std::string_view b, char pad) {
  const std::size_t common = std::min(a.size(), b.size());
  if (const int c = std::memcmp(a.data(), b.data(), common); c != 0) {
    return c < 0 ? -1 : 1;
  }
  const std::string_view tail = a.size() > common ? a.substr(common) : b.substr(common);
  const int sign = a.size() > common ? 1 : -1;
  for (const char c : tail) {
    if (c != pad) {
      // The rest of the longer text is weighed against the pad: "ab" equals "ab  ", but is greater
      // than "ab" with a line feed, as that byte is below a blank. The unsigned casts put UTF-8
      // bytes from 0x80 up after the blank, in line with memcmp.
      return static_cast<unsigned char>(c) < static_cast<unsigned char>(pad) ? -sign : sign;
    }
  }
  return 0;
}

// The view points into the value, which has to outlive it.
std::optional<std::string_view> BytesOf(const fb::Value& value) {
  if (const auto* text = std::get_if<std::string>(&value.storage())) {
    return *text;
  }
  if (const auto* bytes = std::get_if<fb::Bytes>(&value.storage())) {
    return bytes->data;
  }
  return std::nullopt;
}

std::optional<fb::Timestamp> MomentOf(const fb::Value& value) {
  if (const auto* date = std::get_if<fb::Date>(&value.storage())) {
    // A date becomes a timestamp with a default time, so a DATE column can be compared with a
    // TIMESTAMP column. A time alone is not a moment and gives nothing.
    return fb::Timestamp{*date, {}};
  }
  if (const auto* stamp = std::get_if<fb::Timestamp>(&value.storage())) {
    return *stamp;
  }
  return std::nullopt;
}

std::string_view WithoutTrailing(std::string_view text, char pad) {
  while (!text.empty() && text.back() == pad) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

int CompareKeyValues(const fb::Value& master, const fb::Value& target) {
  if (master.IsNull() || target.IsNull()) {
    // Two nulls are equal as keys; a single null sorts before any value on the other side.
    return master.IsNull() == target.IsNull() ? 0 : (master.IsNull() ? -1 : 1);
  }
  if (const std::optional<int> numbers = CompareNumbers(master, target)) {
    return *numbers;
  }
  const std::optional<std::string_view> master_bytes = BytesOf(master);
  const std::optional<std::string_view> target_bytes = BytesOf(target);
  if (master_bytes && target_bytes) {
    // Zero bytes pad only when both sides are OCTETS; a text against bytes is padded with blanks.
    const bool octets = master.Is<fb::Bytes>() && target.Is<fb::Bytes>();
    return PadCompare(*master_bytes, *target_bytes, octets ? '\0' : ' ');
  }
  if (master.Is<fb::Time>() && target.Is<fb::Time>()) {
    return Sign(master.Get<fb::Time>(), target.Get<fb::Time>());
  }
  const std::optional<fb::Timestamp> master_moment = MomentOf(master);
  const std::optional<fb::Timestamp> target_moment = MomentOf(target);
  if (master_moment && target_moment) {
    return Sign(*master_moment, *target_moment);
  }
  if (master.Is<bool>() && target.Is<bool>()) {
    return Sign(master.Get<bool>(), target.Get<bool>());
  }
  // Reached by pairs with no common order, such as a time and a date. Returning 0 instead would
  // pair rows that do not belong together.
  throw fb::Error("the key values " + std::string(fb::KindName(master)) + " and " +
                  std::string(fb::KindName(target)) + " cannot be compared");
}

bool SameValue(const fb::Value& master, const fb::Value& target, bool fixed_text) {
  if (master.IsNull() || target.IsNull()) {
    return master.IsNull() && target.IsNull();
  }
  if (const std::optional<int> numbers = CompareNumbers(master, target)) {
    if (*numbers != 0) {
      return false;
    }
    // By their bits: -0.0 equals 0.0 as a number, yet it is another value to store.
    if (master.Is<double>() && target.Is<double>()) {
      // The bits settle NaN as well: Sign gives 0 for it against any number, so without this step
      // NaN would pass as equal to 1.0.
      return std::bit_cast<std::uint64_t>(master.Get<double>()) ==
             std::bit_cast<std::uint64_t>(target.Get<double>());
    }
    if (master.Is<float>() && target.Is<float>()) {
      return std::bit_cast<std::uint32_t>(master.Get<float>()) ==
             std::bit_cast<std::uint32_t>(target.Get<float>());
    }
    // Different storage with an equal value is the same: an integer 2 and a NUMERIC 2.00 need no
    // update.
    return true;
  }
  const std::optional<std::string_view> master_bytes = BytesOf(master);
  const std::optional<std::string_view> target_bytes = BytesOf(target);
  if (master_bytes && target_bytes) {
    if (!fixed_text) {
      return *master_bytes == *target_bytes;
    }
    const char pad = master.Is<fb::Bytes>() ? '\0' : ' ';
    // Both sides are trimmed, so it does not matter which of the two columns is the padded one:
    // "ab" and "ab   " are the same here.
    return WithoutTrailing(*master_bytes, pad) == WithoutTrailing(*target_bytes, pad);
  }
  const std::optional<fb::Timestamp> master_moment = MomentOf(master);
  const std::optional<fb::Timestamp> target_moment = MomentOf(target);
  if (master_moment && target_moment) {
    return *master_moment == *target_moment;
  }
  // Times, booleans and pairs of different kinds end here. Unlike CompareKeyValues, this function
  // has no throw of its own for kinds that do not match.
  return master == target;
}

}  // namespace qvs
