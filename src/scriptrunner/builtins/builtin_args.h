#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scriptrunner/block/vm/block_functions.h"
#include "scriptrunner/block/vm/variables.h"

namespace qvs {

// One row of a family's registration table.
struct BuiltinEntry {
  std::string_view name;
  std::int32_t param_count;  // n >= 0: exactly n; negative: at least |n|
  std::string_view description;
  TBlockFuncCallback callback;
};

// Adds a family's functions (Flag1 1, Flag2 0: every built-in but the inline-compiled ones).
void RegisterEntries(TQVSBlockFunctions& functions, std::span<const BuiltinEntry> entries);

// The variable an argument names when it is a whole variable; null for a computed value or an
// array element.
TVar* PopArgVar(EvalStack& stack);
// The arguments of a variable-count call, first argument first.
std::vector<Variant> PopVariableArgs(EvalStack& stack);
// The arguments of a fixed-count call, first argument first.
template <std::size_t N>
std::array<Variant, N> PopArgs(EvalStack& stack) {
  std::array<Variant, N> args;
  for (auto it = args.rbegin(); it != args.rend(); ++it) {
    *it = PopArg(stack);
  }
  return args;
}

// A marked value as its 64-bit integer, anything else through the 32-bit conversion.
std::int64_t VarToLargeInt(const Variant& value);
// A 32-bit integer when the value fits, else its decimal text with the large-integer mark.
Variant IntOrLargeInt(std::int64_t value);
bool IsNullOrEmpty(const Variant& value);
// An integer argument where null counts as 0; other values through the 32-bit conversion.
std::int32_t IntArg(const Variant& value);

// A uniform value in 0 .. n-1 (n > 0) from the thread's generator, seeded from the system's
// entropy source.
std::int64_t RandomBelow(std::int64_t n);
// A uniform value in [0, 1).
double RandomUnit();

}  // namespace qvs
