#pragma once

#include <stdexcept>
#include <string>

namespace data {

// A misuse of a dataset or field (wrong state, unknown field, bad value).
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An update found its record no longer as it was read: another user changed (or removed) it meanwhile.
class StaleRecordError : public Error {
 public:
  using Error::Error;
};

}  // namespace data
