/*
 * Writes the domain part of the update script: altering changed domains, creating new ones and
 * adding the checks that had to wait. AlterDomains and CreateDomains leave osDomainDeactivated on
 * a master domain whose check reads other objects, and AddDeferredDomainChecks later picks up
 * exactly that state, so it has to run after both. Changes that can't be written as statements
 * become warnings.
 */
#include "dbcomparer/compare/domain_steps.h"

#include "dbcomparer/model/domain.h"

namespace dbc {
namespace {

constexpr std::uint8_t kDomainObjType = 7;

// One differing part is enough, because the type is written as a whole: a new length together with
// a new charset still gives one type change.
bool TypeChanged(TDiffSet set) {
  for (const int bit : {diff::kRawType, diff::kLength, diff::kCharLength, diff::kPrecision, diff::kSubType,
                        diff::kScale, diff::kCharset}) {
    if (HasDiff(set, bit)) {
      return true;
    }
  }
  return false;
}

}  // namespace

void AlterDomains(TStepContext& context, const std::string& caption) {
  StepCaption step(context.SQLExec, caption);
  const bool firebird3 = IsFirebird3Up(context.Version());
  for (const auto& object : context.Target.Objects) {
    if (!object->IsDomain() || !object->IsAlter() || object->Counterpart == nullptr) {
      continue;
    }
    auto& target = static_cast<TDmnData&>(*object);
    auto& master = static_cast<TDmnData&>(*target.Counterpart);
    const TDiffSet set = target.CompareWith(&master);
    step.Write();
    bool system_tables = false;
    auto add = [&](const std::string& text) {
      context.SQLExec.AddStatement(text, TStatementKind::Statement, target.Name, kDomainObjType,
                                   action::kAlter);
    };
    // Collects over all aspects whether a statement updates system tables. One such aspect is
    // enough for the single commit at the end of the domain.
    auto add_checked = [&](auto build) {
      bool updates_system_tables = false;
      add(build(updates_system_tables));
      system_tables = system_tables || updates_system_tables;
    };
    if (TypeChanged(set)) {
      // The state is set only while the type text is built, for the warning as well, and removed
      // before the other aspects are written.
      master.Body->AddState(osWriteCharset);
      if (TFldData::IsSafeTypeChange(*target.Body, *master.Body)) {
        add_checked([&](bool& flag) { return master.Ddl().GetTypeSQL(false, flag); });
      } else if (context.Options().AllowDataTypeConversion && !firebird3) {
        // Firebird 3 refuses updates of its system tables, so there the change stays a warning.
        add_checked([&](bool& flag) { return master.Ddl().GetTypeSQL(true, flag); });
      } else {
        bool ignored = false;
        context.AddWarning(warning::kDataType, &master, master.Ddl().GetTypeSQL(false, ignored), &target);
      }
      master.Body->RemoveState(osWriteCharset);
    }
    // A deactivated domain has lost its CHECK already and gets the master's back when it is restored.
    if (HasDiff(set, diff::kCheck) && !target.Has(osDomainDeactivated)) {
      // The old check is dropped from the target's definition before the master's is added,
      // because a domain can hold only one CHECK.
      add_checked([&](bool& flag) { return target.Ddl().GetDropCheckSQL(flag); });
      if (master.Ddl().CheckReadsObjects()) {
        // The mark goes on the master domain, since AddDeferredDomainChecks walks the master's
        // objects.
        master.AddState(osDomainDeactivated);
      } else {
        add_checked([&](bool& flag) { return master.Ddl().GetAddCheckSQL(flag); });
      }
    }
    if (HasDiff(set, diff::kNullability)) {
      add_checked([&](bool& flag) { return master.Ddl().GetNullSQL(flag); });
    }
    if (HasDiff(set, diff::kDefault)) {
      add_checked([&](bool& flag) { return master.Ddl().GetDefaultSQL(flag); });
    }
    if (HasDiff(set, diff::kCollation)) {
      if (!firebird3) {
        add_checked([&](bool& flag) { return master.Ddl().GetCollationSQL(flag); });
      } else {
        // The flag is discarded because the text only goes into the warning and nothing needs a
        // commit.
        bool ignored = false;
        context.AddWarning(warning::kCollation, &master, master.Ddl().GetCollationSQL(ignored), &target);
      }
    }
    context.SQLExec.AddCommitIf(system_tables);
  }
}

void CreateDomains(TStepContext& context, const std::string& caption) {
  StepCaption step(context.SQLExec, caption);
  for (const auto& object : context.Master.Objects) {
    if (!object->IsDomain() || !object->IsCreate() || object->IsCreated()) {
      continue;
    }
    auto& domain = static_cast<TDmnData&>(*object);
    step.Write();
    const bool later = domain.Ddl().CheckReadsObjects();
    context.SQLExec.AddStatement(
        later ? domain.Ddl().GetCreateWithoutCheckSQL() : domain.Ddl().GetCompareCreateSQL(),
        TStatementKind::Statement, domain.GetName(), kDomainObjType, action::kCreate);
    if (later) {
      domain.AddState(osDomainDeactivated);
    }
    // Marking the domain as created keeps a repeated call from writing it again.
    domain.SetCreated(true);
    domain.SetDeactivated(false);
  }
}

void AddDeferredDomainChecks(TStepContext& context, const std::string& caption) {
  StepCaption step(context.SQLExec, caption);
  for (const auto& object : context.Master.Objects) {
    if (!object->IsDomain() || !object->Has(osDomainDeactivated)) {
      continue;
    }
    auto& domain = static_cast<TDmnData&>(*object);
    step.Write();
    bool system_tables = false;
    context.SQLExec.AddStatement(domain.Ddl().GetAddCheckSQL(system_tables), TStatementKind::Statement,
                                 domain.GetName(), kDomainObjType, action::kAlter);
    context.SQLExec.AddCommitIf(system_tables);
    // Clearing the mark makes each held-back check appear once, even if the step is called again.
    domain.RemoveState(osDomainDeactivated);
  }
}

}  // namespace dbc
