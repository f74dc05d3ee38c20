/*
 * Keeps names sorted while each value stays in the slot it was appended to, the slot number
 * travelling with its name.
 */
#include "scriptrunner/engine/global_vars.h"

namespace qvs {

TQVSGlobalVars::TQVSGlobalVars() {
  names_.SetCaseSensitive(false);
  names_.SetSorted(true);
}

int TQVSGlobalVars::AddObject(std::string name, std::string value) {
  values_.push_back(std::move(value));
  // The value just appended sits in slot size - 1; a later insertion can shift the returned index
  // but not that slot.
  return names_.AddObject(std::move(name), static_cast<std::int64_t>(values_.size() - 1));
}

void TQVSGlobalVars::SetValue(int index, std::string value) {
  values_.at(static_cast<std::size_t>(names_.Objects(index))) = std::move(value);
}

const std::string& TQVSGlobalVars::Value(int index) const {
  return values_.at(static_cast<std::size_t>(names_.Objects(index)));
}

}  // namespace qvs
