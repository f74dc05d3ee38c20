#pragma once

#include <string>
#include <vector>

#include "base/time/date_serial.h"

namespace common {

struct TPeriod {
  base::DateParts start;
  base::DateParts stop;
  friend bool operator==(const TPeriod&, const TPeriod&) = default;
};

enum class TPeriodPreset {
  kCurrentWeek,
  kPreviousWeek,
  kCurrentDecade,
  kPreviousDecade,
  kCurrentMonth,
  kPreviousMonth,
  kCurrentQuarter,
  kPreviousQuarter,
  kCurrentYear,
  kPreviousYear,
};

struct TPeriodPresetInfo {
  TPeriodPreset preset;
  std::string caption;
};

// The presets in the order of their buttons, with the buttons' captions.
const std::vector<TPeriodPresetInfo>& PeriodPresets();

// The period of a preset seen from `today`; weeks begin on Monday, decades are days 1-10, 11-20
// and 21 to the end of the month.
TPeriod PresetPeriod(TPeriodPreset preset, base::DateParts today);

}  // namespace common
