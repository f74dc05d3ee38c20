#include "scriptrunner/builtins/sql_functions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/text/ascii_case.h"
#include "base/text/utf8.h"
#include "base/time/date_serial.h"
#include "scriptrunner/block/vm/byte_code.h"

namespace qvs {
namespace {

// How the server counts and cases text on a connection of a character set. The block's text is
// UTF-8: NONE hands the server its bytes, UTF8 its code points; the single-byte sets listed below
// are followed as far as ASCII goes (their letters beyond it are the server's); the text of any
// other set is the server's.
enum class TextUnits { kBytes, kCodePoints, kAsciiOnly, kServer };

TextUnits UnitsOf(int charset_id) {
  constexpr int kNone = 0;
  constexpr int kUtf8 = 4;
  // ASCII, ISO8859_1, DOS866, CYRL, WIN1250, WIN1251, WIN1252, KOI8R, KOI8U.
  constexpr std::array kAsciiSets = {2, 21, 48, 50, 51, 52, 53, 63, 64};
  if (charset_id == kNone) {
    return TextUnits::kBytes;
  }
  if (charset_id == kUtf8) {
    return TextUnits::kCodePoints;
  }
  // Without a connection only what every set above gives alike is computed.
  if (charset_id < 0 || std::find(kAsciiSets.begin(), kAsciiSets.end(), charset_id) != kAsciiSets.end()) {
    return TextUnits::kAsciiOnly;
  }
  return TextUnits::kServer;
}

// The server gets a longer text as a BLOB, whose functions give BLOBs.
constexpr std::size_t kMaxVarcharBytes = 8191;

// An integer as the server gets it from the block: SMALLINT and INTEGER as INTEGER, the rest as
// BIGINT.
struct Integer {
  std::int64_t value;
  bool wide;  // BIGINT
};

std::optional<Integer> IntegerOf(const Variant& value) {
  if (value.IsMarked()) {
    return Integer{MarkedValue(value), true};
  }
  switch (value.Type()) {
    case VarType::kSmallInt:
    case VarType::kInteger:
      return Integer{value.ToInt32(), false};
    case VarType::kInt64:
      return Integer{value.ToInt64(), true};
    default:
      return std::nullopt;
  }
}

Variant IntegerResult(std::int64_t value, bool wide) {
  return wide ? Variant::LargeInt(value) : Variant(static_cast<std::int32_t>(value));
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A text argument in the units of its connection: a string's bytes, or an integer's decimal text,
// as the server casts one.
struct Text {
  std::string_view bytes;
  TextUnits units;  // kBytes or kCodePoints: ASCII counts either way
  bool from_integer;
};

// An integer's text is ASCII to the server, which refuses to match it with other text.
bool MixesIntegerWithOtherText(const Text& a, const Text& b) {
  return (a.from_integer && !IsAscii(b.bytes)) || (b.from_integer && !IsAscii(a.bytes));
}

// The server reads positions and lengths as INTEGERs.
std::optional<std::int64_t> PositionOf(const std::optional<Integer>& value) {
  if (!value || value->value < std::numeric_limits<std::int32_t>::min() ||
      value->value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return value->value;
}

// None where the server must take the text. `value` must outlive it, and `digits` keeps the text
// of an integer.
std::optional<Text> TextOf(const Variant& value, int charset_id, std::string& digits) {
  const TextUnits units = UnitsOf(charset_id);
  if (units == TextUnits::kServer) {
    return std::nullopt;
  }
  if (const std::optional<Integer> integer = IntegerOf(value)) {
    digits = std::to_string(integer->value);
    return Text{digits, TextUnits::kBytes, true};
  }
  if (value.Type() != VarType::kString) {
    return std::nullopt;
  }
  const std::string_view bytes = value.StringValue();
  if (bytes.size() > kMaxVarcharBytes) {
    return std::nullopt;
  }
  if (IsAscii(bytes)) {
    return Text{bytes, TextUnits::kBytes, false};
  }
  switch (units) {
    case TextUnits::kBytes:
      return Text{bytes, TextUnits::kBytes, false};
    case TextUnits::kCodePoints:
      if (!base::IsValidUtf8(bytes)) {
        return std::nullopt;
      }
      return Text{bytes, TextUnits::kCodePoints, false};
    default:
      return std::nullopt;
  }
}

// Where the text's `count` units from unit `from` (both at least 0) lie, in bytes; clipped to
// the text.
std::pair<std::size_t, std::size_t> ByteSpan(std::string_view bytes, TextUnits units, std::int64_t from,
                                             std::int64_t count) {
  const auto byte_at = [&](std::int64_t unit) {
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::int64_t>(unit, static_cast<std::int64_t>(bytes.size())));
    return units == TextUnits::kBytes ? n : base::Utf8PrefixBytes(bytes, n);
  };
  const std::size_t start = byte_at(from);
  const std::int64_t end = count > std::numeric_limits<std::int64_t>::max() - from
                               ? std::numeric_limits<std::int64_t>::max()
                               : from + count;
  return {start, std::max(start, byte_at(end))};
}

std::int64_t UnitCount(std::string_view bytes, TextUnits units) {
  return static_cast<std::int64_t>(units == TextUnits::kBytes ? bytes.size() : base::Utf8CharCount(bytes));
}

bool AnyNull(std::span<const Variant> args) {
  return std::any_of(args.begin(), args.end(), [](const Variant& arg) { return arg.IsNull(); });
}

// The value of a call with a NULL argument. The server checks the others first: a kind these
// functions take no value of (a date, a Boolean, a fraction) may be refused, and every text goes
// into the connection's character set, so one it cannot take fails the call.
std::optional<Variant> NullOf(std::span<const Variant> args, int charset_id) {
  const TextUnits units = UnitsOf(charset_id);
  for (const Variant& arg : args) {
    if (arg.IsNull() || IntegerOf(arg)) {
      continue;
    }
    if (arg.Type() != VarType::kString) {
      return std::nullopt;
    }
    if (charset_id < 0 || units == TextUnits::kBytes || IsAscii(arg.StringValue())) {
      continue;
    }
    if (units != TextUnits::kCodePoints || !base::IsValidUtf8(arg.StringValue())) {
      return std::nullopt;
    }
  }
  return Variant::Null();
}

// MOD(a, b): the remainder with the sign of a, typed as a. A zero divisor is the server's error;
// a divisor of -1 gives 0 without dividing, where the smallest BIGINT would overflow.
std::optional<Variant> Mod(std::span<const Variant> args, int charset_id) {
  if (AnyNull(args)) {
    return NullOf(args, charset_id);
  }
  const std::optional<Integer> a = IntegerOf(args[0]);
  const std::optional<Integer> b = IntegerOf(args[1]);
  if (!a || !b || b->value == 0) {
    return std::nullopt;
  }
  return IntegerResult(b->value == -1 ? 0 : a->value % b->value, a->wide);
}

// ABS of an integer is a BIGINT (the largest negative INTEGER has no INTEGER opposite); the
// smallest BIGINT is the server's overflow.
std::optional<Variant> Abs(std::span<const Variant> args, int charset_id) {
  if (AnyNull(args)) {
    return NullOf(args, charset_id);
  }
  const std::optional<Integer> a = IntegerOf(args[0]);
  if (!a || a->value == std::numeric_limits<std::int64_t>::min()) {
    return std::nullopt;
  }
  return Variant::LargeInt(a->value < 0 ? -a->value : a->value);
}

std::optional<Variant> ChangeCase(std::span<const Variant> args, int charset_id, bool upper) {
  if (AnyNull(args)) {
    return NullOf(args, charset_id);
  }
  std::string digits;
  const std::optional<Text> text = TextOf(args[0], charset_id, digits);
  if (!text) {
    return std::nullopt;
  }
  if (text->units == TextUnits::kCodePoints) {
    return Variant(upper ? base::Utf8UpperCase(text->bytes) : base::Utf8LowerCase(text->bytes));
  }
  // Bytes: NONE cases the ASCII letters alone.
  std::string cased(text->bytes);
  for (char& c : cased) {
    c = upper ? base::AsciiUpperChar(c) : base::AsciiLowerChar(c);
  }
  return Variant(std::move(cased));
}

std::optional<Variant> Upper(std::span<const Variant> args, int charset_id) {
  return ChangeCase(args, charset_id, true);
}

std::optional<Variant> Lower(std::span<const Variant> args, int charset_id) {
  return ChangeCase(args, charset_id, false);
}

std::optional<Variant> CharLength(std::span<const Variant> args, int charset_id) {
  if (AnyNull(args)) {
    return NullOf(args, charset_id);
  }
  std::string digits;
  const std::optional<Text> text = TextOf(args[0], charset_id, digits);
  if (!text) {
    return std::nullopt;
  }
  return Variant(static_cast<std::int32_t>(UnitCount(text->bytes, text->units)));
}

std::optional<Variant> OctetLength(std::span<const Variant> args, int charset_id) {
  if (AnyNull(args)) {
    return NullOf(args, charset_id);
  }
  std::string digits;
  const std::optional<Text> text = TextOf(args[0], charset_id, digits);
  if (!text) {
    return std::nullopt;
  }
  return Variant(static_cast<std::int32_t>(text->bytes.size()));
}

// SUBSTRING(s FROM start [FOR length]): a start below 1 and a negative length are the server's
// errors; past the end the text is empty.
std::optional<Variant> Substring(std::span<const Variant> args, int charset_id) {
  if (AnyNull(args)) {
    return NullOf(args, charset_id);
  }
  std::string digits;
  const std::optional<Text> text = TextOf(args[0], charset_id, digits);
  const std::optional<std::int64_t> start = PositionOf(IntegerOf(args[1]));
  const std::optional<std::int64_t> length =
      args.size() > 2 ? PositionOf(IntegerOf(args[2])) : std::numeric_limits<std::int64_t>::max();
  if (!text || !start || !length || *start < 1 || *length < 0) {
    return std::nullopt;
  }
  const auto [from, to] = ByteSpan(text->bytes, text->units, *start - 1, *length);
  return Variant(std::string(text->bytes.substr(from, to - from)));
}

// TRIM takes whole copies of what it trims (a blank by default) off the side, as often as they
// stand there; an empty one trims nothing.
std::optional<Variant> Trim(std::span<const Variant> args, int charset_id, bool leading, bool trailing) {
  if (AnyNull(args)) {
    return NullOf(args, charset_id);
  }
  std::string digits;
  std::string what_digits;
  const std::optional<Text> text = TextOf(args.back(), charset_id, digits);
  const std::optional<Text> what =
      args.size() > 1 ? TextOf(args[0], charset_id, what_digits) : Text{" ", TextUnits::kBytes, false};
  if (!text || !what || MixesIntegerWithOtherText(*what, *text)) {
    return std::nullopt;
  }
  std::string_view rest = text->bytes;
  const std::string_view cut = what->bytes;
  if (!cut.empty()) {
    while (leading && rest.starts_with(cut)) {
      rest.remove_prefix(cut.size());
    }
    while (trailing && rest.ends_with(cut)) {
      rest.remove_suffix(cut.size());
    }
  }
  return Variant(std::string(rest));
}

std::optional<Variant> TrimBoth(std::span<const Variant> args, int charset_id) {
  return Trim(args, charset_id, true, true);
}
std::optional<Variant> TrimLeading(std::span<const Variant> args, int charset_id) {
  return Trim(args, charset_id, true, false);
}
std::optional<Variant> TrimTrailing(std::span<const Variant> args, int charset_id) {
  return Trim(args, charset_id, false, true);
}

// POSITION(what, text [, start]): the unit where `what` first stands at or after `start`, from 1;
// 0 when it does not. An empty one stands at `start` while that is within the text or just
// past it. A start below 1 is the server's error.
std::optional<Variant> Position(std::span<const Variant> args, int charset_id) {
  if (AnyNull(args)) {
    return NullOf(args, charset_id);
  }
  std::string what_digits;
  std::string digits;
  const std::optional<Text> what = TextOf(args[0], charset_id, what_digits);
  const std::optional<Text> text = TextOf(args[1], charset_id, digits);
  const std::optional<std::int64_t> start = args.size() > 2 ? PositionOf(IntegerOf(args[2])) : 1;
  if (!what || !text || !start || *start < 1 || MixesIntegerWithOtherText(*what, *text)) {
    return std::nullopt;
  }
  // Either text in code points makes both count so; ASCII is the same in both.
  const TextUnits units = what->units == TextUnits::kCodePoints ? TextUnits::kCodePoints : text->units;
  const std::string_view haystack = text->bytes;
  if (*start - 1 > UnitCount(haystack, units)) {
    return Variant(std::int32_t{0});
  }
  const std::size_t from = ByteSpan(text->bytes, units, *start - 1, 0).first;
  const std::size_t found = haystack.find(what->bytes, from);
  if (found == std::string_view::npos) {
    return Variant(std::int32_t{0});
  }
  const std::string_view before = haystack.substr(0, found);
  const std::size_t count = units == TextUnits::kBytes ? before.size() : base::Utf8CharCount(before);
  return Variant(static_cast<std::int32_t>(count + 1));
}

// The server's text results are VARCHARs: a longer one is a BLOB or its error.
std::optional<Variant> TextResult(std::string text) {
  if (text.size() > kMaxVarcharBytes) {
    return std::nullopt;
  }
  return Variant(std::move(text));
}

// The units of two texts counted together: either in code points makes both so.
TextUnits JointUnits(const Text& a, const Text& b) {
  return a.units == TextUnits::kCodePoints ? TextUnits::kCodePoints : b.units;
}

// LPAD and RPAD: the text cut or filled to `length` units with copies of the filler (a blank by
// default); an empty filler fills nothing. A negative length is the server's error.
std::optional<Variant> Pad(std::span<const Variant> args, int charset_id, bool left) {
  if (AnyNull(args)) {
    return NullOf(args, charset_id);
  }
  std::string digits;
  std::string filler_digits;
  const std::optional<Text> text = TextOf(args[0], charset_id, digits);
  const std::optional<std::int64_t> length = PositionOf(IntegerOf(args[1]));
  const std::optional<Text> filler =
      args.size() > 2 ? TextOf(args[2], charset_id, filler_digits) : Text{" ", TextUnits::kBytes, false};
  if (!text || !filler || !length || *length < 0 || *length > static_cast<std::int64_t>(kMaxVarcharBytes) ||
      MixesIntegerWithOtherText(*text, *filler)) {
    return std::nullopt;
  }
  const TextUnits units = JointUnits(*text, *filler);
  const std::int64_t have = UnitCount(text->bytes, units);
  if (*length <= have) {
    return Variant(std::string(text->bytes.substr(0, ByteSpan(text->bytes, units, 0, *length).second)));
  }
  if (filler->bytes.empty()) {
    return Variant(std::string(text->bytes));
  }
  // Built in place: a loop pads on every pass.
  const std::int64_t filler_units = UnitCount(filler->bytes, units);
  std::string out;
  out.reserve(text->bytes.size() + static_cast<std::size_t>(*length - have) * 4);
  if (!left) {
    out.append(text->bytes);
  }
  for (std::int64_t missing = *length - have; missing > 0; missing -= filler_units) {
    const std::int64_t take = std::min(missing, filler_units);
    out.append(filler->bytes.substr(0, ByteSpan(filler->bytes, units, 0, take).second));
  }
  if (left) {
    out.append(text->bytes);
  }
  return TextResult(std::move(out));
}

std::optional<Variant> Lpad(std::span<const Variant> args, int charset_id) {
  return Pad(args, charset_id, true);
}
std::optional<Variant> Rpad(std::span<const Variant> args, int charset_id) {
  return Pad(args, charset_id, false);
}

// REPLACE(text, what, by): every copy of `what` from the left, none overlapping; an empty one
// replaces nothing.
std::optional<Variant> Replace(std::span<const Variant> args, int charset_id) {
  if (AnyNull(args)) {
    return NullOf(args, charset_id);
  }
  std::string digits[3];
  const std::optional<Text> text = TextOf(args[0], charset_id, digits[0]);
  const std::optional<Text> what = TextOf(args[1], charset_id, digits[1]);
  const std::optional<Text> by = TextOf(args[2], charset_id, digits[2]);
  // The server sizes its result by the texts' types: an integer's is its own.
  if (!text || !what || !by || text->from_integer || what->from_integer || by->from_integer) {
    return std::nullopt;
  }
  if (what->bytes.empty()) {
    return Variant(std::string(text->bytes));
  }
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = text->bytes.find(what->bytes); at != std::string_view::npos;
       at = text->bytes.find(what->bytes, from)) {
    out.append(text->bytes.substr(from, at - from));
    out.append(by->bytes);
    from = at + what->bytes.size();
    if (out.size() > kMaxVarcharBytes) {
      return std::nullopt;
    }
  }
  out.append(text->bytes.substr(from));
  return TextResult(std::move(out));
}

// LEFT and RIGHT: the first or last `count` units; a negative count is the server's error.
std::optional<Variant> Side(std::span<const Variant> args, int charset_id, bool left) {
  if (AnyNull(args)) {
    return NullOf(args, charset_id);
  }
  std::string digits;
  const std::optional<Text> text = TextOf(args[0], charset_id, digits);
  const std::optional<std::int64_t> count = PositionOf(IntegerOf(args[1]));
  if (!text || !count || *count < 0) {
    return std::nullopt;
  }
  const std::int64_t have = UnitCount(text->bytes, text->units);
  const std::int64_t from = left ? 0 : std::max<std::int64_t>(0, have - *count);
  const auto [start, end] = ByteSpan(text->bytes, text->units, from, left ? *count : have);
  return Variant(std::string(text->bytes.substr(start, end - start)));
}

std::optional<Variant> Left(std::span<const Variant> args, int charset_id) {
  return Side(args, charset_id, true);
}
std::optional<Variant> Right(std::span<const Variant> args, int charset_id) {
  return Side(args, charset_id, false);
}

std::optional<Variant> Reverse(std::span<const Variant> args, int charset_id) {
  if (AnyNull(args)) {
    return NullOf(args, charset_id);
  }
  std::string digits;
  const std::optional<Text> text = TextOf(args[0], charset_id, digits);
  if (!text) {
    return std::nullopt;
  }
  std::string out;
  out.reserve(text->bytes.size());
  if (text->units == TextUnits::kBytes) {
    out.assign(text->bytes.rbegin(), text->bytes.rend());
    return Variant(std::move(out));
  }
  // Code point by code point from the end; continuation bytes stay with their lead byte.
  std::size_t end = text->bytes.size();
  while (end > 0) {
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text->bytes[start]) & 0xC0) == 0x80) {
      --start;
    }
    out.append(text->bytes.substr(start, end - start));
    end = start;
  }
  return Variant(std::move(out));
}

