/*
 * Converts one column's values between their stored form, the program's types and text. A Field
 * holds no value: reads ask the dataset for the cell, which may be the edit buffer, the current
 * row or a row under filter test. Typed setters go through SetValue, where Convert brings the
 * value to the form of the field's kind before the dataset takes it, while Clear hands over null
 * directly. FormatWith is the common path to text for AsString, display and editing, and text is
 * parsed and written with the dataset's format settings.
 */
#include "data/field.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "base/numbers/format_float.h"
#include "base/numbers/string_convert.h"
#include "base/time/date_parse.h"
#include "base/time/format_datetime.h"
#include "data/data_error.h"
#include "data/dataset.h"
#include "data/value_compare.h"
#include "fb/error.h"

namespace data {
namespace {

constexpr double kSecondsPerDay = 86400.0;

// Strips spaces and tabs only, so line breaks stay. Text of blanks alone becomes empty.
std::string Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// Number text with the settings' decimal separator turned into the form fb::Numeric reads.
fb::Numeric ParseNumeric(std::string_view text, const base::FormatSettings& settings) {
  std::string plain = Trim(text);
  const auto pos = plain.find(settings.decimal_separator);
  // Only the first separator is replaced, and thousands separators are not removed. With a comma
  // as separator, "12,50" becomes "12.50".
  if (pos != std::string::npos && settings.decimal_separator != ".") {
    plain.replace(pos, settings.decimal_separator.size(), ".");
  }
  return fb::Numeric::Parse(plain);
}

// Date values of the database map across without a date serial, which would round 1/10000 s to
// milliseconds and could carry 23:59:59.9996 into the next day.
fb::Value ExactDateValue(const fb::Value& value, FieldKind kind) {
  // Day zero of the date serial, so a time alone turned into a timestamp gets the same date as the
  // serial of that time would.
  fb::Date date{1899, 12, 30};
  fb::Time time;
  if (value.Is<fb::Date>()) {
    date = value.Get<fb::Date>();
  } else if (value.Is<fb::Time>()) {
    time = value.Get<fb::Time>();
  } else {
    date = value.Get<fb::Timestamp>().date;
    time = value.Get<fb::Timestamp>().time;
  }
  switch (kind) {
    case FieldKind::kDate:
      return date;
    case FieldKind::kTime:
      return time;
    default:
      return fb::Timestamp{date, time};
  }
}

// The shortest decimal that reads back as the same double: it rounds like the amount typed as
// text, where scaling in binary would turn 1.015 into 101.49999999999999 cents.
fb::Numeric NumericOfFloat(double value, const std::string& field_name) {
  // Large enough for any finite double in fixed notation: the largest has 309 digits, and the
  // tiniest ones need fewer than 330 characters with their leading zeros.
  char text[400];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  // to_chars writes "inf" or "nan" without reporting an error, so finiteness needs its own test.
  if (!std::isfinite(value) || error != std::errc()) {
    throw Error("value out of range for field '" + field_name + "'");
  }
  return fb::Numeric::Parse(std::string_view(text, static_cast<std::size_t>(end - text)));
}

// The exact money form of a scaled number; none for more than four decimals or for amounts beyond
// the range of money, which is 10^4 times narrower than a column's.
std::optional<base::Currency> MoneyOf(const fb::Numeric& n) {
  // A scale below -4 means more than four decimals, which rescaling could not keep. 12.50 held as
  // 1250 at scale -2 becomes 125000 at scale -4.
  if (n.scale < -4) {
    return std::nullopt;
  }
  try {
    return base::Currency::FromRaw(n.Rescaled(-4).value);
  } catch (const fb::Error&) {
    // Out of money's range is not an error here: the caller falls back to another way of
    // formatting.
    return std::nullopt;
  }
}

// A whole number that converts to 64 bits without wrapping; 2^63 itself is one too many.
bool IsWholeNumber(double v) {
  return std::isfinite(v) && v == std::trunc(v) && v >= -9223372036854775808.0 && v < 9223372036854775808.0;
}

}  // namespace

std::string_view FieldKindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::kSmallInt:
      return "SmallInt";
    case FieldKind::kInteger:
      return "Integer";
    case FieldKind::kLargeInt:
      return "LargeInt";
    case FieldKind::kFloat:
      return "Float";
    case FieldKind::kBcd:
      return "BCD";
    case FieldKind::kString:
      return "String";
    case FieldKind::kDate:
      return "Date";
    case FieldKind::kTime:
      return "Time";
    case FieldKind::kTimestamp:
      return "DateTime";
    case FieldKind::kBoolean:
      return "Boolean";
    case FieldKind::kMemo:
      return "Memo";
    case FieldKind::kBlob:
      return "Blob";
    case FieldKind::kGraphic:
      return "Graphic";
  }
  return "Unknown";
}

