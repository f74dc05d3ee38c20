#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace fb {

// A failure reported by Firebird (status vector) or by this layer (no GDS codes, SQLCODE 0).
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message);
  Error(const std::string& message, std::vector<std::int64_t> gds_codes, int sql_code, std::string sql_state);

  // Every isc_arg_gds code of the status vector, in order; empty for errors of this layer.
  const std::vector<std::int64_t>& GdsCodes() const { return gds_codes_; }
  // The first GDS code, or 0.
  std::int64_t GdsCode() const { return gds_codes_.empty() ? 0 : gds_codes_.front(); }
  bool HasGdsCode(std::int64_t code) const;
  int SqlCode() const { return sql_code_; }
  const std::string& SqlState() const { return sql_state_; }

 private:
  std::vector<std::int64_t> gds_codes_;
  int sql_code_ = 0;
  std::string sql_state_;
};

inline constexpr std::int64_t kGdsDatabaseUnavailable = 335544344;
inline constexpr std::int64_t kGdsServerUnavailable = 335544721;
inline constexpr std::int64_t kGdsConnectionLostFirst = 335544720;
inline constexpr std::int64_t kGdsConnectionLostLast = 335544729;
inline constexpr std::int64_t kGdsDeadlock = 335544336;
inline constexpr std::int64_t kGdsLockConflict = 335544345;
inline constexpr std::int64_t kGdsUpdateConflict = 335544451;
// "violation of PRIMARY or UNIQUE KEY constraint" (isc_unique_key_violation).
inline constexpr std::int64_t kGdsUniqueKeyViolation = 335544665;
// "feature is not supported" (isc_wish_list), as for a scrollable cursor over the network.
inline constexpr std::int64_t kGdsFeatureNotSupported = 335544378;

// The link to the server broke (network read/write errors and their kin).
bool IsConnectionLost(const Error& error);
// The database file could not be opened.
bool IsDatabaseUnavailable(const Error& error);
// No server answered at the given address.
bool IsServerUnavailable(const Error& error);
// Another transaction holds a row this one tried to change (or changed it and committed meanwhile).
bool IsLockConflict(const Error& error);

}  // namespace fb
