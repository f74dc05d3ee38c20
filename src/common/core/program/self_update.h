#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace fb {
class Transaction;
}  // namespace fb

namespace common {

// The build number compiled into the programs; a file on disk carries it as the text
// "TORNEL-BUILD:<number>;" among its bytes.
int RunningBuildNumber();
std::optional<int> FileBuildNumber(const std::filesystem::path& file);

// Puts `bytes` in place of `target` so that the file is at every moment either the old one or the new
// one whole: the new bytes are written beside it and flushed, the old file is kept as target.prev
// (replacing an older .prev) and the new one renamed over it. Throws std::runtime_error with the
// reason; the target is then as it was.
void ReplaceFileAtomically(const std::filesystem::path& target, std::string_view bytes);

enum class TUpdateResult { kReplaced = 0, kCurrent = 1, kFailed = 2 };

using UpdateLog = std::function<void(const std::string& text)>;

// Only a file whose BINARY_SIGNATURE checks against `update_key` (BuiltInUpdateKey, or a test's own)
// is ever written: whoever can write s_binaries must not be able to run code on every workstation.

// The files the executable needs, from s_binaries through c_binaries: each missing or older one is
// replaced; one that is not signed or cannot be written is logged and left as it is.
void UpdateDependencies(fb::Transaction& read, const std::filesystem::path& executable,
                        std::string_view update_key, const UpdateLog& log);

// The dependencies, then the executable itself when s_binaries holds a newer build than the running
// one. kReplaced asks for a restart; kFailed (a file not signed, or not written) keeps the running one.
TUpdateResult CheckForUpdates(fb::Transaction& read, const std::filesystem::path& executable,
                              int running_build, std::string_view update_key, const UpdateLog& log);

}  // namespace common
