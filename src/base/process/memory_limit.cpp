/*
 * Bounds one allocation by the smallest of physical memory and the room left under two resource
 * limits. A figure that is unknown or unlimited becomes UINT64_MAX and so drops out of the
 * minimum.
 */
#include "base/process/memory_limit.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace base {
namespace {

// A "VmSize:   1234 kB" line of /proc/self/status, in bytes; 0 when it cannot be read.
std::uint64_t StatusBytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The colon rules out longer keys with the same start. stoull skips the blanks and stops
    // before "kB", so "1234 kB" gives 1263616.
    if (line.rfind(key + ":", 0) == 0) {
      return std::stoull(line.substr(key.size() + 1)) * 1024;
    }
  }
  return 0;
}

std::uint64_t LeftUnder(int resource, const std::string& used_key) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return UINT64_MAX;
  }
  const std::uint64_t used = StatusBytes(used_key);
  // Use can exceed a limit that was lowered later; the unsigned difference would then wrap to a
  // huge number.
  return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
}

}  // namespace

std::uint64_t MemoryLeftForOneAllocation() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGE_SIZE);
  const std::uint64_t machine =
      pages > 0 && page_size > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size)
                                 : UINT64_MAX;
  return std::min({machine, LeftUnder(RLIMIT_AS, "VmSize"), LeftUnder(RLIMIT_DATA, "VmData")});
}

}  // namespace base
