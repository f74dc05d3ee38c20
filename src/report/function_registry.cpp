/*
 * Keeps functions in a vector in registration order, with a map from upper-case name to position
 * for lookup.
 */
#include "report/function_registry.h"

#include "report/expression.h"

namespace report {

void FunctionRegistry::Register(UserFunction function) {
  if (function.name.empty()) {
    throw ReportError("a report function needs a name");
  }
  const std::string key = UpperAscii(function.name);
  const auto it = index_.find(key);
  if (it != index_.end()) {
    // The replacement takes over the old slot, so the index entry stays right and List keeps its
    // order.
    functions_[it->second] = std::move(function);
    return;
  }
  index_.emplace(key, functions_.size());
  functions_.push_back(std::move(function));
}

// The pointer leads into the vector, so a later Register that adds a function can invalidate it.
const UserFunction* FunctionRegistry::Find(std::string_view name) const {
  const auto it = index_.find(UpperAscii(name));
  return it == index_.end() ? nullptr : &functions_[it->second];
}

std::vector<const UserFunction*> FunctionRegistry::List() const {
  std::vector<const UserFunction*> out;
  for (const UserFunction& function : functions_) {
    out.push_back(&function);
  }
  return out;
}

}  // namespace report
