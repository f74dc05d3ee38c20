#pragma once

#include <stdexcept>
#include <string>

namespace base {

// A name that is there but is no regular file: a FIFO, a device, a folder.
class NotRegularFileError : public std::runtime_error {
 public:
  explicit NotRegularFileError(const std::string& name)
      : std::runtime_error('"' + name + "\" is not a regular file") {}
};

// Before a file is read through: a FIFO without a writer blocks its open for good, and a device such
// as /dev/zero never ends. Throws NotRegularFileError for such a name; a name that is not there is
// left to the open, which says so in its own words.
void RequireRegularFile(const std::string& name);

}  // namespace base
