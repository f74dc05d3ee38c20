/*
 * Converts a value to the form a variable's declared type holds and stores it there. ValueForType
 * hands back what needs no work, then picks a converter by data_type: integer and scaled types go
 * through an exact base::Decimal before the range check, texts are measured, dates are parsed.
 * StoreTyped spreads an array over the variable's slots through SetItem, which calls ValueForType
 * again for slot 0, and converts any other value before storing it. A value that does not fit
 * leaves as a VariantError.
 */
#include "scriptrunner/block/vm/typed_value.h"

#include <cmath>
#include <limits>
#include <string>

#include "base/numbers/decimal.h"
#include "base/numbers/format_settings.h"
#include "base/numbers/string_convert.h"
#include "base/text/ascii_case.h"
#include "base/text/utf8.h"
#include "scriptrunner/block/vm/variables.h"
#include "scriptrunner/block/vm/variant_text.h"

namespace qvs {
namespace {

[[noreturn]] void OutOfRange() {
  throw VariantError(std::string(base::kNumericOutOfRangeText));
}

// Bits of the integer that stores a SMALLINT, INTEGER or BIGINT based type.
int StorageBits(int data_type) {
  return data_type == kTypeSmallInt ? 16 : data_type == kTypeInteger ? 32 : 64;
}

// Any number (or numeric text) as an exact decimal at `scale`.
base::Decimal ToDecimal(const Variant& value, int scale) {
  try {
    // The mark is tested before the type, because a marked value is text whose digits stand for a
    // 64-bit integer. Here and below `scale` counts decimals: 5 at scale 2 becomes 5.00. A true
    // Boolean arrives as -1.
    if (value.IsMarked()) {
      return base::Decimal(MarkedValue(value), 0).Rescaled(scale);
    }
    switch (value.Type()) {
      case VarType::kDecimal:
        return value.DecimalValue().Rescaled(scale);
      case VarType::kBoolean:
      case VarType::kSmallInt:
      case VarType::kInteger:
      case VarType::kInt64:
        return base::Decimal(value.ToInt64(), 0).Rescaled(scale);
      case VarType::kString: {
        // Exact parsing comes first; only text it does not take goes through a double, which
        // carries about 15 to 17 significant digits.
        if (const auto exact = base::Decimal::Parse(base::TrimView(value.StringValue()))) {
          return exact->Rescaled(scale);
        }
        return base::Decimal::FromDouble(value.ToDouble(), scale);
      }
      default:
        return base::Decimal::FromDouble(value.ToDouble(), scale);
    }
  } catch (const base::DecimalOverflow& error) {
    throw VariantError(error.what());
  }
}

Variant ToExactNumeric(const TVar& var, const Variant& value) {
  // The declared scale is negative here, so -2 asks for two decimals and 12.345 becomes 12.35. The
  // limit is that of the storage integer, not of the declared precision.
  const base::Decimal decimal = ToDecimal(value, -var.scale);
  if (!decimal.FitsStorage(StorageBits(var.data_type))) {
    OutOfRange();
  }
  return Variant(decimal);
}

Variant ToInteger(const TVar& var, const Variant& value) {
  // Kinds no wider than the declared type return as they are, so an Integer in a BIGINT variable
  // stays an Integer. A marked text stays marked in a BIGINT variable and is not parsed.
  switch (value.Type()) {
    case VarType::kSmallInt:
      return value;
    case VarType::kInteger:
      if (var.data_type != kTypeSmallInt) {
        return value;
      }
      break;
    case VarType::kInt64:
      if (var.data_type == kTypeBigInt) {
        return value;
      }
      break;
    case VarType::kString:
      if (value.IsMarked() && var.data_type == kTypeBigInt) {
        return value;
      }
      break;
    default:
      break;
  }
  // At scale 0 the mantissa is the integer itself. Text "2.5" gives 3 this way, while
  // Variant::ToInt64, which rounds half to even, would give 2.
  const std::int64_t n = ToDecimal(value, 0).Mantissa();
  switch (var.data_type) {
    case kTypeSmallInt:
      if (n < std::numeric_limits<std::int16_t>::min() || n > std::numeric_limits<std::int16_t>::max()) {
        OutOfRange();
      }
      return Variant(static_cast<std::int16_t>(n));
    case kTypeInteger:
      if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max()) {
        OutOfRange();
      }
      return Variant(static_cast<std::int32_t>(n));
    default:
      return Variant(n);
  }
}

Variant ToText(const TVar& var, const Variant& value) {
  // Marked text is rebuilt from its string, which drops the mark. A length of zero or less sets no
  // limit.
  Variant text = value.IsString() && !value.IsMarked() ? value : Variant(value.ToString());
  if (var.length > 0) {
    const std::string& bytes = text.StringValue();
    const bool octets = base::AsciiSameText(var.charset, "OCTETS");
    // Within the declared length in bytes it is within it in characters too.
    const std::size_t actual = bytes.size() <= static_cast<std::size_t>(var.length) || octets
                                   ? bytes.size()
                                   : base::Utf8CharCount(bytes);
    if (actual > static_cast<std::size_t>(var.length)) {
      // Trailing blanks go quietly, as the server drops a CHAR column's padding.
      const std::size_t keep = octets ? var.length : base::Utf8PrefixBytes(bytes, var.length);
      if (bytes.find_first_not_of(' ', keep) == std::string::npos) {
        return Variant(bytes.substr(0, keep));
      }
      throw VariantError(
          "arithmetic exception, numeric overflow, or string truncation\n-string right truncation\n-expected "
          "length " +
          std::to_string(var.length) + ", actual " + std::to_string(actual));
    }
  }
  return text;
}

// The form of the server's date and time literals ("2024-03-01 10:20:30.125"), which a typed
// literal such as DATE '2024-03-01' hands to a variable's default.
const base::FormatSettings& SqlLiteralSettings() {
  static const base::FormatSettings kSettings = [] {
    base::FormatSettings settings = BlockValueSettings();
    settings.date_separator.assign(1, '-');
    settings.short_date_format = "yyyy-mm-dd";
    settings.time_separator.assign(1, ':');
    return settings;
  }();
  return kSettings;
}

Variant ToDateTime(const TVar& var, const Variant& value) {
  if (!value.IsString()) {
    return value.Type() == VarType::kDate ? value : Variant::Date(value.ToDateTime());
  }
  // The reader of the declared type goes first. If it fails, the text is tried as a full
  // date-time, in the block's own form before the yyyy-mm-dd form, so a text both could read
  // follows the block's form.
  const auto convert = var.data_type == kTypeDate   ? TextToDate
                       : var.data_type == kTypeTime ? TextToTime
                                                    : TextToDateTime;
  if (const auto serial = convert(value.StringValue(), BlockValueSettings())) {
    return Variant::Date(*serial);
  }
  // Text in any of the forms the block reads as a date-time.
  for (const base::FormatSettings* settings : {&BlockValueSettings(), &SqlLiteralSettings()}) {
    if (const auto serial = TextToDateTime(value.StringValue(), *settings)) {
      return Variant::Date(*serial);
    }
  }
  throw VariantError("'" + value.StringValue() + "' is not a valid date and time");
}

}  // namespace