// The whole part of the result counts days and the fraction is the time of day. Null gives 0,
// which cannot be told from day zero at midnight, so callers that care must test for null first.
base::TDateTime ToDateTime(const fb::Value& value) {
  if (value.Is<fb::Date>()) {
    const auto& d = value.Get<fb::Date>();
    return base::EncodeDate(d.year, d.month, d.day);
  }
  if (value.Is<fb::Time>()) {
    const auto& t = value.Get<fb::Time>();
    // The fraction counts 1/10000 s. 06:00:00 gives 21600 / 86400 = 0.25.
    return (t.hour * 3600 + t.minute * 60 + t.second + t.fraction / 10000.0) / kSecondsPerDay;
  }
  if (value.Is<fb::Timestamp>()) {
    const auto& ts = value.Get<fb::Timestamp>();
    return base::ComposeDateTime(ToDateTime(ts.date), ToDateTime(ts.time));
  }
  if (value.IsNull()) {
    return 0;
  }
  return value.AsDouble();
}

// The serial is resolved to milliseconds, and times 10 gives the database's 1/10000 s: 250 ms
// becomes 2500. A date drops the time part and a time drops the day; any other kind gets a full
// timestamp.
fb::Value FromDateTime(base::TDateTime value, FieldKind kind) {
  const base::DateTimeParts parts = base::DecodeDateTime(value);
  const fb::Date date{parts.date.year, parts.date.month, parts.date.day};
  const fb::Time time{parts.time.hour, parts.time.minute, parts.time.second, parts.time.millisecond * 10};
  switch (kind) {
    case FieldKind::kDate:
      return date;
    case FieldKind::kTime:
      return time;
    default:
      return fb::Timestamp{date, time};
  }
}

// The index is not set here; DefineField assigns it when the field takes its place in the list,
// and reads depend on it.
Field::Field(DataSet& dataset, std::string name, FieldKind kind, int size, int scale)
    : dataset_(&dataset), name_(std::move(name)), kind_(kind), size_(size), scale_(scale) {}

bool Field::IsNumeric() const {
  switch (kind_) {
    case FieldKind::kSmallInt:
    case FieldKind::kInteger:
    case FieldKind::kLargeInt:
    case FieldKind::kFloat:
    case FieldKind::kBcd:
      return true;
    default:
      return false;
  }
}

bool Field::IsBlob() const {
  return kind_ == FieldKind::kMemo || kind_ == FieldKind::kBlob || kind_ == FieldKind::kGraphic;
}

// An empty list allows everything. The match is a substring search, so a multi-byte character is
// found as a whole, and callers should pass one character at a time.
bool Field::IsValidChar(std::string_view utf8_char) const {
  return valid_chars_.empty() || (!utf8_char.empty() && valid_chars_.find(utf8_char) != std::string::npos);
}

void Field::set_origin(std::string table, std::string column) {
  origin_table_ = std::move(table);
  origin_column_ = std::move(column);
}

const base::FormatSettings& Field::format_settings() const {
  return dataset_->format_settings();
}

// The cell depends on the dataset's state at the moment of the call, so two calls can differ when
// the cursor moves in between.
fb::Value Field::Value() const {
  return dataset_->CellValue(index_);
}

fb::Value Field::OldValue() const {
  return dataset_->OldCellValue(index_);
}

// Passes an empty format, so the display format plays no part, though separators and date order
// still follow the format settings.
std::string Field::AsString() const {
  return FormatWith({}, Value());
}

// Null gives 0. Fractions are rounded, halves away from zero, so 2.5 gives 3 and -2.5 gives -3;
// Convert, in contrast, refuses a fractional double for an integer field.
std::int64_t Field::AsInteger() const {
  const fb::Value& v = Value();
  if (v.IsNull()) {
    return 0;
  }
  if (v.Is<std::string>()) {
    return base::StrToInt64(Trim(v.Get<std::string>()));
  }
  if (v.Is<double>() || v.Is<float>() || v.Is<fb::Numeric>()) {
    const double rounded = std::round(v.AsDouble());
    // Tested before the cast, because casting a double outside the 64-bit range is undefined
    // behaviour.
    if (!IsWholeNumber(rounded)) {
      throw Error("field '" + name_ + "': " + base::FloatToStr(v.AsDouble(), format_settings()) +
                  " is out of the integer range");
    }
    return static_cast<std::int64_t>(rounded);
  }
  return v.AsInt64();
}

