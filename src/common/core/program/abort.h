#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace common {

// The silent abort: ends the current event handler; the event dispatch swallows it without a
// further message.
class AbortError : public std::runtime_error {
 public:
  AbortError() : std::runtime_error("Operation aborted") {}
};

using ShowMessageFn = std::function<void(const std::string& message)>;

// Shows the message, then raises AbortError: the standard way to refuse an action.
[[noreturn]] void ShowErrorAndAbort(const ShowMessageFn& show_message, const std::string& message);

}  // namespace common
