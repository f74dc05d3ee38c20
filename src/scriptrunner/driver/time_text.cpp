/*
 * Turns milliseconds into short text, largest unit first.
 */
#include "scriptrunner/driver/time_text.h"

namespace qvs {

std::string FormatElapsedTime(std::int64_t ms) {
  const std::int64_t hours = ms / 3600000;
  const std::int64_t minutes = ms / 60000 % 60;
  const std::int64_t seconds = ms / 1000 % 60;
  std::string text;
  if (hours > 0) {
    text += std::to_string(hours) + "h ";
  }
  // Zero minutes stay once hours are written: 3605000 ms gives "1h 0m 5s 0ms".
  if (minutes != 0 || !text.empty()) {
    text += std::to_string(minutes) + "m ";
  }
  if (seconds != 0 || !text.empty()) {
    text += std::to_string(seconds) + "s ";
  }
  return text + std::to_string(ms % 1000) + "ms";
}

}  // namespace qvs
