#pragma once

#include <csignal>
#include <string>

namespace base {

// "SIGTERM", as a user sends it with kill or the shell names it; "signal N" for the rest.
inline std::string SignalName(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "signal " + std::to_string(signal);
  }
}

}  // namespace base
