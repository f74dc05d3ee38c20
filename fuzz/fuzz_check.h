// Shared by the fuzz targets: a failed property stops the run with a reproducer.
#pragma once

#include <cstdlib>

namespace fuzz {

inline void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

}  // namespace fuzz
