/*
 * Helpers for the built-in functions: they register table entries, pop arguments from the
 * evaluation stack, convert integers to and from marked form, and draw random numbers.
 */
#include "scriptrunner/builtins/builtin_args.h"

#include <limits>
#include <random>

namespace qvs {
namespace {

std::mt19937_64& RandomEngine() {
  // One generator per thread: the built-ins run on the block's thread, and no lock is needed.
  thread_local std::mt19937_64 engine{std::random_device{}()};
  return engine;
}

}  // namespace

void RegisterEntries(TQVSBlockFunctions& functions, std::span<const BuiltinEntry> entries) {
  for (const BuiltinEntry& entry : entries) {
    functions.AddFunction(entry.name, entry.param_count, 0, 1, entry.description, entry.callback);
  }
}

TVar* PopArgVar(EvalStack& stack) {
  const TVarItem item = PopArgItem(stack);
  return item.element == 0 ? item.source : nullptr;
}

std::vector<Variant> PopVariableArgs(EvalStack& stack) {
  // The count lies on top of the arguments, which come off last first. Filling from the back
  // restores their order: a, b, 2 gives {a, b}. A negative count gives an empty list.
  const std::int32_t count = PopArg(stack).ToInt32();
  std::vector<Variant> args(static_cast<std::size_t>(count > 0 ? count : 0));
  for (auto it = args.rbegin(); it != args.rend(); ++it) {
    *it = PopArg(stack);
  }
  return args;
}

std::int64_t VarToLargeInt(const Variant& value) {
  return value.IsMarked() ? MarkedValue(value) : value.ToInt32();
}

Variant IntOrLargeInt(std::int64_t value) {
  // 2147483647 stays a plain INTEGER; 2147483648 becomes marked text, which VarToLargeInt reads
  // back.
  if (value >= std::numeric_limits<std::int32_t>::min() &&
      value <= std::numeric_limits<std::int32_t>::max()) {
    return Variant(static_cast<std::int32_t>(value));
  }
  return Variant::LargeInt(value);
}

bool IsNullOrEmpty(const Variant& value) {
  return value.IsNull() || value.IsEmpty();
}

std::int32_t IntArg(const Variant& value) {
  return IsNullOrEmpty(value) ? 0 : value.ToInt32();
}

std::int64_t RandomBelow(std::int64_t n) {
  // Both bounds are inclusive, so n = 6 gives 0 to 5. n must be at least 1.
  return std::uniform_int_distribution<std::int64_t>(0, n - 1)(RandomEngine());
}

double RandomUnit() {
  return std::uniform_real_distribution<double>(0.0, 1.0)(RandomEngine());
}

}  // namespace qvs
