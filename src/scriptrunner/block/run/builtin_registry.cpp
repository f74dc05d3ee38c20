/*
 * Builds the function and constant tables of the block language and hands them out as shared,
 * read-only registries. Each table is filled by its Make function on the first request and then
 * kept for the life of the program. The built-ins defined here take their arguments off the
 * evaluation stack, last one first, and leave their answer in the result reference.
 */
#include "scriptrunner/block/run/builtin_registry.h"

#include <cstdint>
#include <vector>

#include "scriptrunner/block/run/builtin_constants.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/builtins/builtin_families.h"
#include "scriptrunner/builtins/sql_functions.h"

namespace qvs {
namespace {

// The arguments of a variable-count call, first argument first.
std::vector<Variant> PopVariableArgs(EvalStack& stack) {
  // The count lies on top of the arguments, so it has to come off first.
  const std::int32_t count = PopArg(stack).ToInt32();
  // A negative count is treated as zero, as the cast to an unsigned size would otherwise ask for a
  // huge vector.
  std::vector<Variant> args(static_cast<std::size_t>(count > 0 ? count : 0));
  // Filled from the back because the last argument is popped first: for a, b, c and the count 3,
  // the pops give c, b, a into slots 2, 1, 0.
  for (auto it = args.rbegin(); it != args.rend(); ++it) {
    *it = PopArg(stack);
  }
  return args;
}

// Both values are already computed when this runs, so the one not chosen has been evaluated too.
void Iif(EvalStack& stack, BlockHost*, Variant& result) {
  Variant if_false = PopArg(stack);
  Variant if_true = PopArg(stack);
  const Variant condition = PopArg(stack);
  // A null or empty condition counts as false and never reaches the conversion.
  const bool holds = !condition.IsNull() && !condition.IsEmpty() && condition.ToBoolean();
  result = holds ? std::move(if_true) : std::move(if_false);
}

// Also DECODE's: compiled code never calls either, only a caller that looks the name up does.
void Coalesce(EvalStack& stack, BlockHost*, Variant& result) {
  // Stays the answer when there are no arguments or each one is null or empty.
  result = Variant::Null();
  // All arguments are popped before the search, so the early return leaves none on the stack.
  for (Variant& arg : PopVariableArgs(stack)) {
    if (!arg.IsNull() && !arg.IsEmpty()) {
      result = std::move(arg);
      return;
    }
  }
}

void DoUserCallback(EvalStack& stack, BlockHost* host, Variant& result) {
  const Variant value = PopArg(stack);
  // The cast gives null for a missing host or one that isn't a TQVSBlock; the answer is then an
  // empty string.
  auto* block = dynamic_cast<TQVSBlock*>(host);
  result = Variant(block != nullptr ? block->DoUserCallback(value) : std::string());
}

TQVSBlockFunctions MakeFunctions() {
  TQVSBlockFunctions functions;
  RegisterCoreBuiltins(functions);
  RegisterGlobalVarBuiltins(functions);
  RegisterDatasetBuiltins(functions);
  RegisterCursorBuiltins(functions);
  RegisterConnectionBuiltins(functions);
  RegisterHostBuiltins(functions);
  RegisterBlockServiceBuiltins(functions);
  RegisterDialogBuiltins(functions);
  RegisterRunControlBuiltins(functions);
  RegisterServiceBuiltins(functions);
  RegisterExtractBuiltins(functions);
  RegisterCopyDataBuiltins(functions);
  RegisterStatementPlanBuiltins(functions);
  RegisterRecompileBuiltins(functions);
  RegisterExecSqlScriptBuiltins(functions);
  RegisterPsqlBuiltins(functions);
  RegisterDesignModelBuiltins(functions);
  RegisterCompareTablesBuiltins(functions);
  RegisterCompareMetadataBuiltins(functions);
  RegisterCubeBuiltins(functions);
  RegisterLibraryBuiltins(functions);
  RegisterModuleFamilies(functions);
  return functions;
}

TQVSBlockConstants MakeConstants() {
  TQVSBlockConstants constants;
  RegisterBlockConstants(constants);
  return constants;
}

}  // namespace

void RegisterCoreBuiltins(TQVSBlockFunctions& functions) {
  functions.AddFunction("qvsc_IIF", 3, 1, 1,
                        "\"Condition : boolean\", \"IfTrueValue : variant\", \"IfFalseValue : variant\"",
                        Iif);
  // The -1 marks a variable argument count, which the handler expects on the stack.
  functions.AddFunction("qvsc_Coalesce", -1, 1, 1, "", Coalesce);
  functions.AddFunction("qvsc_Decode", -1, 1, 1,
                        "\"Expression : variant\", \"Search : variant\", \"Result : variant\", "
                        "\"[Search : variant, Result : variant ...], [Default : variant]\"",
                        Coalesce);
  functions.AddNamespaceFunction("QVSScript", "DoUserCallback", 0, 1, "\"UserData : string\"", DoUserCallback,
                                 1);
}

const TQVSBlockFunctions& BlockFunctionRegistry() {
  // Initialization of a local static runs once even when threads race, and the table's address
  // stays fixed, which byte code pointing at its entries relies on.
  static const TQVSBlockFunctions functions = MakeFunctions();
  return functions;
}

const TQVSBlockConstants& BlockConstantRegistry() {
  static const TQVSBlockConstants constants = MakeConstants();
  return constants;
}

BlockBuiltins BlockBuiltinRegistry() {
  return {&BlockFunctionRegistry(), &BlockConstantRegistry(), &SqlFunctionRegistry()};
}

}  // namespace qvs
