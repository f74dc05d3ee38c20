#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {
struct FormatSettings;
}

namespace qvs {

// The settings block values are written and read with: the program's defaults with "." for
// decimals and "," for thousands; never the process locale.
const base::FormatSettings& BlockValueSettings();

// Text forms of the variant kinds.
std::string FloatToText(double value, const base::FormatSettings& settings);
std::string DateTimeToText(double serial, const base::FormatSettings& settings);

// Date, time and date-time text in the settings' formats; none when the text is no such value.
std::optional<double> TextToDate(std::string_view text, const base::FormatSettings& settings);
std::optional<double> TextToTime(std::string_view text, const base::FormatSettings& settings);
std::optional<double> TextToDateTime(std::string_view text, const base::FormatSettings& settings);

}  // namespace qvs
