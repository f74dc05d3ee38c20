#include "scriptrunner/driver/time_text.h"

#include <cstdio>

namespace qvs {

std::string FormatElapsedTime(std::int64_t ms) {
  const std::int64_t hours = ms / 3600000;
  const std::int64_t minutes = ms / 60000 % 60;
  const std::int64_t seconds = ms / 1000 % 60;
  std::string text;
  if (hours > 0) {
    text += std::to_string(hours) + "h ";
  }
  if (minutes != 0 || !text.empty()) {
    text += std::to_string(minutes) + "m ";
  }
  if (seconds != 0 || !text.empty()) {
    text += std::to_string(seconds) + "s ";
  }
  return text + std::to_string(ms % 1000) + "ms";
}

std::string MsecToTimeStr(bool with_ms, std::int64_t ms) {
  const long long hours = ms / 3600000;
  const long long minutes = ms / 60000 % 60;
  const long long seconds = ms / 1000 % 60;
  char buffer[64];
  if (hours == 0) {
    std::snprintf(buffer, sizeof buffer, "%.2lld:%.2lld", minutes, seconds);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.2lld:%.2lld:%.2lld", hours, minutes, seconds);
  }
  std::string text = buffer;
  if (with_ms) {
    std::snprintf(buffer, sizeof buffer, ".%.3lld", static_cast<long long>(ms % 1000));
    text += buffer;
  }
  return text;
}

}  // namespace qvs
