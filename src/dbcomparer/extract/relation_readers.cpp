/*
 * Reads user tables and views, each with its columns, from the system tables into the container.
 * Both readers walk RDB$RELATIONS, where a set RDB$VIEW_BLR tells a view from a table, and send a
 * nested query per relation for the columns. A table enters the container before its columns are
 * read, a view only after. Table columns look up their domains, so the domains have to be read
 * earlier. The flags in run.Features decide which optional columns the SQL names.
 */
#include "dbcomparer/extract/relation_readers.h"

#include "base/text/ascii_case.h"
#include "base/text/utf8.h"
#include "dbcomparer/model/table.h"
#include "dbcomparer/model/view.h"

namespace dbc {
namespace {

// Expects the model's type code, so callers pass FieldType and not RawFieldType.
bool IsTextType(int type) {
  return type == ftype::kChar || type == ftype::kVarchar || type == ftype::kCString;
}

void ReadTableColumns(TExtractRun& run, TTblData& table) {
  const std::string precision = run.Features.HasFieldPrecision ? "F.RDB$FIELD_PRECISION, " : "";
  // RDB$IDENTITY_TYPE has no probe of its own. The packages flag stands in for it, as Firebird
  // introduced both in the same major release; the read further down tests the same flag.
  const std::string identity = run.Features.HasPackages ? "R.RDB$IDENTITY_TYPE, " : "";
  const bool dialect3 = run.Objects.ServerOptions.IsDialect3Capable();
  unsigned position = 0;
  // A collation number is unique only within its character set, so the subselect matches both. As
  // subselects, the two names come back NULL for a column without them, where an inner join would
  // lose the column.
  run.ForEachRow(
      "select R.RDB$FIELD_NAME, R.RDB$DEFAULT_SOURCE, R.RDB$NULL_FLAG, R.RDB$COLLATION_ID RF_COLLATION_ID, "
      "F.RDB$CHARACTER_SET_ID F_CHARACTER_SET_ID, R.RDB$DESCRIPTION, F.RDB$FIELD_NAME F_FLD_NAME, "
      "F.RDB$FIELD_TYPE, F.RDB$FIELD_LENGTH F_FLD_LENGTH, F.RDB$CHARACTER_LENGTH F_CHR_LENGTH, "
      "F.RDB$FIELD_SUB_TYPE F_FLD_SUB_TYPE, F.RDB$SEGMENT_LENGTH F_SEGMENT_LENGTH, "
      "F.RDB$VALIDATION_SOURCE F_VALIDATION_SOURCE, F.RDB$COMPUTED_SOURCE, " +
          precision + "F.RDB$FIELD_SCALE F_FIELD_SCALE, F.RDB$DIMENSIONS, " + identity +
          "(select C1.RDB$COLLATION_NAME from RDB$COLLATIONS C1 where C1.RDB$COLLATION_ID = "
          "R.RDB$COLLATION_ID "
          "and C1.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID) COLLATION_NAME, "
          "(select C2.RDB$CHARACTER_SET_NAME from RDB$CHARACTER_SETS C2 "
          "where C2.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID) CHARSET_NAME "
          "from RDB$RELATION_FIELDS R, RDB$FIELDS F where R.RDB$RELATION_NAME = :NAME "
          "and F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE order by R.RDB$FIELD_POSITION, R.RDB$FIELD_NAME",
      {{"NAME", fb::Value(table.Name)}}, [&](const Row& row) {
        auto column = std::make_unique<TFldData>(&run.Objects);
        column->SetName(row.Text("RDB$FIELD_NAME"));
        column->AltCaption = row.Text("F_FLD_NAME");
        // Stored positions 0, 2 and 5 become 0, 1 and 2, so a dropped column leaves no difference
        // behind.
        column->FieldPosition = position++;  // the order of the rows, whatever gaps the stored positions have
        if (run.Features.HasPackages) {
          column->Identity = static_cast<std::uint8_t>(row.Int("RDB$IDENTITY_TYPE") == 1 ? 1 : 0);
        }
        const fb::FieldTypeCode field_type = fb::FieldTypeCodeOf(static_cast<int>(row.Int("RDB$FIELD_TYPE")));
        // Keeps the server's code, because FieldType is overwritten further down when the column
        // uses a domain.
        column->RawFieldType = field_type;
        column->FieldType = TFldData::FieldTypeFromRDB(field_type, run.Objects.ServerOptions.SQLDialect);
        column->SetDescription(row.Raw("RDB$DESCRIPTION"));
        // Two forms of the same default are kept: this one reduced to the bare value, the next as
        // stored apart from outer blanks.
        column->DefaultSource = CleanDefaultSource(row.Raw("RDB$DEFAULT_SOURCE"));
        column->StoredDefaultClause = base::Trim(row.Raw("RDB$DEFAULT_SOURCE"));
        column->NotNull = row.Int("RDB$NULL_FLAG") != 0;
        const int sub_type = static_cast<int>(row.Int("F_FLD_SUB_TYPE"));
        ResolveNumericType(*column, field_type, sub_type, run.Features.HasFieldPrecision, row,
                           "F_FIELD_SCALE", "RDB$FIELD_PRECISION", dialect3);
        column->SetCheckSource(row.Text("F_VALIDATION_SOURCE"));
        column->Source = row.Text("RDB$COMPUTED_SOURCE");
        column->SubType = sub_type;
        column->SegmentSize = static_cast<int>(row.Int("F_SEGMENT_LENGTH"));
        column->FieldLength = static_cast<int>(row.Int("F_FLD_LENGTH"));
        const int char_length = static_cast<int>(row.Int("F_CHR_LENGTH"));
        // A text column whose character length is 0 or NULL takes over its field length: 20 there
        // gives 20 here. This must come before FieldType turns into kDomainType, which IsTextType
        // does not accept.
        column->CharLength =
            IsTextType(column->FieldType) && char_length == 0 ? column->FieldLength : char_length;
        // The table owns the column from here on; the local pointer is empty, so the rest works
        // through added.
        TFldData* const added = table.AddField(std::move(column));
        added->SetCharsetAndCollation(static_cast<int>(row.Int("F_CHARACTER_SET_ID")),
                                      row.Text("CHARSET_NAME"), row.Text("COLLATION_NAME"),
                                      static_cast<int>(row.Int("RF_COLLATION_ID")));
        // A column declared with a plain type gets a server-made field source such as RDB$12. Any
        // other name is taken as a domain the user created.
        if (!added->AltCaption.starts_with("RDB$")) {
          added->DomainName = added->AltCaption;
          // A missing domain is reported but does not stop the run; the column still keeps the
          // domain's name and type.
          if (run.Objects.FindDomain(added->DomainName) == nullptr) {
            run.Error("Domain: " + added->DomainName + " not found for: " + table.Name + "(" + added->Name +
                      ").");
          }
          added->FieldType = ftype::kDomainType;
          added->SetCheckSource("");  // the domain carries it
        }
        // Only array columns have dimensions. ReadArrayDimensions finds them by the field source
        // in AltCaption, so that must be set already.
        if (!row.IsNull("RDB$DIMENSIONS")) {
          ReadArrayDimensions(run, *added);
        }
      });
}

}  // namespace

void ReadTables(TExtractRun& run) {
  run.Log("Extracting tables...");
  const std::string relation_type = run.Features.HasRelationType ? "RDB$RELATION_TYPE, " : "";
  const std::string qvs = run.IgnoreQVSObjects ? " and RDB$RELATION_NAME not like 'QVS$%' " : " ";
  // The "is null" test is needed because in SQL a NULL flag compared with <> 1 is unknown, which
  // would drop the row.
  run.ForEachRow(
      "select RDB$RELATION_NAME, RDB$DESCRIPTION, RDB$EXTERNAL_FILE, " + relation_type +
          "RDB$SYSTEM_FLAG from RDB$RELATIONS where (RDB$SYSTEM_FLAG <> 1 or RDB$SYSTEM_FLAG is null) "
          "and RDB$VIEW_BLR is null" +
          qvs + "order by RDB$RELATION_NAME",
      {}, [&](const Row& row) {
        const std::string name = row.Text("RDB$RELATION_NAME");
        if (run.Skip(name, filter_code::kTable)) {
          return;
        }
        auto table = std::make_unique<TTblData>(&run.Objects);
        table->SetName(name);
        if (const std::string description = row.Raw("RDB$DESCRIPTION"); !description.empty()) {
          table->SetDescription(description);
        }
        table->ExternalFile = row.Raw("RDB$EXTERNAL_FILE");
        if (run.Features.HasRelationType) {
          // Firebird stores the type as a number: 4 preserves rows, 5 deletes them.
          const std::int64_t type = row.Int("RDB$RELATION_TYPE");
          if (type == 4 || type == 5) {
            table->GlobalTemporary = true;
            // OnCommit holds 2 where rows are preserved and 1 where they are deleted. Other
            // relation types leave both fields untouched.
            table->OnCommit = type == 4 ? 2 : 1;
          }
        }
        TTblData* const added = run.Objects.Add(std::move(table));
        ReadTableColumns(run, *added);
        run.LogObject(name);
      });
}

void ReadViews(TExtractRun& run) {
  run.Log("Extracting views...");
  const std::string precision = run.Features.HasFieldPrecision ? "F.RDB$FIELD_PRECISION, " : "";
  const std::string qvs = run.IgnoreQVSObjects ? " and R.RDB$RELATION_NAME not like 'QVS$%' " : " ";
  const bool dialect3 = run.Objects.ServerOptions.IsDialect3Capable();
  run.ForEachRow(
      "select R.RDB$RELATION_NAME, R.RDB$VIEW_SOURCE, R.RDB$DESCRIPTION from RDB$RELATIONS R "
      "where (R.RDB$SYSTEM_FLAG <> 1 or R.RDB$SYSTEM_FLAG is null) and R.RDB$VIEW_BLR is not null" +
          qvs + "order by R.RDB$RELATION_NAME",
      {}, [&](const Row& row) {
        const std::string name = row.Text("RDB$RELATION_NAME");
        if (run.Skip(name, filter_code::kView)) {
          return;
        }
        auto view = std::make_unique<TViwData>(&run.Objects);
        view->SetName(name);
        view->SetDescription(row.Raw("RDB$DESCRIPTION"));
        std::string source = NormalizeSource(row.Raw("RDB$VIEW_SOURCE"));
        // Only the last line decides whether a final semicolon goes. "select A from T;" loses it,
        // while "select A from T -- old;" keeps it, since there it belongs to the comment.
        const std::size_t last_line = source.rfind('\n');
        const std::string last = last_line == std::string::npos ? source : source.substr(last_line + 1);
        if (!source.empty() && last.find("--") == std::string::npos && source.back() == ';') {
          source.pop_back();
          // Trims again, as blanks or line breaks may have stood before the semicolon.
          source = NormalizeSource(source);
        }
        // Completes a clause that was stored without its last word. The size test comes first
        // because size() - 10 would wrap round on a shorter text. Upper case serves only the
        // comparison; a source already ending in OPTION does not match.
        if (source.size() >= 10 && base::Utf8UpperCase(source.substr(source.size() - 10)) == "WITH CHECK") {
          source.replace(source.size() - 10, 10, "WITH CHECK OPTION");
        }
        view->SetSource(source);
        run.LogObject(name);
        // Refers to the object that view still owns. The nested query finishes before view is
        // moved into the container, so the reference holds throughout.
        TViwData& target = *view;
        // Left joins keep a view column even when its field source or character set has no row;
        // the missing values then read as 0.
        run.ForEachRow(
            "select RF.RDB$FIELD_NAME, RF.RDB$FIELD_SOURCE, RF.RDB$DESCRIPTION, F.RDB$FIELD_TYPE, "
            "F.RDB$FIELD_LENGTH, F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_SUB_TYPE, F.RDB$SEGMENT_LENGTH, " +
                precision +
                "F.RDB$FIELD_SCALE, CS.RDB$BYTES_PER_CHARACTER from RDB$RELATION_FIELDS RF "
                "left join RDB$FIELDS F on (RF.RDB$FIELD_SOURCE = F.RDB$FIELD_NAME) "
                "left join RDB$CHARACTER_SETS CS on (F.RDB$CHARACTER_SET_ID = CS.RDB$CHARACTER_SET_ID) "
                "where (RF.RDB$RELATION_NAME = :NAME) order by RF.RDB$FIELD_POSITION, RF.RDB$FIELD_NAME",
            {{"NAME", fb::Value(name)}}, [&](const Row& column_row) {
              auto column = std::make_unique<TFldData>(&run.Objects);
              column->SetName(column_row.Text("RDB$FIELD_NAME"));
              column->SetDescription(column_row.Raw("RDB$DESCRIPTION"));
              const fb::FieldTypeCode field_type =
                  fb::FieldTypeCodeOf(static_cast<int>(column_row.Int("RDB$FIELD_TYPE")));
              column->RawFieldType = field_type;
              column->FieldType =
                  TFldData::FieldTypeFromRDB(field_type, run.Objects.ServerOptions.SQLDialect);
              const int sub_type = static_cast<int>(column_row.Int("RDB$FIELD_SUB_TYPE"));
              ResolveNumericType(*column, field_type, sub_type, run.Features.HasFieldPrecision, column_row,
                                 "RDB$FIELD_SCALE", "RDB$FIELD_PRECISION", dialect3);
              column->SubType = sub_type;
              column->SegmentSize = static_cast<int>(column_row.Int("RDB$SEGMENT_LENGTH"));
              column->FieldLength = static_cast<int>(column_row.Int("RDB$FIELD_LENGTH"));
              const int char_length = static_cast<int>(column_row.Int("RDB$CHARACTER_LENGTH"));
              // Without a character set this reads as 0, so the minimum of 1 prevents a division
              // by zero.
              const int bytes = std::max<int>(1, static_cast<int>(column_row.Int("RDB$BYTES_PER_CHARACTER")));
              // The field length counts bytes: 40 bytes at 4 per character give 10 characters. The
              // division applies only to text types with no stored character length.
              column->CharLength = IsTextType(column->FieldType) && char_length == 0
                                       ? column->FieldLength / bytes
                                       : char_length;
              target.AddColumn(std::move(column));
            });
        run.Objects.Add(std::move(view));
      });
}

}  // namespace dbc
