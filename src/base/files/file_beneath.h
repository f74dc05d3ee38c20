#pragma once

#include <sys/types.h>

#include <filesystem>

namespace base {

// Opens the file `relative` names inside `root` for appending, creating it with `mode` when it is
// missing, and gives its descriptor (the caller closes it). The path is one of plain names: an
// absolute one, or one that leaves the root by "..", is refused; so is a symbolic link anywhere
// on the way or at its end, and anything but a regular file with no other name. For files that a
// setting from elsewhere names: it reaches nothing outside the root. Raises std::runtime_error.
int OpenForAppendBeneath(const std::filesystem::path& root, const std::filesystem::path& relative,
                         mode_t mode);

}  // namespace base