// ASCII_VAL gives a SMALLINT: 0 for an empty text; a first character beyond ASCII is the server's.
std::optional<Variant> AsciiVal(std::span<const Variant> args, int charset_id) {
  if (AnyNull(args)) {
    return NullOf(args, charset_id);
  }
  std::string digits;
  const std::optional<Text> text = TextOf(args[0], charset_id, digits);
  if (!text || (!text->bytes.empty() && static_cast<unsigned char>(text->bytes.front()) >= 0x80)) {
    return std::nullopt;
  }
  return Variant(static_cast<std::int16_t>(text->bytes.empty() ? 0 : text->bytes.front()));
}

// ASCII_CHAR of a code from 1 to 127; the others (NUL, the bytes beyond ASCII) are the server's.
std::optional<Variant> AsciiChar(std::span<const Variant> args, int charset_id) {
  if (AnyNull(args)) {
    return NullOf(args, charset_id);
  }
  const std::optional<Integer> code = IntegerOf(args[0]);
  if (!code || code->value < 1 || code->value > 127) {
    return std::nullopt;
  }
  return Variant(std::string(1, static_cast<char>(code->value)));
}

// SIGN of an integer is a SMALLINT.
std::optional<Variant> Sign(std::span<const Variant> args, int charset_id) {
  if (AnyNull(args)) {
    return NullOf(args, charset_id);
  }
  const std::optional<Integer> a = IntegerOf(args[0]);
  if (!a) {
    return std::nullopt;
  }
  return Variant(static_cast<std::int16_t>(a->value > 0 ? 1 : a->value < 0 ? -1 : 0));
}

