/*
 * Reads indices and unique, primary key, foreign key and check constraints from the system tables
 * into the container. Each reader sends one query, drops the rows the filter leaves out, builds an
 * object per remaining row and hands it to the container; key columns come from a further query
 * per index. The unique and primary key readers also collect their results in run.KeyConstraints,
 * which the foreign key reader searches, so they must run before it. Tables must be in the
 * container before the primary and foreign key readers look them up for dependencies.
 */
#include "dbcomparer/extract/key_readers.h"

#include "base/text/ascii_case.h"
#include "dbcomparer/model/constraint.h"
#include "dbcomparer/model/index.h"
#include "dbcomparer/model/table.h"

namespace dbc {
namespace {

// Returns the columns in key order, which matters because ReadForeignKeys compares whole lists:
// (A, B) does not equal (B, A). A name that matches no row gives an empty list.
std::vector<std::string> Segments(TExtractRun& run, const std::string& index) {
  std::vector<std::string> columns;
  run.ForEachRow(
      "select RDB$FIELD_NAME from RDB$INDEX_SEGMENTS where RDB$INDEX_NAME = :INDEX_NAME "
      "order by RDB$FIELD_POSITION",
      {{"INDEX_NAME", fb::Value(index)}},
      [&](const Row& row) { columns.push_back(row.Text("RDB$FIELD_NAME")); });
  return columns;
}

// A server-generated name is kept as the caption; the constraint itself counts as unnamed.
void SetConstraintName(TCtrData& constraint, const std::string& name) {
  // INTEG_27, for example, moves to AltCaption and leaves the name empty, so SetSupportingIndex
  // can no longer match an index by name.
  if (name.starts_with("INTEG_")) {
    constraint.AltCaption = name;
    constraint.SetName("");
  } else {
    constraint.SetName(name);
  }
}

// An index named like its constraint and ascending is the server's default and is not recorded.
void SetSupportingIndex(TCtrData& constraint, const std::string& index, std::int64_t index_type) {
  // Compares with constraint.Name, so SetConstraintName must have run before. PK_A on an ascending
  // index PK_A records nothing; if that index is descending, both its name and the direction are
  // recorded. Names beginning with RDB$ are dropped whatever the direction.
  if (index.starts_with("RDB$") || (index == constraint.Name && index_type == 0)) {
    return;
  }
  constraint.IndexName = index;
  constraint.IndexDescending = index_type != 0;
}

// Turns the server's rule text into the number the model stores. 0 covers whatever has no case
// here, such as RESTRICT or a NULL that was read as empty text.
std::uint8_t RuleOf(const std::string& text) {
  if (text == "CASCADE") {
    return 2;
  }
  if (text == "SET DEFAULT") {
    return 3;
  }
  if (text == "SET NULL") {
    return 4;
  }
  if (text == "NO ACTION") {
    return TCtrData::kNoAction;
  }
  return 0;
}

// The user has to be the pointer returned by Add, because the unique_ptr that built the object is
// empty by then.
void DependOnColumn(TExtractRun& run, TDbObj* user, const std::string& table, const std::string& column) {
  TDbObj::AddDependency(&run.Objects, user, run.Objects.FindTable(table), column);
}

// Begins and ends with a space, so callers can append it straight after a quote or parenthesis and
// go on with "order by". With the filter off, the single space still keeps the words apart.
std::string Qvs(const TExtractRun& run, const std::string& column) {
  return run.IgnoreQVSObjects ? " and " + column + " not like 'QVS$%' " : " ";
}

}  // namespace

void ReadIndices(TExtractRun& run) {
  run.Log("Extracting indices...");
  // The "not exists" part leaves out indices that back a constraint; the constraint readers deal
  // with those through SetSupportingIndex.
  run.ForEachRow(
      "select I.* from RDB$INDICES I where not exists (select RC.RDB$CONSTRAINT_NAME from "
      "RDB$RELATION_CONSTRAINTS RC where RC.RDB$INDEX_NAME = I.RDB$INDEX_NAME) and I.RDB$INDEX_NAME not like "
      "'RDB$%'" +
          Qvs(run, "I.RDB$INDEX_NAME") + "order by I.RDB$INDEX_NAME",
      {}, [&](const Row& row) {
        const std::string name = row.Text("RDB$INDEX_NAME");
        const std::string table = row.Text("RDB$RELATION_NAME");
        // Asks about the table as well, so an index goes when its table is left out.
        if (run.Skip(name, filter_code::kIndex) || run.Skip(table, filter_code::kTable)) {
          return;
        }
        auto index = std::make_unique<TIdxData>(&run.Objects);
        index->SetName(name);
        index->TableName = table;
        index->Unique = row.Int("RDB$UNIQUE_FLAG") != 0;
        index->SetDescription(row.Raw("RDB$DESCRIPTION"));
        // The column marks inactive indices, so a NULL, read as 0, counts as active.
        index->Active = row.Int("RDB$INDEX_INACTIVE") == 0;
        index->Descending = row.Int("RDB$INDEX_TYPE") == 1;
        index->SetSource(row.Text("RDB$EXPRESSION_SOURCE"));
        TIdxData* const added = run.Objects.Add(std::move(index));
        // A count of 0 or NULL leaves IndexColumns empty and spares the query.
        if (row.Int("RDB$SEGMENT_COUNT") > 0) {
          added->IndexColumns = Segments(run, name);
        }
        run.LogObject(name);
      });
}

void ReadUniqueConstraints(TExtractRun& run) {
  run.Log("Extracting unique constraints...");
  // The left join keeps a constraint even without a matching index row; its index type then reads
  // as 0, meaning ascending.
  run.ForEachRow(
      "select C.RDB$CONSTRAINT_NAME, C.RDB$RELATION_NAME, C.RDB$INDEX_NAME, I.RDB$INDEX_TYPE, "
      "I.RDB$DESCRIPTION "
      "as INDEX_DESCRIPTION from RDB$RELATION_CONSTRAINTS C left join RDB$INDICES I on I.RDB$INDEX_NAME = "
      "C.RDB$INDEX_NAME where (C.RDB$CONSTRAINT_TYPE = 'UNIQUE')" +
          Qvs(run, "C.RDB$CONSTRAINT_NAME") + "order by C.RDB$CONSTRAINT_NAME",
      {}, [&](const Row& row) {
        const std::string index = row.Text("RDB$INDEX_NAME");
        const std::string table = row.Text("RDB$RELATION_NAME");
        // Both names must look like the server's own for the first test to drop the row. A user
        // table's constraint on an automatic index such as RDB$5 stays.
        if ((index.starts_with("RDB$INDEX_") && table.starts_with("RDB$")) ||
            run.Skip(table, filter_code::kTable)) {
          return;
        }
        auto constraint = std::make_unique<TCtrData>(&run.Objects);
        constraint->SetConstraintType(TConstraintType::Unique);
        constraint->IndexDescription = row.Raw("INDEX_DESCRIPTION");
        SetConstraintName(*constraint, row.Text("RDB$CONSTRAINT_NAME"));
        constraint->SetTableName(table);
        SetSupportingIndex(*constraint, index, row.Int("RDB$INDEX_TYPE"));
        constraint->KeyColumns = Segments(run, index);
        run.Log(constraint->Ddl().GetCreateSQL());
        // Add takes ownership and returns a plain pointer. The list only borrows it, so the entry
        // is good for as long as the container keeps the object.
        run.KeyConstraints.push_back(run.Objects.Add(std::move(constraint)));
      });
}

void ReadPrimaryKeys(TExtractRun& run) {
  run.Log("Extracting primary keys...");
  // The constraint type is split over two literals that the compiler joins to 'PRIMARY KEY'; the
  // blank before the break is part of the value.
  run.ForEachRow(
      "select C.*, I.RDB$INDEX_TYPE, I.RDB$DESCRIPTION as INDEX_DESCRIPTION from RDB$RELATION_CONSTRAINTS C "
      "left join RDB$INDICES I on I.RDB$INDEX_NAME = C.RDB$INDEX_NAME where C.RDB$CONSTRAINT_TYPE = 'PRIMARY "
      "KEY'" +
          Qvs(run, "C.RDB$CONSTRAINT_NAME") + Qvs(run, "C.RDB$RELATION_NAME") +
          "order by C.RDB$RELATION_NAME",
      {}, [&](const Row& row) {
        const std::string table = row.Text("RDB$RELATION_NAME");
        if (run.Skip(table, filter_code::kTable)) {
          return;
        }
        auto key = std::make_unique<TCtrData>(&run.Objects);
        key->SetConstraintType(TConstraintType::PrimaryKey);
        key->SetTableName(table);
        key->IndexDescription = row.Raw("INDEX_DESCRIPTION");
        SetConstraintName(*key, row.Text("RDB$CONSTRAINT_NAME"));
        const std::string index = row.Text("RDB$INDEX_NAME");
        SetSupportingIndex(*key, index, row.Int("RDB$INDEX_TYPE"));
        key->KeyColumns = Segments(run, index);
        TCtrData* const added = run.Objects.Add(std::move(key));
        // The empty column name stands for the table as a whole; the loop then adds one dependency
        // per key column.
        TDbObj::AddDependency(&run.Objects, added, run.Objects.FindTable(table), {});
        for (const std::string& column : added->KeyColumns) {
          DependOnColumn(run, added, table, column);
        }
        run.KeyConstraints.push_back(added);
        run.LogObject(added->Ddl().GetCreateSQL());
      });
}

void ReadForeignKeys(TExtractRun& run) {
  run.Log("Extracting foreign keys...");
  // I1 is the foreign key's own index, and its RDB$FOREIGN_KEY names I2, the index of the key
  // referred to. I2 therefore supplies the referenced table and, through its segments, the
  // referenced columns.
  run.ForEachRow(
      "select C.RDB$CONSTRAINT_NAME, C.RDB$RELATION_NAME FK_RELATION_NAME, C.RDB$INDEX_NAME FK_INDEX_NAME, "
      "R.RDB$UPDATE_RULE, R.RDB$DELETE_RULE, I2.RDB$RELATION_NAME PK_RELATION_NAME, I2.RDB$INDEX_NAME "
      "PK_INDEX_NAME, I1.RDB$INDEX_TYPE FK_INDEX_TYPE, I1.RDB$DESCRIPTION INDEX_DESCRIPTION "
      "from RDB$RELATION_CONSTRAINTS C, RDB$REF_CONSTRAINTS R, RDB$INDICES I1, RDB$INDICES I2 "
      "where C.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' and I1.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
      "and I2.RDB$INDEX_NAME = I1.RDB$FOREIGN_KEY and R.RDB$CONSTRAINT_NAME = C.RDB$CONSTRAINT_NAME" +
          Qvs(run, "C.RDB$CONSTRAINT_NAME") + "order by C.RDB$RELATION_NAME, C.RDB$CONSTRAINT_NAME",
      {}, [&](const Row& row) {
        const std::string table = row.Text("FK_RELATION_NAME");
        const std::string referenced = row.Text("PK_RELATION_NAME");
        // One excluded end is enough to leave the key out, since it would otherwise refer to a
        // table that was not read.
        if (run.Skip(table, filter_code::kTable) || run.Skip(referenced, filter_code::kTable)) {
          return;
        }
        auto key = std::make_unique<TCtrData>(&run.Objects);
        key->SetConstraintType(TConstraintType::ForeignKey);
        key->SetTableName(table);
        key->SetRefTableName(referenced);
        key->IndexDescription = row.Raw("INDEX_DESCRIPTION");
        SetConstraintName(*key, row.Text("RDB$CONSTRAINT_NAME"));
        const std::string index = row.Text("FK_INDEX_NAME");
        SetSupportingIndex(*key, index, row.Int("FK_INDEX_TYPE"));
        key->KeyColumns = Segments(run, index);
        // Both lists are in segment order and pair up by position: with (A, B) and (X, Y), A
        // refers to X and B to Y.
        key->RefColumns = Segments(run, row.Text("PK_INDEX_NAME"));
        key->UpdateRule = RuleOf(row.Text("RDB$UPDATE_RULE"));
        key->DeleteRule = RuleOf(row.Text("RDB$DELETE_RULE"));
        TCtrData* const added = run.Objects.Add(std::move(key));
        TDbObj::AddDependency(&run.Objects, added, run.Objects.FindTable(table), {});
        TDbObj::AddDependency(&run.Objects, added, run.Objects.FindTable(referenced), {});
        const std::string referenced_index = row.Text("PK_INDEX_NAME");
        // Links the foreign key to the first unique or primary key that fits, then stops.
        // IndexName is also empty when the index is named like its constraint, so PK_A on index
        // PK_A is found by table and columns. If neither kind of key was read, the list is empty
        // and only the table and column dependencies are recorded.
        for (TCtrData* const candidate : run.KeyConstraints) {
          // Keys on a server-named index are found by their table and columns.
          const bool same_index = !candidate->IndexName.empty() && candidate->IndexName == referenced_index;
          const bool same_columns =
              candidate->TableName == referenced && candidate->KeyColumns == added->RefColumns;
          if (same_index || same_columns) {
            TDbObj::AddDependency(&run.Objects, added, candidate, {});
            break;
          }
        }
        for (const std::string& column : added->KeyColumns) {
          DependOnColumn(run, added, table, column);
        }
        for (const std::string& column : added->RefColumns) {
          DependOnColumn(run, added, referenced, column);
        }
        run.LogObject(added->Ddl().GetCreateSQL());
      });
}

void ReadChecks(TExtractRun& run) {
  run.Log("Extracting check constraints...");
  // Firebird enforces a check through one trigger for inserts and another for updates. Type 1,
  // before insert, picks one of them; without it the same check would come up twice.
  run.ForEachRow(
      "select C.RDB$CONSTRAINT_NAME, T.RDB$TRIGGER_SOURCE, T.RDB$RELATION_NAME from RDB$CHECK_CONSTRAINTS C, "
      "RDB$TRIGGERS T where T.RDB$TRIGGER_NAME = C.RDB$TRIGGER_NAME and T.RDB$TRIGGER_TYPE = 1 "
      "and T.RDB$TRIGGER_NAME like 'CHECK_%'" +
          Qvs(run, "C.RDB$CONSTRAINT_NAME") + Qvs(run, "T.RDB$RELATION_NAME") +
          "order by C.RDB$CONSTRAINT_NAME",
      {}, [&](const Row& row) {
        const std::string table = row.Text("RDB$RELATION_NAME");
        if (run.Skip(table, filter_code::kTable)) {
          return;
        }
        auto check = std::make_unique<TCtrData>(&run.Objects);
        check->SetConstraintType(TConstraintType::Check);
        check->SetTableName(table);
        const std::string source = NormalizeSource(row.Raw("RDB$TRIGGER_SOURCE"));
        // Cuts off the five letters of CHECK, which the first normalising has brought to the
        // front: "CHECK (A > 0)" becomes " (A > 0)", and the second call trims the blank. Five
        // characters or fewer give an empty source.
        check->SetSource(NormalizeSource(source.size() > 5 ? source.substr(5) : std::string()));
        // Written as stored, line ends included, it is stored the same again.
        check->StoredClause = base::Trim(row.Raw("RDB$TRIGGER_SOURCE"));
        SetConstraintName(*check, row.Text("RDB$CONSTRAINT_NAME"));
        run.Log(check->Ddl().GetCreateSQL());
        run.Objects.Add(std::move(check));
      });
}

}  // namespace dbc
