#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace net {

// Runs one of the programs that handle the archive kinds no library here reads or writes, from an
// argument vector (never a shell), in `directory` when given. Returns what it printed; raises with
// that output when it fails, and names the program when it is not installed.
std::string RunArchiveProgram(const std::vector<std::string>& argv, const std::string& directory = {});

// A private folder beside `near` (so that its files move into place without copying), removed
// with everything in it when the object goes.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& near);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace net
