/*
 * Writes the drop, create, alter, restore, deactivation, view trigger and description steps for
 * object kinds that share the same pattern, and passes tables and domains on to their own
 * functions. Each step walks one side's objects, filters them by state, sends statements through a
 * StepWriter and updates the states, which is how later steps learn what is done. Deactivation
 * comes first and restoring near the end; in between, objects can be created with empty bodies and
 * completed by the alter step. Views are collected first and ordered by dependency before they are
 * written.
 */
#include "dbcomparer/compare/generic_steps.h"

#include "base/text/ascii_case.h"
#include "dbcomparer/compare/domain_steps.h"
#include "dbcomparer/compare/table_steps.h"
#include "dbcomparer/compare/view_order.h"
#include "dbcomparer/model/constraint.h"
#include "dbcomparer/model/domain.h"
#include "dbcomparer/model/index.h"
#include "dbcomparer/model/package.h"
#include "dbcomparer/model/trigger.h"
#include "dbcomparer/model/view.h"

namespace dbc {
namespace {

bool IsRoutine(ObjKind kind) {
  return kind == ObjKind::Procedure || kind == ObjKind::StoredFunction;
}
// Decides the statement kind: objects with a body are sent as Procedure statements in the create
// and alter steps, the others as plain ones.
bool HasBody(const TDbObj& object) {
  return IsRoutine(object.Kind) || object.IsTrigger() || object.IsPackage();
}
bool IsKeyConstraint(const TDbObj& object) {
  return object.IsPrimaryOrUnique() || object.IsForeignKey();
}

// One step's writer: caption once, a reconnect once before key constraints, a blank line at the end.
class StepWriter {
 public:
  StepWriter(TStepContext& context, const std::string& caption)
      : context_(context), caption_(context.SQLExec, caption) {}

  // Three new foreign keys in one step give one reconnect, after the caption and before the first
  // key. A key dropped during deactivation carries kEmptyBody as its action and so causes none.
  void Add(const TDbObj& object, const std::string& text, TStatementKind kind, std::uint8_t action_code) {
    caption_.Write();
    if (IsKeyConstraint(object) && (action_code == action::kCreate || action_code == action::kDrop) &&
        !reconnected_) {
      context_.SQLExec.AddReconnect();
      reconnected_ = true;
    }
    context_.SQLExec.AddStatement(text, kind, object.GetName(),
                                  static_cast<std::uint8_t>(object.GetStatementObjectType()), action_code);
  }
  void Caption() { caption_.Write(); }

