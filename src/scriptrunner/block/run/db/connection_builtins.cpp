// The connection built-ins: create, clone, use and close connections by handle, and read and
// write their properties.
#include <stdexcept>

#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/builtins/builtin_args.h"

namespace qvs {
namespace {

TQVSBlock& BlockOf(BlockHost* host) {
  // The cast gives null both for a missing host and for a host of another type, so one test
  // refuses both.
  auto* block = dynamic_cast<TQVSBlock*>(host);
  if (block == nullptr) {
    throw std::runtime_error("Connections need a running block");
  }
  return *block;
}

// Handles come from block code: one that names no live connection of this block is refused.
TQVSBlockConnection& ConnectionOf(TQVSBlock& block, const Variant& handle) {
  TQVSBlockConnection* connection = block.Connections().FindByHandle(handle);
  if (connection == nullptr) {
    throw std::runtime_error("Invalid connection.");
  }
  return *connection;
}

// Hands the script the handle of the new connection; the other built-ins take that handle to find
// it again through ConnectionOf.
void CreateConnection(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [type, params] = PopArgs<2>(stack);
  result =
      Variant(BlockOf(host).Connections().AddFromParams(IntArg(type), params.ToString(), false).Handle());
}

void CloneConnection(EvalStack& stack, BlockHost* host, Variant& result) {
  TQVSBlock& block = BlockOf(host);
  // An invalid handle raises here, before a clone is added to the block's list.
  const TQVSBlockConnection& source = ConnectionOf(block, PopArg(stack));
  result = Variant(block.Connections().AddClone(source).Handle());
}

void UseConnection(EvalStack& stack, BlockHost* host, Variant& result) {
  TQVSBlock& block = BlockOf(host);
  // ConnectionOf raises before SetActive runs, so a bad handle leaves the active connection
  // unchanged.
  block.Connections().SetActive(&ConnectionOf(block, PopArg(stack)));
  result = Variant::Null();
}

// The DEFAULT connection belongs to the script and stays open.
void CloseConnection(EvalStack& stack, BlockHost* host, Variant& result) {
  TQVSBlock& block = BlockOf(host);
  TQVSBlockConnection& connection = ConnectionOf(block, PopArg(stack));
  result = Variant::Null();
  // Compared by address, so another connection to the same database can still be closed. The
  // script gets NULL here and 0 in the other cases.
  if (&connection == block.GetDefaultConnection()) {
    return;
  }
  if (connection.Name() == kUserDatabaseConnectionName) {
    result = Variant(std::int32_t{0});  // the host's database stays for the next use
    return;
  }
  // Disconnected while it is still in the list; after Remove the reference must not be used again,
  // and nothing below does.
  connection.Disconnect();
  block.Connections().Remove(connection);
  result = Variant(std::int32_t{0});
}

void GetConnectionProp(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [handle, name] = PopArgs<2>(stack);
  TQVSBlock& block = BlockOf(host);
  // The handle is resolved anew on each call, so a connection closed in the meantime is refused
  // rather than reached through an old pointer.
  result = ConnectionOf(block, handle).GetProp(name.ToString());
}

void SetConnectionProp(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [handle, name, value] = PopArgs<3>(stack);
  TQVSBlock& block = BlockOf(host);
  // The value is passed on as a Variant, without conversion here, while the property name is
  // turned into text.
  ConnectionOf(block, handle).SetProp(name.ToString(), value);
  result = Variant::Null();
}

// The host's database; NULL without a host (the console runner) or when it supplies none.
void GetUserDBConnection(EvalStack&, BlockHost* host, Variant& result) {
  // Looked up by its fixed name, as the script has no handle for it yet; the handle returned works
  // with the other built-ins.
  const TQVSBlockConnection* connection = BlockOf(host).FindConnection(kUserDatabaseConnectionName);
  result = connection != nullptr ? Variant(connection->Handle()) : Variant::Null();
}

// Each entry gives the script name, the argument count, the parameter text and the function. The
// count must equal what the function takes off the stack, as with the 3 of qvsc_SetConnectionProp
// and its PopArgs<3>; otherwise the stack would be out of step for the code that follows.
const BuiltinEntry kConnectionBuiltins[] = {
    {"qvsc_CreateConnection", 2, "\"ConnectionType : integer\", \"ConnectionParams : string\"",
     CreateConnection},
    {"qvsc_CloneConnection", 1, "\"SourceConnection : variant\"", CloneConnection},
    {"qvsc_UseConnection", 1, "\"Connection : variant\"", UseConnection},
    {"qvsc_CloseConnection", 1, "\"Connection : variant\"", CloseConnection},
    {"qvsc_GetConnectionProp", 2, "\"Connection : variant\", \"PropertyName : string\"", GetConnectionProp},
    {"qvsc_SetConnectionProp", 3, "\"Connection : variant\", \"PropertyName : string\", \"Value : variant\"",
     SetConnectionProp},
    {"qvsc_GetUserDBConnection", 0, "\"** No parameters expected **\"", GetUserDBConnection},
};

}  // namespace

void RegisterConnectionBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kConnectionBuiltins);
}

}  // namespace qvs
