#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

#include "base/numbers/currency.h"
#include "base/numbers/format_settings.h"
#include "base/time/date_serial.h"

namespace report {

// Every failure of the report engine: bad template, bad expression, missing dataset or function.
class ReportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Money = base::Currency;

// A date serial (days since 1899-12-30, the time as the day fraction), kept apart from plain numbers so
// that it prints as a date.
struct DateTime {
  base::TDateTime serial = 0;
  friend bool operator==(DateTime, DateTime) = default;
};

// Bytes of a binary field (pictures).
struct Bytes {
  std::string data;
  friend bool operator==(const Bytes&, const Bytes&) = default;
};

// The value of a field, a variable or an expression.
class Value {
 public:
  enum class Kind { kNull, kBool, kInteger, kFloat, kMoney, kDateTime, kString, kBytes };

  Value() = default;
  Value(bool v) : data_(v) {}
  Value(int v) : data_(std::int64_t{v}) {}
  Value(std::int64_t v) : data_(v) {}
  Value(double v) : data_(v) {}
  Value(Money v) : data_(v) {}
  Value(DateTime v) : data_(v) {}
  Value(std::string v) : data_(std::move(v)) {}
  Value(const char* v) : data_(std::string(v)) {}
  Value(Bytes v) : data_(std::move(v)) {}

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool IsNull() const { return kind() == Kind::kNull; }
  bool IsNumber() const {
    return kind() == Kind::kInteger || kind() == Kind::kFloat || kind() == Kind::kMoney;
  }

  bool AsBool() const;
  std::int64_t AsInteger() const;
  double AsFloat() const;
  // Text form: numbers and dates as the run-time library shows them under `settings`.
  std::string AsString(const base::FormatSettings& settings = base::InvariantFormatSettings()) const;
  const std::string& AsBytes() const;

  const std::variant<std::monostate, bool, std::int64_t, double, Money, DateTime, std::string, Bytes>& data()
      const {
    return data_;
  }

  friend bool operator==(const Value&, const Value&) = default;

 private:
  std::variant<std::monostate, bool, std::int64_t, double, Money, DateTime, std::string, Bytes> data_;
};

// Arithmetic and comparison with the promotions of the expression language: integers stay integers
// until they overflow, money stays exact with money and integers, anything else with a float is a float.
// Add joins text when either side is text, in the text form under `settings`.
Value Add(const Value& a, const Value& b,
          const base::FormatSettings& settings = base::InvariantFormatSettings());
Value Subtract(const Value& a, const Value& b);
Value Multiply(const Value& a, const Value& b);
Value Divide(const Value& a, const Value& b);
Value IntDivide(const Value& a, const Value& b);
Value Modulo(const Value& a, const Value& b);
Value Negate(const Value& a);
// -1, 0 or 1; null sorts before everything else.
int Compare(const Value& a, const Value& b);

}  // namespace report
