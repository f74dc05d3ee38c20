#pragma once

#include <functional>
#include <string>

namespace base {

enum class FileCopyResult { kCopied, kFailed, kStopped };

// Copies a regular file under a temporary name beside the target, which takes the target's place
// only when every byte is there; with `keep_existing` an existing target is never replaced. The
// bytes move in bounded steps, and `stop` is asked between them, so that a stop request is seen
// while a copy of many gigabytes runs. A copy that fails or is stopped leaves no target behind,
// and an older target stays as it was.
FileCopyResult CopyFileInSteps(const std::string& source, const std::string& target, bool keep_existing,
                               const std::function<bool()>& stop);

}  // namespace base
