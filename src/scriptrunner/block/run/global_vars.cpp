/*
 * Stores each variable as a name in a sorted, case-insensitive list and a value in a vector,
 * joined by a slot number kept with the name. An index can shift when names are added or removed
 * while the slot stays, so values are reached through Objects(index).
 */
#include "scriptrunner/block/run/global_vars.h"

#include <utility>

namespace qvs {

TQVSGlobalVars::TQVSGlobalVars() {
  names_.SetCaseSensitive(false);
  names_.SetSorted(true);
}

int TQVSGlobalVars::AddObject(std::string name, Variant value) {
  // The value goes in first, so its slot is the last one: with three slots in use the new value
  // gets slot 3, wherever the name is sorted in.
  values_.push_back(std::move(value));
  return names_.AddObject(std::move(name), static_cast<std::int64_t>(values_.size() - 1));
}

void TQVSGlobalVars::SetValue(int index, Variant value) {
  values_.at(static_cast<std::size_t>(names_.Objects(index))) = std::move(value);
}

void TQVSGlobalVars::Set(std::string_view name, Variant value) {
  const int index = IndexOf(name);
  if (index < 0) {
    AddObject(std::string(name), std::move(value));
  } else {
    SetValue(index, std::move(value));
  }
}

bool TQVSGlobalVars::Remove(std::string_view name) {
  const int index = IndexOf(name);
  if (index < 0) {
    return false;
  }
  // The slot stays unused: slots are few and live as long as the run.
  values_.at(static_cast<std::size_t>(names_.Objects(index))) = Variant();
  names_.Delete(index);
  return true;
}

int TQVSGlobalVars::Clear() {
  const int count = Count();
  // Both are emptied together, as slots start again from 0.
  names_.Clear();
  values_.clear();
  return count;
}

char TQVSGlobalVars::DecimalSeparator() const {
  const int index = IndexOf("QVS$DECIMAL_SEPARATOR");
  if (index < 0) {
    return 0;
  }
  const Variant& value = Value(index);
  const std::string text = value.IsNull() || value.IsEmpty() ? std::string() : value.ToString();
  return text.empty() ? '\0' : text.front();
}

const Variant& TQVSGlobalVars::Value(int index) const {
  return values_.at(static_cast<std::size_t>(names_.Objects(index)));
}

}  // namespace qvs
