/*
 * Turns the differences between two database structures into an ordered SQL script and a list of
 * actions. Both structures have to be set before Compare, which pairs their objects, works out the
 * differences, sorts by name and then writes the header, the charset change and the steps into the
 * executor. The steps share one context and hand work on through states kept on the objects, so
 * their order is part of the result: an object created as a shell or emptied early is completed by
 * a later step. The action list is built last, from the initial states.
 */
#include "dbcomparer/compare/comparer.h"

#include <algorithm>

#include "base/text/ascii_case.h"
#include "base/text/collation.h"
#include "dbcomparer/compare/domain_steps.h"
#include "dbcomparer/compare/generic_steps.h"
#include "dbcomparer/compare/index_steps.h"
#include "dbcomparer/compare/privileges_step.h"
#include "dbcomparer/compare/table_steps.h"

namespace dbc {
namespace {

// Objects without a name of their own are sorted by their alternative caption, so they don't all
// gather at the front under an empty key.
const std::string& SortName(const TDbObj& object) {
  return object.Name.empty() ? object.AltCaption : object.Name;
}

bool NameBefore(const TDbObj& left, const TDbObj& right) {
  return base::AnsiCompareStr(SortName(left), SortName(right)) < 0;
}

}  // namespace

TDBComparer::TDBComparer() = default;

// The comparer keeps only a pointer and doesn't own the structure. A structure that is replaced
// first loses its link to the other side; side 1 marks the master and side 2 the target.
void TDBComparer::SetDBStructureMaster(TDBStructure* structure) {
  if (master_ != nullptr && master_ != structure) {
    master_->Container().OtherContainer = nullptr;
  }
  master_ = structure;
  if (master_ != nullptr) {
    master_->Container().SetSide(1);
  }
  LinkStructures();
}

void TDBComparer::SetDBStructureTarget(TDBStructure* structure) {
  if (target_ != nullptr && target_ != structure) {
    target_->Container().OtherContainer = nullptr;
  }
  target_ = structure;
  if (target_ != nullptr) {
    target_->Container().SetSide(2);
  }
  LinkStructures();
}

// Does nothing until both structures are set, so the two setters may be called in either order;
// whichever comes second makes the links.
void TDBComparer::LinkStructures() {
  if (master_ == nullptr || target_ == nullptr) {
    return;
  }
  master_->Container().SetSide(1);
  target_->Container().SetSide(2);
  master_->Container().OtherContainer = &target_->Container();
  target_->Container().OtherContainer = &master_->Container();
}

void TDBComparer::DoLogNextLine(const std::string& text) {
  if (OnLogNextLine) {
    OnLogNextLine(text);
  }
}

// The message is recorded in the message list in either case; the dialog appears only when no
// handler is assigned.
void TDBComparer::DoErrorMessage(const std::string& text) {
  messages_.AddObjectMessage(text, kMsgError, nullptr);
  if (OnErrorMessage) {
    OnErrorMessage(text);
  } else {
    ShowErrorDialog(text);
  }
}

// Works in three passes and needs both structures to be set. Differences come last because they
// are taken from the pairs, which must be complete in both directions by then.
void TDBComparer::LinkCounterparts() {
  TObjs& master = master_->Container();
  TObjs& target = target_->Container();
  for (TObjs* objs : {&master, &target}) {
    for (const auto& object : objs->Objects) {
      // Clears pairs of an earlier run, so that an object whose partner has disappeared doesn't
      // keep pointing at it.
      object->Counterpart = nullptr;
    }
  }
  for (const auto& object : master.Objects) {
    object->SetMasterSide(true);
    object->LinkCounterpart(target);
  }
  for (const auto& object : target.Objects) {
    object->LinkCounterpart(master);
  }
  for (TObjs* objs : {&master, &target}) {
    for (const auto& object : objs->Objects) {
      if (IsCompared(object->Kind)) {
        object->CalculateDifferences();
      }
    }
  }
}

void TDBComparer::SortObjects() {
  for (TDBStructure* structure : {master_, target_}) {
    auto& objects = structure->Container().Objects;
    // Sorting moves the owning pointers and not the objects, so the Counterpart links made before
    // stay valid.
    std::stable_sort(objects.begin(), objects.end(),
                     [](const auto& left, const auto& right) { return NameBefore(*left, *right); });
    // Name order alone could put a collation ahead of the one it is based on. WriteDropStep also
    // relies on bases coming first, since it reverses this order.
    structure->Container().PutCollationBasesFirst();
  }
}

void TDBComparer::Compare() {
  if (!CompareOn) {
    return;
  }
  // Reset ahead of the checks below, so a run that stops at a missing structure reports no
  // privilege statements.
  privilege_statements_ = 0;
  if (target_ == nullptr) {
    DoErrorMessage("TDBComparer(" + Name + "): property DBStructureTarget not assigned.");
    return;
  }
  if (master_ == nullptr) {
    DoErrorMessage("TDBComparer(" + Name + "): property DBStructureMaster not assigned.");
    return;
  }
  LinkStructures();
  LinkCounterparts();
  SortObjects();
  actions_.clear();
  warnings_.clear();
  messages_.Clear();
  // The handler runs when pairs and differences are known and the old results are cleared, but
  // before the executor is emptied and the first statement is written.
  if (OnBeforeCompare) {
    OnBeforeCompare();
  }
  // The internal executor is created on the first run without an assigned one and kept for later
  // runs. It takes copies of the two handlers as they are at that moment.
  if (SQLExec() == nullptr) {
    internal_exec_ = std::make_unique<TIBSQLExec>();
    internal_exec_->OnErrorMessage = OnErrorMessage;
    internal_exec_->OnLogNextLine = OnLogNextLine;
  }
  TCustomSQLExec& exec = *SQLExec();
  TObjs& master = master_->Container();
  TObjs& target = target_->Container();
  exec.Clear();
  exec.IBServerOptions.Assign(target.ServerOptions);
  exec.ConnectionOptions = target.ConnectionOptions;
  // The comparison switches are this comparer's; the executor keeps its reconnect switch.
  exec.IBServerOptions.IBCompareOptions.Assign(IBServerOptions.IBCompareOptions);
  for (TObjs* objs : {&master, &target}) {
    objs->ServerOptions.IBCompareOptions.Assign(IBServerOptions.IBCompareOptions);
    objs->SQLExec = &exec;
  }
  DoLogNextLine("Comparing databases...");
  TStepContext context{master, target, exec, IBServerOptions, warnings_, CompareObjects};
  WriteScriptHeader(exec);
  WriteCharsetUpdate(exec);
  WriteSteps(context);
  BuildActionList();
}

// The order follows the dependencies: dependents are emptied or dropped first, then new objects
// are created, changed ones altered, and real bodies written once the things they mention exist.
void TDBComparer::WriteSteps(TStepContext& context) {
  using enum ObjKind;
  WriteDeactivations(context);
  WriteDropStep(context, Check, "Dropping check constraints");
  WriteDropStep(context, Unique, "Dropping unique constraints");
  WriteDropStep(context, ForeignKey, "Dropping foreign key constraints");
  WriteDropStep(context, PrimaryKey, "Dropping primary key constraints");
  if (IsCompared(Table)) {
    DropComputedFields(context, "Dropping computed fields");
  }
  if (IsCompared(Index)) {
    DropComputedIndices(context, "Dropping computed indices");
  }
  WriteDropStep(context, Procedure, "Dropping stored procedures");
  WriteDropStep(context, StoredFunction, "Dropping stored functions");
  WriteDropStep(context, View, "Dropping views");
  WriteDropStep(context, Package, "Dropping packages");
  WriteDropStep(context, Trigger, "Dropping triggers");
  WriteDropStep(context, Index, "Dropping indices");
  WriteDropStep(context, Table, "Dropping tables");
  WriteDropStep(context, Exception, "Dropping exceptions");
  WriteDropStep(context, Generator, "Dropping generators (sequences)");
  WriteDropStep(context, Udf, "Dropping user defined functions");
  WriteDropStep(context, Role, "Dropping roles");
  WriteCreateStep(context, Collation, false, "Creating collations");
  // Routines and packages start as shells without real bodies, so that later objects can refer to
  // them. WriteCreated marks them for alteration, and the alter steps near the end write the
  // actual code.
  WriteCreateStep(context, Procedure, true, "Creating stored procedures");
  WriteCreateStep(context, StoredFunction, true, "Creating stored functions");
  WriteCreateStep(context, Package, true, "Creating/altering packages");
  WriteCreateStep(context, Generator, false, "Creating generators (sequences)");
  WriteCreateStep(context, Exception, false, "Creating exceptions");
  WriteCreateStep(context, Udf, false, "Creating user defined functions");
  WriteCreateStep(context, Domain, false, "Creating domains");
  WriteCreateStep(context, Table, false, "Creating tables (without computed fields)");
  WriteCreateStep(context, Role, false, "Creating roles");
  WriteAlterStep(context, Udf, false, "Altering user defined functions");
  WriteAlterStep(context, Domain, false, "Altering domains");
  WriteAlterStep(context, Exception, false, "Altering exceptions");
  WriteAlterStep(context, Generator, false, "Altering generators (sequences)");
  WriteAlterStep(context, Table, false, "Altering tables");
  if (IsCompared(Table)) {
    CreateComputedFields(context, "Creating computed fields");
  }
  WriteAlterStep(context, Index, false, "Altering indices");
  WriteCreateStep(context, Index, false, "Creating indices");
  // Changed parameters are put in place before the views are written, because a view may select
  // from a procedure. Only routines with a changed interface are touched here.
  WriteAlterStep(context, Procedure, true, "Altering stored procedures (with empty bodies)");
  WriteAlterStep(context, StoredFunction, true, "Altering stored functions (with empty bodies)");
  WriteCreateStep(context, View, false,
                  IBServerOptions.IBCompareOptions.AlterViews ? "Creating/altering views" : "Creating views");
  if (IsCompared(Table)) {
    CreateComputedFields(context, "Creating computed fields that read views", true);
    UpdateFieldPositions(context, "Updating column positions");
  }
  // Primary and unique keys precede foreign keys, since a foreign key can only reference a key
  // that already exists.
  WriteCreateStep(context, PrimaryKey, false, "Creating primary key constraints");
  WriteCreateStep(context, Unique, false, "Creating unique constraints");
  WriteCreateStep(context, ForeignKey, false, "Creating foreign key constraints");
  if (IsCompared(Domain)) {
    AddDeferredDomainChecks(context, "Adding checks of domains that read other objects");
  }
  WriteCreateStep(context, Check, false, "Creating check constraints");
  // Must stay ahead of the ordinary trigger step, which then skips the view triggers because they
  // are marked as created.
  WriteViewTriggerSteps(context);
  WriteCreateStep(context, Trigger, false, "Creating triggers");
  WriteAlterStep(context, Trigger, false, "Altering triggers");
  WriteAlterStep(context, Procedure, false, "Altering stored procedures");
  WriteAlterStep(context, StoredFunction, false, "Altering stored functions");
  WriteAlterStep(context, Package, false, "Altering packages");
  WriteRestoreStep(context, Trigger, "Restoring deactivated triggers");
  WriteRestoreStep(context, Procedure, "Restoring deactivated procedures");
  WriteRestoreStep(context, StoredFunction, "Restoring deactivated functions");
  WriteRestoreStep(context, Package, "Restoring deactivated packages");
  WriteRestoreStep(context, ForeignKey, "Restoring deactivated foreign keys");
  // A domain whose check was taken away for the change gets it back before the domains go.
  WriteRestoreStep(context, Domain, "Restoring deactivated domains");
  // Domains go this late because a column or parameter may use one until the steps above have
  // changed it. Collations follow, since a domain can itself use a collation.
  WriteDropStep(context, Domain, "Dropping domains");
  WriteDropStep(context, Collation, "Dropping collations");
  WriteDescriptionStep(context);
  privilege_statements_ = WritePrivilegesStep(context);
}

void TDBComparer::WriteScriptHeader(TCustomSQLExec& exec) {
  const TIBCompareOptions& options = IBServerOptions.IBCompareOptions;
  if (options.NoConnect) {
    return;
  }
  const TObjs& target = target_->Container();
  const TIBServerOptions& server = target.ServerOptions;
  const std::string info = server.GetServerInfoComment();
  if (!base::Trim(info).empty()) {
    exec.AddComment(info + "\r\n");
  }
  // A charset chosen in the comparison options takes precedence over the one from the server
  // options. SET NAMES has to come before CONNECT, because it applies to connections opened after
  // it.
  if (!options.ConnectionCharset.empty()) {
    exec.AddStatement("SET NAMES " + options.ConnectionCharset, TStatementKind::SetNames,
                      options.ConnectionCharset);
  } else if (const std::string names = server.GetSetNamesStatement(); !names.empty()) {
    exec.AddStatement(names, TStatementKind::SetNames, server.SetNamesCharset());
  }
  if (server.SQLDialect == 2 || server.SQLDialect == 3) {
    exec.AddStatement(server.GetDialectStatement(), TStatementKind::SqlDialect,
                      std::to_string(server.SQLDialect));
  }
  if (const std::string connect = server.GetConnectStatement(target.ConnectionOptions); !connect.empty()) {
    exec.AddStatement(connect, TStatementKind::Connect);
  }
  // Without generated COMMITs the script relies on isql committing each DDL statement by itself.
  if (!options.GenerateCOMMIT) {
    exec.AddStatement("SET AUTODDL ON", TStatementKind::Set);
  }
}

// Example: with UTF8 in the master and WIN1251 in the target, this writes the update to UTF8, SET
// NAMES UTF8 and a reconnect, so the following statements run under the new charset. An empty
// master charset becomes NULL in the update and NONE in SET NAMES.
void TDBComparer::WriteCharsetUpdate(TCustomSQLExec& exec) {
  if (!IBServerOptions.IBCompareOptions.DbCharsetCompare) {
    return;
  }
  const std::string& wanted = master_->Container().ServerOptions.DBCharSet();
  if (wanted == target_->Container().ServerOptions.DBCharSet()) {
    return;
  }
  exec.AddStatement(
      "UPDATE RDB$DATABASE SET RDB$CHARACTER_SET_NAME = " + (wanted.empty() ? "NULL" : SqlLiteral(wanted)),
      TStatementKind::Statement);
  exec.AddStatement("SET NAMES " + (wanted.empty() ? std::string("NONE") : wanted), TStatementKind::CharSet);
  exec.AddReconnect();
}

// Accepts null because a target object may have no counterpart, and lists the same action for the
// same object only once.
void TDBComparer::AddAction(const TDbObj* object, std::uint8_t action_code) {
  if (object == nullptr) {
    return;
  }
  const bool listed = std::any_of(actions_.begin(), actions_.end(), [&](const TActionData& action) {
    return action.Obj == object && action.Action == action_code;
  });
  if (!listed) {
    actions_.push_back({object, action_code});
  }
}

// Reads InitialStates because the steps change the current states while they write;
// WriteAlterStep, for one, clears the alter mark. Create and description entries point at master
// objects, drop and alter entries at target objects, so the list is usable only while both
// structures live.
void TDBComparer::BuildActionList() {
  actions_.clear();
  // A description that is not compared is not written, so it is no action either.
  const bool descriptions = Contains(CompareObjects, TCmpObjType::coDescription);
  for (const auto& object : master_->Container().Objects) {
    if ((object->InitialStates & StateBit(osCreate)) != 0) {
      AddAction(object.get(), compare_action::kCreate);
      if (descriptions && (object->InitialStates & StateBit(osDescription)) != 0) {
        AddAction(object.get(), compare_action::kDescription);
      }
    }
  }
  for (const auto& object : target_->Container().Objects) {
    const TDbObjState states = object->InitialStates;
    // Drop wins over alter, so a target object gets at most one of the two.
    if ((states & StateBit(osDrop)) != 0) {
      AddAction(object.get(), compare_action::kDrop);
    } else if ((states & StateBit(osAlter)) != 0) {
      AddAction(object.get(), compare_action::kAlter);
    }
    if (descriptions && (states & StateBit(osDescription)) != 0) {
      AddAction(object->Counterpart, compare_action::kDescription);
    }
  }
  // The stable sort keeps entries of equal name in the order they were added: a new object's
  // create entry stays ahead of its description.
  std::stable_sort(actions_.begin(), actions_.end(), [](const TActionData& left, const TActionData& right) {
    return NameBefore(*left.Obj, *right.Obj);
  });
}

}  // namespace dbc
