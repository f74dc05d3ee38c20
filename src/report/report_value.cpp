/*
 * Converts dynamically typed report values from one kind to another and carries out the arithmetic
 * and ordering of expressions on them. Add joins text first when either side is text; otherwise a
 * null operand makes an arithmetic result null. Add, Subtract and Multiply then try exact money
 * before the shared integer-or-float path, with Add and Subtract handling dates in between. Money
 * and calendar errors that the base library raises during arithmetic are turned into ReportError,
 * so an expression fails with the engine's own error type.
 */
#include "report/report_value.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/numbers/format_float.h"
#include "base/numbers/string_convert.h"
#include "base/time/date_serial.h"
#include "base/time/format_datetime.h"

namespace report {
namespace {

std::string TypeName(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::kNull:
      return "null";
    case Value::Kind::kBool:
      return "boolean";
    case Value::Kind::kInteger:
      return "integer";
    case Value::Kind::kFloat:
      return "float";
    case Value::Kind::kMoney:
      return "money";
    case Value::Kind::kDateTime:
      return "date";
    case Value::Kind::kString:
      return "string";
    case Value::Kind::kBytes:
      return "binary";
  }
  return "?";
}

[[noreturn]] void Mismatch(const char* op, const Value& a, const Value& b) {
  throw ReportError(std::string("cannot apply '") + op + "' to " + TypeName(a) + " and " + TypeName(b));
}

bool BothInteger(const Value& a, const Value& b) {
  return a.kind() == Value::Kind::kInteger && b.kind() == Value::Kind::kInteger;
}

// Money stays exact when both sides are money or one is an integer.
bool MoneyPair(const Value& a, const Value& b) {
  const auto k1 = a.kind();
  const auto k2 = b.kind();
  return (k1 == Value::Kind::kMoney || k1 == Value::Kind::kInteger) &&
         (k2 == Value::Kind::kMoney || k2 == Value::Kind::kInteger) &&
         (k1 == Value::Kind::kMoney || k2 == Value::Kind::kMoney);
}

// Expects an operand that passed MoneyPair. Another kind would go through AsInteger, which rounds
// a float and so loses its fraction.
Money AsMoney(const Value& v) {
  if (v.kind() == Value::Kind::kMoney) {
    return std::get<Money>(v.data());
  }
  return Money::FromInt64(v.AsInteger());
}

// Money arithmetic raises the base library's error; report it as the report's own.
template <typename Op>
Value MoneyOp(Op op) {
  // The operation arrives as a callable so that it runs inside this try, together with the
  // integer-to-money conversions in AsMoney.
  try {
    return Value(op());
  } catch (const base::CurrencyError& e) {
    throw ReportError(e.what());
  }
}

// Date arithmetic that leaves the calendar fails where the expression is, not later when the result prints.
Value DateResult(double serial) {
  // The decoded parts are dropped; the call is made just for the error it raises on a serial
  // outside the calendar.
  try {
    (void)base::DecodeDateTime(serial);
  } catch (const base::ConvertError&) {
    throw ReportError("date out of range: " + base::FloatToStr(serial, base::InvariantFormatSettings()));
  }
  return Value(DateTime{serial});
}

// Dates count as numbers here, unlike in IsNumber, because their serial can be calculated with.
// Booleans do not, so true + 1 is a mismatch.
bool Numeric(const Value& v) {
  return v.IsNumber() || v.kind() == Value::Kind::kDateTime;
}

// int_op stores its result through the pointer and returns false on overflow; the same operands
// are then computed again as floats. So 9223372036854775807 + 1 gives a float near 9.22e18 instead
// of wrapping round. An integer mixed with a float goes straight to float_op.
template <typename IntOp, typename FloatOp>
Value Arithmetic(const char* name, const Value& a, const Value& b, IntOp int_op, FloatOp float_op) {
  if (a.IsNull() || b.IsNull()) {
    return {};
  }
  if (!Numeric(a) || !Numeric(b)) {
    Mismatch(name, a, b);
  }
  if (BothInteger(a, b)) {
    std::int64_t out = 0;
    if (!int_op(a.AsInteger(), b.AsInteger(), &out)) {
      return Value(float_op(a.AsFloat(), b.AsFloat()));
    }
    return Value(out);
  }
  return Value(float_op(a.AsFloat(), b.AsFloat()));
}

Value MoneySum(const Value& a, const Value& b, bool subtract) {
  return MoneyOp([&] { return subtract ? AsMoney(a) - AsMoney(b) : AsMoney(a) + AsMoney(b); });
}

}  // namespace

bool Value::AsBool() const {
  switch (kind()) {
    case Kind::kNull:
      return false;
    case Kind::kBool:
      return std::get<bool>(data_);
    case Kind::kString: {
      const auto& s = std::get<std::string>(data_);
      if (s == "True" || s == "true" || s == "TRUE" || s == "1") {
        return true;
      }
      // An empty string is false, but text outside these spellings reaches the throw below: "2" is
      // an error here although AsFloat reads it as a number.
      if (s.empty() || s == "False" || s == "false" || s == "FALSE" || s == "0") {
        return false;
      }
      break;
    }
    case Kind::kBytes:
      break;
    default:
      return AsFloat() != 0;
  }
  throw ReportError("cannot use " + TypeName(*this) + " as a boolean");
}

