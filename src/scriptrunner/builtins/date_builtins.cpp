// Date and time built-ins and the two explicit type casts.
#include <cmath>
#include <limits>
#include <optional>

#include "base/numbers/string_convert.h"
#include "base/text/ascii_case.h"
#include "base/time/date_serial.h"
#include "base/time/format_datetime.h"
#include "scriptrunner/block/vm/typed_value.h"
#include "scriptrunner/block/vm/variant_text.h"
#include "scriptrunner/builtins/builtin_args.h"
#include "scriptrunner/builtins/builtin_families.h"
#include "scriptrunner/toolbox/system_helpers.h"

namespace qvs {
namespace {

constexpr std::string_view kNoParameters = "** No parameters expected **";

// Type codes of qvsc_Cast and qvsc_CastEx.
enum CastType : int {
  kCastInteger = 1,
  kCastDouble = 2,
  kCastString = 3,
  kCastTimestamp = 4,
  kCastDate = 5,
  kCastTime = 6,
  kCastInt64 = 7,
};

void Date(EvalStack&, BlockHost*, Variant& result) {
  result = Variant::Date(base::Today());
}

void Now(EvalStack&, BlockHost*, Variant& result) {
  result = Variant::Date(base::Now());
}

void Time(EvalStack&, BlockHost*, Variant& result) {
  result = Variant::Date(base::TimeOf(base::Now()));
}

// Counts from 2^31 up come out negative: 3000000000 is returned as -1294967296.
void GetTickCount(EvalStack&, BlockHost*, Variant& result) {
  // Wraps at 2^32 like the system counter it stands for.
  result = Variant(static_cast<std::int32_t>(static_cast<std::uint32_t>(GetTickCountMs())));
}

void DayOfWeek(EvalStack& stack, BlockHost*, Variant& result) {
  result = Variant(static_cast<std::int32_t>(base::DayOfWeek(PopArg(stack).ToDateTime())));
}

// An argument that names no whole variable arrives as null and is skipped without an error, so the
// other parts are still stored.
void StoreInto(TVar* var, int value) {
  if (var != nullptr) {
    StoreTyped(*var, Variant(static_cast<std::int32_t>(value)));
  }
}

// Arguments leave the stack last first, so the three variables come off before the date. The date
// is decoded before anything is stored; if it does not convert, the variables keep their values.
// The parts go out only through the variables, and the function's own result is null.
void DecodeDate(EvalStack& stack, BlockHost*, Variant& result) {
  TVar* day = PopArgVar(stack);
  TVar* month = PopArgVar(stack);
  TVar* year = PopArgVar(stack);
  const base::DateParts parts = base::DecodeDate(PopArg(stack).ToDateTime());
  StoreInto(year, parts.year);
  StoreInto(month, parts.month);
  StoreInto(day, parts.day);
  result = Variant::Null();
}

void EncodeDate(EvalStack& stack, BlockHost*, Variant& result) {
  const Variant day_arg = PopArg(stack);
  const Variant month_arg = PopArg(stack);
  const Variant year_arg = PopArg(stack);
  int year = 0;
  int month = 0;
  int day = 0;
  // Only the three integer conversions are guarded: a part that does not convert gives null. The
  // encoding at the end is outside the try, so an error raised there would reach the caller.
  try {
    year = year_arg.ToInt32();
    month = month_arg.ToInt32();
    day = day_arg.ToInt32();
  } catch (const VariantError&) {
    result = Variant::Null();
    return;
  }
  // Two-digit years fall in 1950 to 2049: 49 becomes 2049 and 50 becomes 1950. Negative years and
  // years from 100 up pass unchanged.
  if (year >= 0 && year < 50) {
    year += 2000;
  } else if (year >= 50 && year < 100) {
    year += 1900;
  }
  result = Variant::Date(base::EncodeDate(year, month, day));
}

void FormatDateTime(EvalStack& stack, BlockHost*, Variant& result) {
  const Variant value = PopArg(stack);
  const std::string pattern = PopArg(stack).ToString();
  // A null or empty value is formatted as serial 0 instead of going through the double conversion.
  const double serial = IsNullOrEmpty(value) ? 0.0 : value.ToDouble();
  result = Variant(base::FormatDateTime(pattern, serial, BlockValueSettings()));
}

std::int64_t TruncateToInt64(double value) {
  // Cuts towards zero: 2.9 gives 2 and -2.9 gives -2. The range test below is written as a
  // negation so that NaN, which fails both comparisons, is refused too; casting such a value to an
  // integer would be undefined.
  const double whole = std::trunc(value);
  // 2^63 itself does not fit; every double below it does.
  if (!(whole >= -9223372036854775808.0 && whole < 9223372036854775808.0)) {
    throw VariantError("Could not convert variant of type (Double) into type (Int64)");
  }
  return static_cast<std::int64_t>(whole);
}

// Blanks around the number are allowed. Other text raises an error, which Cast lets through and
// CastEx turns into its default.
std::int64_t ParseInt64(const Variant& value) {
  if (const auto n = base::TryStrToInt64(base::TrimView(value.StringValue()))) {
    return *n;
  }
  throw VariantError("Could not convert variant of type (String) into type (Int64)");
}

// The 64-bit cast as marked text; none for kinds that have no integer form.
std::optional<Variant> CastToInt64(const Variant& value) {
  switch (value.Type()) {
    case VarType::kEmpty:
    case VarType::kNull:
      return Variant::LargeInt(0);
    case VarType::kSmallInt:
    // Singles share the 32-bit conversion with the integers and booleans; only doubles and dates
    // take the 64-bit truncation below.
    case VarType::kInteger:
    case VarType::kSingle:
    case VarType::kBoolean:
      return Variant::LargeInt(value.ToInt32());
    case VarType::kInt64:
      return Variant::LargeInt(value.ToInt64());
    case VarType::kDecimal:
      return Variant::LargeInt(value.DecimalValue().Trunc());
    case VarType::kDouble:
    case VarType::kDate:
      return Variant::LargeInt(TruncateToInt64(value.ToDouble()));
    case VarType::kString:
      return Variant::LargeInt(ParseInt64(value));
    default:
      return std::nullopt;
  }
}

// The same cast with its errors raised; shared by both casts for the codes they treat alike.
std::optional<Variant> CastCommon(const Variant& value, int type) {
  switch (type) {
    // The date and time codes give a plain double, the same as the double code; only the timestamp
    // code gives a date value.
    case kCastDouble:
    case kCastDate:
    case kCastTime:
      return Variant(value.ToDouble());
    case kCastString:
      return Variant(value.ToString());
    case kCastTimestamp:
      return Variant::Date(value.ToDateTime());
    case kCastInt64:
      // A kind without an integer form becomes null here. That null counts as a result, so neither
      // caller falls back to its own substitute.
      return CastToInt64(value).value_or(Variant::Null());
    default:
      // No result means a code not handled here, which includes the 32-bit integer code. Both
      // callers take that one first, each by its own rules.
      return std::nullopt;
  }
}

// The type code is the last argument and so comes off first. A null code counts as 0, which
// matches no cast, and the value is then returned unchanged, as for any unknown code. Conversion
// errors are not caught here.
void Cast(EvalStack& stack, BlockHost*, Variant& result) {
  const int type = IntArg(PopArg(stack));
  const Variant value = PopArg(stack);
  if (type == kCastInteger) {
    result = Variant(value.ToInt32());
    return;
  }
  result = CastCommon(value, type).value_or(value);
}

// No result stands for a value that does not fit or has no integer form, and CastEx then keeps its
// default. The conversions used here can still raise, so this relies on the try block in CastEx.
std::optional<Variant> CastExInteger(const Variant& value) {
  switch (value.Type()) {
    case VarType::kEmpty:
    case VarType::kNull:
      return Variant(0);
    case VarType::kSmallInt:
    case VarType::kInteger:
    case VarType::kSingle:
    case VarType::kBoolean:
      return Variant(value.ToInt32());
    case VarType::kDouble:
    case VarType::kDecimal:
    case VarType::kDate: {
      const std::int64_t n = value.Type() == VarType::kDecimal ? value.DecimalValue().Trunc()
                                                               : TruncateToInt64(value.ToDouble());
      // The check comes after truncation: 2147483647.9 is cut to 2147483647 and fits, while
      // 2147483648.0 does not.
      if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
      }
      return Variant(static_cast<std::int32_t>(n));
    }
    case VarType::kString:
      if (const auto n = base::TryStrToInt(base::TrimView(value.StringValue()))) {
        return Variant(*n);
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// Never raises: any failure, and any unknown code, gives the default.
void CastEx(EvalStack& stack, BlockHost*, Variant& result) {
  Variant fallback = PopArg(stack);
  const Variant type_arg = PopArg(stack);
  const Variant value = PopArg(stack);
  // The default is in place before any conversion runs, so a cast without a result needs no branch
  // of its own.
  result = fallback;
  try {
    const int type = IntArg(type_arg);
    const std::optional<Variant> cast = type == kCastInteger ? CastExInteger(value) : CastCommon(value, type);
    if (cast) {
      result = *cast;
    }
  } catch (const std::exception&) {
    result = std::move(fallback);
  }
}

// Each handler pops exactly as many arguments as its row declares, so a change to one needs the
// same change to the other.
const BuiltinEntry kDateBuiltins[] = {
    {"qvsc_Date", 0, kNoParameters, Date},
    {"qvsc_Now", 0, kNoParameters, Now},
    {"qvsc_Time", 0, kNoParameters, Time},
    {"qvsc_GetTickCount", 0, kNoParameters, GetTickCount},
    {"qvsc_DayOfWeek", 1, "\"Date : DateTime\"", DayOfWeek},
    {"qvsc_DecodeDate", 4,
     "\"Date : variant\", \"var Year : integer\", \"var Month :integer\", \"var Day : integer\"", DecodeDate},
    {"qvsc_EncodeDate", 3, "\"Year : integer\", \"Month :integer\", \"Day : integer\"", EncodeDate},
    {"qvsc_FormatDateTime", 2, "\"Format : string\", \"DateTime : variant\"", FormatDateTime},
    {"qvsc_Cast", 2, "\"Value : variant\", \"CastToType : integer\"", Cast},
    {"qvsc_CastEx", 3, "\"Value : variant\", \"CastToType : integer\", \"DefaultValue : variant\"", CastEx},
};

}  // namespace

void RegisterDateBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kDateBuiltins);
}

}  // namespace qvs
