// The built-ins over the run's global variables.
#include <stdexcept>
#include <string>

#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/block/run/global_vars.h"
#include "scriptrunner/block/run/qvs_block.h"

namespace qvs {
namespace {

// A block run without a host keeps its globals to itself.
TQVSGlobalVars& GlobalsOf(BlockHost* host) {
  // A cast of a null pointer gives null, so a missing host and a host of another kind both end in
  // the exception below.
  auto* block = dynamic_cast<TQVSBlock*>(host);
  if (block == nullptr) {
    throw std::runtime_error("Global variables need a running block");
  }
  return block->GlobalVars();
}

void SetGlobalVar(EvalStack& stack, BlockHost* host, Variant& result) {
  // Arguments leave the stack last first: the value is popped before the name, the reverse of the
  // order in the parameter text.
  Variant value = PopArg(stack);
  const std::string name = PopArg(stack).ToString();
  GlobalsOf(host).Set(name, std::move(value));
  result = Variant(std::int32_t{0});
}

void GetGlobalVar(EvalStack& stack, BlockHost* host, Variant& result) {
  Variant fallback = PopArg(stack);
  const std::string name = PopArg(stack).ToString();
  const TQVSGlobalVars& globals = GlobalsOf(host);
  // A negative index means that the name is not set. Index 0 is a valid hit, so the test must stay
  // "less than zero".
  const int index = globals.IndexOf(name);
  result = index < 0 ? std::move(fallback) : globals.Value(index);
}

// An empty name frees them all and tells how many there were.
void FreeGlobalVar(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string name = PopArg(stack).ToString();
  TQVSGlobalVars& globals = GlobalsOf(host);
  // With a name the answer is 1 or 0, as Remove reports; the number from Clear is used for the
  // empty name alone.
  result =
      Variant(static_cast<std::int32_t>(name.empty() ? globals.Clear() : (globals.Remove(name) ? 1 : 0)));
}

}  // namespace

void RegisterGlobalVarBuiltins(TQVSBlockFunctions& functions) {
  // The first number must equal the count of arguments the handler pops, here two.
  functions.AddFunction("qvsc_SetGlobalVar", 2, 1, 1, "\"VarName : string\", \"VarValue : variant\"",
                        SetGlobalVar);
  functions.AddFunction("qvsc_GetGlobalVar", 2, 1, 1, "\"VarName : string\", \"DefaultValue : variant\"",
                        GetGlobalVar);
  functions.AddFunction("qvsc_FreeGlobalVar", 1, 1, 1, "\"VarName : string\"", FreeGlobalVar);
}

}  // namespace qvs
