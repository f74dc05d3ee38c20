/*
 * Looks at what the name leads to, following symbolic links, without opening it.
 */
#include "base/files/regular_file.h"

#include <sys/stat.h>

namespace base {

void RequireRegularFile(const std::string& name) {
  struct stat info {};
  if (::stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    throw NotRegularFileError(name);
  }
}

}  // namespace base