// Dates and times give their serial, so noon on a day ends in .5. Null gives 0, and text is parsed
// with the format settings and can throw.
double Field::AsFloat() const {
  const fb::Value& v = Value();
  if (v.IsNull()) {
    return 0;
  }
  if (v.Is<std::string>()) {
    return base::StrToFloat(v.Get<std::string>(), format_settings());
  }
  if (v.Is<fb::Date>() || v.Is<fb::Time>() || v.Is<fb::Timestamp>()) {
    return ToDateTime(v);
  }
  return v.AsDouble();
}

fb::Numeric Field::AsNumeric() const {
  const fb::Value& v = Value();
  if (v.IsNull()) {
    return {};
  }
  if (v.Is<std::string>()) {
    return ParseNumeric(v.Get<std::string>(), format_settings());
  }
  return v.AsNumeric();
}

// Doubles and text have their own conversions; everything else, null included, goes through
// AsNumeric and is brought to the four decimals of money. 12.5 held as 125 at scale -1 gives the
// raw amount 125000.
base::Currency Field::AsCurrency() const {
  const fb::Value& v = Value();
  if (v.Is<double>() || v.Is<float>()) {
    return base::Currency::FromDouble(v.AsDouble());
  }
  if (v.Is<std::string>()) {
    return base::StrToCurr(v.Get<std::string>(), format_settings());
  }
  return base::Currency::FromRaw(AsNumeric().Rescaled(-4).value);
}

bool Field::AsBoolean() const {
  const fb::Value& v = Value();
  if (v.IsNull()) {
    return false;
  }
  if (v.Is<bool>()) {
    return v.Get<bool>();
  }
  if (v.Is<std::string>()) {
    const std::string upper = UpperText(Trim(v.Get<std::string>()));
    // Any other text reads as false instead of raising an error.
    return upper == "1" || upper == "T" || upper == "TRUE";
  }
  return v.AsDouble() != 0;
}

base::TDateTime Field::AsDateTime() const {
  return ToDateTime(Value());
}

// Brings a value of any type to the one form this kind stores, or throws without touching the
// record. Null passes for every kind; whether a field may stay empty is checked at Post.
fb::Value Field::Convert(const fb::Value& value) const {
  if (value.IsNull()) {
    return {};
  }
  try {
    switch (kind_) {
      case FieldKind::kSmallInt:
      case FieldKind::kInteger:
      case FieldKind::kLargeInt: {
        std::int64_t n = 0;
        if (value.Is<std::string>()) {
          n = base::StrToInt64(Trim(value.Get<std::string>()));
        } else if (value.Is<double>() || value.Is<float>()) {
          // A double is taken only if it is whole: 3.0 gives 3, while 3.5 is refused rather than
          // rounded.
          if (!IsWholeNumber(value.AsDouble())) {
            const std::string shown = base::FloatToStr(value.AsDouble(), format_settings());
            throw ValueError(name_, shown, kind_, "'" + shown + "' is not a valid integer value");
          }
          n = static_cast<std::int64_t>(value.AsDouble());
        } else if (value.Is<bool>()) {
          n = value.Get<bool>() ? 1 : 0;
        } else {
          n = value.AsInt64();
        }
        // The range is tested in 64 bits, before narrowing. Without it 40000 would be stored in a
        // smallint as -25536.
        if (kind_ == FieldKind::kSmallInt && (n < INT16_MIN || n > INT16_MAX)) {
          throw ValueError(name_, std::to_string(n), kind_,
                           std::to_string(n) + " is not a valid smallint value");
        }
        if (kind_ == FieldKind::kInteger && (n < INT32_MIN || n > INT32_MAX)) {
          throw ValueError(name_, std::to_string(n), kind_,
                           std::to_string(n) + " is not a valid integer value");
        }
        return kind_ == FieldKind::kSmallInt  ? fb::Value(static_cast<std::int16_t>(n))
               : kind_ == FieldKind::kInteger ? fb::Value(static_cast<std::int32_t>(n))
                                              : fb::Value(n);
      }
      case FieldKind::kFloat:
        if (value.Is<std::string>()) {
          return base::StrToFloat(value.Get<std::string>(), format_settings());
        }
        return value.AsDouble();
      case FieldKind::kBcd: {
        fb::Numeric n;
        if (value.Is<std::string>()) {
          n = ParseNumeric(value.Get<std::string>(), format_settings());
        } else if (value.Is<double>() || value.Is<float>()) {
          // Goes through decimal text so that the rounding below works on the decimal digits, not
          // on the binary approximation.
          n = NumericOfFloat(value.AsDouble(), name_);
        } else {
          n = value.AsNumeric();
        }
        // The field counts its decimals as a positive number, where fb::Numeric uses a negative
        // exponent. With scale_ 2, 12.5 becomes 1250 at scale -2.
        return n.Rescaled(-scale_);
      }
      case FieldKind::kBoolean:
        if (value.Is<bool>()) {
          return value;
        }
        if (value.Is<std::string>()) {
          const std::string t = UpperText(Trim(value.Get<std::string>()));
          if (t == "TRUE" || t == "T" || t == "1" || t == "Y" || t == "YES") {
            return true;
          }
          // Blank text counts as false here. Empty text given to SetAsString never gets this far,
          // since it clears the field to null.
          if (t == "FALSE" || t == "F" || t == "0" || t == "N" || t == "NO" || t.empty()) {
            return false;
          }
          throw ValueError(name_, value.Get<std::string>(), kind_,
                           "'" + value.Get<std::string>() + "' is not a valid boolean value");
        }
        return value.AsDouble() != 0;
      case FieldKind::kDate:
      case FieldKind::kTime:
      case FieldKind::kTimestamp:
        if (value.Is<fb::Date>() || value.Is<fb::Time>() || value.Is<fb::Timestamp>()) {
          return ExactDateValue(value, kind_);
        }
        if (value.Is<std::string>()) {
          return DateOfText(value.Get<std::string>());
        }
        // Any other value is read as a date serial: 0.25 in a time field becomes 06:00.
        return FromDateTime(value.AsDouble(), kind_);
      case FieldKind::kString:
      case FieldKind::kMemo:
        if (value.Is<std::string>()) {
          return value;
        }
        if (value.Is<fb::Bytes>()) {
          // CHAR OCTETS columns hold bytes; as text they would go through the connection's set.
          return kind_ == FieldKind::kString ? value : fb::Value(value.Get<fb::Bytes>().data);
        }
        // The kind is a text kind here, so FormatWith comes down to value.AsString() and the
        // format settings have no effect.
        return FormatWith({}, value);
      case FieldKind::kBlob:
      case FieldKind::kGraphic:
        if (value.Is<fb::Bytes>()) {
          return value;
        }
        return fb::Bytes{value.AsString()};
    }
  } catch (const fb::Error& e) {
    throw ValueError(name_, value.AsString(), kind_, "field '" + name_ + "': " + e.what());
  } catch (const base::ConvertError& e) {
    throw ValueError(name_, value.AsString(), kind_, "field '" + name_ + "': " + e.what());
  }
  return value;
}

