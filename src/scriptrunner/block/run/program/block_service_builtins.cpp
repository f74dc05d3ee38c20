// Built-ins over the running block's services: external programs, the last error, progress and
// debug output, and the user properties of handle objects.
#include <string>

#include "base/text/ascii_case.h"
#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/block/run/program/exec_program.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/builtins/builtin_args.h"
#include "sql/utf8_text.h"

namespace qvs {
namespace {

constexpr std::string_view kNoParameters = "** No parameters expected **";

// Null for a null host and for a host that is not a block. The built-ins here test for it and then
// do nothing or answer null.
TQVSBlock* BlockOf(BlockHost* host) {
  return dynamic_cast<TQVSBlock*>(host);
}

// Without a block or a context no option counts as set. Progress is therefore still reported in
// that case, while debug messages stay off.
bool HasOption(BlockHost* host, std::uint8_t option) {
  const TQVSBlock* block = BlockOf(host);
  return block != nullptr && block->Context() != nullptr && (block->Context()->block_options & option) != 0;
}

void Exec(EvalStack& stack, BlockHost* host, Variant& result) {
  // Popped from the last argument to the first, so the order of these three statements must mirror
  // the parameter list in reverse.
  const Variant callback = PopArg(stack);
  const Variant options = PopArg(stack);
  const std::string command_line = PopArg(stack).ToString();
  TQVSBlock* block = BlockOf(host);
  result = block != nullptr ? ExecProgram(*block, command_line, options, callback) : Variant::Null();
}

// Null both without a block and when the block has no error, so the three built-ins below answer
// null in either case.
const TQVSBlockError* LastErrorOf(BlockHost* host) {
  const TQVSBlock* block = BlockOf(host);
  return block != nullptr ? block->LastError() : nullptr;
}

void GetLastError(EvalStack&, BlockHost* host, Variant& result) {
  const TQVSBlockError* error = LastErrorOf(host);
  result = error != nullptr ? Variant(error->message) : Variant::Null();
}

void ErrSqlCode(EvalStack&, BlockHost* host, Variant& result) {
  const TQVSBlockError* error = LastErrorOf(host);
  result = error != nullptr ? Variant(static_cast<std::int32_t>(error->sql_code)) : Variant::Null();
}

void ErrName(EvalStack&, BlockHost* host, Variant& result) {
  const TQVSBlockError* error = LastErrorOf(host);
  result = error != nullptr ? Variant(error->name) : Variant::Null();
}

std::string TextOrNullMark(const Variant& value) {
  return value.IsNull() || value.IsEmpty() ? "<NULL>" : value.ToString();
}

void Progress(EvalStack& stack, BlockHost* host, Variant& result) {
  // The argument is also the result, set before the checks, so a call can wrap a value inside an
  // expression and pass it on even when progress is switched off.
  result = PopArg(stack);
  if (TQVSBlock* block = BlockOf(host); block != nullptr && !HasOption(host, kOptNoProgress)) {
    block->DoProgress(TextOrNullMark(result));
  }
}

// The arguments are taken in any case, so that the expression around the call stays intact.
void DebugMessage(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::vector<Variant> args = PopVariableArgs(stack);
  result = Variant::Null();
  TQVSBlock* block = BlockOf(host);
  if (block == nullptr || !HasOption(host, kOptDebug)) {
    return;
  }
  // One line for each argument: for the values a and null the text is a, a line break and <NULL>.
  // The trim below takes off the last line break.
  std::string text;
  for (const Variant& arg : args) {
    text += TextOrNullMark(arg) + "\r\n";
  }
  block->Prompter().ShowMessage(base::Trim(text));
}

// The properties of what the argument stands for: an object by its handle, a connection by its
// handle, or a dataset bound to the argument's variable or of its handle.
TQVSBlockObject* PropsOf(BlockHost* host, const TVarItem& item) {
  TQVSBlock* block = BlockOf(host);
  if (block == nullptr) {
    return nullptr;
  }
  // Asking for the base class finds objects of different kinds by handle. The order of the lookups
  // matters, as the first match wins: a dataset bound to the variable comes before one whose
  // handle is the variable's value.
  if (TQVSBlockObject* object = block->Objects().Find<TQVSBlockObject>(item.value)) {
    return object;
  }
  if (TQVSBlockConnection* connection = block->Connections().FindByHandle(item.value)) {
    return &connection->UserProps();
  }
  if (item.source != nullptr) {
    if (TQVSBlockDataset* dataset = block->Datasets().Find(item.source->Name())) {
      return &dataset->UserProps();
    }
  }
  if (TQVSBlockDataset* dataset = block->Datasets().FindByHandle(item.value)) {
    return &dataset->UserProps();
  }
  return nullptr;
}

void GetUserProp(EvalStack& stack, BlockHost* host, Variant& result) {
  const std::string name = PopArg(stack).ToString();
  const TQVSBlockObject* object = PropsOf(host, PopArgItem(stack));
  result = object != nullptr ? object->GetUserProp(name) : Variant::Null();
}

void SetUserProp(EvalStack& stack, BlockHost* host, Variant& result) {
  const Variant value = PopArg(stack);
  const std::string name = PopArg(stack).ToString();
  // If the argument stands for nothing known, the value is dropped without an error and the result
  // is null as usual.
  if (TQVSBlockObject* object = PropsOf(host, PopArgItem(stack))) {
    object->SetUserProp(name, value);
  }
  result = Variant::Null();
}

// The count must match what the function pops, or the stack is left uneven: Exec has 3 and pops
// three times. DebugMessage has -1 because it takes a varying number through PopVariableArgs.
// GetLastError serves two names.
const BuiltinEntry kBlockServiceBuiltins[] = {
    {"qvsc_Exec", 3, "\"CommandLine : string\", \"Options : string\", \"CallbackBlock : string\"", Exec},
    {"qvsc_GetLastError", 0, "", GetLastError},
    {"qvsc_err_SQLCode", 0, kNoParameters, ErrSqlCode},
    {"qvsc_err_Message", 0, kNoParameters, GetLastError},
    {"qvsc_err_Name", 0, kNoParameters, ErrName},
    {"qvsc_Progress", 1, "\"Mes : string\"", Progress},
    {"qvsc_DebugMessage", -1, "", DebugMessage},
    {"qvsc_GetUserProp", 2, "\"Object : variant\", \"PropName : string\"", GetUserProp},
    {"qvsc_SetUserProp", 3, "\"Object : variant\", \"PropName : string\", \"PropValue : variant\"",
     SetUserProp},
};

}  // namespace

void RegisterBlockServiceBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kBlockServiceBuiltins);
}

}  // namespace qvs