// The day a date-time value stands for as the server gets it: its time rounded to the server's
// ten-thousandths of a second, carrying into the next day. None before 1899-12-31, where the
// block's day serials count differently, and past the server's last day.
std::optional<base::DateParts> ServerDay(const Variant& value) {
  if (value.Type() != VarType::kDate) {
    return std::nullopt;
  }
  constexpr std::int64_t kTicksPerDay = 864'000'000;
  constexpr double kLastDay = 2'958'465;  // 9999-12-31
  const double serial = value.ToDateTime();
  if (!(serial >= 1 && serial < kLastDay)) {
    return std::nullopt;
  }
  double day = std::trunc(serial);
  if (std::llround((serial - day) * kTicksPerDay) >= kTicksPerDay) {
    day += 1;
  }
  return base::DecodeDate(day);
}

// EXTRACT's parts of the day, each a SMALLINT: the week day counts from Sunday as 0, the year day
// from 1 January as 0. The time of day is the server's: a value without a day part is a TIME
// there, which has no day parts.
enum class DayPart { kYear, kMonth, kDay, kWeekDay, kYearDay };

template <DayPart kPart>
std::optional<Variant> Extract(std::span<const Variant> args, int) {
  // A NULL reaches the server as a NULL text, which has no day parts: the server's error.
  if (AnyNull(args)) {
    return std::nullopt;
  }
  const std::optional<base::DateParts> day = ServerDay(args[0]);
  if (!day) {
    return std::nullopt;
  }
  int part = 0;
  switch (kPart) {
    case DayPart::kYear:
      part = day->year;
      break;
    case DayPart::kMonth:
      part = day->month;
      break;
    case DayPart::kDay:
      part = day->day;
      break;
    case DayPart::kWeekDay:
      part = base::DayOfWeek(base::EncodeDate(day->year, day->month, day->day)) - 1;
      break;
    case DayPart::kYearDay:
      part = static_cast<int>(base::EncodeDate(day->year, day->month, day->day) -
                              base::EncodeDate(day->year, 1, 1));
      break;
  }
  return Variant(static_cast<std::int16_t>(part));
}

