/*
 * Brings the target's privileges in line with the master's by cancelling what both sides hold and
 * then writing revokes and grants for the rest. A pair survives the cancelling when the script
 * re-creates an object it names. The tests read the dropped and created marks that other steps
 * leave on the objects, so those steps have to run first. Both privilege tables are changed on the
 * way and cannot be compared again afterwards.
 */
#include "dbcomparer/compare/privileges_step.h"

namespace dbc {
namespace {

constexpr std::uint8_t kPrivilegeObjType = 22;

bool Recreated(const TDbObj* object) {
  return object != nullptr && object->IsRecreated();
}

// A privilege equal on both sides is still granted again when the script re-creates what it names.
bool LostWithADrop(const TStepContext& context, const TUserPrivilegeRec& record) {
  const TUserPrivilegesTable& table = *record.Table;
  const TDbObj* const grantee =
      FindPrivilegeObject(context.Target, table.Names().at(record.Grantee), record.GranteeType);
  if (Recreated(grantee)) {
    return true;
  }
  const std::string& name = table.Names().at(record.ObjectName);
  const TDbObj* const object = FindPrivilegeObject(context.Target, name, record.ObjectType);
  // Nothing in the target carries this name, so no drop can have taken the privilege away.
  if (object == nullptr) {
    return false;
  }
  if (Recreated(object) || Recreated(object->Counterpart)) {
    return true;
  }
  // A dropped UDF whose name a new stored function takes over loses its grants, though neither
  // object counts as recreated.
  if (object->Kind == ObjKind::Udf && object->IsDropped()) {
    const TDbObj* const function = context.Master.FindObject(name, ObjKind::StoredFunction);
    return function != nullptr && function->IsCreated();
  }
  // The same holds for a table that gives way to a view of the same name.
  if (object->IsTable() && object->IsDropped()) {
    const TDbObj* const view = context.Master.FindObject(name, ObjKind::View);
    return view != nullptr && view->IsCreated();
  }
  return false;
}

bool MayRevoke(const TStepContext& context, const TUserPrivilegeRec& record) {
  const TUserPrivilegesTable& table = *record.Table;
  const TDbObj* const object =
      FindPrivilegeObject(context.Target, table.Names().at(record.ObjectName), record.ObjectType);
  if (object == nullptr || object->WasDropped()) {
    return false;  // the drop took its privileges with it
  }
  // For these grantee types the grantee is not looked up in the target.
  if (record.GranteeType == 8 || record.GranteeType == 13 || record.GranteeType == 14) {
    return true;
  }
  const TDbObj* const grantee =
      FindPrivilegeObject(context.Target, table.Names().at(record.Grantee), record.GranteeType);
  return grantee != nullptr && !grantee->WasDropped();
}

}  // namespace

int WritePrivilegesStep(TStepContext& context) {
  context.SQLExec.DoLogNextLine("Processing privileges...");
  TUserPrivilegesTable& master = context.Master.Privileges;
  TUserPrivilegesTable& target = context.Target.Privileges;
  const auto target_keys = target.GetKeyList();
  for (const auto& [key, record] : master.GetKeyList()) {
    const auto found = target_keys.find(key);
    if (found == target_keys.end() || LostWithADrop(context, *record)) {
      continue;
    }
    // Zero marks both records of an equal pair for removal below. They are erased after the loop
    // because the key lists still refer to them.
    record->PrivilegeSet = 0;
    found->second->PrivilegeSet = 0;
  }
  for (TUserPrivilegesTable* table : {&master, &target}) {
    std::erase_if(table->Records, [](const auto& record) { return record->PrivilegeSet == 0; });
    table->MergeRecords();
  }
  int count = 0;
  auto add = [&](const std::string& text) {
    context.SQLExec.AddStatement(text, TStatementKind::Statement, {}, kPrivilegeObjType, action::kNone);
    ++count;
  };
  {
    // The enclosing block ends this caption before the granting one starts, so its closing blank
    // line falls between the two groups.
    StepCaption revoking(context.SQLExec, "Revoking excess privileges");
    for (const auto& record : target.Records) {
      if (record->PrivilegeSet != 0 && MayRevoke(context, *record)) {
        revoking.Write();
        add(record->GetRevokeSQL());
      }
    }
  }
  StepCaption granting(context.SQLExec, "Granting missing privileges");
  for (const auto& record : master.Records) {
    if (record->PrivilegeSet != 0) {
      granting.Write();
      add(record->GetGrantSQL());
    }
  }
  return count;
}

}  // namespace dbc
