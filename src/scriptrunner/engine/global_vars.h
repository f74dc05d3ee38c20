#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvs {

// The process-wide list of global block variables, filled by the runner before any block runs.
// Names compare without regard to case and are kept sorted; every value is a string.
class TQVSGlobalVars {
 public:
  // Index of the name, or -1.
  int IndexOf(std::string_view name) const;
  // Adds a variable (the caller has checked that the name is absent); returns its index.
  int AddObject(std::string_view name, std::string value);
  void SetValue(int index, std::string value) { entries_.at(index).value = std::move(value); }
  const std::string& Name(int index) const { return entries_.at(index).name; }
  const std::string& Value(int index) const { return entries_.at(index).value; }
  int Count() const { return static_cast<int>(entries_.size()); }

 private:
  struct Entry {
    std::string name;
    std::string value;
  };
  std::vector<Entry> entries_;
};

}  // namespace qvs