// Where the server makes one type of several values (COALESCE, IIF): integers give a BIGINT when
// one is, texts the longest VARCHAR (every text of the block reaches it typed so, literals aside),
// booleans a BOOLEAN. A NULL value may be a variable's, which the server takes for a VARCHAR: with
// a result of another kind it is the server's, as are values of any other kind or of several.
enum class Kind { kNull, kInteger, kBigint, kText, kBoolean, kOther };

Kind KindOf(const Variant& value, int charset_id) {
  if (value.IsNull()) {
    return Kind::kNull;
  }
  if (const std::optional<Integer> integer = IntegerOf(value)) {
    return integer->wide ? Kind::kBigint : Kind::kInteger;
  }
  if (value.Type() == VarType::kBoolean) {
    return Kind::kBoolean;
  }
  std::string digits;
  return value.Type() == VarType::kString && TextOf(value, charset_id, digits) ? Kind::kText : Kind::kOther;
}

std::optional<Variant> CommonValue(const Variant& chosen, std::span<const Variant> all, int charset_id) {
  bool any_null = false;
  bool wide = false;
  std::optional<Kind> kind;
  for (const Variant& value : all) {
    Kind k = KindOf(value, charset_id);
    if (k == Kind::kOther) {
      return std::nullopt;
    }
    if (k == Kind::kNull) {
      any_null = true;
      continue;
    }
    wide = wide || k == Kind::kBigint;
    k = k == Kind::kBigint ? Kind::kInteger : k;
    if (kind && *kind != k) {
      return std::nullopt;
    }
    kind = k;
  }
  if (chosen.IsNull()) {
    return Variant::Null();
  }
  if (*kind == Kind::kInteger) {
    if (any_null) {
      return std::nullopt;
    }
    return IntegerResult(IntegerOf(chosen)->value, wide);
  }
  if (*kind == Kind::kBoolean && any_null) {
    return std::nullopt;
  }
  return chosen;
}

