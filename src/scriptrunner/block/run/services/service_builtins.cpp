// The administration built-ins: backup and restore, create and drop, shutdown and online, users,
// the server log and event waits. Each pops its arguments and calls the block's service.
#include <array>
#include <stdexcept>

#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/block/run/services/database_services.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/block/vm/variables.h"
#include "scriptrunner/builtins/builtin_args.h"

namespace qvs {
namespace {

// The cast gives null for a null host as well as for a host of another kind, so both end in the
// same exception and the callers always get a valid block.
TQVSBlock& BlockOf(BlockHost* host) {
  auto* block = dynamic_cast<TQVSBlock*>(host);
  if (block == nullptr) {
    throw std::runtime_error("Database services need a running block");
  }
  return *block;
}

// The service object is made for this one call and holds only a reference to the block, so nothing
// is kept in it between calls.
void BackupDatabase(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [database, files, options, callback] = PopArgs<4>(stack);
  result = BlockDatabaseServices(BlockOf(host)).BackupDatabase(database, files, options, callback);
}

void RestoreDatabase(EvalStack& stack, BlockHost* host, Variant& result) {
  // PopArgs hands the arguments back in the order of the parameter list in kEntries, not in the
  // order they leave the stack.
  const auto [backup, targets, options, callback] = PopArgs<4>(stack);
  result = BlockDatabaseServices(BlockOf(host)).RestoreDatabase(backup, targets, options, callback);
}

// An exception from the service passes straight through here, while the shutdown, online, user and
// log routines turn theirs into the result text.
void CreateDatabase(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [type, props] = PopArgs<2>(stack);
  result = BlockDatabaseServices(BlockOf(host)).CreateDatabase(type, props);
}

void DropDatabase(EvalStack& stack, BlockHost* host, Variant& result) {
  // The type has to be popped to keep the stack in step, but what is dropped depends on the props
  // alone.
  const auto [type, props] = PopArgs<2>(stack);
  result = BlockDatabaseServices(BlockOf(host)).DropDatabase(props);
}

void ShutdownDatabase(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [database, options] = PopArgs<2>(stack);
  result = BlockDatabaseServices(BlockOf(host)).ShutdownDatabase(database, options);
}

void OnlineDatabase(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [database, options] = PopArgs<2>(stack);
  result = BlockDatabaseServices(BlockOf(host)).OnlineDatabase(database, options);
}

// The action is a template argument because the table holds plain functions of one signature. Each
// action is thus an instance of its own, and for kDrop the data is just the user name.
template <BlockDatabaseServices::UserAction action>
void ManageUser(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [params, data] = PopArgs<2>(stack);
  result = BlockDatabaseServices(BlockOf(host)).ManageUser(params, data, action);
}

void GetUsers(EvalStack& stack, BlockHost* host, Variant& result) {
  // The argument count lies on top of the stack, with the arguments under it, last one first. With
  // a count of 3 the pops give the full data, the user names and then the connection text; with 5,
  // two extra values are thrown away before that.
  const std::int32_t count = PopArg(stack).ToInt32();
  for (std::int32_t extra = count; extra > 3; --extra) {
    PopArg(stack);
  }
  TVar* full_data = count >= 3 ? PopArgVar(stack) : nullptr;
  TVar* user_names = PopArgVar(stack);
  const Variant params = PopArg(stack);
  // Checked only after the last pop, so the arguments are off the stack even when this throws. A
  // null full_data is an error only if a third argument was given; with two it means that the
  // caller wants names alone.
  if (user_names == nullptr || (count >= 3 && full_data == nullptr)) {
    throw std::runtime_error("qvsc_GetUsers takes array variables for the user names and data");
  }
  result = BlockDatabaseServices(BlockOf(host)).GetUsers(params, *user_names, full_data);
}

void GetServerLog(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [params, file_name] = PopArgs<2>(stack);
  result = BlockDatabaseServices(BlockOf(host)).GetServerLog(params, file_name);
}

// This holds up the block until the event comes, the time runs out or a stop is requested; the
// last two give Null. The service waits in steps of at most 100 ms, so full waits for a timeout of
// 250 run 100, 100 and about 50, and a stop is noticed between steps.
void WaitForEvent(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [connection, name, timeout] = PopArgs<3>(stack);
  result = BlockDatabaseServices(BlockOf(host)).WaitForEvent(connection, name, timeout);
}

// The handle of DEFAULT, for the services that take a connection; Null without one.
void GetDefaultConnection(EvalStack&, BlockHost* host, Variant& result) {
  // The handle suits WaitForEvent, but DropDatabase refuses it, as the default database may not be
  // dropped.
  const TQVSBlockConnection* connection = BlockOf(host).GetDefaultConnection();
  result = connection != nullptr ? Variant(connection->Handle()) : Variant::Null();
}

using Action = BlockDatabaseServices::UserAction;

// The number in an entry must match what its routine pops, or the stack gets out of step: 4 goes
// with PopArgs<4>. The negative number of qvsc_GetUsers belongs to the one routine that pops an
// argument count first.
const BuiltinEntry kEntries[] = {
    {"qvsc_BackupDatabase", 4,
     "\"DatabaseToBackup : string\", \"BackupFiles : string\", \"Options : string\", \"CallbackBlock : "
     "string\"",
     BackupDatabase},
    {"qvsc_RestoreDatabase", 4,
     "\"BackupFile : string\", \"RestoreTo : string\", \"Options : string\", \"CallbackBlock : string\"",
     RestoreDatabase},
    {"qvsc_CreateDatabase", 2, "\"DatabaseType : integer\", \"DatabaseProps : string\"", CreateDatabase},
    {"qvsc_DropDatabase", 2, "\"DatabaseType : integer\", \"DatabaseProps : variant\"", DropDatabase},
    {"qvsc_ShutdownDatabase", 2, "\"Database : string\", \"Options : string\"", ShutdownDatabase},
    {"qvsc_OnlineDatabase", 2, "\"Database : string\", \"Options : string\"", OnlineDatabase},
    {"qvsc_CreateUser", 2, "\"ConnectParams : string\", \"UserData : string\"", ManageUser<Action::kCreate>},
    {"qvsc_DropUser", 2, "\"ConnectParams : string\", \"UserName : string\"", ManageUser<Action::kDrop>},
    {"qvsc_AlterUser", 2, "\"ConnectParams : string\", \"UserData : string\"", ManageUser<Action::kAlter>},
    {"qvsc_RecreateUser", 2, "\"ConnectParams : string\", \"UserData : string\"",
     ManageUser<Action::kRecreate>},
    {"qvsc_GetUsers", -2,
     "\"ConnectParams : string\", \"UserNames : array of variant\", \"[FullData : array of variant]\"",
     GetUsers},
    {"qvsc_GetServerLog", 2, "\"ConnectParams : string\", \"FileName : variant\"", GetServerLog},
    {"qvsc_WaitForEvent", 3, "\"Connection : variant\", \"EventName : string\", \"Timeout : integer\"",
     WaitForEvent},
    {"qvsc_GetDefaultConnection", 0, "\"** No parameters expected **\"", GetDefaultConnection},
};

}  // namespace

// A new built-in needs only a routine and an entry in kEntries; nothing changes here.
void RegisterServiceBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kEntries);
}

}  // namespace qvs
