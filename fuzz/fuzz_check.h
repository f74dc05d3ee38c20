// Shared by the fuzz targets: a failed property names its line and stops the run with a reproducer.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz {

[[noreturn]] inline void Fail(const char* file, int line) {
  std::fprintf(stderr, "property failed at %s:%d\n", file, line);
  std::abort();
}

}  // namespace fuzz

#define FUZZ_CHECK(condition)           \
  do {                                  \
    if (!(condition)) {                 \
      ::fuzz::Fail(__FILE__, __LINE__); \
    }                                   \
  } while (false)