// COALESCE and IIF are compiled as calls only where every value they may pass over is a variable
// or a literal (see the compiler's SqlFunction): the server would not compute those it skips, so
// computing them first must be unable to fail.
std::optional<Variant> Coalesce(std::span<const Variant> args, int charset_id) {
  for (const Variant& value : args) {
    if (!value.IsNull()) {
      return CommonValue(value, args, charset_id);
    }
  }
  return Variant::Null();
}

// IIF(condition, a, b): a NULL condition takes b. The server gets the condition cast, since a
// NULL reaches it as a text.
std::optional<Variant> Iif(std::span<const Variant> args, int charset_id) {
  const Variant& condition = args[0];
  if (!condition.IsNull() && condition.Type() != VarType::kBoolean) {
    return std::nullopt;
  }
  const bool taken = !condition.IsNull() && condition.ToBoolean();
  return CommonValue(taken ? args[1] : args[2], args.subspan(1), charset_id);
}

// NULLIF(a, b) is a, or NULL where it equals b: integers by value, texts when they are the same
// but for trailing blanks (equal under every collation). Texts that differ may still be equal under
// the collation, unless one of them is blank and the other has letters of ASCII alone.
std::optional<Variant> Nullif(std::span<const Variant> args, int charset_id) {
  const Variant& b = args[1];
  if (args[0].IsNull()) {
    return NullOf(args, charset_id);
  }
  const Kind kind = KindOf(args[0], charset_id);
  if (kind == Kind::kOther || kind == Kind::kBoolean) {
    return std::nullopt;
  }
  // As the server types it.
  const Variant a =
      kind == Kind::kText ? args[0] : IntegerResult(IntegerOf(args[0])->value, kind == Kind::kBigint);
  if (b.IsNull()) {
    return a;
  }
  const Kind other = KindOf(b, charset_id);
  if (kind == Kind::kText && other == Kind::kText) {
    const auto unpadded = [](std::string_view text) {
      return text.substr(0, text.find_last_not_of(' ') + 1);
    };
    const std::string_view x = unpadded(a.StringValue());
    const std::string_view y = unpadded(b.StringValue());
    if (x == y) {
      return Variant::Null();
    }
    const auto printable = [](std::string_view text) {
      return std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7F; });
    };
    if ((x.empty() && printable(y)) || (y.empty() && printable(x))) {
      return a;
    }
    return std::nullopt;
  }
  if ((kind == Kind::kInteger || kind == Kind::kBigint) &&
      (other == Kind::kInteger || other == Kind::kBigint)) {
    return IntegerOf(a)->value == IntegerOf(b)->value ? Variant::Null() : a;
  }
  return std::nullopt;
}

