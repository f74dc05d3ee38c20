#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/string_list.h"

namespace qvs {

// The process-wide list of global block variables, filled by the runner before any block runs.
// A sorted string list whose names compare without regard to case; every value is a string.
class TQVSGlobalVars {
 public:
  TQVSGlobalVars();

  // Index of the name, or -1.
  int IndexOf(std::string_view name) const { return names_.IndexOf(name); }
  // Adds a variable (the caller has checked that the name is absent); returns its index.
  int AddObject(std::string name, std::string value);
  void SetValue(int index, std::string value);
  const std::string& Name(int index) const { return names_.Strings(index); }
  const std::string& Value(int index) const;
  int Count() const { return names_.Count(); }

 private:
  base::StringList names_;  // each item's object is the slot of its value
  std::vector<std::string> values_;
};

}  // namespace qvs
