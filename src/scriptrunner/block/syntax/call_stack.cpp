/*
 * Keeps the nesting of calls as a stack of name and argument-count pairs. Pop, CountArgument and
 * the queries work on the innermost entry and do nothing or answer empty, false or 0 when no call
 * is open.
 */
#include "scriptrunner/block/syntax/call_stack.h"

#include "base/text/ascii_case.h"

namespace qvs {
namespace {

std::string CallName(std::string_view name) {
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
    return std::string(name.substr(1, name.size() - 2));
  }
  return base::AsciiUpper(name);
}

}  // namespace

void CallStack::Push(std::string_view name) {
  calls_.emplace_back(CallName(name), 0);
}

void CallStack::Pop() {
  if (!calls_.empty()) {
    calls_.pop_back();
  }
}

void CallStack::Clear() {
  calls_.clear();
  decode_frames_.clear();
}

std::string CallStack::TopName() const {
  return calls_.empty() ? std::string() : calls_.back().first;
}

bool CallStack::IsTop(std::string_view name) const {
  // Both names go through CallName, so abs matches a pushed ABS, while "abs" in double quotes does
  // not.
  return HasOpenCall() && calls_.back().first == CallName(name);
}

void CallStack::CountArgument() {
  if (!calls_.empty()) {
    ++calls_.back().second;
  }
}

int CallStack::TopArgCount() const {
  return calls_.empty() ? 0 : calls_.back().second;
}

}  // namespace qvs
