#pragma once

#include <string>
#include <vector>

namespace common {

// The four-part version ("1.2.3.0") of the running program when `file` is its executable, else
// "": other files carry no version here.
std::string GetFileVersionStr(const std::string& file);

// The version compiled into the programs.
std::string ProgramVersion();

// Never true on this platform.
inline bool IsRunningUnderWine() {
  return false;
}

// The process environment, one "NAME=value" line per variable in the environment's order.
std::vector<std::string> GetEnvironmentList();

}  // namespace common
