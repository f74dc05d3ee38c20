// Check, unique, primary key and foreign key constraints and the indices that back no constraint, for the
// selected tables.
#include "base/ascii_case.h"
#include "dbcomparer/model/constraint.h"
#include "dbcomparer/model/index.h"
#include "scriptrunner/extract/metadata/metadata_extractor.h"
#include "scriptrunner/extract/metadata/model_objects.h"

namespace qvs {
namespace {

std::string RuleText(std::uint8_t rule) {
  switch (rule) {
    case 2:
      return "CASCADE";
    case 3:
      return "SET DEFAULT";
    case 4:
      return "SET NULL";
    default:
      return {};  // RESTRICT and NO ACTION, the server's default
  }
}

}  // namespace

namespace {

// Constraints of the selected tables in catalog order.
std::vector<dbc::TCtrData*> ConstraintsOf(dbc::TObjs& objects, dbc::ObjKind kind,
                                          const std::vector<std::string>& tables) {
  std::vector<dbc::TCtrData*> found;
  for (dbc::TCtrData* constraint : ObjectsOf<dbc::TCtrData>(objects, kind)) {
    if (IndexOfExact(tables, constraint->TableName) >= 0) {
      found.push_back(constraint);
    }
  }
  return found;
}

}  // namespace

void TpFIBExtract::AddToTable(TExtractObject kind, const std::string& name, const std::string& table,
                              const std::string& text, bool commit_after) {
  Notify(OnBeforeExtractMetaObject, kind, name);
  if (VCSFiles) {
    AppendToObjectFile("\r\n" + base::Trim(text), table, true, "tbl");
  } else {
    Write(text);
    if (commit_after) {
      CommitAfterDDL();
    }
  }
  Notify(OnAfterExtractMetaObject, kind, name);
}

void TpFIBExtract::ExtractChecks() {
  if (!Options.Has(TExtractOption::eopExtractChecks)) {
    return;
  }
  const auto& tables = names_[static_cast<std::size_t>(TExtractObject::eoTable)];
  const std::vector<dbc::TCtrData*> checks =
      ConstraintsOf(structure_->Container(), dbc::ObjKind::Check, tables);
  if (checks.empty()) {
    return;
  }
  SectionBanner("Check constraints");
  for (const dbc::TCtrData* check : checks) {
    // A server-named constraint (empty name) is left for the server to name again.
    const std::string name = check->Name.empty() ? "" : "CONSTRAINT " + FormatName(check->Name) + " ";
    const std::string text =
        "ALTER TABLE " + FormatName(check->TableName) + " ADD " + name + "CHECK " + check->Source + ";\r\n";
    AddToTable(TExtractObject::eoCheck, check->Name.empty() ? check->AltCaption : check->Name,
               check->TableName, text, true);
  }
}

void TpFIBExtract::ExtractKeys(TExtractObject kind) {
  const bool primary = kind == TExtractObject::eoPrimaryKey;
  if (!Options.Has(primary ? TExtractOption::eopExtractPrimaryKeys : TExtractOption::eopExtractUniques)) {
    return;
  }
  const auto& tables = names_[static_cast<std::size_t>(TExtractObject::eoTable)];
  const std::vector<dbc::TCtrData*> keys = ConstraintsOf(
      structure_->Container(), primary ? dbc::ObjKind::PrimaryKey : dbc::ObjKind::Unique, tables);
  if (keys.empty()) {
    return;
  }
  SectionBanner(primary ? "Primary keys" : "Unique constraints");
  for (const dbc::TCtrData* key : keys) {
    std::string text = "ALTER TABLE " + FormatName(key->TableName) + " ADD";
    if (!key->Name.empty()) {
      text += " CONSTRAINT " + FormatName(key->Name);
    }
    text += primary ? " PRIMARY KEY (" : " UNIQUE (";
    for (std::size_t i = 0; i < key->KeyColumns.size(); ++i) {
      text += (i > 0 ? ", " : "") + FormatName(key->KeyColumns[i]);
    }
    text += ")";
    if (!key->IndexName.empty()) {
      text += std::string("\r\nUSING") + (key->IndexDescending ? " DESCENDING" : "") + " INDEX " +
              FormatName(key->IndexName);
    }
    AddToTable(kind, key->Name.empty() ? key->AltCaption : key->Name, key->TableName, text + ";\r\n", true);
  }
}

void TpFIBExtract::ExtractForeignKeys() {
  if (!Options.Has(TExtractOption::eopExtractReferences)) {
    return;
  }
  const auto& tables = names_[static_cast<std::size_t>(TExtractObject::eoTable)];
  const std::vector<dbc::TCtrData*> keys =
      ConstraintsOf(structure_->Container(), dbc::ObjKind::ForeignKey, tables);
  if (keys.empty()) {
    return;
  }
  SectionBanner("Foreign keys");
  const auto join = [&](const std::vector<std::string>& columns) {
    std::string text;
    for (const std::string& column : columns) {
      text += (text.empty() ? "" : ", ") + FormatName(column);
    }
    return text;
  };
  for (const dbc::TCtrData* key : keys) {
    std::string text = "ALTER TABLE " + FormatName(key->TableName) + " ADD";
    if (!key->Name.empty()) {
      text += " CONSTRAINT " + FormatName(key->Name);
    }
    text += " FOREIGN KEY (" + join(key->KeyColumns) + ") REFERENCES " + FormatName(key->RefTableName) +
            " (" + join(key->RefColumns) + ")";
    if (const std::string rule = RuleText(key->DeleteRule); !rule.empty()) {
      text += " ON DELETE " + rule;
    }
    if (const std::string rule = RuleText(key->UpdateRule); !rule.empty()) {
      text += " ON UPDATE " + rule;
    }
    if (!key->IndexName.empty()) {
      text += std::string("\r\n  USING") + (key->IndexDescending ? " DESCENDING" : "") + " INDEX " +
              FormatName(key->IndexName);
    }
    AddToTable(TExtractObject::eoForeignKey, key->Name.empty() ? key->AltCaption : key->Name, key->TableName,
               text + ";\r\n", false);
  }
}

void TpFIBExtract::ExtractIndices() {
  if (!Options.Has(TExtractOption::eopExtractIndices)) {
    return;
  }
  const auto& tables = names_[static_cast<std::size_t>(TExtractObject::eoTable)];
  std::vector<dbc::TIdxData*> indices;
  for (dbc::TIdxData* index : ObjectsOf<dbc::TIdxData>(structure_->Container(), dbc::ObjKind::Index)) {
    if (IndexOfExact(tables, index->TableName) >= 0) {
      indices.push_back(index);
    }
  }
  if (indices.empty()) {
    return;
  }
  SectionBanner("Indices");
  for (const dbc::TIdxData* index : indices) {
    const std::string name = FormatName(index->Name);
    std::string text = std::string("CREATE ") + (index->Unique ? "UNIQUE " : "") +
                       (index->Descending ? "DESCENDING " : "") + "INDEX " + name + " ON " +
                       FormatName(index->TableName);
    if (!index->Source.empty()) {
      text += " COMPUTED BY " + index->Source + ";\r\n";
    } else {
      std::string columns;
      for (const std::string& column : index->IndexColumns) {
        columns += (columns.empty() ? "" : ", ") + FormatName(column);
      }
      text += " (" + columns + ");\r\n";
    }
    if (index->IsInactive()) {
      text += "ALTER INDEX " + name + " INACTIVE;\r\n";
    }
    AddToTable(TExtractObject::eoIndex, index->Name, index->TableName, text, false);
    index_names_.push_back(index->Name);
  }
  CommitAfterDDL();
}

}  // namespace qvs
