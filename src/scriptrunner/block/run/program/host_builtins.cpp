// The qvsc_qvs_ built-ins: questions to the program that embeds the block. Without a host (the
// console runner), or for a slot the host leaves empty, each answers NULL and does nothing else.
#include "scriptrunner/block/run/builtin_registry.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "scriptrunner/builtins/builtin_args.h"

namespace qvs {
namespace {

// The block and its host's slot, or nulls when the call has no one to answer it.
template <typename Slot>
std::pair<TQVSBlock*, const Slot*> SlotOf(BlockHost* host, Slot TQVSBlockHostEvents::*slot) {
  // The tests run from left to right, so the slot is read only after both the block and its host
  // are known to exist. An empty slot counts as no host at all.
  auto* block = dynamic_cast<TQVSBlock*>(host);
  if (block == nullptr || block->Host() == nullptr || !(block->Host()->*slot)) {
    return {nullptr, nullptr};
  }
  // This is the address of the host's own slot, not a copy. The handlers call it at once and keep
  // it no longer than that call.
  return {block, &(block->Host()->*slot)};
}

void GetDatabaseProp(EvalStack& stack, BlockHost* host, Variant& result) {
  // The arguments are popped before the slot is looked up, so the stack is left the same whether
  // or not a host answers. PopArgs names them in the order of the parameter text.
  const auto [database, property] = PopArgs<2>(stack);
  result = Variant::Null();
  if (const auto [block, slot] = SlotOf(host, &TQVSBlockHostEvents::get_database_prop); slot != nullptr) {
    // The id is converted only when there is a slot to call; without one, an unsuitable id is
    // never looked at.
    result = (*slot)(*block, IntArg(database), property.ToString());
  }
}

void SetDatabaseProp(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [database, property, value] = PopArgs<3>(stack);
  result = Variant::Null();
  if (const auto [block, slot] = SlotOf(host, &TQVSBlockHostEvents::set_database_prop); slot != nullptr) {
    // The new value goes on as the Variant the block gave, so its type is for the host to judge.
    result = (*slot)(*block, IntArg(database), property.ToString(), value);
  }
}

// There is nothing to pop here, which matches the count of 0 in the table below.
void GetActiveDatabaseId(EvalStack&, BlockHost* host, Variant& result) {
  result = Variant::Null();
  if (const auto [block, slot] = SlotOf(host, &TQVSBlockHostEvents::get_active_database_id);
      slot != nullptr) {
    result = (*slot)(*block);
  }
}

void PerformAction(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [database, action, options] = PopArgs<3>(stack);
  result = Variant::Null();
  if (const auto [block, slot] = SlotOf(host, &TQVSBlockHostEvents::perform_action); slot != nullptr) {
    // Unlike in the property calls, the database stays a Variant here and is not forced to an
    // integer, in line with "DatabaseID : variant" in the parameter text.
    result = (*slot)(*block, database, action.ToString(), options);
  }
}

void EditDbObject(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [database, type, name, options] = PopArgs<4>(stack);
  result = Variant::Null();
  if (const auto [block, slot] = SlotOf(host, &TQVSBlockHostEvents::edit_db_object); slot != nullptr) {
    // Only the type and the name are converted; the database and the options reach the host
    // untouched.
    result = (*slot)(*block, database, IntArg(type), name.ToString(), options);
  }
}

void SetLngString(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [id, text] = PopArgs<2>(stack);
  result = Variant::Null();
  if (const auto [block, slot] = SlotOf(host, &TQVSBlockHostEvents::set_lng_string); slot != nullptr) {
    result = (*slot)(*block, IntArg(id), text.ToString());
  }
}

void SetLngShortcut(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [id, value] = PopArgs<2>(stack);
  result = Variant::Null();
  if (const auto [block, slot] = SlotOf(host, &TQVSBlockHostEvents::set_lng_shortcut); slot != nullptr) {
    // The shortcut stays a Variant, while SetLngString turns its value into text first.
    result = (*slot)(*block, IntArg(id), value);
  }
}

void GetObjectEditorProp(EvalStack& stack, BlockHost* host, Variant& result) {
  const auto [editor, property] = PopArgs<2>(stack);
  result = Variant::Null();
  if (const auto [block, slot] = SlotOf(host, &TQVSBlockHostEvents::get_object_editor_prop);
      slot != nullptr) {
    result = (*slot)(*block, editor, property.ToString());
  }
}

// The number in each entry must equal the count its handler passes to PopArgs, and the parameter
// text must list the arguments in that same order, or the handler would bind values to the wrong
// names.
const BuiltinEntry kHostBuiltins[] = {
    {"qvsc_qvs_GetDatabaseProp", 2, "\"DatabaseID : integer\", \"PropertyName : string\"", GetDatabaseProp},
    {"qvsc_qvs_SetDatabaseProp", 3,
     "\"DatabaseID : integer\", \"PropertyName : string\", \"Value : variant\"", SetDatabaseProp},
    {"qvsc_qvs_GetActiveDatabaseID", 0, "\"** No parameters expected **\"", GetActiveDatabaseId},
    {"qvsc_qvs_PerformAction", 3, "\"DatabaseID : variant\", \"Action : string\", \"Options : variant\"",
     PerformAction},
    {"qvsc_qvs_EditDBObject", 4,
     "\"DatabaseID : variant\", \"ObjectType : integer\", \"ObjectName : string\", \"Options : variant\"",
     EditDbObject},
    {"qvsc_qvs_SetLngString", 2, "\"StrID : integer\", \"Value : string\"", SetLngString},
    {"qvsc_qvs_SetLngShortcut", 2, "\"StrID : integer\", \"Value : variant\"", SetLngShortcut},
    {"qvsc_qvs_GetObjectEditorProp", 2, "\"ObjectEditor : variant\", \"PropertyName : string\"",
     GetObjectEditorProp},
};

}  // namespace

void RegisterHostBuiltins(TQVSBlockFunctions& functions) {
  RegisterEntries(functions, kHostBuiltins);
}

}  // namespace qvs
