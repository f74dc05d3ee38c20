#pragma once

#include <stdexcept>

namespace kelvarn {

// Everything the hardware-service client raises.
class EKelvarnError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class EKelvarnHttpError : public EKelvarnError {
 public:
  using EKelvarnError::EKelvarnError;
};

// The service gave no HTTP answer at all after every attempt.
class EKelvarnTimeoutError : public EKelvarnHttpError {
 public:
  using EKelvarnHttpError::EKelvarnHttpError;
};

// The cashier stopped waiting. What was sent may have reached the service: the caller treats it as
// an unanswered request.
class EKelvarnCancelled : public EKelvarnTimeoutError {
 public:
  using EKelvarnTimeoutError::EKelvarnTimeoutError;
};

// The service answered, with an error status or an error result.
class EKelvarnApiError : public EKelvarnError {
 public:
  using EKelvarnError::EKelvarnError;
};

}  // namespace kelvarn
