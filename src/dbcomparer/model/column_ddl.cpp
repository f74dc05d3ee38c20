/*
 * Builds the SQL text for one column, domain body or routine parameter: its type, its definition,
 * and the statements that add, alter or drop it. TypeText is the base for comparison scripts;
 * GetDefinitionSQL puts character set, default, null and collation clauses around it, and the
 * ALTER methods embed that result. The methods that take a DdlStyle serve extracted scripts and
 * draw more on the raw catalog values and stored clauses. Where a server cannot alter something by
 * DDL, the text updates the RDB$ tables instead, and system_tables tells the caller so. The
 * methods are const: they read the column and return text, where an empty string means there is no
 * statement to run.
 */
#include "dbcomparer/model/column.h"

#include <algorithm>
#include <array>

#include "base/text/ascii_case.h"
#include "base/text/line_ends.h"
#include "base/text/sql_scan.h"
#include "dbcomparer/model/constraint.h"
#include "dbcomparer/model/containers.h"
#include "dbcomparer/model/domain.h"
#include "dbcomparer/model/external_function.h"
#include "dbcomparer/model/index.h"
#include "dbcomparer/model/table.h"
#include "fb/field_type_codes.h"
#include "fb/field_type_text.h"

namespace dbc {
namespace {

// Leaves out kNChar, kNVarchar and kCString, for which GetAlterTypeSQL therefore writes NULL as
// the subtype.
bool IsCharOrVarchar(int type) {
  return type == ftype::kChar || type == ftype::kVarchar;
}
// kNumber and kInt128 are not counted here; TypeText tests for them separately when it writes a
// precision.
bool IsExact(int type) {
  return type == ftype::kNumeric || type == ftype::kDecimal;
}

// A stored default as a parameter declares it: "= value", or as written ("DEFAULT value").
std::string ParamDefaultClause(const std::string& source) {
  // Only the first seven characters are compared, in upper case: "default 5" gives " default 5",
  // while a bare "5" gives " = 5". The leading space lets the caller append the result directly.
  if (source.starts_with("=") || base::AsciiUpper(source.substr(0, 7)) == "DEFAULT") {
    return " " + base::CloseLineComment(source);
  }
  return " = " + base::CloseLineComment(source);
}
}  // namespace

std::string ColumnDdl::ExtractedDefaultClause() const {
  if (column_.DefaultSource.empty()) {
    return {};
  }
  // A value the writing changes (a dialect 1 string in double quotes) cannot go as stored.
  const std::string value = column_.GetDefaultValue();
  // With a DefaultSource of 0 and a stored clause "default 0" the result is "default 0"; with no
  // stored clause it is "DEFAULT 0".
  return base::CloseLineComment(!column_.StoredDefaultClause.empty() && value == column_.DefaultSource
                                    ? column_.StoredDefaultClause
                                    : "DEFAULT " + value);
}

std::string ColumnDdl::ExtractedCheckClause() const {
  if (column_.CheckSource.empty()) {
    return {};
  }
  // The stored clause carries its own keyword, so CHECK is put in front only when falling back to
  // CheckSource, which holds the condition alone.
  return base::CloseLineComment(column_.StoredCheckClause.empty() ? "CHECK " + column_.CheckSource
                                                                  : column_.StoredCheckClause);
}

std::string ColumnDdl::GetTypeText(bool expand_domain) const {
  return TypeText(expand_domain, ", ");
}

// The two forms differ only in the separator of array bounds: "[1:3,0:4]" when extracted, "[1:3,
// 0:4]" otherwise. Neither expands a domain.
std::string ColumnDdl::GetTypeText(const DdlStyle& style) const {
  return style.extracted ? TypeText(false, ",") : GetTypeText(false);
}

// The early returns go from the most specific case to the general one. Only a column with a
// built-in type of its own reaches the code that adds lengths, precision, array bounds and the
// computed expression.
std::string ColumnDdl::TypeText(bool expand_domain, std::string_view array_separator) const {
  // A UDF that returns one of its arguments names it by position and has no type of its own: 2
  // gives "PARAMETER 2".
  if (column_.ReturnsParameter != 0) {
    return "PARAMETER " + std::to_string(column_.ReturnsParameter);
  }
  if (column_.IsDomainTyped()) {
    if (expand_domain) {
      // The domain's own definition is asked for with type_only set, so it can bring a character
      // set while its default, null and check clauses stay out. A domain whose body is not at hand
      // gives empty text.
      const TFldData* const body = column_.DomainBody();
      return body != nullptr ? body->Ddl().GetDefinitionSQL(true, false) : std::string();
    }
    return (column_.TypeOf ? "TYPE OF " : "") + FormatName(column_.DomainName);
  }
  // Money types of servers that have them: the catalog's own words.
  if (column_.RawFieldType == fb::FieldTypeCode::kBigint && (column_.SubType == 4 || column_.SubType == 5)) {
    // Scale is held as a positive number of decimals, but the catalog stores it negated, hence the
    // minus: 4 is passed as -4.
    return fb::FieldTypeText(
        {column_.RawFieldType, column_.SubType, column_.FieldLength, -column_.Scale, 0, 0, column_.Precision},
        3, true, false);
  }
  std::string text(DataTypeName(column_.FieldType));
  // The server declares such a column as NUMERIC with a precision; the precision step below then
  // completes it, for example to NUMERIC(38,4). Without a precision the plain type name stays.
  if (column_.FieldType == ftype::kInt128 && column_.Precision != 0) {
    text = "NUMERIC";
  }
  if (column_.FieldType == ftype::kChar || column_.FieldType == ftype::kNChar) {
    // CHAR alone already means one character, so the length is written from 2 up.
    if (column_.CharLength >= 2) {
      text += "(" + std::to_string(column_.CharLength) + ")";
    }
  } else if (column_.FieldType == ftype::kVarchar || column_.FieldType == ftype::kNVarchar ||
             column_.FieldType == ftype::kCString) {
    // A varying string cannot go without its length, so the byte length stands in when no
    // character length is known.
    text += "(" + std::to_string(column_.CharLength != 0 ? column_.CharLength : column_.FieldLength) + ")";
  }
  if (column_.FieldType == ftype::kBlob) {
    if (column_.SubType != 0) {
      text += " SUB_TYPE " + std::to_string(column_.SubType);
    }
    const bool of_udf = column_.ParentObject != nullptr && column_.ParentObject->Kind == ObjKind::Udf;
    // Sizes 0 and 80 go unwritten, and a UDF argument gets no segment clause whatever its size.
    if (column_.SegmentSize != 0 && column_.SegmentSize != 80 && !of_udf) {
      text += " SEGMENT SIZE " + std::to_string(column_.SegmentSize);
    }
  }
  if ((column_.FieldType == ftype::kNumber || IsExact(column_.FieldType) ||
       column_.FieldType == ftype::kInt128) &&
      column_.Precision != 0) {
    // Precision 18 with scale 4 gives "(18,4)", with scale 0 just "(18)". A precision of 0 skips
    // the whole step, scale included.
    text += "(" + std::to_string(column_.Precision);
    if (column_.Scale != 0) {
      text += "," + std::to_string(column_.Scale);
    }
    text += ")";
  }
  // After the precision: the server reads NUMERIC [1:3](18,4) as an error.
  if (!column_.ArrayDims.empty()) {
    // Bounds (1,3) and (0,4) become " [1:3, 0:4]" or " [1:3,0:4]", depending on the separator
    // passed in.
    text += " [";
    for (std::size_t i = 0; i < column_.ArrayDims.size(); ++i) {
      text += std::string(i == 0 ? "" : array_separator) + std::to_string(column_.ArrayDims[i].first) + ":" +
              std::to_string(column_.ArrayDims[i].second);
    }
    text += "]";
  }
  // In dialect 1 DATE holds a date together with its time, so the newer type words are replaced.
  if (column_.GetSQLDialect() != 3 &&
      (column_.FieldType == ftype::kTime || column_.FieldType == ftype::kTimestamp)) {
    text = "DATE";
  }
  if (column_.IsComputed()) {
    // Left out, a declared type would become the expression's own.
    text = (column_.HasDeclaredType() ? text + " " : "/* " + text + " */ ") + "COMPUTED BY " +
           base::CloseLineComment(column_.Source);
  }
  return text;
}

// With type_only set, a table column or domain is cut down to its type and character set. A
// parameter keeps its NOT NULL, collation and default even then, because those tests look at
// parameter and not at type_only.
std::string ColumnDdl::GetDefinitionSQL(bool type_only, bool comment_domains) const {
  // A domain brings its own character set, and a computed column's text already ends in its
  // expression, where the clause could not follow.
  bool charset_candidate =
      !column_.CharsetName.empty() && column_.DomainName.empty() && !column_.IsComputed();
  const bool parameter = column_.IsParameter();
  std::string text;
  if (parameter) {
    if (column_.TypeOf) {
      text = "TYPE OF ";
      text += !column_.TypeOfColumn.empty()
                  ? "COLUMN " + FormatName(column_.TypeOfRelation) + "." + FormatName(column_.TypeOfColumn)
                  : FormatName(column_.DomainName);
      charset_candidate = false;
    } else if (!column_.DomainName.empty() && column_.DomainName.find("RDB$") == std::string::npos) {
      // Names with RDB$ belong to domains the server creates for types written inline. For those
      // the text stays empty and the type is spelled out below.
      text = FormatName(column_.DomainName);
      charset_candidate = false;
    }
    if (text.empty()) {
      text = GetTypeText(false);
    } else if (comment_domains) {
      text = "/* " + text + " */ " + GetTypeText(true);
    }
  } else {
    text = GetTypeText(false);
  }
  if (!type_only) {
    // A returned parameter takes no passing mechanism, default or null clause, so its text is
    // complete here.
    if (column_.ReturnsParameter != 0) {
      return text;
    }
    // The descriptor flag wins if both flags are set, so at most one mechanism is written.
    if (column_.ByDescriptor) {
      text += " BY DESCRIPTOR";
    } else if (column_.ByValue) {
      text += " BY VALUE";
    }
  }
  if (charset_candidate && column_.UseFldCharsetCompare()) {
    // The clause is left out when the database default already gives the same set: UTF8 in a UTF8
    // database adds nothing. A collation or osWriteCharset forces it. Without an Owner the default
    // is empty, so the set is written.
    const std::string db_charset =
        column_.Owner != nullptr ? column_.Owner->ServerOptions.DBCharSet() : std::string();
    if (column_.CharsetName != db_charset || !column_.CollationName.empty() || column_.Has(osWriteCharset)) {
      text += " CHARACTER SET " + column_.CharsetName;
    }
  }
  // Ahead of the type: anywhere after it the server would keep the comment in the stored DEFAULT,
  // CHECK or COMPUTED BY source, and the next comparison would find them changed.
  if (!type_only && !parameter && column_.UseFldCharsetCompare() && column_.CollationName.empty() &&
      !column_.CharsetName.empty()) {
    // A character set's default collation bears the name of the set itself, which is why
    // CharsetName follows COLLATE.
    text.insert(0, "/* COLLATE " + column_.CharsetName + " - default */ ");
  }
  if (parameter && column_.NotNull) {
    text += " NOT NULL";
  }
  // A parameter's own collation follows NOT NULL, as the server reads a parameter.
  if (parameter && charset_candidate && column_.UseFldCharsetCompare() && !column_.CollationName.empty()) {
    text += " COLLATE " + column_.CollationName;
  }
  const std::string default_value = column_.GetDefaultValue();
  // A parameter with ParamDirection 2 gets no default; ExtractedParamSQL makes the same test.
  // Parameters use "=", columns the word DEFAULT. More clauses can follow on the same line, and a
  // line comment left open at the end of the value would swallow them.
  if (!default_value.empty() && column_.ParamDirection != 2) {
    if (parameter) {
      text += " = " + base::CloseLineComment(default_value);
    } else if (!type_only) {
      text += " DEFAULT " + base::CloseLineComment(default_value);
    }
  }
  if (!type_only && !parameter) {
    // An identity column is NOT NULL by nature, so that clause is not repeated. NULL is written
    // only on ExplicitNull; a plainly nullable column gets neither word.
    if (column_.Identity == 1) {
      text += " GENERATED BY DEFAULT AS IDENTITY";
    } else if (column_.NotNull) {
      text += " NOT NULL";
    } else if (column_.ExplicitNull) {
      text += " NULL";
    }
    if (!column_.CheckSource.empty()) {
      text += "\r\nCHECK " + base::CloseLineComment(column_.CheckSource);
    }
    // COLLATE closes a column definition, after the null clause and CHECK.
    if (column_.UseFldCharsetCompare() && !column_.CollationName.empty()) {
      text += " COLLATE " + column_.CollationName;
    }
  }
  return text;
}

std::string ColumnDdl::GetHelperDefinitionSQL() const {
  std::string text = GetDefinitionSQL(true, false);
  // With type_only set, GetDefinitionSQL drops a table column's collation along with its default
  // and null clause. Here the collation alone is put back.
  if (column_.UseFldCharsetCompare() && !column_.CollationName.empty()) {
    text += " COLLATE " + column_.CollationName;
  }
  return text;
}

std::string ColumnDdl::GetParamSQL(bool comment_domains) const {
  return GetFormattedName() + " " + GetDefinitionSQL(false, comment_domains);
}

std::string ColumnDdl::GetCreateSQL() const {
  const std::string definition = GetDefinitionSQL(false, false);
  // An unnamed item gives the bare definition, without a leading space.
  return column_.Name.empty() ? definition : GetFormattedName() + " " + definition;
}

std::string ColumnDdl::GetCompareCreateSQL() const {
  return "ALTER TABLE " + FormatName(column_.ParentName) + " ADD " + GetCreateSQL();
}

// Works from the raw catalog numbers, unlike TypeText, which starts from FieldType. Scale is
// negated again because the catalog form is expected.
std::string ColumnDdl::CatalogTypeText(const DdlStyle& style) const {
  return fb::FieldTypeText({column_.RawFieldType, column_.SubType, column_.FieldLength, -column_.Scale,
                            column_.SegmentSize, column_.CharLength, column_.Precision},
                           style.dialect, true, style.binary_strings);
}

std::string ColumnDdl::ComputedTypeText(const DdlStyle& style) const {
  // Subtype 1 counts as binary only when the style writes binary strings; otherwise the type keeps
  // its character wording and CharsetClause is told so.
  const bool binary = style.binary_strings && column_.SubType == 1;  // BINARY, VARBINARY
  return CatalogTypeText(style) + style.CharsetClause(column_.ComputedCharsetName, binary);
}

std::string ColumnDdl::ComputedDefinitionSQL(const DdlStyle& style) const {
  // The stored type, which may be a declared one: left out, a TIMESTAMP computed from 'now' would
  // come back as CHAR(3) and an INTEGER as BIGINT. Without a type a text would take the character set
  // of the connection that runs the script.
  const bool typed =
      column_.HasDeclaredType() || !style.CharsetClause(column_.ComputedCharsetName, false).empty();
  // When nothing calls for a type, only "COMPUTED BY" and the expression are written, and the
  // server derives the type from the expression.
  return (typed ? ComputedTypeText(style) + " " : std::string()) + "COMPUTED BY " +
         base::CloseLineComment(column_.Source);
}

// An expression of NULL refers to no other object, so the column can be created before whatever
// its real expression uses. The type is always written, because NULL has none to derive.
std::string ColumnDdl::NeutralComputedDefinitionSQL(const DdlStyle& style) const {
  return ComputedTypeText(style) + " COMPUTED BY (NULL)";
}

// With neutral set, the column lets go of everything its expression refers to; without it, the
// stored expression is put in. The type is repeated both times, so it stays the same across the
// swap.
std::string ColumnDdl::ComputedAlterSQL(const DdlStyle& style, bool neutral) const {
  return "ALTER TABLE " + style.Name(column_, column_.ParentName) + " ALTER " +
         style.Name(column_, column_.Name) + " TYPE " + ComputedTypeText(style) + " COMPUTED BY " +
         (neutral ? std::string("(NULL)") : base::CloseLineComment(column_.Source));
}

std::string ColumnDdl::CreateSQL(const DdlStyle& style) const {
  if (!style.extracted) {
    return GetCreateSQL();
  }
  // A computed column goes straight to its own definition, past the default, identity, null and
  // domain comment steps that ColumnDefinitionSQL would go through.
  return "ALTER TABLE " + style.Name(column_, column_.ParentName) + " ADD " +
         style.Name(column_, column_.Name) + " " +
         (column_.IsComputed() ? ComputedDefinitionSQL(style)
                               : base::CloseLineComment(base::Trim(ColumnDefinitionSQL(style))));
}

// The value is written unchanged, so the caller must already have settled which number the server
// is to be given.
std::string ColumnDdl::RestartSQL(const DdlStyle& style, std::int64_t value) const {
  return "ALTER TABLE " + style.Name(column_, column_.ParentName) + " ALTER " +
         style.Name(column_, column_.Name) + " RESTART WITH " + std::to_string(value);
}

// Without them a recreated table would number its new rows from the beginning again.
std::string ColumnDdl::IdentityOptionsSQL(const DdlStyle& style) const {
  // A start of 100 and a step of 5 give " (START WITH 100 INCREMENT BY 5)". If the style has no
  // identity_step, only the start is written. With neither option the result is empty, not a pair
  // of empty parentheses.
  std::string options;
  if (column_.IdentityStart != 0) {
    options = "START WITH " + std::to_string(column_.IdentityStart);
  }
  if (style.identity_step && column_.IdentityStep != 0 && column_.IdentityStep != 1) {
    options +=
        (options.empty() ? "" : " ") + std::string("INCREMENT BY ") + std::to_string(column_.IdentityStep);
  }
  return options.empty() ? options : " (" + options + ")";
}

std::string ColumnDdl::DecodedDomainComment() const {
  const TFldData* const domain = column_.DomainBody();
  std::string comment = "/* " + column_.DomainName + " = " + domain->Ddl().GetTypeText(false);
  if (!domain->DefaultSource.empty()) {
    comment += " DEFAULT " + domain->GetDefaultValue();
  }
  if (domain->NotNull) {
    comment += " NOT NULL";
  }
  if (!domain->CheckSource.empty()) {
    comment += " CHECK " + domain->CheckSource;
  }
  return comment + " */";
}

std::string ColumnDdl::ColumnDefinitionSQL(const DdlStyle& style) const {
  const bool user_domain = !column_.DomainName.empty();
  const TFldData* const domain = user_domain ? column_.DomainBody() : nullptr;
  // For a domain column the collation test below needs the type behind the domain. The column's
  // own raw type is used when there is no domain or its body is not at hand.
  const fb::FieldTypeCode raw_type = domain != nullptr ? domain->RawFieldType : column_.RawFieldType;
  std::string text;
  if (column_.IsComputed()) {
    text = ComputedDefinitionSQL(style);
  } else if (user_domain) {
    text = style.Name(column_, column_.DomainName);
  } else {
    // Both signs are required: subtype 1 alone, or OCTETS alone, does not mark the text as binary
    // for CharsetClause.
    const bool octets = column_.SubType == 1 && column_.CharsetName == "OCTETS";
    text = GetTypeText(false) + style.CharsetClause(column_.CharsetName, octets);
  }
  // The column's own default wins. A system default is used only without a domain and when the
  // style asks for it; it goes in as stored, with no DEFAULT added, so it must carry the keyword
  // itself.
  if (!column_.DefaultSource.empty()) {
    text += " " + ExtractedDefaultClause();
  } else if (!user_domain && style.system_defaults && !column_.SystemDefaultSource.empty()) {
    text += " " + base::CloseLineComment(column_.SystemDefaultSource);
  }
  // Identity and NOT NULL exclude each other here, since an identity column cannot hold NULL
  // anyway.
  if (column_.Identity == 1) {
    text += " GENERATED BY DEFAULT AS IDENTITY" + IdentityOptionsSQL(style);
  } else if (column_.Identity == 2) {
    text += " GENERATED ALWAYS AS IDENTITY" + IdentityOptionsSQL(style);
  } else if (column_.NotNull) {
    text += " NOT NULL";
  }
  const bool takes_collation = raw_type == fb::FieldTypeCode::kChar ||
                               raw_type == fb::FieldTypeCode::kVarchar ||
                               raw_type == fb::FieldTypeCode::kBlob;
  // Numbers and dates have no collation, and a computed column already ends in its expression.
  if (!column_.IsComputed() && takes_collation) {
    text += style.CollateClause(column_.CollationName, column_.EffectiveCharset());
  }
  if (style.decode_domains && domain != nullptr) {
    text += " " + DecodedDomainComment();
  }
  return text;
}

ColumnDdl::ParamText ColumnDdl::ExtractedParamSQL(const DdlStyle& style) const {
  const std::string type = CatalogTypeText(style);
  const bool octets = column_.SubType == 1 && column_.CharsetName == "OCTETS";
  const std::string name = "    " + style.Name(column_, column_.Name) + " ";
  ParamText text;
  if (column_.TypeOf) {
    if (!column_.TypeOfColumn.empty()) {
      const std::string reference = "TYPE OF COLUMN " + style.Name(column_, column_.TypeOfRelation) + "." +
                                    style.Name(column_, column_.TypeOfColumn);
      text.as_declared = name + reference;
      text.with_types = name + type;
      if (!column_.CharsetName.empty() && column_.CharsetName != style.default_charset && !octets) {
        text.with_types += " CHARACTER SET " + column_.CharsetName;
      }
      text.with_types += " /* " + reference + " */";
    } else {
      text.as_declared = name + "TYPE OF " + style.Name(column_, column_.DomainName);
    }
  } else if (style.typed_parameters && !column_.DomainName.empty()) {
    // Reached only if the style allows domains as parameter types; otherwise the branch below
    // spells out the underlying catalog type.
    text.as_declared = name + style.Name(column_, column_.DomainName);
  } else {
    text.as_declared = name + type + style.CharsetClause(column_.CharsetName, octets);
  }
  if (column_.NotNull) {
    text.as_declared += " NOT NULL";
  }
  const bool takes_collation = column_.RawFieldType == fb::FieldTypeCode::kChar ||
                               column_.RawFieldType == fb::FieldTypeCode::kVarchar ||
                               column_.RawFieldType == fb::FieldTypeCode::kBlob;
  if (style.typed_parameters && takes_collation && !column_.CollationName.empty()) {
    text.as_declared += " COLLATE " + column_.CollationName;
  }
  if (column_.ParamDirection != 2 && !column_.DefaultSource.empty()) {
    text.as_declared += ParamDefaultClause(column_.DefaultSource);
    // Appending to an empty with_types would make it look filled, and the copy of as_declared
    // below would be skipped.
    if (!text.with_types.empty()) {
      text.with_types += ParamDefaultClause(column_.DefaultSource);
    }
  }
  if (text.with_types.empty()) {
    text.with_types = text.as_declared;
  }
  return text;
}

std::string ColumnDdl::GetDropSQL() const {
  return "ALTER TABLE " + FormatName(column_.ParentName) + " DROP " + GetFormattedName();
}

std::string ColumnDdl::AlterColumnHead() const {
  return "ALTER TABLE " + FormatName(column_.ParentName) + " ALTER COLUMN " + GetFormattedName();
}

// Chooses between ALTER and an update of the system tables. With force set, the update is written
// whatever the server version. On an empty result system_tables keeps the caller's value, so look
// at the text first.
std::string ColumnDdl::GetAlterTypeSQL(bool force, bool& system_tables) const {
  if (column_.ParentObject == nullptr) {
    return {};
  }
  const TIBSQLServerVersionType version = column_.GetServerVersion();
  if (IsAfterInterBase6(version) && !force) {
    system_tables = false;
    std::string head;
    if (column_.ParentObject->IsTable()) {
      head = AlterColumnHead();
    } else if (column_.ParentObject->IsDomain()) {
      head = "ALTER DOMAIN " + column_.ParentObject->Ddl().GetFormattedName();
    }
    // A computed column without a declared type has its type only in a comment, so the word TYPE
    // would have nothing to introduce.
    return head + "\r\n  " + (column_.IsComputed() && !column_.HasDeclaredType() ? "" : "TYPE ") +
           GetDefinitionSQL(true, false);
  }
  if (!force && IsFirebird3Up(version)) {
    return {};
  }
  system_tables = true;
  // Moving a table column to a domain only means pointing its RDB$FIELD_SOURCE at that domain; no
  // type values are written.
  if (column_.IsDomainTyped() && column_.ParentObject->IsTable()) {
    return "UPDATE RDB$RELATION_FIELDS\r\nSET RDB$FIELD_SOURCE = " + SqlLiteral(column_.DomainName) +
           "\r\nWHERE (RDB$RELATION_NAME = " + SqlLiteral(column_.ParentName) +
           ") AND (RDB$FIELD_NAME = " + SqlLiteral(column_.Name) + ")";
  }
  const bool text = column_.FieldType == ftype::kVarchar || column_.FieldType == ftype::kChar ||
                    column_.FieldType == ftype::kCString;
  const bool exact = IsExact(column_.FieldType);
  const bool has_sub_type = IsCharOrVarchar(column_.FieldType) || column_.FieldType == ftype::kBlob || exact;
  // Attributes the new type lacks are set to NULL, so nothing of the old type lingers.
  // NUMERIC(18,4) writes scale -4, precision 18 and a NULL character length.
  std::string sql =
      "UPDATE RDB$FIELDS\r\nSET RDB$FIELD_TYPE = " + std::to_string(fb::CatalogNumber(column_.RawFieldType)) +
      ",\r\n" + "    RDB$FIELD_LENGTH = " + std::to_string(column_.FieldLength) + ",\r\n" +
      "    RDB$CHARACTER_LENGTH = " + (text ? std::to_string(column_.CharLength) : "NULL") + ",\r\n" +
      "    RDB$FIELD_SCALE = " + (exact ? std::to_string(-column_.Scale) : "NULL") + ",\r\n" +
      "    RDB$FIELD_PRECISION = " + (exact ? std::to_string(column_.Precision) : "NULL") + ",\r\n" +
      "    RDB$FIELD_SUB_TYPE = " + (has_sub_type ? std::to_string(column_.SubType) : "NULL");
  // Without this option the stored character set id is left as it is.
  if (column_.Has(osWriteCharset)) {
    const bool with_charset = IsCharOrVarchar(column_.FieldType) || column_.FieldType == ftype::kBlob;
    sql += ",\r\n    RDB$CHARACTER_SET_ID = " + (with_charset ? std::to_string(column_.CharsetId) : "NULL");
  }
  // A domain is itself the row in RDB$FIELDS. A table column's type sits in the row its
  // RDB$FIELD_SOURCE names, which the subquery below looks up.
  if (column_.ParentObject->IsDomain()) {
    return sql + "\r\nWHERE RDB$FIELD_NAME = " + SqlLiteral(column_.ParentObject->Name);
  }
  return sql + "\r\nWHERE RDB$FIELD_NAME = (SELECT RDB$FIELD_SOURCE FROM RDB$RELATION_FIELDS\r\n" +
         "                        WHERE (RDB$RELATION_NAME = " + SqlLiteral(column_.ParentName) +
         ") AND (RDB$FIELD_NAME = " + SqlLiteral(column_.Name) + "))";
}

std::string ColumnDdl::GetAlterCharsetSQL(const std::string& field_source, bool& system_tables) const {
  if (field_source.empty()) {
    return {};
  }
  const TIBSQLServerVersionType version = column_.GetServerVersion();
  if (IsAfterInterBase6(version)) {
    // A column without a set of its own takes the database default, and an empty string if there
    // is no Owner to ask.
    const std::string charset =
        !column_.CharsetName.empty()
            ? column_.CharsetName
            : (column_.Owner != nullptr ? column_.Owner->ServerOptions.DBCharSet() : "");
    if (charset.empty()) {
      return {};  // a clause without its value would stop the script
    }
    return "ALTER DOMAIN " + FormatName(field_source) + "\r\n  TYPE " + GetDefinitionSQL(true, false) +
           " CHARACTER SET " + charset;
  }
  if (IsFirebird3Up(version)) {
    return {};
  }
  system_tables = true;
  return "UPDATE RDB$FIELDS\r\nSET RDB$CHARACTER_SET_ID = " + std::to_string(column_.CharsetId) +
         "\r\nWHERE RDB$FIELD_NAME = " + SqlLiteral(field_source);
}

std::string ColumnDdl::GetAlterCollationSQL(bool& system_tables) const {
  if (column_.ParentObject == nullptr || IsFirebird3Up(column_.GetServerVersion())) {
    return {};
  }
  system_tables = true;
  // Written to the column's own row in RDB$RELATION_FIELDS, so a domain behind the column keeps
  // its collation.
  return "UPDATE RDB$RELATION_FIELDS\r\nSET RDB$COLLATION_ID = " + std::to_string(column_.CollationId) +
         "\r\nWHERE (RDB$RELATION_NAME = " + SqlLiteral(column_.ParentName) +
         ") AND (RDB$FIELD_NAME = " + SqlLiteral(column_.Name) + ")";
}

std::string ColumnDdl::GetAlterNullSQL(bool& system_tables) const {
  if (IsFirebird3Up(column_.GetServerVersion())) {
    system_tables = false;
    return AlterColumnHead() + (column_.NotNull ? " SET NOT NULL" : " DROP NOT NULL");
  }
  system_tables = true;
  // The catalog marks a nullable column with NULL in this flag, hence NULL and not 0.
  return std::string("UPDATE RDB$RELATION_FIELDS SET RDB$NULL_FLAG = ") + (column_.NotNull ? "1" : "NULL") +
         "\r\nWHERE (RDB$FIELD_NAME = " + SqlLiteral(column_.Name) +
         ") AND (RDB$RELATION_NAME = " + SqlLiteral(column_.ParentName) + ")";
}

std::string ColumnDdl::GetAlterDefaultSQL() const {
  const std::string value = column_.GetDefaultValue();
  if (IsFirebird2Up(column_.GetServerVersion())) {
    return AlterColumnHead() + (value.empty() ? " DROP DEFAULT" : " SET DEFAULT " + value);
  }
  // Older servers cannot alter a default: copy it from a helper column that has it.
  const std::string temp = "QVS$DBC$COL$TEMP";
  const std::string table = FormatName(column_.ParentName);
  const std::string where_temp = "WHERE (RDB$RELATION_NAME = " + SqlLiteral(column_.ParentName) +
                                 ") AND (RDB$FIELD_NAME = " + SqlLiteral(temp) + ")";
  // The server compiles the default when the helper column is added, and the first COMMIT makes
  // that take effect before both source and compiled value are copied. If there is no default, the
  // subqueries yield NULL and the old one disappears. The last COMMIT has no semicolon, like the
  // other statements returned from this class.
  return "ALTER TABLE " + table + " ADD " + temp + "\r\n" + GetDefinitionSQL(false, false) +
         ";\r\nCOMMIT;\r\n" + "UPDATE RDB$RELATION_FIELDS\r\n" +
         "SET RDB$DEFAULT_SOURCE = (SELECT RDB$DEFAULT_SOURCE FROM RDB$RELATION_FIELDS\r\n" +
         "                          " + where_temp + "),\r\n" +
         "    RDB$DEFAULT_VALUE  = (SELECT RDB$DEFAULT_VALUE FROM RDB$RELATION_FIELDS\r\n" +
         "                          " + where_temp + ")\r\n" +
         "WHERE (RDB$RELATION_NAME = " + SqlLiteral(column_.ParentName) +
         ") AND (RDB$FIELD_NAME = " + SqlLiteral(column_.Name) + ");\r\nCOMMIT;\r\n" + "\r\nALTER TABLE " +
         table + " DROP " + temp + ";\r\nCOMMIT";
}

}  // namespace dbc
