#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "fb/value.h"

namespace cashdesk {

using TUtcClock = std::function<std::chrono::system_clock::time_point()>;

// Wall-clock time in Kyiv at that instant, as the tax service expects on every fiscal document,
// whatever zone the machine is set to. The zone comes from the time-zone database ("Europe/Kyiv",
// else the older "Europe/Kiev"); when neither is there the machine's local time is taken.
fb::Timestamp KyivTime(std::chrono::system_clock::time_point instant);

// How many minutes Kyiv's wall clock is ahead of the machine's at that instant (0 on a machine in
// Kyiv's zone).
int KyivMinutesAhead(std::chrono::system_clock::time_point instant);

// The same for now, read from the clock (the system clock when empty).
fb::Timestamp KyivNow(const TUtcClock& clock = {});

// " (Київ)" when the machine's own clock shows another time than Kyiv's at that instant, else
// empty: the cash desk shows every time in Kyiv time and says so where the machine differs.
std::string KyivZoneNote(std::chrono::system_clock::time_point instant);

}  // namespace cashdesk