// MOD and ABS are no reserved words: a database may declare a function of either name.
constexpr TSqlFunction kFunctions[] = {
    {"MOD", 2, 2, Mod, {"MOD(?, ?)", ""}, true},
    {"ABS", 1, 1, Abs, {"ABS(?)", ""}, true},
    {"UPPER", 1, 1, Upper, {"UPPER(?)", ""}, false},
    {"LOWER", 1, 1, Lower, {"LOWER(?)", ""}, false},
    {"CHAR_LENGTH", 1, 1, CharLength, {"CHAR_LENGTH(?)", ""}, false},
    {"CHARACTER_LENGTH", 1, 1, CharLength, {"CHARACTER_LENGTH(?)", ""}, false},
    {"OCTET_LENGTH", 1, 1, OctetLength, {"OCTET_LENGTH(?)", ""}, false},
    {"SUBSTRING", 2, 3, Substring, {"SUBSTRING(? FROM ?)", "SUBSTRING(? FROM ? FOR ?)"}, false},
    {"TRIM BOTH", 1, 2, TrimBoth, {"TRIM(BOTH FROM ?)", "TRIM(BOTH ? FROM ?)"}, false},
    {"TRIM LEADING", 1, 2, TrimLeading, {"TRIM(LEADING FROM ?)", "TRIM(LEADING ? FROM ?)"}, false},
    {"TRIM TRAILING", 1, 2, TrimTrailing, {"TRIM(TRAILING FROM ?)", "TRIM(TRAILING ? FROM ?)"}, false},
    {"POSITION", 2, 3, Position, {"POSITION(?, ?)", "POSITION(?, ?, ?)"}, false},
    {"LPAD", 2, 3, Lpad, {"LPAD(?, ?)", "LPAD(?, ?, ?)"}, true},
    {"RPAD", 2, 3, Rpad, {"RPAD(?, ?)", "RPAD(?, ?, ?)"}, true},
    {"REPLACE", 3, 3, Replace, {"REPLACE(?, ?, ?)", ""}, true},
    {"LEFT", 2, 2, Left, {"LEFT(?, ?)", ""}, false},
    {"RIGHT", 2, 2, Right, {"RIGHT(?, ?)", ""}, false},
    {"REVERSE", 1, 1, Reverse, {"REVERSE(?)", ""}, true},
    {"ASCII_VAL", 1, 1, AsciiVal, {"ASCII_VAL(?)", ""}, true},
    {"ASCII_CHAR", 1, 1, AsciiChar, {"ASCII_CHAR(?)", ""}, true},
    {"SIGN", 1, 1, Sign, {"SIGN(?)", ""}, true},
    {"EXTRACT YEAR", 1, 1, Extract<DayPart::kYear>, {"EXTRACT(YEAR FROM ?)", ""}, false},
    {"EXTRACT MONTH", 1, 1, Extract<DayPart::kMonth>, {"EXTRACT(MONTH FROM ?)", ""}, false},
    {"EXTRACT DAY", 1, 1, Extract<DayPart::kDay>, {"EXTRACT(DAY FROM ?)", ""}, false},
    {"EXTRACT WEEKDAY", 1, 1, Extract<DayPart::kWeekDay>, {"EXTRACT(WEEKDAY FROM ?)", ""}, false},
    {"EXTRACT YEARDAY", 1, 1, Extract<DayPart::kYearDay>, {"EXTRACT(YEARDAY FROM ?)", ""}, false},
    {"NULLIF", 2, 2, Nullif, {"NULLIF(?, ?)", ""}, false},
    {"COALESCE", 2, 3, Coalesce, {"COALESCE(?, ?)", "COALESCE(?, ?, ?)"}, false},
    {"IIF", 3, 3, Iif, {"IIF(CAST(? AS BOOLEAN), ?, ?)", ""}, false},
};

