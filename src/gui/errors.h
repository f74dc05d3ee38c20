#pragma once

#include <stdexcept>
#include <string>

namespace gui {

// Ends the current event handler without a message: the user was told already or declined.
class AbortError : public std::runtime_error {
 public:
  AbortError() : std::runtime_error("Operation aborted") {}
};

// A broken assumption of the program itself (a window that forgot to declare what it needs).
class AssertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace gui
