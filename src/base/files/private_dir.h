#pragma once

#include <filesystem>
#include <stdexcept>

namespace base {

class PrivateDirError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Creates the folder with mode 0700 when missing (its parent must exist), and makes sure it is a
// real folder of this user that nobody else can write to: for folders under a guessable name in a
// shared place such as the system temporary folder. Raises PrivateDirError otherwise.
void EnsurePrivateDir(const std::filesystem::path& dir);

}  // namespace base
