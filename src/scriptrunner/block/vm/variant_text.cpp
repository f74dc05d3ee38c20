/*
 * Turns floats and date serials into text and reads date and time text back through the base
 * library. The conversions use only the settings passed in. Callers wanting the locale-independent
 * block format must pass BlockValueSettings themselves.
 */
#include "scriptrunner/block/vm/variant_text.h"

#include "base/numbers/currency.h"
#include "base/numbers/format_float.h"
#include "base/numbers/format_settings.h"
#include "base/numbers/string_convert.h"
#include "base/time/date_parse.h"
#include "base/time/format_datetime.h"

namespace qvs {

const base::FormatSettings& BlockValueSettings() {
  // Built on the first call and shared by reference from then on, so the defaults are read just
  // once.
  static const base::FormatSettings kSettings = [] {
    base::FormatSettings settings = base::DefaultFormatSettings();
    // A point for decimals goes with a comma for thousands, whatever the process locale says.
    settings.decimal_separator.assign(1, '.');
    settings.thousand_separator.assign(1, ',');
    return settings;
  }();
  return kSettings;
}

std::string FloatToText(double value, const base::FormatSettings& settings) {
  return base::FloatToStr(value, settings);
}

std::string DateTimeToText(double serial, const base::FormatSettings& settings) {
  // Only ConvertError leads to the plain number; any other exception reaches the caller.
  try {
    return base::DateTimeToStr(serial, settings);
  } catch (const base::ConvertError&) {
    return base::FloatToStr(serial, settings);  // beyond the calendar: the serial itself
  }
}

std::optional<double> TextToDate(std::string_view text, const base::FormatSettings& settings) {
  return base::TryStrToDate(text, settings);
}

std::optional<double> TextToTime(std::string_view text, const base::FormatSettings& settings) {
  return base::TryStrToTime(text, settings);
}

std::optional<double> TextToDateTime(std::string_view text, const base::FormatSettings& settings) {
  return base::TryStrToDateTime(text, settings);
}

}  // namespace qvs
