// Check, unique, primary key and foreign key constraints and the indices that back no constraint, for the
// selected tables.
#include <algorithm>
#include <iterator>

#include "base/text/ascii_case.h"
#include "dbcomparer/model/constraint.h"
#include "dbcomparer/model/index.h"
#include "scriptrunner/extract/metadata/metadata_extractor.h"
#include "scriptrunner/extract/metadata/model_objects.h"

namespace qvs {
namespace {

// Constraints of the selected tables in catalog order.
std::vector<dbc::TCtrData*> ConstraintsOf(dbc::TObjs& objects, dbc::ObjKind kind,
                                          const std::vector<std::string>& tables) {
  // Table names are compared exactly, so a name in another letter case does not match, and an
  // empty selection gives an empty result. The pointers are borrowed from the container, which has
  // to outlive the returned list.
  std::vector<dbc::TCtrData*> found;
  for (dbc::TCtrData* constraint : ObjectsOf<dbc::TCtrData>(objects, kind)) {
    if (IndexOfExact(tables, constraint->TableName) >= 0) {
      found.push_back(constraint);
    }
  }
  return found;
}

}  // namespace

// Checks, unique and primary keys and foreign keys; a commit follows all but the foreign keys.
void SchemaExtraction::ExtractConstraints(TExtractObject kind) {
  using enum TExtractObject;
  // One row ties an object kind to the switch that enables it, the model kind to search and the
  // heading to print.
  struct Section {
    TExtractObject kind;
    TExtractOption option;
    dbc::ObjKind model;
    const char* banner;
  };
  static constexpr Section kSections[] = {
      {eoCheck, TExtractOption::eopExtractChecks, dbc::ObjKind::Check, "Check constraints"},
      {eoUnique, TExtractOption::eopExtractUniques, dbc::ObjKind::Unique, "Unique constraints"},
      {eoPrimaryKey, TExtractOption::eopExtractPrimaryKeys, dbc::ObjKind::PrimaryKey, "Primary keys"},
      {eoForeignKey, TExtractOption::eopExtractReferences, dbc::ObjKind::ForeignKey, "Foreign keys"},
  };
  // The search result is dereferenced without a test for the end, so kind has to be one of the
  // four listed here; a new constraint kind needs its own row first.
  const Section& section = *std::find_if(std::begin(kSections), std::end(kSections),
                                         [&](const Section& row) { return row.kind == kind; });
  if (!extractor_.Options.Has(section.option)) {
    return;
  }
  const auto& tables = extractor_.names_[static_cast<std::size_t>(eoTable)];
  const std::vector<dbc::TCtrData*> constraints =
      ConstraintsOf(extractor_.structure_->Container(), section.model, tables);
  // Leaving before the banner keeps a heading without statements out of the script.
  if (constraints.empty()) {
    return;
  }
  extractor_.output_.SectionBanner(section.banner);
  const dbc::DdlStyle style = extractor_.Style();
  for (const dbc::TCtrData* constraint : constraints) {
    // An unnamed constraint is reported to the events under its AltCaption; the statement itself
    // comes from the model either way. The last argument is false for foreign keys, so this method
    // writes no commit for them.
    extractor_.output_.AddToTable(kind, constraint->Name.empty() ? constraint->AltCaption : constraint->Name,
                                  constraint->TableName, constraint->Ddl().CreateSQL(style) + ";\r\n",
                                  kind != eoForeignKey);
  }
}

void SchemaExtraction::ExtractIndices() {
  if (!extractor_.Options.Has(TExtractOption::eopExtractIndices)) {
    return;
  }
  // Only indices of selected tables are taken, by the same exact name match as for constraints.
  const auto& tables = extractor_.names_[static_cast<std::size_t>(TExtractObject::eoTable)];
  std::vector<dbc::TIdxData*> indices;
  for (dbc::TIdxData* index :
       ObjectsOf<dbc::TIdxData>(extractor_.structure_->Container(), dbc::ObjKind::Index)) {
    if (IndexOfExact(tables, index->TableName) >= 0) {
      indices.push_back(index);
    }
  }
  if (indices.empty()) {
    return;
  }
  extractor_.output_.SectionBanner("Indices");
  const dbc::DdlStyle style = extractor_.Style();
  for (const dbc::TIdxData* index : indices) {
    std::string text = index->Ddl().CreateSQL(style) + ";\r\n";
    // An inactive index needs a second statement after its creation. Both go out as one text, so
    // they share one pair of events and stay together in the table's file.
    if (index->IsInactive()) {
      text += index->Ddl().ActivitySQL(style) + ";\r\n";
    }
    extractor_.output_.AddToTable(TExtractObject::eoIndex, index->Name, index->TableName, text, false);
    // Names are recorded in the order the statements were written, and only for indices that
    // really were extracted.
    index_names_.push_back(index->Name);
  }
  // Each index was added with commit_after false, so this single commit covers the whole section.
  extractor_.output_.CommitAfterDDL();
}

}  // namespace qvs
