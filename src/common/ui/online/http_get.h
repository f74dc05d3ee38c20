#pragma once

#include <cstddef>
#include <string>

#include "common/core/shop/json_import.h"

namespace common {

// One HTTP GET that waits for its reply (the event loop runs meanwhile) and follows no redirect
// itself. Status 0 when nothing came back (no connection, time-out) and when the body would pass
// net::kMaxHttpReplyBytes: the reply is dropped as soon as that is known and `error` says why.
THttpReply HttpGet(const std::string& url);
THttpReply HttpGetAtMost(const std::string& url, std::size_t max_reply_bytes);

}  // namespace common