 private:
  TStepContext& context_;
  StepCaption caption_;
  bool reconnected_ = false;
};

template <class Visit>
void ForEachOfKind(TObjs& objs, ObjKind kind, Visit visit) {
  for (const auto& object : objs.Objects) {
    if (object->Kind == kind) {
      visit(*object);
    }
  }
}

// Writes one new object and marks it as created. What can't be finished here is left as a state
// for the alter step: the alter mark for shells, the pending body for packages.
void WriteCreated(StepWriter& writer, TStepContext& context, TDbObj& object, bool empty_bodies) {
  if ((IsRoutine(object.Kind) || object.IsPackage()) && empty_bodies) {
    writer.Add(object, object.Ddl().GetCreateEmptyBodySQL(), TStatementKind::Procedure, action::kCreate);
    object.SetAlter(true);  // the real body follows in the alter step
    if (object.IsPackage()) {
      auto& package = static_cast<TPkgData&>(object);
      package.SetBodyPending(package.HasBody());
      package.SetHeaderChanged(package.HasDomainParams());
    }
  } else if (object.IsPackage()) {
    // Without empty bodies only the package header is written here; the body, if there is one, is
    // left pending.
    auto& package = static_cast<TPkgData&>(object);
    writer.Add(object, package.Ddl().GetHeaderSQL(false), TStatementKind::Procedure, action::kCreate);
    package.SetBodyPending(package.HasBody());
  } else if (HasBody(object)) {
    writer.Add(object, object.Ddl().GetCompareCreateSQL(), TStatementKind::Procedure, action::kCreate);
  } else {
    writer.Add(object, object.Ddl().GetCompareCreateSQL(), TStatementKind::Statement, action::kCreate);
    // An index that should be inactive is created first and then switched by a second statement.
    if (object.IsIndex() && static_cast<const TIdxData&>(object).IsInactive()) {
      writer.Add(object, object.Ddl().GetAlterSQL(), TStatementKind::Statement, action::kAlter);
    }
  }
  (void)context;
  object.SetCreated(true);
  object.SetDeactivated(false);
}

}  // namespace

// Handles ordinary objects during the walk, but holds back collations and views, whose order
// depends on each other. Objects already marked as dropped, such as foreign keys removed during
// deactivation, are skipped.
void WriteDropStep(TStepContext& context, ObjKind kind, const std::string& caption) {
  if (!context.IsCompared(kind)) {
    return;
  }
  StepWriter writer(context, caption);
  std::vector<TViwData*> views;
  std::vector<TDbObj*> collations;
  ForEachOfKind(context.Target, kind, [&](TDbObj& object) {
    if (!object.IsDrop() || object.IsDropped()) {
      return;
    }
    if (object.IsView()) {
      views.push_back(static_cast<TViwData*>(&object));
      return;
    }
    if (object.Kind == ObjKind::Collation) {
      // The container holds bases first, so inserting at the front reverses them: base A and
      // derived B are dropped as B, A.
      collations.insert(collations.begin(), &object);  // a collation goes before its base
      return;
    }
    writer.Add(object, object.Ddl().GetDropSQL(), TStatementKind::Statement, action::kDrop);
    object.SetDropped(true);
  });
  for (TDbObj* const collation : collations) {
    writer.Add(*collation, collation->Ddl().GetDropSQL(), TStatementKind::Statement, action::kDrop);
    collation->SetDropped(true);
  }
  OrderViews(views, ViewOrder::Drop, context);
  for (TViwData* const view : views) {
    writer.Add(*view, view->Ddl().GetDropSQL(), TStatementKind::Statement, action::kDrop);
    view->SetDropped(true);
  }
}

void WriteCreateStep(TStepContext& context, ObjKind kind, bool empty_bodies, const std::string& caption) {
  if (!context.IsCompared(kind)) {
    return;
  }
  if (kind == ObjKind::Table) {
    CreateTables(context, caption);
    return;
  }
  if (kind == ObjKind::Domain) {
    CreateDomains(context, caption);
    return;
  }
  const bool alter_views = context.Options().AlterViews;
  StepWriter writer(context, caption);
  std::vector<TViwData*> views;
  ForEachOfKind(context.Master, kind, [&](TDbObj& object) {
    // A package with a changed header passes the created and create checks below, so its header is
    // written even though the package may already exist.
    const bool header_changed = object.IsPackage() && object.Has(osHeaderChanged);
    if (!header_changed) {
      if (object.IsCreated()) {
        return;
      }
      if (object.IsView()) {
        // An unchanged view must be written too if its target counterpart was dropped, for
        // instance by WriteDeactivations to free the objects it reads.
        const bool counterpart_dropped = object.Counterpart != nullptr && object.Counterpart->IsDropped();
        if (object.IsCreate() || counterpart_dropped || (alter_views && object.IsAlter())) {
          views.push_back(static_cast<TViwData*>(&object));
        }
        return;
      }
      if (!object.IsCreate()) {
        return;
      }
    }
    WriteCreated(writer, context, object, empty_bodies);
  });
  OrderViews(views, ViewOrder::Create, context);
  for (TViwData* const view : views) {
    // A view already in the target is altered in place when the options allow it; otherwise it is
    // created.
    if (alter_views && view->IsAlter()) {
      writer.Add(*view, view->Ddl().GetAlterSQL(), TStatementKind::Statement, action::kAlter);
    } else {
      writer.Add(*view, view->Ddl().GetCompareCreateSQL(), TStatementKind::Statement, action::kCreate);
    }
    view->SetCreated(true);
    view->SetDeactivated(false);
  }
}

// Runs up to twice for routines: first with empty bodies, to put changed parameters in place, then
// in full. Views are left out because the create step writes their changes.
void WriteAlterStep(TStepContext& context, ObjKind kind, bool empty_bodies, const std::string& caption) {
  if (!context.IsCompared(kind)) {
    return;
  }
  if (kind == ObjKind::Domain) {
    AlterDomains(context, caption);
    return;
  }
  if (kind == ObjKind::Table) {
    AlterTables(context, caption);
    return;
  }
  StepWriter writer(context, caption);
  ForEachOfKind(context.Master, kind, [&](TDbObj& object) {
    if (!object.IsAlter() || object.IsView()) {
      return;
    }
    const TStatementKind statement_kind =
        HasBody(object) ? TStatementKind::Procedure : TStatementKind::Statement;
    auto add = [&](const std::string& text) { writer.Add(object, text, statement_kind, action::kAlter); };
    // Returns with the alter mark still set, so that the later full pass finds the object again
    // and writes its real body.
    if (empty_bodies) {
      if (HasBody(object) && object.Has(osInterfaceChanged)) {
        add(object.Ddl().GetAlterEmptyBodySQL());
      }
      return;
    }
    if (object.IsPackage()) {
      auto& package = static_cast<TPkgData&>(object);
      const bool header = package.Has(osHeaderChanged);
      if (header) {
        add(package.Ddl().GetHeaderSQL(false));
      }
      if (package.Has(osDropBody)) {
        add(package.Ddl().GetDropBodySQL());
      } else if ((package.Has(osBodyChanged) || package.Has(osBodyPending)) && package.HasBody()) {
        if (!header) {
          add(package.Ddl().GetHeaderSQL(false));
        }
        add(package.Ddl().GetBodySQL());
      }
    } else if (object.Counterpart != nullptr) {
      add(object.Counterpart->Ddl().GetAlterSQLFrom(object, object.IsDeactivated()));
    } else {
      add(object.Ddl().GetAlterSQL());
    }
    object.SetAlter(false);
    object.SetDeactivated(false);
    // On InterBase the state makes WriteDescriptionStep pass false for this object, so its
    // descriptions aren't limited in the way they are for others.
    if (object.IsProcedureOrTrigger() && object.IsInterBaseServer()) {
      object.AddState(osAllDescriptions);
    }
  });
}

// Walks the target, where the deactivation marks are, but writes the master's definitions, so an
// object comes back in its wanted form. It doesn't check whether the kind is compared, as
// WriteDeactivations doesn't either.
void WriteRestoreStep(TStepContext& context, ObjKind kind, const std::string& caption) {
  StepWriter writer(context, caption);
  ForEachOfKind(context.Target, kind, [&](TDbObj& object) {
    if (!object.IsDeactivated() || object.Counterpart == nullptr) {
      return;
    }
    TDbObj& master = *object.Counterpart;
    writer.Caption();
    if (object.IsTrigger()) {
      writer.Add(object, master.Ddl().GetAlterSQL(), TStatementKind::Trigger, action::kAlter);
    } else if (IsRoutine(object.Kind)) {
      writer.Add(object, master.Ddl().GetAlterSQL(), TStatementKind::Procedure, action::kAlter);
    } else if (object.IsForeignKey()) {
      // The foreign key was dropped and not emptied, so it has to be created again.
      writer.Add(object, master.Ddl().GetCompareCreateSQL(), TStatementKind::Statement, action::kCreate);
    } else if (object.IsPackage()) {
      if (object.Has(osBodyPending) && static_cast<TPkgData&>(master).HasBody()) {
        writer.Add(object, static_cast<TPkgData&>(master).Ddl().GetBodySQL(), TStatementKind::Package,
                   action::kAlter);
      }
    } else if (object.IsDomain() && object.Has(osDomainDeactivated)) {
      bool system_tables = false;
      writer.Add(object, static_cast<TDmnData&>(master).Ddl().GetAddCheckSQL(system_tables),
                 TStatementKind::Statement, action::kAlter);
      context.SQLExec.AddCommitIf(system_tables);
    }
    // Clears osDropped as well, because a restored foreign key exists again. Without the marks a
    // second call writes nothing for the object.
    for (const auto bit : {osDeactivated, osDomainDeactivated, osBodyPending, osDropped}) {
      object.RemoveState(bit);
    }
    if (master.IsProcedureOrTrigger() && master.IsInterBaseServer()) {
      master.AddState(osAllDescriptions);
    }
  });
}

// Takes the target objects marked osRecreate and removes what ties them to others: checks, bodies
// and foreign keys. Views are only collected here and handled after the loop, in dependency order.
void WriteDeactivations(TStepContext& context) {
  StepWriter writer(context, "Deactivating dependencies of objects");
  std::vector<TViwData*> views;
  for (const auto& owned : context.Target.Objects) {
    TDbObj& object = *owned;
    const bool deactivatable = object.IsDomain() || object.IsView() || IsRoutine(object.Kind) ||
                               object.IsTrigger() || object.IsForeignKey() || object.IsPackage();
    if (!deactivatable || !object.IsRecreate() || object.IsDropped()) {
      continue;
    }
    writer.Caption();
    if (object.IsDomain()) {
      bool system_tables = false;
      writer.Add(object, static_cast<TDmnData&>(object).Ddl().GetDropCheckSQL(system_tables),
                 TStatementKind::Statement, action::kEmptyBody);
      // AlterDomains looks at this state and doesn't drop the check a second time.
      object.AddState(osDomainDeactivated);
      context.SQLExec.AddCommitIf(system_tables);
    } else if (object.IsView()) {
      views.push_back(static_cast<TViwData*>(&object));
    } else if (IsRoutine(object.Kind)) {
      writer.Add(object, object.Ddl().GetAlterEmptyBodySQL(), TStatementKind::Procedure, action::kEmptyBody);
    } else if (object.IsTrigger()) {
      writer.Add(object, object.Ddl().GetAlterEmptyBodySQL(), TStatementKind::Trigger, action::kEmptyBody);
    } else if (object.IsForeignKey()) {
      writer.Add(object, object.Ddl().GetDropSQL(), TStatementKind::Statement, action::kEmptyBody);
      object.SetDropped(true);
    } else if (object.IsPackage()) {
      writer.Add(object, static_cast<TPkgData&>(object).Ddl().GetDropBodySQL(), TStatementKind::Package,
                 action::kEmptyBody);
      object.AddState(osBodyPending);
    }
    // An object that is to be dropped isn't marked as deactivated, so nothing restores it: a
    // procedure of that sort is emptied here and removed by its drop step. Clearing osRecreate
    // keeps it from being handled twice.
    object.SetDeactivated(!object.IsDrop());
    object.RemoveState(osRecreate);
  }
  OrderViews(views, ViewOrder::Drop, context);
  for (TViwData* const view : views) {
    // With AlterViews the view stays in place as a dummy that no longer reads the other objects.
    // Otherwise it is dropped, after the computed fields that read it, and the dropped mark makes
    // WriteCreateStep write it again.
    if (context.Options().AlterViews) {
      writer.Add(*view, view->Ddl().GetDummyViewSQL("ALTER"), TStatementKind::Statement, action::kEmptyBody);
      view->SetAlter(true);
    } else {
      DropComputedFieldsReading(context, *view);
      writer.Add(*view, view->Ddl().GetDropSQL(), TStatementKind::Statement, action::kDrop);
      view->SetDropped(true);
      view->AddState(osRecreated);
    }
  }
}

// Creates all new view triggers as shells and then fills them in a second pass. The inner block
// ends the first writer, so its closing blank line comes before the second caption.
void WriteViewTriggerSteps(TStepContext& context) {
  if (!context.IsCompared(ObjKind::Trigger)) {
    return;
  }
  std::vector<TDbObj*> written;
  {
    StepWriter creating(context, "Creating triggers for updatable views (with empty bodies)");
    ForEachOfKind(context.Master, ObjKind::Trigger, [&](TDbObj& object) {
      if (!static_cast<const TTrgData&>(object).OnView || !object.IsCreate() || object.IsCreated()) {
        return;
      }
      creating.Add(object, object.Ddl().GetCreateEmptyBodySQL(), TStatementKind::Procedure, action::kCreate);
      object.SetCreated(true);
      object.SetDeactivated(false);
      written.push_back(&object);
    });
  }
  StepWriter altering(context, "Altering triggers for updatable views");
  // Only the triggers created just above get their bodies here; changed ones are left to the
  // ordinary alter step.
  for (TDbObj* const trigger : written) {
    altering.Add(*trigger, trigger->Ddl().GetAlterSQL(), TStatementKind::Procedure, action::kAlter);
  }
}

// Goes through all master objects whatever their kind. The caption is written with the first
// statement, so without changed descriptions the step leaves none.
void WriteDescriptionStep(TStepContext& context) {
  if (!Contains(context.CompareObjects, TCmpObjType::coDescription)) {
    return;
  }
  StepWriter writer(context, "Updating object comments");
  for (const auto& object : context.Master.Objects) {
    DescriptionList list;
    object->Ddl().AddDescriptionStatements(list, !object->Has(osAllDescriptions));
    for (const auto& [text, about] : list) {
      writer.Add(*object, base::Trim(text), TStatementKind::Statement, action::kComment);
    }
  }
}

}  // namespace dbc
