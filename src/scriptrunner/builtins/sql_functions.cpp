#include "scriptrunner/builtins/sql_functions.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "base/text/ascii_case.h"
#include "base/text/utf8.h"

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

// MOD(a, b): the remainder with the sign of a, typed as a. A zero divisor is the server's error;
// a divisor of -1 gives 0 without dividing, where the smallest BIGINT would overflow.
std::optional<Variant> Mod(std::span<const Variant> args, int) {
  if (AnyNull(args)) {
    return Variant::Null();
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
std::optional<Variant> Abs(std::span<const Variant> args, int) {
  if (AnyNull(args)) {
    return Variant::Null();
  }
  const std::optional<Integer> a = IntegerOf(args[0]);
  if (!a || a->value == std::numeric_limits<std::int64_t>::min()) {
    return std::nullopt;
  }
  return Variant::LargeInt(a->value < 0 ? -a->value : a->value);
}

std::optional<Variant> ChangeCase(std::span<const Variant> args, int charset_id, bool upper) {
  if (AnyNull(args)) {
    return Variant::Null();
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
    return Variant::Null();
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
    return Variant::Null();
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
    return Variant::Null();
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
    return Variant::Null();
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
    return Variant::Null();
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

void Call(const TSqlFunction& function, EvalStack& stack, BlockHost* host, Variant& result) {
  std::array<Variant, kMostArgs> slots;
  const std::span<const Variant> args = PopArgs(stack, function, slots);
  const std::optional<int> charset_id =
      host != nullptr ? host->LocalSqlCharsetId(function.name, function.name_can_be_declared) : -1;
  if (charset_id) {
    if (std::optional<Variant> value = function.compute(args, *charset_id)) {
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
    functions.AddFunction(function.name, count, 0, 0, "",
                          [&function](EvalStack& stack, BlockHost* host, Variant& result) {
                            Call(function, stack, host, result);
                          });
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
