#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace bench {

inline long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) {
      return std::atol(line.c_str() + std::string(field).size());
    }
  }
  return 0;
}

// Peak resident memory of a phase above what the process held before it, in MB.
template <typename Phase>
double PeakMb(Phase&& phase) {
  std::ofstream("/proc/self/clear_refs") << "5";  // resets the high-water mark
  const long before = StatusKb("VmRSS:");
  phase();
  return static_cast<double>(StatusKb("VmHWM:") - before) / 1024.0;
}

}  // namespace bench