// Text typed for a date, time or timestamp, read with the field's format settings.
fb::Value Field::DateOfText(const std::string& text) const {
  // The parser follows the field's kind, and text it cannot read raises a ValueError that carries
  // the trimmed text. The result takes the same route as a date serial.
  const std::string trimmed = Trim(text);
  const std::optional<base::TDateTime> parsed =
      kind_ == FieldKind::kDate   ? base::TryStrToDate(trimmed, format_settings())
      : kind_ == FieldKind::kTime ? base::TryStrToTime(trimmed, format_settings())
                                  : base::TryStrToDateTime(trimmed, format_settings());
  if (!parsed) {
    const char* what = kind_ == FieldKind::kDate   ? "date"
                       : kind_ == FieldKind::kTime ? "time"
                                                   : "date and time";
    throw ValueError(name_, trimmed, kind_,
                     "field '" + name_ + "': '" + trimmed + "' is not a valid " + what);
  }
  return FromDateTime(*parsed, kind_);
}

// Convert runs first, so a bad value leaves the edit buffer as it was and on_change does not fire.
void Field::SetValue(const fb::Value& value) {
  dataset_->SetCellValue(*this, Convert(value));
}

void Field::SetAsString(std::string_view text) {
  // Emptying an input means "no value" for numbers, dates and the like, but text fields store the
  // empty string, which is not null.
  if (text.empty() && kind_ != FieldKind::kString && kind_ != FieldKind::kMemo) {
    Clear();
    return;
  }
  SetValue(fb::Value(text));
}

void Field::SetAsInteger(std::int64_t value) {
  SetValue(value);
}

void Field::SetAsFloat(double value) {
  SetValue(value);
}

void Field::SetAsCurrency(base::Currency value) {
  // The raw amount is already a whole number of 1/10000, so it is passed on exactly, without a
  // detour through double: 12.50 goes as 125000 at scale -4.
  SetValue(fb::Numeric{value.Raw(), -4});
}

void Field::SetAsBoolean(bool value) {
  SetValue(value);
}

