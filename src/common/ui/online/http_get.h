#pragma once

#include <string>

#include "common/core/shop/json_import.h"

namespace common {

// One HTTP GET that waits for its reply (the event loop runs meanwhile) and follows no redirect
// itself. Status 0 when nothing came back (no connection, time-out).
THttpReply HttpGet(const std::string& url);

}  // namespace common
