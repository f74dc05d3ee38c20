/*
 * Writes the statements that add, drop and describe a table constraint. GetCreateSQL wraps the
 * clause from GetConstraintSQL for comparison scripts, while CreateSQL builds its own wording when
 * the style is for extraction and otherwise hands over to GetCreateSQL. DropSQL splits the same
 * way. The column lists made here are also what a comparison of two constraints works on, so a
 * change in their format affects more than scripts.
 */
#include "dbcomparer/model/constraint.h"

#include "base/text/ascii_case.h"
#include "base/text/sql_scan.h"
#include "dbcomparer/model/containers.h"
#include "dbcomparer/model/index.h"

namespace dbc {
namespace {

const char* RuleWord(std::uint8_t rule) {
  switch (rule) {
    case 1:
      return "RESTRICT";
    case 2:
      return "CASCADE";
    case 3:
      return "SET DEFAULT";
    case 4:
      return "SET NULL";
    case TCtrData::kNoAction:
      return "NO ACTION";
    // Rule 0 and unknown numbers give an empty word, so callers test the rule before writing ON
    // UPDATE or ON DELETE.
    default:
      return "";
  }
}

}  // namespace

std::string ConstraintDdl::JoinNames(const std::vector<std::string>& names) const {
  std::string text;
  for (const std::string& name : names) {
    text += (text.empty() ? "" : ", ") + FormatName(name);
  }
  return text;
}

std::string ConstraintDdl::GetColumnsSQL() const {
  return JoinNames(constraint_.KeyColumns);
}

std::string ConstraintDdl::GetRefColumnsSQL() const {
  return JoinNames(constraint_.RefColumns);
}

std::string ConstraintDdl::GetUsingIndexSQL() const {
  if (constraint_.IndexName.empty()) {
    return {};
  }
  // The clause brings its own line break and is empty without an index name, so callers can append
  // it unconditionally.
  return std::string("\r\n") + (constraint_.IndexDescending ? "USING DESC INDEX " : "USING INDEX ") +
         FormatName(constraint_.IndexName);
}

std::string ConstraintDdl::GetConstraintSQL() const {
  // An unnamed constraint gets no CONSTRAINT part, which leaves the naming to the server.
  std::string sql = constraint_.Name.empty() ? "" : "CONSTRAINT " + GetFormattedName() + " ";
  switch (constraint_.ConstraintType) {
    case TConstraintType::ForeignKey: {
      sql += "FOREIGN KEY (" + GetColumnsSQL() + ") REFERENCES " + FormatName(constraint_.RefTableName);
      if (!constraint_.RefColumns.empty()) {
        sql += " (" + GetRefColumnsSQL() + ")";
      }
      // An ODS of 0 means the version is not known and is treated as new enough. Only an InterBase
      // target with ODS 1 to 8 loses its ON UPDATE and ON DELETE rules.
      const int ods = constraint_.Owner != nullptr ? constraint_.Owner->GetTargetODSVersion() : 0;
      const bool old_interbase =
          constraint_.GetDatabaseType() == TDatabaseType::dbInterBase && ods != 0 && ods <= 8;
      if (!old_interbase) {
        // Any rule but 0 is written, so RESTRICT appears here although CreateSQL leaves it out.
        if (constraint_.UpdateRule != 0) {
          sql += std::string(" ON UPDATE ") + RuleWord(constraint_.UpdateRule);
        }
        if (constraint_.DeleteRule != 0) {
          sql += std::string(" ON DELETE ") + RuleWord(constraint_.DeleteRule);
        }
      }
      return sql + GetUsingIndexSQL();
    }
    case TConstraintType::Check:
      return sql + "CHECK " + base::CloseLineComment(base::Trim(constraint_.Source));
    case TConstraintType::PrimaryKey:
      return sql + "PRIMARY KEY (" + GetColumnsSQL() + ") " + GetUsingIndexSQL();
    case TConstraintType::Unique:
      return sql + "UNIQUE (" + GetColumnsSQL() + ") " + GetUsingIndexSQL();
  }
  return sql;
}

std::string ConstraintDdl::GetCreateSQL() const {
  return "ALTER TABLE " + FormatName(constraint_.TableName) + " ADD " + GetConstraintSQL();
}

std::string ConstraintDdl::CreateSQL(const DdlStyle& style) const {
  if (!style.extracted) {
    return GetCreateSQL();
  }
  const auto names = [&](const std::vector<std::string>& columns) {
    std::string text;
    for (const std::string& column : columns) {
      text += (text.empty() ? "" : ", ") + style.Name(constraint_, column);
    }
    return text;
  };
  // A server-named constraint (empty name) is left for the server to name again.
  std::string text = "ALTER TABLE " + style.Name(constraint_, constraint_.TableName) + " ADD";
  if (!constraint_.Name.empty()) {
    text += " CONSTRAINT " + style.Name(constraint_, constraint_.Name);
  }
  // Used by the key constraints; the foreign key text adds its own indentation in front of it.
  const std::string using_index =
      std::string("USING") + (constraint_.IndexDescending ? " DESCENDING" : "") + " INDEX ";
  switch (constraint_.ConstraintType) {
    case TConstraintType::Check:
      // The stored clause already contains the word CHECK; Source holds only the condition and
      // needs it added.
      return text + " " +
             base::CloseLineComment(constraint_.StoredClause.empty() ? "CHECK " + constraint_.Source
                                                                     : constraint_.StoredClause);
    case TConstraintType::PrimaryKey:
    case TConstraintType::Unique:
      text += std::string(constraint_.ConstraintType == TConstraintType::PrimaryKey ? " PRIMARY KEY ("
                                                                                    : " UNIQUE (") +
              names(constraint_.KeyColumns) + ")";
      return constraint_.IndexName.empty()
                 ? text
                 : text + "\r\n" + using_index + style.Name(constraint_, constraint_.IndexName);
    // Leaves the switch for the code below; the other kinds have returned by then.
    case TConstraintType::ForeignKey:
      break;
  }
  text += " FOREIGN KEY (" + names(constraint_.KeyColumns) + ") REFERENCES " +
          style.Name(constraint_, constraint_.RefTableName) + " (" + names(constraint_.RefColumns) + ")";
  // RESTRICT is the server's default.
  for (const auto& [rule, word] :
       {std::pair{constraint_.DeleteRule, " ON DELETE "}, std::pair{constraint_.UpdateRule, " ON UPDATE "}}) {
    // Delete rule 2 with update rule 1 gives just " ON DELETE CASCADE".
    if (rule >= 2) {
      text += word + std::string(RuleWord(rule));
    }
  }
  return constraint_.IndexName.empty()
             ? text
             : text + "\r\n  " + using_index + style.Name(constraint_, constraint_.IndexName);
}

std::string ConstraintDdl::GetDropSQL() const {
  // AltCaption stands in for a missing name, so a constraint with either one is dropped by
  // ordinary DDL.
  const std::string& name = !constraint_.Name.empty() ? constraint_.Name : constraint_.AltCaption;
  if (!name.empty()) {
    return "ALTER TABLE " + FormatName(constraint_.TableName) + " DROP CONSTRAINT " + FormatName(name);
  }
  // Firebird 3 refuses changes to the system tables; without a name nothing else can drop it.
  if (constraint_.ConstraintType != TConstraintType::PrimaryKey ||
      IsFirebird3Up(constraint_.GetServerVersion())) {
    return {};
  }
  // A table has at most one primary key, so table name and type are enough to find the row. That
  // would not hold for the other kinds, which get an empty result above.
  return "Delete from Rdb$Relation_Constraints\r\nwhere Rdb$Relation_Name = " +
         SqlLiteral(constraint_.TableName) + "\r\nand Rdb$Constraint_Type = 'PRIMARY KEY'";
}

std::string ConstraintDdl::DropSQL(const DdlStyle& style) const {
  if (!style.extracted) {
    return GetDropSQL();
  }
  // There is no fallback to the system tables here, so Name or AltCaption has to be set.
  return "ALTER TABLE " + style.Name(constraint_, constraint_.TableName) + " DROP CONSTRAINT " +
         style.Name(constraint_, !constraint_.Name.empty() ? constraint_.Name : constraint_.AltCaption);
}

void ConstraintDdl::AddDescriptionStatements(DescriptionList& list, bool only_changed) const {
  AddOwnDescription(list, only_changed);
  const auto* const other = static_cast<const TCtrData*>(constraint_.Counterpart);
  const bool other_has = other != nullptr && !other->IndexDescription.empty();
  if (constraint_.IndexDescription.empty() && !other_has) {
    return;
  }
  // With only_changed, an index description that differs from the counterpart's is written, even
  // an empty one that clears the other. Without it, or with no counterpart, only a non-empty
  // description is written.
  bool wanted = false;
  if (!only_changed) {
    wanted = !constraint_.IndexDescription.empty();
  } else if (other != nullptr) {
    wanted = other->IndexDescription != constraint_.IndexDescription;
  } else {
    wanted = !constraint_.IndexDescription.empty();
  }
  if (!wanted) {
    return;
  }
  // A temporary index serves only to word the statement. The list entry points to the constraint,
  // because the temporary is gone when this method returns.
  TIdxData index(constraint_.Owner);
  // Without an index name of its own, the index is addressed by the constraint's name.
  index.Name = constraint_.IndexName.empty() ? constraint_.Name : constraint_.IndexName;
  index.Description = constraint_.IndexDescription;
  list.emplace_back(index.Ddl().GetDescriptionSQL(), &constraint_);
}

}  // namespace dbc
