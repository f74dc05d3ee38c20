// The script that drops selected views and creates them again together with what depends on them:
// views over them, triggers and procedures that use them (their bodies commented out meanwhile),
// check constraints and computed columns that read them.
#include "scriptrunner/extract/metadata/extract_view_recreate.h"

#include <algorithm>
#include <regex>

#include "base/text/ascii_case.h"
#include "dbcomparer/engine/connection.h"
#include "dbcomparer/model/column.h"
#include "dbcomparer/model/constraint.h"
#include "dbcomparer/model/containers.h"
#include "dbcomparer/model/table.h"
#include "dbcomparer/model/view.h"
#include "fb/object_types.h"
#include "scriptrunner/extract/metadata/catalog_rows.h"
#include "scriptrunner/extract/metadata/metadata_extractor.h"
#include "scriptrunner/extract/metadata/model_objects.h"
#include "scriptrunner/toolbox/fb_types.h"

namespace qvs {
namespace {

// Keeps the first occurrence and its position. The comparison is exact, so names that differ only
// in case count as two entries.
void AddOnce(std::vector<std::string>& list, const std::string& name) {
  if (IndexOfExact(list, name) < 0) {
    list.push_back(name);
  }
}

std::string Counted(std::size_t count, const std::string& text) {
  return "     " + std::to_string(count) + text;
}

}  // namespace

// A check constraint by the name the catalog gives it (a generated one for an unnamed constraint).
const dbc::TCtrData* ViewRecreation::FindCheck(const std::string& name) const {
  // An unnamed constraint is matched through AltCaption only when Name is empty, so a named
  // constraint is never found by its alternative caption. The returned pointer belongs to the
  // model and lasts only as long as the loaded structure.
  for (const dbc::TCtrData* check :
       ObjectsOf<dbc::TCtrData>(extractor_.structure_->Container(), dbc::ObjKind::Check)) {
    if (check->Name == name || (check->Name.empty() && check->AltCaption == name)) {
      return check;
    }
  }
  return nullptr;
}

// Must run before the views are put in order and before ExtractViewRecreateScript, which relies on
// both the enlarged selection and the column list filled here.
void ViewRecreation::AddDependentViews() {
  std::vector<std::pair<std::string, std::string>> pairs;
  // All view-on-view dependencies are read once into memory, so the walk below needs no further
  // query for each view it reaches.
  ForEachCatalogRow(
      *extractor_.connection_,
      "select distinct d1.rdb$dependent_name as DEPENDENT, v1.rdb$view_name as VIEW_NAME\r\n"
      "from rdb$dependencies d1, rdb$view_relations v1\r\n"
      "where (d1.rdb$dependent_type = 1) and\r\n(d1.rdb$depended_on_name = v1.rdb$view_name)",
      [&](const dbc::Row& row) { pairs.emplace_back(row.Text("DEPENDENT"), row.Text("VIEW_NAME")); });
  std::vector<std::string>& views = extractor_.names_[static_cast<std::size_t>(TExtractObject::eoView)];
  // The list grows while it is walked, which makes the selection transitive. With V1 selected, V2
  // reading V1 and V3 reading V2, the first step appends V2, the second appends V3 and the third
  // finds nothing. The size must be read again on each pass, and AddOnce ends the walk by refusing
  // names already listed.
  for (std::size_t i = 0; i < views.size(); ++i) {
    // A copy, not a reference into the list: appending to views below may move its elements.
    const std::string upper = base::AsciiUpper(views[i]);
    for (const auto& [dependent, view] : pairs) {
      if (base::AsciiUpper(view) == upper) {
        AddOnce(views, dependent);
      }
    }
  }
  // Tables are no views: a computed column that reads one of the views is set aside meanwhile.
  recreated_columns_.clear();
  // Runs after the selection is complete, so columns that read an added dependent view are caught
  // too. The dependency is recorded for the column's underlying field definition, hence the join
  // through rdb$field_source to get back to table and column.
  ForEachCatalogRow(
      *extractor_.connection_,
      "select distinct f2.rdb$relation_name as TABLE_NAME, f2.rdb$field_name as FIELD_NAME, "
      "d2.rdb$depended_on_name as VIEW_NAME\r\n"
      "from rdb$dependencies d2, rdb$relation_fields f2, rdb$view_relations vv\r\n"
      "where (d2.rdb$dependent_type = 3) and\r\n(d2.rdb$dependent_name = f2.rdb$field_source)\r\n"
      "and (vv.rdb$view_name = d2.rdb$depended_on_name)",
      [&](const dbc::Row& row) {
        if (IndexOfExact(views, row.Text("VIEW_NAME")) >= 0) {
          const std::pair<std::string, std::string> column{row.Text("TABLE_NAME"), row.Text("FIELD_NAME")};
          // A column that reads two selected views comes back in two rows, as VIEW_NAME is part of
          // the distinct result. It must still be altered only once.
          if (std::find(recreated_columns_.begin(), recreated_columns_.end(), column) ==
              recreated_columns_.end()) {
            recreated_columns_.push_back(column);
          }
        }
      });
}

// Looks the column up in the loaded model and yields an empty string when the table or column is
// not there. Because the neutral and the restoring statement use the same lookup, a column is
// either in both parts of the script or in neither.
std::string ViewRecreation::ComputedColumnStatement(const std::string& table, const std::string& column,
                                                    bool neutral) const {
  const dbc::TTblData* const data = extractor_.structure_->Container().FindTable(table);
  const dbc::TFldData* field = nullptr;
  if (data != nullptr) {
    for (const auto& candidate : data->Fields) {
      if (candidate->Name == column) {
        field = candidate.get();
      }
    }
  }
  if (field == nullptr) {
    return {};
  }
  return field->Ddl().ComputedAlterSQL(extractor_.Style(), neutral) + ";\r\n";
}

// First collects everything that depends on the views, then writes the script in mirrored order:
// dependents are neutralized, the views dropped and created, and the dependents restored. Expects
// ExtractViews to have put the view list in dependency order and stored each view's text. The
// trigger and procedure name lists are overwritten along the way and do not keep the caller's
// selection.
void ViewRecreation::ExtractViewRecreateScript() {
  using enum TExtractObject;
  std::vector<std::string>& views = extractor_.names_[static_cast<std::size_t>(eoView)];
  std::vector<std::string>& triggers = extractor_.names_[static_cast<std::size_t>(eoTrigger)];
  std::vector<std::string>& procedures = extractor_.names_[static_cast<std::size_t>(eoProcedure)];

  extractor_.DoProgress(101, "Extracting triggers for updatable views...");
  std::vector<std::string> view_triggers;
  // Triggers on a view disappear when the view is dropped, so they are gathered apart from table
  // triggers: they have to be created again, not merely altered. The test on rdb$view_blr keeps
  // views and leaves out tables.
  ForEachCatalogRow(
      *extractor_.connection_,
      "select t.rdb$trigger_name, r.rdb$relation_name\r\nfrom rdb$triggers t\r\n"
      "left join rdb$relations r on (t.rdb$relation_name = r.rdb$relation_name)\r\n"
      "where ((t.rdb$system_flag = 0) or (t.rdb$system_flag is null)) and (r.rdb$view_blr is not null)",
      [&](const dbc::Row& row) {
        if (IndexOfExact(views, row.Text("RDB$RELATION_NAME")) >= 0) {
          AddOnce(view_triggers, row.Text("RDB$TRIGGER_NAME"));
        }
      });
  extractor_.DoProgress(
      101, view_triggers.empty()
               ? "     No triggers for selected views found."
               : Counted(view_triggers.size(), " triggers for selected views will be recreated."));

  extractor_.DoProgress(102, "Extracting dependent procedures/triggers...");
  std::vector<std::string> table_triggers;
  std::vector<std::string> dependent_procedures;
  // Names such as CHECK_12 are those the server gives to the triggers behind check constraints.
  // They are skipped here because such constraints are dropped and added as constraints further
  // down.
  static const std::regex kCheckTrigger("^CHECK_[0-9]+$");
  ForEachCatalogRow(
      *extractor_.connection_,
      "SELECT D1.RDB$DEPENDENT_NAME, D1.RDB$DEPENDENT_TYPE, D1.RDB$DEPENDED_ON_NAME\r\nFROM RDB$DEPENDENCIES "
      "D1\r\n"
      "LEFT JOIN RDB$RELATIONS R1 ON ((D1.RDB$DEPENDED_ON_NAME = R1.RDB$RELATION_NAME) AND (NOT "
      "(R1.RDB$VIEW_BLR IS "
      "NULL)))\r\nWHERE (D1.RDB$DEPENDED_ON_TYPE IN (1, 0)) AND (D1.RDB$DEPENDENT_TYPE IN (2, 5))  AND "
      "(R1.RDB$RELATION_NAME IS NOT NULL)",
      [&](const dbc::Row& row) {
        const std::string name = row.Text("RDB$DEPENDENT_NAME");
        if (IndexOfExact(views, row.Text("RDB$DEPENDED_ON_NAME")) < 0 ||
            std::regex_match(name, kCheckTrigger)) {
          return;
        }
        // The query lets through only two dependent types, so whatever is not a trigger is a
        // procedure. A trigger already known as a view trigger is left out, since it vanishes with
        // its view and needs no deactivation.
        if (row.Int("RDB$DEPENDENT_TYPE") == fb::Code(fb::ObjectType::kTrigger)) {
          if (IndexOfExact(view_triggers, name) < 0) {
            AddOnce(table_triggers, name);
          }
        } else {
          AddOnce(dependent_procedures, name);
        }
      });
  extractor_.DoProgress(101, Counted(table_triggers.size(), " table triggers and ") +
                                 std::to_string(dependent_procedures.size()) +
                                 " procedures will be recreated.");

  extractor_.DoProgress(103, "Extracting dependent check constraints...");
  const dbc::DdlStyle style = extractor_.Style();
  std::vector<std::string> seen_checks;
  std::vector<std::string> drop_checks;
  std::vector<std::string> add_checks;
  // The server implements one check through more than one trigger; the condition on
  // RDB$TRIGGER_TYPE picks just one of them. Dependencies are stored per column as well, so a
  // check that reads several columns of a view still yields several rows.
  ForEachCatalogRow(
      *extractor_.connection_,
      "SELECT "
      "A.RDB$CONSTRAINT_NAME,\r\nA.RDB$RELATION_NAME,\r\nC.RDB$TRIGGER_SOURCE,\r\nD.RDB$DEPENDED_ON_NAME\r\n"
      "FROM RDB$RELATION_CONSTRAINTS A, RDB$CHECK_CONSTRAINTS B, RDB$TRIGGERS C, RDB$DEPENDENCIES D\r\n"
      "WHERE (A.RDB$CONSTRAINT_TYPE = 'CHECK') AND\r\n(A.RDB$CONSTRAINT_NAME = B.RDB$CONSTRAINT_NAME) AND\r\n"
      "(B.RDB$TRIGGER_NAME = C.RDB$TRIGGER_NAME) AND\r\n(C.RDB$TRIGGER_TYPE = 1) AND\r\n"
      "(D.RDB$DEPENDENT_NAME = C.RDB$TRIGGER_NAME)\r\nORDER BY A.RDB$RELATION_NAME, A.RDB$CONSTRAINT_NAME",
      [&](const dbc::Row& row) {
        const std::string constraint = row.Text("RDB$CONSTRAINT_NAME");
        // The view test comes first on purpose: a row for an unselected view must not mark the
        // constraint as seen, or a later row of the same constraint naming a selected view would
        // be lost.
        if (IndexOfExact(views, row.Text("RDB$DEPENDED_ON_NAME")) < 0 ||
            IndexOfExact(seen_checks, constraint) >= 0) {
          return;
        }
        seen_checks.push_back(constraint);
        // Both statements are prepared together from the same model object, so each constraint
        // that is dropped has its counterpart in add_checks. A constraint the model does not know
        // adds neither.
        if (const dbc::TCtrData* check = FindCheck(constraint)) {
          drop_checks.push_back(check->Ddl().DropSQL(style) + ";");
          add_checks.push_back(check->Ddl().CreateSQL(style) + ";");
        }
      });
  extractor_.DoProgress(101, drop_checks.empty()
                                 ? "     No dependent check constraints found."
                                 : Counted(drop_checks.size(), " check constraints will be recreated."));

  // These switches stay in force for the two deactivation passes below. The flag for commented
  // bodies has to be cleared before the restoring half, or the routines would be left without
  // their code.
  extractor_.CommentRoutineBodies = true;
  extractor_.UseCreateOrAlter = false;
  // From here the trigger name list holds only table triggers. It is replaced by the view triggers
  // near the end, so the order of the passes matters.
  triggers = table_triggers;
  if (!triggers.empty()) {
    extractor_.DoProgress(104,
                          "Deactivating dependent table triggers (ALTER TRIGGER with commented body)...");
    extractor_.triggers_.ExtractTriggers(true);
    extractor_.DoProgress(104, Counted(triggers.size(), " table triggers deactivated."));
  }
  procedures = dependent_procedures;
  if (!procedures.empty()) {
    extractor_.DoProgress(104, "Deactivating dependent procedures (ALTER PROCEDURE with commented body)...");
    extractor_.routines_.ExtractRoutineHeaders(eoProcedure);
    extractor_.DoProgress(104, Counted(procedures.size(), " procedures deactivated."));
  }
  // The server refuses to drop a view that something still depends on, so the constraints must be
  // gone before the views are dropped.
  if (!drop_checks.empty()) {
    extractor_.DoProgress(106, "Dropping check constraints...");
    for (const std::string& statement : drop_checks) {
      extractor_.output_.Write(statement + "\r\n\r\n");
    }
    extractor_.DoProgress(106, Counted(drop_checks.size(), " check constraints dropped."));
  }
  // Built in one pass but written at two places: the neutral form before the views are dropped,
  // the restoring form once they exist again.
  std::string neutral;
  std::string restored;
  for (const auto& [table, column] : recreated_columns_) {
    neutral += ComputedColumnStatement(table, column, true);
    restored += ComputedColumnStatement(table, column, false);
  }
  extractor_.output_.Write(neutral.empty() ? neutral : neutral + "\r\n");
  extractor_.DoProgress(106, "Dropping views...");
  // The list has used views before their users, so dropping runs backwards. With V2 reading V1 the
  // list is V1, V2, and V2 is dropped first.
  for (auto view = views.rbegin(); view != views.rend(); ++view) {
    if (const dbc::TViwData* model = extractor_.structure_->Container().FindView(*view)) {
      extractor_.output_.Write(model->Ddl().DropSQL(style) + ";\r\n\r\n");
    }
  }
  extractor_.DoProgress(106, Counted(views.size(), " views dropped."));
  extractor_.DoProgress(106, "Creating views...");
  // Creation runs forwards through the same list, so each view finds the views it reads. The texts
  // were stored by ExtractViews; a name without a stored text is passed over.
  for (const std::string& view : views) {
    if (const auto text = extractor_.schema_.ViewTexts().find(view);
        text != extractor_.schema_.ViewTexts().end()) {
      extractor_.output_.Write(text->second);
    }
  }
  extractor_.DoProgress(106, Counted(views.size(), " views recreated."));
  // Computed columns return before the constraints, procedures and triggers, whose code may read
  // them.
  extractor_.output_.Write(restored.empty() ? restored : restored + "\r\n");
  // A check that reads a view can be compiled only when that view exists again.
  if (!add_checks.empty()) {
    extractor_.DoProgress(106, "Restoring dependent check constraints...");
    for (const std::string& statement : add_checks) {
      extractor_.output_.Write(statement + "\r\n\r\n");
    }
    extractor_.DoProgress(106, Counted(add_checks.size(), " check constraints restored."));
  }
  // From here on routine bodies are written in full again.
  extractor_.UseCreateOrAlter = false;
  extractor_.CommentRoutineBodies = false;
  if (!procedures.empty()) {
    extractor_.DoProgress(106, "Restoring dependent procedures...");
    extractor_.routines_.ExtractRoutineBodies(eoProcedure);
    extractor_.DoProgress(106, Counted(procedures.size(), " procedures restored."));
  }
  // The procedure list is emptied before descriptions and privileges are handled, so it names no
  // procedures for those steps.
  procedures.clear();
  // Table triggers still exist with a commented body, so altering them is enough. The switch must
  // be off again before the next pass, because the view triggers went away with their views and
  // cannot be altered.
  extractor_.AlterTriggersOnly = true;
  if (!triggers.empty()) {
    extractor_.DoProgress(106, "Activating dependent table triggers...");
    extractor_.triggers_.ExtractTriggers(false);
    extractor_.DoProgress(106, Counted(triggers.size(), " triggers activated."));
  }
  extractor_.AlterTriggersOnly = false;
  triggers = view_triggers;
  if (!triggers.empty()) {
    extractor_.DoProgress(106, "Restoring triggers for updatable views...");
    extractor_.triggers_.ExtractTriggers(false);
    extractor_.DoProgress(106, Counted(triggers.size(), " triggers restored."));
  }
  // The counter starts anew so that the closing message reports only what this step wrote.
  extractor_.descriptions_.ResetWritten();
  extractor_.DoProgress(106, "Restoring object descriptions...");
  // Dropping a view also loses its descriptions and those of its columns. By now the trigger list
  // holds the view triggers, whose descriptions were lost in the same way.
  if (extractor_.Options.Has(TExtractOption::eopExtractDescriptions)) {
    for (const TExtractObject kind : {eoView, eoTrigger, eoTableFieldDescriptions, eoViewFieldDescriptions}) {
      extractor_.descriptions_.ExtractDescriptions(kind);
    }
  }
  extractor_.DoProgress(106,
                        extractor_.descriptions_.Written() == 0
                            ? "There are no descriptions to restore."
                            : Counted(extractor_.descriptions_.Written(), " object descriptions restored."));
  // Depends on this option alone, so the commit is written even when no description was.
  if (extractor_.Options.Has(TExtractOption::eopDescAsUpdate)) {
    extractor_.output_.Write(extractor_.output_.CommitWorkText() + "\r\n\r\n");
  }
  // Grants on a view vanish when it is dropped, so they come last, after the objects they name
  // exist again.
  extractor_.DoProgress(106, "Restoring privileges...");
  if (extractor_.Options.Has(TExtractOption::eopExtractPrivileges)) {
    extractor_.privileges_.ExtractPrivileges();
  }
  extractor_.DoProgress(106, "Done.");
}

}  // namespace qvs
