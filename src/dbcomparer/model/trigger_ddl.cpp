/*
 * Writes the CREATE and ALTER statements of triggers, in the comparer's form and in the extracted
 * form. Full and empty creation share CreateText and differ only in the body handed to it.
 * Altering towards a master writes just the clauses that differ, with the values taken from the
 * master. External triggers get their entry point and engine, with any source wrapped as a
 * literal.
 */
#include "dbcomparer/model/trigger.h"

#include "base/text/ascii_case.h"
#include "dbcomparer/model/containers.h"
#include "dbcomparer/model/routine.h"
#include "fb/trigger_type.h"

namespace dbc {

std::string TriggerDdl::GetTypeText() const {
  return trigger_.TriggerType != 0 ? fb::TriggerTypeText(trigger_.TriggerType) : "***";
}

std::string TriggerDdl::GetEmptyBody() const {
  using enum TIBSQLServerVersionType;
  const TIBSQLServerVersionType version = trigger_.GetServerVersion();
  // Servers before Firebird 1.5 and InterBase need a statement that is not EXIT.
  const bool old_form = version < st_FireBird_15 || version == st_InterBase_7x || version == st_InterBase_75;
  if (old_form) {
    return "AS\r\nDECLARE VARIABLE I INTEGER;\r\nBEGIN\r\n  I = 0;\r\nEND";
  }
  return "AS\r\nBEGIN\r\n  EXIT;\r\nEND";
}

std::string TriggerDdl::BodyPartOf(const std::string& body) const {
  // The body of a trigger written in SQL has to bring its own AS, as the one from GetEmptyBody
  // does, because neither this method nor CreateText adds it. Only an external body gets its AS
  // here.
  if (trigger_.EntryPoint.empty()) {
    return body;
  }
  std::string text = "EXTERNAL NAME " + SqlLiteral(trigger_.EntryPoint) + " ENGINE " + trigger_.EngineName;
  if (!body.empty()) {
    text += "\r\nAS\r\n" + ExternalBodyLiteral(body);
  }
  return text;
}

std::string TriggerDdl::ExtractedHeadSQL(const DdlStyle& style, bool inactive) const {
  const std::string name = style.Name(trigger_, trigger_.Name);
  // An existing trigger is altered by name alone; the clauses left out keep their present values
  // on the server.
  if (style.verb == DdlVerb::kAlter) {
    return "ALTER TRIGGER " + name + "\r\n";
  }
  std::string text = std::string(VerbText(style.verb)) + " TRIGGER " + name;
  // Database and DDL triggers belong to no relation, so they get no FOR clause.
  if (!trigger_.RelationName.empty()) {
    text += " FOR " + style.Name(trigger_, trigger_.RelationName);
  }
  text += inactive ? "\r\nINACTIVE" : "\r\nACTIVE";
  return text + " " + fb::TriggerTypeText(trigger_.TriggerType) + " POSITION " +
         std::to_string(trigger_.TriggerPosition) + "\r\n";
}

std::string TriggerDdl::ExtractedBodySQL(const DdlStyle& style, const std::string& body) const {
  std::string text;
  if (style.sql_security && trigger_.SqlSecurity != 0) {
    text = SqlSecurityText(trigger_.SqlSecurity) + "\r\n";
  }
  if (trigger_.EntryPoint.empty()) {
    return text + body;
  }
  text += "EXTERNAL NAME " + SqlLiteral(trigger_.EntryPoint) + " ENGINE " + trigger_.EngineName;
  // A body of blanks counts as none, so the statement then ends after the engine name.
  return base::Trim(body).empty() ? text : text + "\r\nAS\r\n" + ExternalBodyLiteral(body);
}

std::string TriggerDdl::CreateText(const std::string& body) const {
  std::string sql = "CREATE TRIGGER " + GetFormattedName();
  if (!trigger_.RelationName.empty()) {
    sql += " FOR " + FormatName(trigger_.RelationName);
  }
  sql += std::string("\r\n") + (trigger_.Active ? "ACTIVE" : "INACTIVE");
  sql += "\r\n" + GetTypeText() + "\r\nPOSITION " + std::to_string(trigger_.TriggerPosition) + " \r\n";
  return sql + BodyPartOf(body);
}

std::string TriggerDdl::GetCreateSQL() const {
  return CreateText(trigger_.Source);
}

std::string TriggerDdl::GetAlterSQLFrom(TDbObj& master_object, bool restoring) {
  ObjectDdl::GetAlterSQLFrom(master_object, restoring);
  // The differences are read from this trigger, the target, while the values written below come
  // from the master.
  if (!trigger_.Has(osCompared)) {
    return {};
  }
  const auto& master = static_cast<const TTrgData&>(master_object);
  std::string clauses;
  if (HasDiff(trigger_.Differences, diff::kActive)) {
    clauses += std::string(master.Active ? "ACTIVE" : "INACTIVE") + "\r\n";
  }
  // Phase and events form one clause, so a change in either rewrites both. Master events of 5 have
  // bits 1 and 4 set, which with BeforeAfter 0 gives BEFORE INSERT OR DELETE.
  if (master.TriggerKind == 1 && (HasDiff(trigger_.Differences, diff::kBeforeAfter) ||
                                  HasDiff(trigger_.Differences, diff::kDmlEvents))) {
    std::string events;
    for (const auto& [flag, word] :
         {std::pair{1, "INSERT"}, std::pair{2, "UPDATE"}, std::pair{4, "DELETE"}}) {
      if ((master.DMLEvents & flag) != 0) {
        events += (events.empty() ? "" : " OR ") + std::string(word);
      }
    }
    clauses += std::string(master.BeforeAfter == 0 ? "BEFORE" : "AFTER") + " " + events + "\r\n";
  }
  // Only the events are checked for a DDL trigger, because MarkDependents turns a changed phase
  // into a recreate.
  if (master.TriggerKind == 3 && HasDiff(trigger_.Differences, diff::kDdlEvents)) {
    clauses += fb::DdlEventsText(master.TriggerType) + "\r\n";
  }
  if (HasDiff(trigger_.Differences, diff::kPosition)) {
    clauses += "POSITION " + std::to_string(master.TriggerPosition) + "\r\n";
  }
  // The body has to stay the last clause, since whatever follows AS belongs to it.
  if (HasDiff(trigger_.Differences, diff::kSource) || HasDiff(trigger_.Differences, diff::kEntryPoint) ||
      HasDiff(trigger_.Differences, diff::kModuleName) || restoring) {
    clauses += master.Ddl().BodyPart() + "\r\n";
  }
  // Without this check, a trigger whose differences fit none of the clauses, such as a changed
  // description, would get an ALTER TRIGGER with nothing after the name.
  if (clauses.empty()) {
    return {};
  }
  return "ALTER TRIGGER " + GetFormattedName() + "\r\n" + clauses;
}

}  // namespace dbc
