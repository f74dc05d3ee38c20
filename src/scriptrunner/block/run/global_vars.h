#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/text/string_list.h"
#include "scriptrunner/block/run/run_control.h"
#include "scriptrunner/block/vm/variant.h"

namespace qvs {

// The global block variables of one run, shared by every block it runs and filled first from the
// runner's -G options and the ini section GlobalVars. Names compare without regard to case.
// The run's other shared state (kill timer, feature switches, database keys) travels with them.
class TQVSGlobalVars {
 public:
  TQVSGlobalVars();

  TRunControl& RunControl() { return *run_control_; }

  // Index of the name, or -1.
  int IndexOf(std::string_view name) const { return names_.IndexOf(name); }
  // Adds a variable (the caller has checked that the name is absent); returns its index.
  int AddObject(std::string name, Variant value);
  void SetValue(int index, Variant value);
  // Adds the variable or replaces its value.
  void Set(std::string_view name, Variant value);
  // False when there is no such variable.
  bool Remove(std::string_view name);
  // Removes every variable; returns how many there were.
  int Clear();
  const std::string& Name(int index) const { return names_.Strings(index); }
  const Variant& Value(int index) const;
  int Count() const { return names_.Count(); }

  // The decimal separator QVS$DECIMAL_SEPARATOR sets for numbers the script prints: the first
  // character of its value; 0 (the locale's, ".") when it is unset, NULL or empty.
  char DecimalSeparator() const;

 private:
  base::StringList names_;  // each item's object is the slot of its value
  std::vector<Variant> values_;
  std::unique_ptr<TRunControl> run_control_ = std::make_unique<TRunControl>();  // keeps the list movable
};

}  // namespace qvs