constexpr std::size_t kMostArgs = 3;

// The arguments of a call, first first: a variable count is on top of them.
std::span<const Variant> PopArgs(EvalStack& stack, const TSqlFunction& function,
                                 std::array<Variant, kMostArgs>& slots) {
  int count = function.min_args;
  if (function.min_args != function.max_args) {
    count = std::clamp(PopArg(stack).ToInt32(), function.min_args, function.max_args);
  }
  const auto n = static_cast<std::size_t>(count);
  for (std::size_t i = n; i > 0; --i) {
    slots[i - 1] = PopArg(stack);
  }
  return {slots.data(), n};
}

// Verification: the server's value of the call must be the one the block computed, of the same
// type. Raises FastRoadMismatch where it is not or where the server refuses the call.
void VerifyWithServer(const TSqlFunction& function, std::span<const Variant> args, BlockHost& host,
                      const Variant& local) {
  const auto text = [](const Variant& v) {
    if (v.IsNull()) {
      return std::string("NULL");
    }
    std::string shown = v.ToString();
    shown.insert(0, 1, '\'');
    shown += "' (type " + std::to_string(static_cast<int>(v.Type())) + (v.IsMarked() ? ", marked)" : ")");
    return shown;
  };
  // The road to the server types a NULL as a text, which some of these refuse where the block's
  // variable holds a NULL number: a NULL result of a NULL argument is the block's own. The server's
  // engine dies of a division trap on the smallest BIGINT's MOD by -1, which the block gives as 0.
  if ((local.IsNull() && AnyNull(args)) ||
      (function.compute == Mod && IntegerOf(args[0])->value == std::numeric_limits<std::int64_t>::min())) {
    return;
  }
  const std::string call(function.CallText(args.size()));
  Variant server;
  try {
    server = host.ServerFunctionValue(call, std::vector<Variant>(args.begin(), args.end()));
  } catch (const std::exception& error) {
    throw FastRoadMismatch("the block computes " + call + " as " + text(local) +
                           " where the server fails: " + error.what());
  }
  const bool same = server.Type() == local.Type() && server.IsMarked() == local.IsMarked() &&
                    (server.IsNull() || VarEquals(server, local));
  if (!same) {
    throw FastRoadMismatch("the block computes " + call + " as " + text(local) + " where the server gives " +
                           text(server));
  }
}