std::int64_t Value::AsInteger() const {
  switch (kind()) {
    // Read directly and not through AsFloat, since a double holds every whole number exactly only
    // up to 2^53.
    case Kind::kInteger:
      return std::get<std::int64_t>(data_);
    case Kind::kBool:
      return std::get<bool>(data_) ? 1 : 0;
    case Kind::kNull:
      return 0;
    default: {
      // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. Text takes this path too, so
      // "2.5" also gives 3.
      const double v = std::round(AsFloat());
      // Written as a negated range test so that NaN, for which both comparisons are false, is
      // rejected as well. The limits lie just inside the 64-bit range of about 9.223e18, which
      // keeps the cast below defined.
      if (!(v >= -9.2e18 && v <= 9.2e18)) {
        throw ReportError("number out of integer range");
      }
      return static_cast<std::int64_t>(v);
    }
  }
}

// kind() is the variant's index, so pairing a case with its std::get depends on Kind and the
// variant listing their types in the same order.
double Value::AsFloat() const {
  switch (kind()) {
    case Kind::kNull:
      return 0;
    case Kind::kBool:
      return std::get<bool>(data_) ? 1 : 0;
    case Kind::kInteger:
      return static_cast<double>(std::get<std::int64_t>(data_));
    case Kind::kFloat:
      return std::get<double>(data_);
    case Kind::kMoney:
      return std::get<Money>(data_).ToDouble();
    case Kind::kDateTime:
      return std::get<DateTime>(data_).serial;
    case Kind::kString: {
      const auto& s = std::get<std::string>(data_);
      double v = 0;
      const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), v);
      // The whole text must be consumed: "12.5" is read, while "12.5 kg", "12,5" and an empty
      // string raise. from_chars ignores the locale, so the decimal separator is a point whatever
      // the format settings say.
      if (!s.empty() && error == std::errc() && end == s.data() + s.size()) {
        return v;
      }
      throw ReportError("'" + s + "' is not a number");
    }
    case Kind::kBytes:
      break;
  }
  throw ReportError("cannot use binary data as a number");
}

std::string Value::AsString(const base::FormatSettings& settings) const {
  switch (kind()) {
    case Kind::kNull:
      return {};
    case Kind::kBool:
      return std::get<bool>(data_) ? "True" : "False";
    case Kind::kInteger:
      return std::to_string(std::get<std::int64_t>(data_));
    case Kind::kFloat:
      return base::FloatToStr(std::get<double>(data_), settings);
    case Kind::kMoney:
      return base::CurrToStr(std::get<Money>(data_), settings);
    case Kind::kDateTime:
      return base::DateTimeToStr(std::get<DateTime>(data_).serial, settings);
    case Kind::kString:
      return std::get<std::string>(data_);
    case Kind::kBytes:
      return std::get<Bytes>(data_).data;
  }
  return {};
}

// The reference points into this value, so it holds only while the value lives and keeps its
// content.
const std::string& Value::AsBytes() const {
  if (kind() == Kind::kBytes) {
    return std::get<Bytes>(data_).data;
  }
  if (kind() == Kind::kString) {
    return std::get<std::string>(data_);
  }
  throw ReportError("cannot use " + TypeName(*this) + " as binary data");
}

Value Add(const Value& a, const Value& b, const base::FormatSettings& settings) {
  // Tested before null, whose text is empty: "No. " + null gives "No. " and not null.
  if (a.kind() == Value::Kind::kString || b.kind() == Value::Kind::kString) {
    return Value(a.AsString(settings) + b.AsString(settings));
  }
  if (a.IsNull() || b.IsNull()) {
    return {};
  }
  if (MoneyPair(a, b)) {
    return MoneySum(a, b, false);
  }
  // One date is enough to make the sum a date: serial 45000 plus 1.5 gives 45001.5, a day and a
  // half later.
  if (a.kind() == Value::Kind::kDateTime || b.kind() == Value::Kind::kDateTime) {
    if (!Numeric(a) || !Numeric(b)) {
      Mismatch("+", a, b);
    }
    return DateResult(a.AsFloat() + b.AsFloat());
  }
  return Arithmetic(
      "+", a, b, [](auto x, auto y, auto* out) { return !__builtin_add_overflow(x, y, out); },
      [](double x, double y) { return x + y; });
}

Value Subtract(const Value& a, const Value& b) {
  if (a.IsNull() || b.IsNull()) {
    return {};
  }
  if (MoneyPair(a, b)) {
    return MoneySum(a, b, true);
  }
  // A date minus a plain number stays a date. Two dates fall through to Arithmetic and give the
  // days between them as a float: 45001.5 - 45000 is 1.5.
  if (a.kind() == Value::Kind::kDateTime && b.kind() != Value::Kind::kDateTime && Numeric(b)) {
    return DateResult(a.AsFloat() - b.AsFloat());
  }
  return Arithmetic(
      "-", a, b, [](auto x, auto y, auto* out) { return !__builtin_sub_overflow(x, y, out); },
      [](double x, double y) { return x - y; });
}

