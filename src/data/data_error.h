#pragma once

#include <stdexcept>
#include <string>

namespace data {

// A misuse of a dataset or field (wrong state, unknown field, bad value).
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Ends the current action without a message; event handlers raise it to refuse quietly (a delete
// that the user did not confirm). Callers at the edge of the program drop it silently.
class AbortError : public std::runtime_error {
 public:
  AbortError() : std::runtime_error("Operation aborted") {}
};

}  // namespace data
