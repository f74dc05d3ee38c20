#pragma once

#include <cstddef>
#include <functional>

namespace base {

// Runs `work` on a thread of its own with a stack of `stack_bytes` and waits for it; what `work`
// throws is thrown here. Where no such thread can be made (an address space limit smaller than
// the stack), `work` runs on the calling thread.
int RunWithStack(std::size_t stack_bytes, const std::function<int()>& work);

}  // namespace base
