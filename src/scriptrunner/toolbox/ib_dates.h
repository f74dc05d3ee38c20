#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/time/date_serial.h"

namespace qvs {

// 5-MAR-2024.
std::string DateToIBStr(base::TDateTime date_time);
// HH:MM:SS, plus .mmm when with_ms and the milliseconds are not 0.
std::string TimeToIBStr(bool with_ms, base::TDateTime date_time);
std::string DateTimeToIBStr(bool with_ms, base::TDateTime date_time);
// JAN..DEC (trimmed, any case) to 1..12; 255 otherwise.
int MonthAbbrToNumber(std::string_view text);
// MM:SS under an hour, else HH:MM:SS; with_ms adds .mmm.
std::string MsecToTimeStr(bool with_ms, std::int64_t ms);

}  // namespace qvs