void Field::SetAsDateTime(base::TDateTime value) {
  // Date and time fields get just their own part; for all others a full timestamp is built, which
  // Convert then adapts to the kind.
  SetValue(FromDateTime(
      value, kind_ == FieldKind::kDate || kind_ == FieldKind::kTime ? kind_ : FieldKind::kTimestamp));
}

// Null needs no conversion, so Convert is skipped. The dataset still refuses it outside an edit or
// for a read-only field.
void Field::Clear() {
  dataset_->SetCellValue(*this, fb::Value());
}

void Field::LoadFromFile(const std::string& path) {
  // Binary mode keeps line ends and bytes exactly as they are in the file. The whole content is
  // read into memory.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw Error("cannot read file " + path);
  }
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Text kinds take the content as text and the others as bytes. SetValue then applies the usual
  // rules, so the dataset must be in an edit.
  SetValue(kind_ == FieldKind::kMemo || kind_ == FieldKind::kString
               ? fb::Value(std::move(content))
               : fb::Value(fb::Bytes{std::move(content)}));
}

// An existing file is emptied on opening, before the value is read.
void Field::SaveToFile(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    throw Error("cannot write file " + path);
  }
  const fb::Value& v = Value();
  const std::string& content = v.Is<fb::Bytes>() ? v.Get<fb::Bytes>().data : v.AsString();
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) {
    throw Error("cannot write file " + path);
  }
}

// A handler replaces the default completely: nothing is stored unless it does so itself.
void Field::SetText(const std::string& text) {
  if (on_set_text) {
    on_set_text(*this, text);
    return;
  }
  SetAsString(text);
}

// The value comes from the caller, not from the cursor, so other rows can be formatted without
// moving it; DataSet::ValueAt supplies such values.
std::string Field::FormatDisplay(const fb::Value& value) const {
  return FormatWith(display_format_, value);
}

std::string Field::FormatEdit(const fb::Value& value) const {
  return FormatWith(edit_format_, value);
}

// Null is empty text for every kind. An empty format selects the plain form for the kind.
std::string Field::FormatWith(const std::string& format, const fb::Value& value) const {
  if (value.IsNull()) {
    return {};
  }
  const base::FormatSettings& settings = format_settings();
  switch (kind_) {
    case FieldKind::kSmallInt:
    case FieldKind::kInteger:
    case FieldKind::kLargeInt:
      if (!format.empty()) {
        return base::FormatFloat(format, static_cast<double>(value.AsInt64()), settings);
      }
      return value.AsString();
    case FieldKind::kFloat:
      return format.empty() ? base::FloatToStr(value.AsDouble(), settings)
                            : base::FormatFloat(format, value.AsDouble(), settings);
    case FieldKind::kBcd: {
      const fb::Numeric n = value.AsNumeric();
      // Amounts that fit money are formatted from their exact decimals. Those with more than four
      // decimals or too large for it go through double, which may lose digits.
      if (const auto money = MoneyOf(n)) {
        return format.empty() ? base::CurrToStr(*money, settings)
                              : base::FormatCurr(format, *money, settings);
      }
      return format.empty() ? base::FloatToStr(n.ToDouble(), settings)
                            : base::FormatFloat(format, n.ToDouble(), settings);
    }
    case FieldKind::kDate:
      return format.empty() ? base::DateToStr(ToDateTime(value), settings)
                            : base::FormatDateTime(format, ToDateTime(value), settings);
    case FieldKind::kTime:
      return format.empty() ? base::TimeToStr(ToDateTime(value), settings)
                            : base::FormatDateTime(format, ToDateTime(value), settings);
    case FieldKind::kTimestamp:
      return format.empty() ? base::DateTimeToStr(ToDateTime(value), settings)
                            : base::FormatDateTime(format, ToDateTime(value), settings);
    case FieldKind::kBoolean: {
      const bool b = value.AsBool();
      if (format.empty()) {
        return b ? "True" : "False";
      }
      // The format holds the text for true, a semicolon and the text for false: "Yes;No" shows Yes
      // or No. Without a semicolon, false shows as empty.
      const auto semicolon = format.find(';');
      if (semicolon == std::string::npos) {
        return b ? format : std::string();
      }
      return b ? format.substr(0, semicolon) : format.substr(semicolon + 1);
    }
    case FieldKind::kString:
    case FieldKind::kMemo:
    case FieldKind::kBlob:
    case FieldKind::kGraphic:
      // Bytes are returned unchanged, so the result need not be readable text.
      if (value.Is<fb::Bytes>()) {
        return value.Get<fb::Bytes>().data;
      }
      return value.AsString();
  }
  return value.AsString();
}

}  // namespace data
