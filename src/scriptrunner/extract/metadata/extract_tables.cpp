// CREATE TABLE statements with aligned column lists, in an order in which a table follows the tables its
// computed columns use.
#include <algorithm>

#include "base/text/ascii_case.h"
#include "base/text/utf8.h"
#include "dbcomparer/engine/connection.h"
#include "dbcomparer/model/domain.h"
#include "dbcomparer/model/table.h"
#include "dbcomparer/model/view.h"
#include "fb/attachment.h"
#include "scriptrunner/extract/metadata/catalog_rows.h"
#include "scriptrunner/extract/metadata/dependency_order.h"
#include "scriptrunner/extract/metadata/metadata_extractor.h"
#include "scriptrunner/extract/metadata/model_objects.h"
#include "scriptrunner/toolbox/fb_types.h"
#include "sql/format/sql_quoting.h"
#include "sql/sql_text.h"

namespace qvs {
namespace {

// The views that use a column.
std::vector<std::string> ViewsUsing(dbc::TObjs& objects, const dbc::TFldData& column) {
  std::vector<std::string> views;
  for (const dbc::TViwData* view : ObjectsOf<dbc::TViwData>(objects, dbc::ObjKind::View)) {
    for (const dbc::TDependObj& link : view->Dependencies) {
      // Compares addresses, so the column must be the very object the model's dependency links
      // point to; a copy of it would match nothing.
      if (link.Target == &column) {
        views.push_back(view->Name);
        // A view may refer to the same column several times; leaving the loop at the first link
        // lists it once.
        break;
      }
    }
  }
  return views;
}

// A computed column that reads a column after it in its table: created with the table, that column
// does not exist yet.
bool ReadsALaterColumn(const dbc::TFldData& column) {
  return std::any_of(column.Dependencies.begin(), column.Dependencies.end(),
                     [&](const dbc::TDependObj& link) {
                       // Links to anything but a column give null here and do not count. A column
                       // at position 1 that reads position 3 of its own table qualifies; one that
                       // reads position 0, or a column of another table, does not.
                       const auto* const read = dynamic_cast<const dbc::TFldData*>(link.Target);
                       return read != nullptr && read->ParentObject == column.ParentObject &&
                              read->FieldPosition > column.FieldPosition;
                     });
}

}  // namespace

// Sorts the selected table names so that a table comes after those its columns use, and stores the
// sorted list back into names_. Later readers of the tables' list see the new order too.
std::vector<dbc::TTblData*> SchemaExtraction::OrderedTables() {
  dbc::TObjs& objects = extractor_.structure_->Container();
  std::vector<std::string>& list = extractor_.names_[static_cast<std::size_t>(TExtractObject::eoTable)];
  list = OrderByDependencies(list, [&](const std::string& name) {
    std::vector<std::string> used;
    // A name the model does not know adds no dependencies, and the loop below leaves it out of the
    // returned tables.
    if (const dbc::TTblData* table = objects.FindTable(name)) {
      for (const auto& column : table->Fields) {
        for (std::string& other : column->UsedRelations(dbc::ObjKind::Table)) {
          used.push_back(std::move(other));
        }
      }
    }
    return used;
  });
  std::vector<dbc::TTblData*> tables;
  for (const std::string& name : list) {
    if (dbc::TTblData* table = objects.FindTable(name)) {
      tables.push_back(table);
    }
  }
  return tables;
}

std::vector<std::string> SchemaExtraction::IdentityRestarts(const dbc::TTblData& table) {
  std::vector<std::string> statements;
  // The catalog's identity columns arrived in Firebird 3 together with packages, so the packages
  // flag tells whether the query below can run. On older servers it would fail on unknown columns.
  if ((extractor_.ServerFeatures() & kFeaturePackages) == 0) {
    return statements;
  }
  // The pairs are collected first, and the generator values are read after the catalog query has
  // finished.
  std::vector<std::pair<std::string, std::string>> identities;
  ForEachCatalogRow(*extractor_.connection_,
                    "select RDB$FIELD_NAME, RDB$GENERATOR_NAME from RDB$RELATION_FIELDS where "
                    "RDB$RELATION_NAME = :NAME and "
                    "RDB$IDENTITY_TYPE is not null order by RDB$FIELD_POSITION",
                    [&](const dbc::Row& row) {
                      identities.emplace_back(row.Text("RDB$FIELD_NAME"), row.Text("RDB$GENERATOR_NAME"));
                    },
                    {{"NAME", fb::Value(table.Name)}});
  const dbc::DdlStyle style = extractor_.Style();
  for (const auto& [column, generator] : identities) {
    if (const dbc::TFldData* field = table.FindField(column)) {
      statements.push_back(field->Ddl().RestartSQL(style, extractor_.GetGeneratorValue(generator)) + ";");
    }
    if (extractor_.OptionsEx.Has(TExtractOptionEx::eoxExplicitDDLCommit)) {
      statements.push_back("COMMIT WORK;");
    }
  }
  return statements;
}

// Writes the CREATE TABLE statements in dependency order and queues what cannot stand yet:
// computed columns in computed_fields_ and identity restarts in autoincrement_statements_.
void SchemaExtraction::ExtractTables() {
  dbc::TObjs& objects = extractor_.structure_->Container();
  const bool separately = extractor_.Options.Has(TExtractOption::eopCreateComputedFieldsSeparately);
  const dbc::DdlStyle style = extractor_.Style();
  using Place = dbc::TableDdl::ColumnPlace;
  // A computed column that reads a view can only be added once that view exists; one that reads a
  // later column keeps its place and gets its expression once the table stands.
  const auto place = [&](const dbc::TFldData& column) {
    if (!column.IsComputed()) {
      return Place::kInline;
    }
    // Tested before the later-column rule, so a column that reads both a view and a later column
    // is added as a whole after the view. With the separate option on, every computed column takes
    // this path.
    if (separately || !column.UsedRelations(dbc::ObjKind::View).empty()) {
      return Place::kAddedLater;
    }
    return ReadsALaterColumn(column) ? Place::kComputedLater : Place::kInline;
  };
  bool banner = false;
  for (const dbc::TTblData* table : OrderedTables()) {
    if (!banner) {
      extractor_.output_.SectionBanner("Tables");
      banner = true;
    }
    extractor_.Notify(extractor_.OnBeforeExtractMetaObject, TExtractObject::eoTable, table->Name);
    for (const auto& column : table->Fields) {
      const Place where = place(*column);
      // An entry holds the statement, the views that use the column and the views it reads. The
      // last list is empty in the branch below, because place has already sent columns that read
      // views here.
      if (where == Place::kAddedLater) {
        computed_fields_.push_back({column->Ddl().CreateSQL(style) + ";", ViewsUsing(objects, *column),
                                    column->UsedRelations(dbc::ObjKind::View)});
      } else if (where == Place::kComputedLater) {
        computed_fields_.push_back(
            {column->Ddl().ComputedAlterSQL(style, false) + ";", ViewsUsing(objects, *column), {}});
      }
    }
    // CreateSQL gets the same place function that filled the queue, so the statement and the
    // queued parts cannot disagree about a column.
    const std::string statement = "\r\n\r\n" + table->Ddl().CreateSQL(style, place) + ";";
    if (extractor_.VCSFiles) {
      // The leading blank lines separate statements in a script; in a file of its own the table
      // starts at the top.
      extractor_.output_.AppendToObjectFile(base::Trim(statement), table->Name, false, "tbl");
    } else {
      extractor_.output_.Write(statement);
      extractor_.output_.CommitAfterDDL();
    }
    if (extractor_.Options.Has(TExtractOption::eopSetGenerators)) {
      // The restarts are held back until WriteIdentityRestarts, in the order of the tables.
      for (std::string& restart : IdentityRestarts(*table)) {
        autoincrement_statements_.push_back(std::move(restart));
      }
    }
    extractor_.Notify(extractor_.OnAfterExtractMetaObject, TExtractObject::eoTable, table->Name);
  }
  // The flag doubles as a sign that at least one table was written.
  if (banner) {
    extractor_.output_.Write("\r\n\r\n");
  }
}

void SchemaExtraction::WriteIdentityRestarts() {
  if (autoincrement_statements_.empty()) {
    return;
  }
  std::string text = "\r\n\r\n" + MakeCommentBanner("Autoincrement generators") + "\r\n\r\n";
  for (const std::string& statement : autoincrement_statements_) {
    text += statement + "\r\n";
  }
  extractor_.output_.Write(text + "\r\n\r\n");
}

// The writers above leave their queues filled, so a second run without this call would repeat the
// restarts and domain checks of the first.
void SchemaExtraction::Reset() {
  index_names_.clear();
  computed_fields_.clear();
  autoincrement_statements_.clear();
  deferred_domain_checks_.clear();
}

}  // namespace qvs