Value Multiply(const Value& a, const Value& b) {
  if (a.IsNull() || b.IsNull()) {
    return {};
  }
  if (MoneyPair(a, b)) {
    return MoneyOp([&] { return AsMoney(a) * AsMoney(b); });
  }
  return Arithmetic(
      "*", a, b, [](auto x, auto y, auto* out) { return !__builtin_mul_overflow(x, y, out); },
      [](double x, double y) { return x * y; });
}

// Without a null operand the result is a float, even for two integers or two money values: 7 / 2
// gives 3.5.
Value Divide(const Value& a, const Value& b) {
  if (a.IsNull() || b.IsNull()) {
    return {};
  }
  if (!Numeric(a) || !Numeric(b)) {
    Mismatch("/", a, b);
  }
  if (b.AsFloat() == 0) {
    throw ReportError("division by zero");
  }
  return Value(a.AsFloat() / b.AsFloat());
}

// Both operands are rounded to integers before dividing: 7.6 div 2 becomes 8 div 2, which is 4.
// The quotient is cut towards zero, so -7 div 2 is -3.
Value IntDivide(const Value& a, const Value& b) {
  if (a.IsNull() || b.IsNull()) {
    return {};
  }
  if (!Numeric(a) || !Numeric(b)) {
    Mismatch("div", a, b);
  }
  // Zero is tested after rounding, because a divisor such as 0.4 is not zero itself but becomes 0
  // here.
  const std::int64_t divisor = b.AsInteger();
  if (divisor == 0) {
    throw ReportError("division by zero");
  }
  const std::int64_t dividend = a.AsInteger();
  if (divisor == -1) {
    return Value(std::int64_t{0} - dividend);
  }
  return Value(dividend / divisor);
}

Value Modulo(const Value& a, const Value& b) {
  if (a.IsNull() || b.IsNull()) {
    return {};
  }
  if (!Numeric(a) || !Numeric(b)) {
    Mismatch("mod", a, b);
  }
  const std::int64_t divisor = b.AsInteger();
  if (divisor == 0) {
    throw ReportError("division by zero");
  }
  // Division by -1 leaves no remainder, and computing it for the smallest 64-bit integer would
  // overflow.
  if (divisor == -1) {
    return Value(std::int64_t{0});
  }
  return Value(a.AsInteger() % divisor);
}

Value Negate(const Value& a) {
  switch (a.kind()) {
    case Value::Kind::kNull:
      return {};
    case Value::Kind::kInteger:
      // The smallest integer has no positive counterpart in 64 bits, so its negation, 2^63, is
      // given as a float.
      if (a.AsInteger() == std::numeric_limits<std::int64_t>::min()) {
        return Value(-a.AsFloat());
      }
      return Value(-a.AsInteger());
    case Value::Kind::kMoney:
      return MoneyOp([&] { return -std::get<Money>(a.data()); });
    case Value::Kind::kFloat:
      return Value(-a.AsFloat());
    default:
      throw ReportError("cannot negate " + TypeName(a));
  }
}

int Compare(const Value& a, const Value& b) {
  if (a.IsNull() || b.IsNull()) {
    // A null counts as 0 and a value as 1: null against 5 gives 0 - 1 = -1, and two nulls give 0.
    return static_cast<int>(!a.IsNull()) - static_cast<int>(!b.IsNull());
  }
  if (a.kind() == Value::Kind::kString || b.kind() == Value::Kind::kString ||
      a.kind() == Value::Kind::kBytes || b.kind() == Value::Kind::kBytes) {
    // Text is not converted to a number for comparing, so "10" against 9 is an error.
    if (Numeric(a) || Numeric(b)) {
      Mismatch("compare", a, b);
    }
    // Text is ordered character by character, which puts "10" before "9". The result of compare
    // may be any positive or negative number, so it is reduced to its sign.
    const int c = a.AsString().compare(b.AsString());
    return (c > 0) - (c < 0);
  }
  if (MoneyPair(a, b) || BothInteger(a, b)) {
    // In units of 10^-4, wide enough that no integer overflows on the way to money.
    const auto exact = [](const Value& v) -> __int128 {
      return v.kind() == Value::Kind::kMoney ? __int128{std::get<Money>(v.data()).Raw()}
                                             : __int128{v.AsInteger()} * Money::kScale;
    };
    // Money 1.5 becomes 15000 and integer 2 becomes 20000, so the two compare without rounding
    // through a double.
    const __int128 x = exact(a);
    const __int128 y = exact(b);
    return (x > y) - (x < y);
  }
  // Booleans and dates end up here as well, by their numeric value: true equals 1.
  const double x = a.AsFloat();
  const double y = b.AsFloat();
  return (x > y) - (x < y);
}

}  // namespace report
