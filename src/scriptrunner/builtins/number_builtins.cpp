// Number built-ins: 64-bit division, powers, bit and logic operators, random values, value
// comparison and the functions on array variables.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/process/memory_limit.h"
#include "scriptrunner/builtins/ansi_chars.h"
#include "scriptrunner/builtins/builtin_args.h"
#include "scriptrunner/builtins/builtin_families.h"

namespace qvs {
namespace {

// The quotient or remainder of two 64-bit operands; the divisor is not zero.
std::int64_t Divide(std::int64_t dividend, std::int64_t divisor, bool remainder) {
  // In C++ the smallest 64-bit value divided by -1 is undefined for % as well as for /, so this
  // divisor is dealt with before either operator runs.
  if (divisor == -1) {
    // The one quotient that does not fit 64 bits: its remainder is 0 and the quotient overflows.
    if (remainder) {
      return 0;
    }
    if (dividend == std::numeric_limits<std::int64_t>::min()) {
      throw VariantError("Integer overflow");
    }
  }
  // C++ division truncates toward zero and the remainder takes the sign of the dividend: -7 and 2
  // give the quotient -3 and the remainder -1.
  return remainder ? dividend % divisor : dividend / divisor;
}

// The divisor is the last argument and so the first one popped. Zero is refused here because
// Divide relies on it being excluded.
void DivideBuiltin(EvalStack& stack, Variant& result, bool remainder) {
  const std::int64_t divisor = VarToLargeInt(PopArg(stack));
  const std::int64_t dividend = VarToLargeInt(PopArg(stack));
  if (divisor == 0) {
    throw VariantError("Division by zero");
  }
  result = IntOrLargeInt(Divide(dividend, divisor, remainder));
}

void Mod(EvalStack& stack, BlockHost*, Variant& result) {
  DivideBuiltin(stack, result, true);
}

void Div(EvalStack& stack, BlockHost*, Variant& result) {
  DivideBuiltin(stack, result, false);
}

// Failure gives null, not an error: 10 to the power 400 is too large for a double, 0 to the power
// -1 is infinite, and -8 to the power 0.5 is not a number.
void Power(EvalStack& stack, BlockHost*, Variant& result) {
  const Variant exponent = PopArg(stack);
  const Variant base = PopArg(stack);
  result = Variant::Null();
  try {
    // Both conversions stay inside the try, so an operand that cannot be read as a number also
    // ends as null.
    const double value = std::pow(base.ToDouble(), exponent.ToDouble());
    if (std::isfinite(value)) {
      result = Variant(value);
    }
  } catch (const std::exception&) {
    result = Variant::Null();
  }
}

void Not(EvalStack& stack, BlockHost*, Variant& result) {
  result = VarNot(PopArg(stack));
}

// The operator is a template argument, so each instance, such as Binary<VarAnd>, is a plain
// function that fits the callback type in the table.
template <Variant (*Operator)(const Variant&, const Variant&)>
void Binary(EvalStack& stack, BlockHost*, Variant& result) {
  const Variant right = PopArg(stack);
  const Variant left = PopArg(stack);
  result = Operator(left, right);
}

// A value in low .. high, both included, whichever order they come in.
std::int64_t RandomBetween(std::int64_t low, std::int64_t high) {
  if (low > high) {
    std::swap(low, high);
  }
  // The + 1 makes the upper bound reachable: 5 and 3 are swapped to 3 and 5, and 3 plus a value
  // below 3 gives 3, 4 or 5.
  return low + RandomBelow(high - low + 1);
}

// The sign of the range picks the case: 0 gives RandomUnit's value, 10 gives 0 to 9, and -10 gives
// -9 to 0.
void Random(EvalStack& stack, BlockHost*, Variant& result) {
  const std::int64_t range = IntArg(PopArg(stack));
  if (range == 0) {
    result = Variant(RandomUnit());
  } else if (range > 0) {
    result = IntOrLargeInt(RandomBelow(range));
  } else {
    // `range` is held in 64 bits, so negating even the smallest 32-bit value fits.
    result = IntOrLargeInt(-RandomBelow(-range));
  }
}

// The bounds may be given in either order, since RandomBetween swaps them when needed.
void Random2(EvalStack& stack, BlockHost*, Variant& result) {
  const std::int64_t high = IntArg(PopArg(stack));
  const std::int64_t low = IntArg(PopArg(stack));
  result = IntOrLargeInt(RandomBetween(low, high));
}

// Only the low byte of the code counts: 321 is 0x141 and gives the character of code 65.
std::string RandomCharText(std::int64_t min_ord, std::int64_t max_ord) {
  return AnsiCharText(static_cast<unsigned char>(RandomBetween(min_ord, max_ord) & 0xFF));
}

void RandomChar(EvalStack& stack, BlockHost*, Variant& result) {
  const std::int64_t max_ord = IntArg(PopArg(stack));
  const std::int64_t min_ord = IntArg(PopArg(stack));
  result = Variant(RandomCharText(min_ord, max_ord));
}

// Built a character at a time: the stop of the block is asked between steps, and a length that
// could never be held is refused before the first.
void RandomString(EvalStack& stack, BlockHost* block, Variant& result) {
  const std::int64_t max_ord = IntArg(PopArg(stack));
  const std::int64_t min_ord = IntArg(PopArg(stack));
  const std::int64_t max_length = IntArg(PopArg(stack));
  const std::int64_t min_length = IntArg(PopArg(stack));
  // A negative length drawn from the range becomes 0, so bounds such as -5 and -1 always give an
  // empty string.
  const std::int64_t length = std::max<std::int64_t>(0, RandomBetween(min_length, max_length));
  // Each code of the range as its text once: a code above 127 takes two or three bytes.
  std::vector<std::string> texts;
  std::size_t widest = 1;
  // The loop runs at least once, so `texts` is never empty. It stops at 256 entries because only
  // the low byte of a code counts: 256 codes in a row already hold every byte once, and more would
  // only repeat them. A range of 65 to 90 gives 26 texts.
  for (std::int64_t ord = std::min(min_ord, max_ord); ord <= std::max(min_ord, max_ord) && texts.size() < 256;
       ++ord) {
    texts.push_back(AnsiCharText(static_cast<unsigned char>(ord & 0xFF)));
    widest = std::max(widest, texts.back().size());
  }
  // An upper bound, not the exact size: 1000 characters with a widest text of 3 bytes count as
  // 3000 bytes, even if most take one.
  const std::uint64_t bytes = static_cast<std::uint64_t>(length) * widest;
  if (bytes > base::MemoryLeftForOneAllocation()) {
    throw std::runtime_error("qvsc_RandomString: a string of " + std::to_string(length) +
                             " characters (up to " + std::to_string(bytes) +
                             " bytes) is more than the memory this process may take");
  }
  std::string out;
  // Reserving the whole bound at once keeps the string from growing in the loop, where a
  // reallocation would need the old and the new buffer together.
  out.reserve(static_cast<std::size_t>(bytes));
  // The stop is asked at the first character and then every 1048576, often enough to end a long
  // run without a call per character. A stopped run gives null and drops the partial text.
  constexpr std::int64_t kStep = std::int64_t{1} << 20;
  for (std::int64_t i = 0; i < length; ++i) {
    if (i % kStep == 0 && block != nullptr && block->StopRequested()) {
      result = Variant::Null();
      return;
    }
    out += texts[static_cast<std::size_t>(RandomBelow(static_cast<std::int64_t>(texts.size())))];
  }
  result = Variant(std::move(out));
}

// No arguments gives null, which also keeps RandomBelow from being asked for a value below 0. The
// chosen value can be moved out because the list is local to this call.
void RandomVal(EvalStack& stack, BlockHost*, Variant& result) {
  std::vector<Variant> args = PopVariableArgs(stack);
  result =
      args.empty()
          ? Variant::Null()
          : std::move(args[static_cast<std::size_t>(RandomBelow(static_cast<std::int64_t>(args.size())))]);
}

// -1, 0 or 1; none when the values cannot be compared.
std::optional<int> Compare(const Variant& left, const Variant& right) {
  // An exception from the comparison is swallowed and falls through to the empty result, so
  // callers see values that cannot be compared as a third outcome and not as an error.
  try {
    switch (VarCompare(left, right)) {
      case VarOrder::kLess:
        return -1;
      case VarOrder::kEqual:
        return 0;
      case VarOrder::kGreater:
        return 1;
    }
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// Turns the missing order into null for the script, so it cannot be mistaken for 0, which means
// equal.
Variant OrderValue(std::optional<int> order) {
  return order ? Variant(static_cast<std::int32_t>(*order)) : Variant::Null();
}

// The right value is popped first; swapping the two pops would turn the sign of the result around.
// CmpVals(1, 2) gives -1.
void CmpVals(EvalStack& stack, BlockHost*, Variant& result) {
  const Variant right = PopArg(stack);
  const Variant left = PopArg(stack);
  result = OrderValue(Compare(left, right));
}

// A call without arguments gives null and not an array of no items.
void Array(EvalStack& stack, BlockHost*, Variant& result) {
  std::vector<Variant> args = PopVariableArgs(stack);
  if (args.empty()) {
    result = Variant::Null();
    return;
  }
  result = Variant(VariantArray{0, std::move(args)});
}

// The last index, not the count: 3 items give 2 and an empty array gives -1. An argument that is
// not a variable gives 0.
void High(EvalStack& stack, BlockHost*, Variant& result) {
  const TVar* var = PopArgVar(stack);
  result = Variant(static_cast<std::int32_t>(var != nullptr ? var->GetItemCount() - 1 : 0));
}

// The length is handed on as a Variant, so its conversion is left to TVar::SetLength, whose return
// value becomes the result. Without a variable the result is 0.
void SetLength(EvalStack& stack, BlockHost*, Variant& result) {
  const Variant length = PopArg(stack);
  TVar* var = PopArgVar(stack);
  result = Variant(static_cast<std::int32_t>(var != nullptr ? var->SetLength(length) : 0));
}

// The items are shifted in the variable itself; the result only repeats the shift, or is 0 when
// the argument is not a variable.
void ShiftRecord(EvalStack& stack, BlockHost*, Variant& result) {
  const std::int32_t shift = IntArg(PopArg(stack));
  TVar* var = PopArgVar(stack);
  if (var == nullptr) {
    result = Variant(0);
    return;
  }
  var->ShiftItems(shift);
  result = Variant(shift);
}

// Searches from index 0 and gives the first equal item. Null stands both for a value that is not
// found and for an argument that is not a variable.
void IndexOfValue(EvalStack& stack, BlockHost*, Variant& result) {
  const Variant value = PopArg(stack);
  const TVar* var = PopArgVar(stack);
  result = Variant::Null();
  if (var == nullptr) {
    return;
  }
  for (int i = 0; i < var->GetItemCount(); ++i) {
    // An empty optional never equals 0, so items that cannot be compared with the value are passed
    // over.
    if (Compare(var->GetItemByIndex(i), value) == 0) {
      result = Variant(i);
      return;
    }
  }
}

// The two record arguments when both are variables with the same number of items.
std::optional<std::pair<const TVar*, const TVar*>> PopRecordPair(EvalStack& stack) {
  const TVar* second = PopArgVar(stack);
  const TVar* first = PopArgVar(stack);
  // Equal counts are what lets the callers run one index over both records; any other pair makes
  // them return null.
  if (first == nullptr || second == nullptr || first->GetItemCount() != second->GetItemCount()) {
    return std::nullopt;
  }
  return std::make_pair(first, second);
}

// Index of the first pair that differs or cannot be compared; -1 when all are equal.
void CmpRecords(EvalStack& stack, BlockHost*, Variant& result) {
  const auto records = PopRecordPair(stack);
  result = Variant::Null();
  if (!records) {
    return;
  }
  const auto [first, second] = *records;
  for (int i = 0; i < first->GetItemCount(); ++i) {
    // An empty optional is unequal to 0, so a pair that cannot be compared ends the search here,
    // whereas IndexOfValue skips it.
    if (Compare(first->GetItemByIndex(i), second->GetItemByIndex(i)) != 0) {
      result = Variant(i);
      return;
    }
  }
  // Two records without items also end here and count as equal.
  result = Variant(-1);
}

// The order of the first pair that differs; null when a pair cannot be compared.
void CmpRecords2(EvalStack& stack, BlockHost*, Variant& result) {
  const auto records = PopRecordPair(stack);
  result = Variant::Null();
  if (!records) {
    return;
  }
  // With the records 1, 5, 9 and 1, 7, 2 the first pair is equal and the second gives -1, which is
  // the result; the third is not looked at.
  const auto [first, second] = *records;
  for (int i = 0; i < first->GetItemCount(); ++i) {
    const std::optional<int> order = Compare(first->GetItemByIndex(i), second->GetItemByIndex(i));
    // The test also holds for an empty order, which OrderValue then turns into null.
    if (order != 0) {
      result = OrderValue(order);
      return;
    }
  }
  result = Variant(0);
}

// The count must match what the callback pops. The entries with -1 take any number of arguments
// and read them through PopVariableArgs.
const BuiltinEntry kNumberBuiltins[] = {
    {"qvsc_mod", 2, "\"Param_1 : Integer\", \"Param_2 : Integer\"", Mod},
    {"qvsc_div", 2, "\"Param_1 : Integer\", \"Param_2 : Integer\"", Div},
    {"qvsc_Power", 2, "\"Base : double precision\", \"Exponent : double precision\"", Power},
    {"qvsc_not", 1, "\"Operand : integer\"", Not},
    {"qvsc_and", 2, "\"Operand1 : integer; Operand2 : integer\"", Binary<VarAnd>},
    {"qvsc_or", 2, "\"Operand1 : integer; Operand2 : integer\"", Binary<VarOr>},
    {"qvsc_xor", 2, "\"Operand1 : integer; Operand2 : integer\"", Binary<VarXor>},
    {"qvsc_Random", 1, "\"Range : Integer\"", Random},
    {"qvsc_Random2", 2, "\"MinValue : Integer\", \"MaxValue : Integer\"", Random2},
    {"qvsc_RandomChar", 2, "\"MinOrdValue : Integer\", \"MaxOrdValue : Integer\"", RandomChar},
    {"qvsc_RandomString", 4, "", RandomString},
    {"qvsc_RandomVal", -1, "", RandomVal},
    {"qvsc_CmpVals", 2, "", CmpVals},
    {"qvsc_Array", -1, "", Array},
    {"qvsc_High", 1, "\"Array : array of variants\"", High},
    {"qvsc_SetLength", 2, "\"Array : array of variants\", \"NewLength : Integer\"", SetLength},
    {"qvsc_ShiftRecord", 2, "\"Array : array of variants\", \"Shift : Integer\"", ShiftRecord},
    {"qvsc_IndexOfValue", 2, "\"Var : array of variants\", \"Value : variant\"", IndexOfValue},
    {"qvsc_CmpRecords", 2, "\"Record1 : array of variants\", \"Record2 : array of variants\"", CmpRecords},
    {"qvsc_CmpRecords2", 2, "\"Record1 : array of variants\", \"Record2 : array of variants\"", CmpRecords2},
};

}  // namespace

void RegisterNumberBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kNumberBuiltins);
}

}  // namespace qvs
