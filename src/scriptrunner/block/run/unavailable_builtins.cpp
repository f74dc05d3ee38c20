// Database built-ins whose services this build does not have: each call fails with the
// function's name, instead of going to the server as SQL.
#include <stdexcept>
#include <string>

#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/builtins/builtin_args.h"

namespace qvs {
namespace {

template <const char* name, int count>
void NotAvailable(EvalStack& stack, BlockHost*, Variant&) {
  for (int i = 0; i < count; ++i) {
    PopArg(stack);
  }
  throw std::runtime_error(std::string(name) + " is not available");
}

constexpr char kCompareMetadata[] = "qvsc_CompareMetadata";

const BuiltinEntry kUnavailableBuiltins[] = {
    {kCompareMetadata, 5,
     "\"MasterDB : variant\", \"SubscriberDB : variant\", \"ScriptFile : string\", \"Options : string\", "
     "\"CallbackBlock : string\"",
     NotAvailable<kCompareMetadata, 5>},
};

}  // namespace

void RegisterUnavailableBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kUnavailableBuiltins);
}

}  // namespace qvs
