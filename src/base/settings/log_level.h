#pragma once

namespace base {

// Levels of the program log: a line is written when its level is at most the program's log level.
// The numbers are stored in settings (the log level) and written into every log line.
enum class LogLevel : int {
  kError = 0,  // errors and shutdown events
  kNormal = 1,
  kDetail = 2,
  kDebug = 3,  // request traces, settings merging
};

// The number a level is stored and written as.
constexpr int LevelNumber(LogLevel level) {
  return static_cast<int>(level);
}

}  // namespace base
