#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_value.h"

namespace report {

// A function the programs offer to templates.
struct UserFunction {
  std::string name;       // as shown to template writers; looked up case-insensitively
  std::string signature;  // e.g. "function MoneyToString(S: Currency; kpk:boolean; usd:boolean):string"
  std::string category;   // e.g. "Tornel"
  std::string description;
  // Called with the evaluated arguments; an empty callback gives an empty (null) result.
  std::function<Value(const std::vector<Value>& args)> callback;
};

class FunctionRegistry {
 public:
  // A second function with the same name (in any case) replaces the first.
  void Register(UserFunction function);
  const UserFunction* Find(std::string_view name) const;
  // In registration order, for lists shown to template writers.
  std::vector<const UserFunction*> List() const;

 private:
  std::vector<UserFunction> functions_;
  std::map<std::string, std::size_t> index_;  // upper-case name -> position
};

}  // namespace report
