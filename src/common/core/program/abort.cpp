/*
 * Shows the message if a callback is set, and throws AbortError either way.
 */
#include "common/core/program/abort.h"

namespace common {

void ShowErrorAndAbort(const ShowMessageFn& show_message, const std::string& message) {
  if (show_message)
    show_message(message);
  throw AbortError();
}

}  // namespace common
