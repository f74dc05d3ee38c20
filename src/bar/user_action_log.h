#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace bar {

// The order window's record of what its user did: "useraction.log" in the program's folder, one line
// per action, "yyyy-mm-dd hh:nn:ss", three blanks, the text, CR LF; created when missing, else
// appended.
class TUserActionLog {
 public:
  // The local time as "yyyy-mm-dd hh:nn:ss"; tests fix it.
  using Clock = std::function<std::string()>;

  explicit TUserActionLog(std::filesystem::path file, Clock clock = {});
  void Write(const std::string& text) const;
  const std::filesystem::path& File() const { return file_; }

 private:
  std::filesystem::path file_;
  Clock clock_;
};

}  // namespace bar
