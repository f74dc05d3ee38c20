#pragma once

#include <exception>
#include <string>
#include <vector>

namespace common {

// What the start-up logs (level 1) and shows when the database cannot be opened.
struct TOpenFailure {
  std::vector<std::string> log_lines;
  std::string shown;
};

// By the kind of error: the database or the server unavailable, another database error, or any other
// failure. For the last the log lists the names of the environment variables, never their values.
TOpenFailure DescribeOpenFailure(const std::exception& error, const std::string& database_name,
                                 const std::vector<std::string>& environment);

}  // namespace common