Variant ValueForType(const TVar& var, Variant value) {
  if (value.IsNull() || value.IsEmpty() || value.IsArray()) {
    return value;
  }
  // The usual assignment: a value already of the variable's kind moves on unconverted.
  switch (value.Type()) {
    case VarType::kInteger:
      // A negative scale asks for a Decimal even when the value is whole, so such a variable does
      // not take this path.
      if (var.data_type == kTypeInteger && var.scale >= 0) {
        return value;
      }
      break;
    case VarType::kInt64:
      if (var.data_type == kTypeBigInt && var.scale >= 0) {
        return value;
      }
      break;
    case VarType::kString:
      if (!value.IsMarked() && (var.data_type == kTypeBlob ||
                                (var.data_type == kTypeVarChar && var.length > 0 &&
                                 value.StringValue().size() <= static_cast<std::size_t>(var.length)))) {
        return value;
      }
      break;
    default:
      break;
  }
  switch (var.data_type) {
    case kTypeSmallInt:
    case kTypeInteger:
    case kTypeBigInt:
      return var.scale < 0 ? ToExactNumeric(var, value) : ToInteger(var, value);
    case kTypeFloat:
    case kTypeDouble:
      return value.Type() == VarType::kDouble ? std::move(value) : Variant(value.ToDouble());
    case kTypeChar:
    case kTypeVarChar:
      return ToText(var, value);
    case kTypeBlob:
      return value.IsString() && !value.IsMarked() ? std::move(value) : Variant(value.ToString());
    case kTypeDate:
    case kTypeTime:
    case kTypeTimestamp:
      return ToDateTime(var, value);
    case kTypeEnum: {
      const std::int32_t index = value.ToInt32();
      if (index < 0 || static_cast<std::size_t>(index) >= var.EnumNames().size()) {
        throw VariantError(var.Name() + ": Index out of bounds - " + std::to_string(index));
      }
      return Variant(index);
    }
    default:
      return value;
  }
}

void StoreTyped(TVar& var, Variant value) {
  if (value.IsArray()) {
    const VariantArray& array = value.ArrayValue();
    // ClearItems(false) would leave one NULL item, so an array without elements takes its own
    // path.
    if (array.elements.empty()) {
      var.HoldEmptyArray();
      return;
    }
    var.ClearItems(false);
    for (std::size_t i = 0; i < array.elements.size(); ++i) {
      // The sum is 64-bit, so `low` plus the offset cannot overflow. Elements below slot 0 are
      // dropped: with low -1 and three elements, the last two go to slots 0 and 1.
      const std::int64_t index = static_cast<std::int64_t>(array.low) + static_cast<std::int64_t>(i);
      if (index >= 0 && index <= std::numeric_limits<std::int32_t>::max()) {
        var.SetItem(static_cast<int>(index), array.elements[i]);
      }
    }
    return;
  }
  // A failed conversion throws before SetValue runs, so the variable keeps its old value.
  var.SetValue(ValueForType(var, std::move(value)));
}

}  // namespace qvs
