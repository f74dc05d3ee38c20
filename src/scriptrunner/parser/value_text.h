#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {
struct FormatSettings;
}

namespace qvs {

// Text forms of the variant kinds, kept behind one narrow seam so that the run-time library's
// formatting lives in one place of the project.
std::string FloatToText(double value, const base::FormatSettings& settings);
std::string CurrencyToText(std::int64_t scaled, const base::FormatSettings& settings);
std::string DateTimeToText(double serial, const base::FormatSettings& settings);

// Date, time and date-time text in the settings' short formats; none when the text is no such value.
std::optional<double> TextToDate(std::string_view text, const base::FormatSettings& settings);
std::optional<double> TextToTime(std::string_view text, const base::FormatSettings& settings);
std::optional<double> TextToDateTime(std::string_view text, const base::FormatSettings& settings);

}  // namespace qvs
