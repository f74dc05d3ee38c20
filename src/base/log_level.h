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

}  // namespace base
