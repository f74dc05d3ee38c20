#pragma once

#include <cstdint>

namespace base {

// The most bytes one more allocation of this process can take: the machine's memory, and what its
// address space and data limits (ulimit -v, -d) leave beside what it uses already. For a size that
// a caller computes before it allocates, so that a request far beyond it is refused in words
// instead of ending the process or taking all the machine has.
std::uint64_t MemoryLeftForOneAllocation();

}  // namespace base
