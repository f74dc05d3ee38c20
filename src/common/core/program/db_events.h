#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace common {

// The events every program listens to: shut down or restart all programs, or the one with that
// application code name.
std::vector<std::string> CommonEventNames();

enum class TEventAction {
  kReload,    // restart this program
  kShutdown,  // end this program
  kIgnore,    // meant for another program
  kDispatch,  // for the open windows
};

// What the program with `app_code_name` does with an event of that name.
TEventAction ClassifyEvent(std::string_view event_name, std::string_view app_code_name);

}  // namespace common
