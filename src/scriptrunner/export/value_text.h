#pragma once

#include <string>
#include <string_view>

#include "base/numbers/format_settings.h"
#include "data/field.h"

namespace qvs {

// The field's own text: whole and exact numbers with every digit, dates in the short forms,
// booleans as True/False, texts and bytes as they are. Null gives "".
std::string PlainText(const data::Field& field, const base::FormatSettings& settings);

// The value through a number pattern (integers, floats, exact numbers) or a date-time pattern
// (dates, times, timestamps); an empty pattern gives the general form. Other kinds keep their
// plain text. Exact numbers are formatted from their digits, never through a double.
std::string PatternedText(const data::Field& field, std::string_view pattern,
                          const base::FormatSettings& settings);

bool IsTextKind(data::FieldKind kind);     // strings and memos
bool IsDateKind(data::FieldKind kind);     // dates, times and timestamps
bool IsIntegerKind(data::FieldKind kind);  // small, normal and 64-bit integers
bool IsNumberKind(data::FieldKind kind);   // integers, floats and exact numbers

// Settings with '.' as the decimal separator and no thousands separator, for forms that other
// programs read back.
base::FormatSettings PointSettings(const base::FormatSettings& settings);

}  // namespace qvs
