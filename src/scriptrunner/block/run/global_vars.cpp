#include "scriptrunner/block/run/global_vars.h"

#include <utility>

namespace qvs {

TQVSGlobalVars::TQVSGlobalVars() {
  names_.SetCaseSensitive(false);
  names_.SetSorted(true);
}

int TQVSGlobalVars::AddObject(std::string name, Variant value) {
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
  names_.Clear();
  values_.clear();
  return count;
}

const Variant& TQVSGlobalVars::Value(int index) const {
  return values_.at(static_cast<std::size_t>(names_.Objects(index)));
}

}  // namespace qvs
