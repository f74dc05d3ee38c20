/*
 * Turns field values into text for the export forms and sorts field kinds into groups. PlainText
 * gives the general form, PatternedText applies a pattern and falls back to PlainText where none
 * applies. Both give "" for null, so a caller that must tell null from an empty text has to test
 * the field first.
 */
#include "scriptrunner/export/value_text.h"

#include "base/numbers/format_float.h"
#include "base/time/format_datetime.h"
#include "fb/value.h"

namespace qvs {
namespace {

std::string ExactText(const fb::Numeric& number, std::string_view pattern,
                      const base::FormatSettings& settings) {
  // The scale is negative for decimals, while FormatScaled takes their count: value 12345 with
  // scale -2 is passed with 2 decimals and reads 123.45.
  return base::FormatScaled(pattern, number.value, -number.scale, settings);
}

}  // namespace

// Blobs and graphics belong to none of these groups, nor do booleans, so callers handle them
// apart.
bool IsTextKind(data::FieldKind kind) {
  return kind == data::FieldKind::kString || kind == data::FieldKind::kMemo;
}

bool IsDateKind(data::FieldKind kind) {
  return kind == data::FieldKind::kDate || kind == data::FieldKind::kTime ||
         kind == data::FieldKind::kTimestamp;
}

bool IsIntegerKind(data::FieldKind kind) {
  return kind == data::FieldKind::kSmallInt || kind == data::FieldKind::kInteger ||
         kind == data::FieldKind::kLargeInt;
}

bool IsNumberKind(data::FieldKind kind) {
  return IsIntegerKind(kind) || kind == data::FieldKind::kFloat || kind == data::FieldKind::kBcd;
}

base::FormatSettings PointSettings(const base::FormatSettings& settings) {
  // Works on a copy; the date and time formats carry over and the caller's settings stay as they
  // were.
  base::FormatSettings point = settings;
  point.decimal_separator = ".";
  point.thousand_separator = "";
  return point;
}

std::string PlainText(const data::Field& field, const base::FormatSettings& settings) {
  const fb::Value& value = field.Value();
  if (value.IsNull()) {
    return {};
  }
  switch (field.kind()) {
    case data::FieldKind::kSmallInt:
    case data::FieldKind::kInteger:
    case data::FieldKind::kLargeInt:
      // Integers bypass the settings, so no thousands separator can appear in them.
      return std::to_string(value.AsInt64());
    case data::FieldKind::kFloat:
      return base::FloatToStr(value.AsDouble(), settings);
    case data::FieldKind::kBcd:
      return ExactText(value.AsNumeric(), {}, settings);
    case data::FieldKind::kDate:
      return base::DateToStr(data::ToDateTime(value), settings);
    case data::FieldKind::kTime:
      return base::TimeToStr(data::ToDateTime(value), settings);
    case data::FieldKind::kTimestamp:
      return base::DateTimeToStr(data::ToDateTime(value), settings);
    case data::FieldKind::kBoolean:
      return value.AsBool() ? "True" : "False";
    // These kinds are listed rather than left to a default, so a compiler can warn when a new kind
    // is added without a case.
    case data::FieldKind::kString:
    case data::FieldKind::kMemo:
    case data::FieldKind::kBlob:
    case data::FieldKind::kGraphic:
      break;
  }
  // Byte values are handed over raw, which for a blob means the result may hold zero bytes and is
  // not necessarily readable text.
  return value.Is<fb::Bytes>() ? value.Get<fb::Bytes>().data : value.AsString();
}

std::string PatternedText(const data::Field& field, std::string_view pattern,
                          const base::FormatSettings& settings) {
  const fb::Value& value = field.Value();
  if (value.IsNull()) {
    return {};
  }
  switch (field.kind()) {
    case data::FieldKind::kSmallInt:
    case data::FieldKind::kInteger:
    case data::FieldKind::kLargeInt:
      return base::FormatScaled(pattern, value.AsInt64(), 0, settings);
    case data::FieldKind::kFloat:
      return base::FormatFloat(pattern, value.AsDouble(), settings);
    case data::FieldKind::kBcd:
      return ExactText(value.AsNumeric(), pattern, settings);
    case data::FieldKind::kDate:
    case data::FieldKind::kTime:
    case data::FieldKind::kTimestamp:
      // Here an empty pattern means the short forms from the settings; the number cases above pass
      // an empty pattern on to the formatter instead.
      if (pattern.empty()) {
        return PlainText(field, settings);
      }
      return base::FormatDateTime(pattern, data::ToDateTime(value), settings);
    default:
      return PlainText(field, settings);
  }
}

}  // namespace qvs