void Call(const TSqlFunction& function, EvalStack& stack, BlockHost* host, Variant& result) {
  std::array<Variant, kMostArgs> slots;
  const std::span<const Variant> args = PopArgs(stack, function, slots);
  const std::optional<int> charset_id =
      host != nullptr ? host->LocalSqlCharsetId(function.name, function.name_can_be_declared) : -1;
  if (charset_id) {
    if (std::optional<Variant> value = function.compute(args, *charset_id)) {
      // Without a connection (-1) there is no server to ask.
      if (*charset_id >= 0 && host->VerifiesFastRoads()) {
        VerifyWithServer(function, args, *host, *value);
      }
      result = *std::move(value);
      return;
    }
  }
  if (host == nullptr) {
    throw std::runtime_error("There is no active connection.");
  }
  result = host->ServerFunctionValue(std::string(function.CallText(args.size())),
                                     std::vector<Variant>(args.begin(), args.end()));
}

TQVSBlockFunctions MakeRegistry() {
  TQVSBlockFunctions functions;
  for (const TSqlFunction& function : kFunctions) {
    const std::int32_t count =
        function.min_args == function.max_args ? function.min_args : -function.min_args;
    functions.AddFunction(
        function.name, count, 0, 0, "",
        [&function](EvalStack& stack, BlockHost* host, Variant& result) {
          Call(function, stack, host, result);
        },
        function.max_args);
  }
  return functions;
}

}  // namespace

const TSqlFunction* FindSqlFunction(std::string_view name) {
  for (const TSqlFunction& function : kFunctions) {
    if (base::AsciiSameText(function.name, name)) {
      return &function;
    }
  }
  return nullptr;
}

const TQVSBlockFunctions& SqlFunctionRegistry() {
  static const TQVSBlockFunctions functions = MakeRegistry();
  return functions;
}

}  // namespace qvs
