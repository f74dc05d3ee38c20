/*
 * Builds the names of the shared control events and sorts incoming ones by prefix and ending.
 * ClassifyEvent takes the action from the prefix, and MeantForUs decides from the ending whether
 * this program is addressed.
 */
#include "common/core/program/db_events.h"

namespace common {
namespace {

constexpr std::string_view kReconnect = "srv_reconnect";
constexpr std::string_view kDisconnect = "srv_disconnect";

bool MeantForUs(std::string_view event_name, std::string_view app_code_name) {
  // Every string ends with an empty one, so an empty code name is excluded first.
  return event_name.ends_with('*') || (!app_code_name.empty() && event_name.ends_with(app_code_name));
}

}  // namespace

std::vector<std::string> CommonEventNames() {
  std::vector<std::string> names;
  for (const std::string_view family : {kDisconnect, kReconnect}) {
    names.push_back(std::string(family) + "_*");
    for (const char* program : {"app_tarvo", "app_vesk", "app_dravik", "app_service"}) {
      names.push_back(std::string(family) + "_" + program);
    }
  }
  return names;
}

// "srv_reconnect_app_vesk" is kReload for "app_vesk" and kIgnore for "app_tarvo".
TEventAction ClassifyEvent(std::string_view event_name, std::string_view app_code_name) {
  if (event_name.starts_with(kReconnect)) {
    return MeantForUs(event_name, app_code_name) ? TEventAction::kReload : TEventAction::kIgnore;
  }
  if (event_name.starts_with(kDisconnect)) {
    return MeantForUs(event_name, app_code_name) ? TEventAction::kShutdown : TEventAction::kIgnore;
  }
  return TEventAction::kDispatch;
}

}  // namespace common
