/*
 * Builds the layer's exception and sorts errors into kinds by looking for known GDS codes anywhere
 * in the list, not just at its front; an error without codes is of no kind.
 */
#include "fb/error.h"

#include <algorithm>

namespace fb {

Error::Error(const std::string& message) : std::runtime_error(message) {}

Error::Error(const std::string& message, std::vector<std::int64_t> gds_codes, int sql_code,
             std::string sql_state)
    : std::runtime_error(message),
      gds_codes_(std::move(gds_codes)),
      sql_code_(sql_code),
      sql_state_(std::move(sql_state)) {}

bool Error::HasGdsCode(std::int64_t code) const {
  return std::find(gds_codes_.begin(), gds_codes_.end(), code) != gds_codes_.end();
}

// Both ends of the range count. The code that IsServerUnavailable looks for, 335544721, lies
// inside it, so such an error passes both tests.
bool IsConnectionLost(const Error& error) {
  return std::any_of(error.GdsCodes().begin(), error.GdsCodes().end(), [](std::int64_t code) {
    return code >= kGdsConnectionLostFirst && code <= kGdsConnectionLostLast;
  });
}

bool IsDatabaseUnavailable(const Error& error) {
  return error.HasGdsCode(kGdsDatabaseUnavailable);
}

bool IsServerUnavailable(const Error& error) {
  return error.HasGdsCode(kGdsServerUnavailable);
}

bool IsLockConflict(const Error& error) {
  return error.HasGdsCode(kGdsDeadlock) || error.HasGdsCode(kGdsLockConflict) ||
         error.HasGdsCode(kGdsUpdateConflict);
}

}  // namespace fb
