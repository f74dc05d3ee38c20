#pragma once

#include <cstdint>
#include <string>

namespace qvs {

// "1h 2m 3s 4ms": hours only from one hour on, minutes and seconds once something bigger was
// written or when not zero, milliseconds always.
std::string FormatElapsedTime(std::int64_t ms);

}  // namespace qvs
