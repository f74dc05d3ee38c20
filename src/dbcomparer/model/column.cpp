#include "dbcomparer/model/column.h"

#include <algorithm>
#include <array>

#include "base/text/ascii_case.h"
#include "base/text/line_ends.h"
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

constexpr std::array<std::string_view, 97> kTypeNames{"? DataType",
                                                      "INTEGER",
                                                      "BIGINT",
                                                      "FLOAT",
                                                      "DOUBLE PRECISION",
                                                      "FLOAT4",
                                                      "FLOAT8",
                                                      "TINYINT",
                                                      "REAL",
                                                      "DOUBLE",
                                                      "NUMBER",
                                                      "LONG",
                                                      "LONG RAW",
                                                      "VARCHAR",
                                                      "CHAR",
                                                      "LONG VARCHAR",
                                                      "VARCHAR2",
                                                      "DATE",
                                                      "TIME",
                                                      "TIMESTAMP",
                                                      "TIME WITH TIME ZONE",
                                                      "TIMESTAMP WITH TIME ZONE",
                                                      "SMALLDATETIME",
                                                      "GRAPHIC",
                                                      "VARGRAPHIC",
                                                      "Geometry",
                                                      "Point",
                                                      "Curve",
                                                      "LineString",
                                                      "Surface",
                                                      "Polygon",
                                                      "GeometryCollection",
                                                      "MultiPoint",
                                                      "MultiCurve",
                                                      "MultiLineString",
                                                      "MultiSurface",
                                                      "MultiPolygon",
                                                      "BLOB",
                                                      "CLOB",
                                                      "DBCLOB",
                                                      "BINARY",
                                                      "LONG BINARY",
                                                      "NUMERIC",
                                                      "DECIMAL",
                                                      "TEXT",
                                                      "NCHAR",
                                                      "NVARCHAR",
                                                      "NVARCHAR2",
                                                      "NTEXT",
                                                      "NCLOB",
                                                      "SMALLINT",
                                                      "QUAD",
                                                      "CSTRING",
                                                      "NATIONAL CHAR",
                                                      "RAW",
                                                      "ROWID",
                                                      "UROWID",
                                                      "MEDIUMINT",
                                                      "YEAR",
                                                      "DATETIME",
                                                      "TINYBLOB",
                                                      "MEDIUMBLOB",
                                                      "LONGBLOB",
                                                      "TINYTEXT",
                                                      "MEDIUMTEXT",
                                                      "LONGTEXT",
                                                      "ENUM",
                                                      "SET",
                                                      "BIT",
                                                      "VARBIT",
                                                      "MONEY",
                                                      "SMALLMONEY",
                                                      "GUID",
                                                      "VARBINARY",
                                                      "IMAGE",
                                                      "BFILE",
                                                      "UNIQUEIDENTIFIER",
                                                      "SYSNAME",
                                                      "SQL_VARIANT",
                                                      "CURSOR",
                                                      "CURSOR VARYING",
                                                      "TABLE",
                                                      "XML",
                                                      "INTERVAL YEAR TO MONTH",
                                                      "INTERVAL DAY TO SECOND",
                                                      "SERIAL",
                                                      "BIGSERIAL",
                                                      "BYTEA",
                                                      "INTERVAL",
                                                      "INT2",
                                                      "INT4",
                                                      "INT8",
                                                      "INT128",
                                                      "DECFLOAT(16)",
                                                      "DECFLOAT(34)",
                                                      "OID",
                                                      "BOOLEAN"};

constexpr bool NamesCode(int code, std::string_view name) {
  return kTypeNames[static_cast<std::size_t>(code)] == name;
}
static_assert(NamesCode(ftype::kInteger, "INTEGER") && NamesCode(ftype::kBigint, "BIGINT") &&
                  NamesCode(ftype::kFloat, "FLOAT") &&
                  NamesCode(ftype::kDoublePrecision, "DOUBLE PRECISION") && NamesCode(ftype::kReal, "REAL") &&
                  NamesCode(ftype::kNumber, "NUMBER") && NamesCode(ftype::kVarchar, "VARCHAR") &&
                  NamesCode(ftype::kChar, "CHAR") && NamesCode(ftype::kDate, "DATE") &&
                  NamesCode(ftype::kTime, "TIME") && NamesCode(ftype::kTimestamp, "TIMESTAMP") &&
                  NamesCode(ftype::kTimeTz, "TIME WITH TIME ZONE") &&
                  NamesCode(ftype::kTimestampTz, "TIMESTAMP WITH TIME ZONE") &&
                  NamesCode(ftype::kBlob, "BLOB") && NamesCode(ftype::kNumeric, "NUMERIC") &&
                  NamesCode(ftype::kDecimal, "DECIMAL") && NamesCode(ftype::kNChar, "NCHAR") &&
                  NamesCode(ftype::kNVarchar, "NVARCHAR") && NamesCode(ftype::kSmallint, "SMALLINT") &&
                  NamesCode(ftype::kQuad, "QUAD") && NamesCode(ftype::kCString, "CSTRING") &&
                  NamesCode(ftype::kInt128, "INT128") && NamesCode(ftype::kDecFloat16, "DECFLOAT(16)") &&
                  NamesCode(ftype::kDecFloat34, "DECFLOAT(34)") && NamesCode(ftype::kBoolean, "BOOLEAN") &&
                  kTypeNames.size() == ftype::kDomainType,
              "the name table is indexed by the type codes");

bool IsCharType(int type) {
  return type == ftype::kChar || type == ftype::kVarchar || type == ftype::kNChar || type == ftype::kNVarchar;
}
bool IsCharOrVarchar(int type) {
  return type == ftype::kChar || type == ftype::kVarchar;
}
bool IsExact(int type) {
  return type == ftype::kNumeric || type == ftype::kDecimal;
}

// The width of an exact number's storage; 0 for one kept as a floating-point number (dialect 1).
int ExactStorageRank(fb::FieldTypeCode raw_type) {
  switch (raw_type) {
    case fb::FieldTypeCode::kSmallint:
      return 1;
    case fb::FieldTypeCode::kInteger:
      return 2;
    case fb::FieldTypeCode::kBigint:
      return 3;
    case fb::FieldTypeCode::kInt128:
      return 4;
    default:
      return 0;
  }
}

// The server alters an exact number in place only when no value can be lost: neither fewer digits
// before the point nor fewer after it, nor narrower storage.
bool ExactNumberWidens(const TFldData& from, const TFldData& to) {
  const int from_rank = ExactStorageRank(from.RawFieldType);
  const int to_rank = ExactStorageRank(to.RawFieldType);
  if (from_rank == 0 || to_rank == 0) {
    return from.RawFieldType == to.RawFieldType && from.Precision == to.Precision && from.Scale == to.Scale;
  }
  return to_rank >= from_rank && to.Scale >= from.Scale &&
         to.Precision - to.Scale >= from.Precision - from.Scale;
}

}  // namespace

std::string_view DataTypeName(int code) {
  if (code < 0 || code >= static_cast<int>(kTypeNames.size())) {
    return kTypeNames[0];
  }
  return kTypeNames[code];
}

TFldData::TFldData(TObjs* owner) : TDbObj(owner) {
  Kind = ObjKind::Field;
}

bool TFldData::IsParameter() const {
  return ParentObject != nullptr &&
         (ParentObject->Kind == ObjKind::Procedure || ParentObject->Kind == ObjKind::StoredFunction);
}

const TFldData* TFldData::DomainBody() const {
  if (!IsDomainTyped() || Owner == nullptr) {
    return nullptr;
  }
  const TDmnData* const domain = Owner->FindDomain(DomainName);
  return domain != nullptr ? domain->Body.get() : nullptr;
}

int TFldData::EffectiveType() const {
  const TFldData* const body = DomainBody();
  return body != nullptr ? body->FieldType : FieldType;
}

bool TFldData::HoldsCharacters() const {
  if (const TFldData* const body = DomainBody()) {
    return body->HoldsCharacters();
  }
  return FieldType == ftype::kChar || FieldType == ftype::kVarchar || FieldType == ftype::kNChar ||
         FieldType == ftype::kCString || (FieldType == ftype::kBlob && SubType == 1);
}

std::string TFldData::EffectiveCharset() const {
  if (!CharsetName.empty()) {
    return CharsetName;
  }
  if (const TFldData* const body = DomainBody(); body != nullptr && !body->CharsetName.empty()) {
    return body->CharsetName;
  }
  return Owner != nullptr ? Owner->ServerOptions.DBCharSet() : std::string();
}

bool TFldData::UseFldCharsetCompare() const {
  const TIBCompareOptions* const options = GetCompareOptions();
  return options != nullptr && options->FldCharsetCompare;
}

int TFldData::FieldTypeFromRDB(fb::FieldTypeCode server_type, int dialect) {
  using enum fb::FieldTypeCode;
  switch (server_type) {
    case kSmallint:
      return ftype::kSmallint;
    case kInteger:
      return ftype::kInteger;
    case kQuad:
      return ftype::kQuad;
    case kFloat:
      return ftype::kFloat;
    case kDate:
      return ftype::kDate;
    case kTime:
      return ftype::kTime;
    case kChar:
      return ftype::kChar;
    case kBigint:
      return ftype::kBigint;
    case kBooleanOld:
    case kBoolean:
      return ftype::kBoolean;
    case kDecFloat16:
      return ftype::kDecFloat16;
    case kDecFloat34:
      return ftype::kDecFloat34;
    case kInt128:
      return ftype::kInt128;
    case kDouble:
      return ftype::kDoublePrecision;
    case kTimeTz:
      return ftype::kTimeTz;
    case kTimestampTz:
      return ftype::kTimestampTz;
    case kTimestamp:
      return dialect == 3 ? ftype::kTimestamp : ftype::kDate;
    case kVarchar:
      return ftype::kVarchar;
    case kCstring:
      return ftype::kCString;
    case kBlob:
      return ftype::kBlob;
    default:
      return ftype::kUnknown;
  }
}

void TFldData::SetCharsetAndCollation(int charset_id, const std::string& charset_name,
                                      const std::string& collation_name, int collation_id) {
  if (HoldsCharacters()) {
    CharsetId = charset_id;
    CharsetName = charset_name;
    CollationName = collation_name;
    CollationId = collation_id;
    const bool keeps_domain_collation = IsDomainTyped() && DomainBody() != nullptr;
    if (!keeps_domain_collation && CollationName == EffectiveCharset()) {
      CollationName.clear();  // a character set's default collation bears its name
      CollationId = 0;
    }
    const std::string db_charset = Owner != nullptr ? Owner->ServerOptions.DBCharSet() : std::string();
    if (charset_name == "NONE" && charset_name != db_charset && db_charset.empty()) {
      CharsetName.clear();
    }
  } else {
    CollationName.clear();
    CollationId = 0;
  }
  if (IsComputed()) {
    CharsetName.clear();
    CollationName.clear();
    CollationId = 0;
  }
}

void TFldData::SetCheckSource(const std::string& text) {
  if (text == CheckSource) {
    return;
  }
  if (text.empty()) {
    CheckSource.clear();
    return;
  }
  const std::string upper = base::AsciiUpper(text);
  if (upper.starts_with("CHECK ")) {
    CheckSource = base::Trim(text.substr(6));
  } else if (upper.starts_with("CHECK(")) {
    CheckSource = base::Trim(text.substr(5));
  } else if (upper.starts_with("CONSTRAINT")) {
    CheckSource = base::Trim(text.substr(10));
  } else {
    CheckSource = text;
  }
}

std::string TFldData::ExtractedDefaultClause() const {
  if (DefaultSource.empty()) {
    return {};
  }
  // A value the writing changes (a dialect 1 string in double quotes) cannot go as stored.
  const std::string value = GetDefaultValue();
  return !StoredDefaultClause.empty() && value == DefaultSource ? StoredDefaultClause : "DEFAULT " + value;
}

std::string TFldData::ExtractedCheckClause() const {
  if (CheckSource.empty()) {
    return {};
  }
  return StoredCheckClause.empty() ? "CHECK " + CheckSource : StoredCheckClause;
}

std::string TFldData::GetDefaultValue() const {
  const std::string& value = DefaultSource;
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    return SqlLiteral(value.substr(1, value.size() - 2));
  }
  if (value == "\"") {
    return "''";
  }
  return value;
}

std::string TFldData::GetTypeText(bool expand_domain) const {
  return TypeText(expand_domain, ", ");
}

std::string TFldData::GetTypeText(const DdlStyle& style) const {
  return style.extracted ? TypeText(false, ",") : GetTypeText(false);
}

std::string TFldData::TypeText(bool expand_domain, std::string_view array_separator) const {
  if (ReturnsParameter != 0) {
    return "PARAMETER " + std::to_string(ReturnsParameter);
  }
  if (IsDomainTyped()) {
    if (expand_domain) {
      const TFldData* const body = DomainBody();
      return body != nullptr ? body->GetDefinitionSQL(true, false) : std::string();
    }
    return (TypeOf ? "TYPE OF " : "") + FormatName(DomainName);
  }
  // Money types of servers that have them: the catalog's own words.
  if (RawFieldType == fb::FieldTypeCode::kBigint && (SubType == 4 || SubType == 5)) {
    return fb::FieldTypeText({RawFieldType, SubType, FieldLength, -Scale, 0, 0, Precision}, 3, true, false);
  }
  std::string text(DataTypeName(FieldType));
  if (FieldType == ftype::kInt128 && Precision != 0) {
    text = "NUMERIC";
  }
  if (FieldType == ftype::kChar || FieldType == ftype::kNChar) {
    if (CharLength >= 2) {
      text += "(" + std::to_string(CharLength) + ")";
    }
  } else if (FieldType == ftype::kVarchar || FieldType == ftype::kNVarchar || FieldType == ftype::kCString) {
    text += "(" + std::to_string(CharLength != 0 ? CharLength : FieldLength) + ")";
  }
  if (FieldType == ftype::kBlob) {
    if (SubType != 0) {
      text += " SUB_TYPE " + std::to_string(SubType);
    }
    const bool of_udf = ParentObject != nullptr && ParentObject->Kind == ObjKind::Udf;
    if (SegmentSize != 0 && SegmentSize != 80 && !of_udf) {
      text += " SEGMENT SIZE " + std::to_string(SegmentSize);
    }
  }
  if ((FieldType == ftype::kNumber || IsExact(FieldType) || FieldType == ftype::kInt128) && Precision != 0) {
    text += "(" + std::to_string(Precision);
    if (Scale != 0) {
      text += "," + std::to_string(Scale);
    }
    text += ")";
  }
  // After the precision: the server reads NUMERIC [1:3](18,4) as an error.
  if (!ArrayDims.empty()) {
    text += " [";
    for (std::size_t i = 0; i < ArrayDims.size(); ++i) {
      text += std::string(i == 0 ? "" : array_separator) + std::to_string(ArrayDims[i].first) + ":" +
              std::to_string(ArrayDims[i].second);
    }
    text += "]";
  }
  if (GetSQLDialect() != 3 && (FieldType == ftype::kTime || FieldType == ftype::kTimestamp)) {
    text = "DATE";
  }
  if (IsComputed()) {
    // Left out, a declared type would become the expression's own.
    text = (HasDeclaredType() ? text + " " : "/* " + text + " */ ") + "COMPUTED BY " + Source;
  }
  return text;
}

std::string TFldData::GetDefinitionSQL(bool type_only, bool comment_domains) const {
  bool charset_candidate = !CharsetName.empty() && DomainName.empty() && !IsComputed();
  const bool parameter = IsParameter();
  std::string text;
  if (parameter) {
    if (TypeOf) {
      text = "TYPE OF ";
      text += !TypeOfColumn.empty() ? "COLUMN " + FormatName(TypeOfRelation) + "." + FormatName(TypeOfColumn)
                                    : FormatName(DomainName);
      charset_candidate = false;
    } else if (!DomainName.empty() && DomainName.find("RDB$") == std::string::npos) {
      text = FormatName(DomainName);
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
    if (ReturnsParameter != 0) {
      return text;
    }
    if (ByDescriptor) {
      text += " BY DESCRIPTOR";
    } else if (ByValue) {
      text += " BY VALUE";
    }
  }
  if (charset_candidate && UseFldCharsetCompare()) {
    const std::string db_charset = Owner != nullptr ? Owner->ServerOptions.DBCharSet() : std::string();
    if (CharsetName != db_charset || !CollationName.empty() || Has(osWriteCharset)) {
      text += " CHARACTER SET " + CharsetName;
    }
  }
  // Ahead of the type: anywhere after it the server would keep the comment in the stored DEFAULT,
  // CHECK or COMPUTED BY source, and the next comparison would find them changed.
  if (!type_only && !parameter && UseFldCharsetCompare() && CollationName.empty() && !CharsetName.empty()) {
    text.insert(0, "/* COLLATE " + CharsetName + " - default */ ");
  }
  if (parameter && NotNull) {
    text += " NOT NULL";
  }
  // A parameter's own collation follows NOT NULL, as the server reads a parameter.
  if (parameter && charset_candidate && UseFldCharsetCompare() && !CollationName.empty()) {
    text += " COLLATE " + CollationName;
  }
  const std::string default_value = GetDefaultValue();
  if (!default_value.empty() && ParamDirection != 2) {
    if (parameter) {
      text += " = " + default_value;
    } else if (!type_only) {
      text += " DEFAULT " + default_value;
    }
  }
  if (!type_only && !parameter) {
    if (Identity == 1) {
      text += " GENERATED BY DEFAULT AS IDENTITY";
    } else if (NotNull) {
      text += " NOT NULL";
    } else if (ExplicitNull) {
      text += " NULL";
    }
    if (!CheckSource.empty()) {
      text += "\r\nCHECK " + CheckSource;
    }
    if (UseFldCharsetCompare() && !CollationName.empty()) {
      text += " COLLATE " + CollationName;
    }
  }
  return text;
}

std::string TFldData::GetHelperDefinitionSQL() const {
  std::string text = GetDefinitionSQL(true, false);
  if (UseFldCharsetCompare() && !CollationName.empty()) {
    text += " COLLATE " + CollationName;
  }
  return text;
}

std::string TFldData::GetParamSQL(bool comment_domains) const {
  return GetFormattedName() + " " + GetDefinitionSQL(false, comment_domains);
}

std::string TFldData::GetCreateSQL() const {
  const std::string definition = GetDefinitionSQL(false, false);
  return Name.empty() ? definition : GetFormattedName() + " " + definition;
}

std::string TFldData::GetCompareCreateSQL() const {
  return "ALTER TABLE " + FormatName(ParentName) + " ADD " + GetCreateSQL();
}

std::string TFldData::CatalogTypeText(const DdlStyle& style) const {
  return fb::FieldTypeText({RawFieldType, SubType, FieldLength, -Scale, SegmentSize, CharLength, Precision},
                           style.dialect, true, style.binary_strings);
}

bool TFldData::HasDeclaredType() const {
  return IsComputed() && SubType == 1 && DomainName.empty();
}

std::string TFldData::ComputedTypeText(const DdlStyle& style) const {
  const bool binary = style.binary_strings && SubType == 1;  // BINARY, VARBINARY
  return CatalogTypeText(style) + style.CharsetClause(ComputedCharsetName, binary);
}

std::string TFldData::ComputedDefinitionSQL(const DdlStyle& style) const {
  // Without a type a text takes the character set of the connection that runs the script.
  const bool typed = HasDeclaredType() || !style.CharsetClause(ComputedCharsetName, false).empty();
  return (typed ? ComputedTypeText(style) + " " : std::string()) + "COMPUTED BY " + Source;
}

std::string TFldData::NeutralComputedDefinitionSQL(const DdlStyle& style) const {
  return ComputedTypeText(style) + " COMPUTED BY (NULL)";
}

std::string TFldData::ComputedAlterSQL(const DdlStyle& style, bool neutral) const {
  return "ALTER TABLE " + style.Name(*this, ParentName) + " ALTER " + style.Name(*this, Name) + " TYPE " +
         ComputedTypeText(style) + " COMPUTED BY " + (neutral ? std::string("(NULL)") : Source);
}

std::string TFldData::CreateSQL(const DdlStyle& style) const {
  if (!style.extracted) {
    return GetCreateSQL();
  }
  return "ALTER TABLE " + style.Name(*this, ParentName) + " ADD " + style.Name(*this, Name) + " " +
         (IsComputed() ? ComputedDefinitionSQL(style) : base::Trim(ColumnDefinitionSQL(style)));
}

std::string TFldData::RestartSQL(const DdlStyle& style, std::int64_t value) const {
  return "ALTER TABLE " + style.Name(*this, ParentName) + " ALTER " + style.Name(*this, Name) +
         " RESTART WITH " + std::to_string(value);
}

// Without them a recreated table would number its new rows from the beginning again.
std::string TFldData::IdentityOptionsSQL(const DdlStyle& style) const {
  std::string options;
  if (IdentityStart != 0) {
    options = "START WITH " + std::to_string(IdentityStart);
  }
  if (style.identity_step && IdentityStep != 0 && IdentityStep != 1) {
    options += (options.empty() ? "" : " ") + std::string("INCREMENT BY ") + std::to_string(IdentityStep);
  }
  return options.empty() ? options : " (" + options + ")";
}

std::string TFldData::DecodedDomainComment() const {
  const TFldData* const domain = DomainBody();
  std::string comment = "/* " + DomainName + " = " + domain->GetTypeText(false);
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

std::string TFldData::ColumnDefinitionSQL(const DdlStyle& style) const {
  const bool user_domain = !DomainName.empty();
  const TFldData* const domain = user_domain ? DomainBody() : nullptr;
  const fb::FieldTypeCode raw_type = domain != nullptr ? domain->RawFieldType : RawFieldType;
  std::string text;
  if (IsComputed()) {
    text = ComputedDefinitionSQL(style);
  } else if (user_domain) {
    text = style.Name(*this, DomainName);
  } else {
    const bool octets = SubType == 1 && CharsetName == "OCTETS";
    text = GetTypeText(false) + style.CharsetClause(CharsetName, octets);
  }
  if (!DefaultSource.empty()) {
    text += " " + ExtractedDefaultClause();
  } else if (!user_domain && style.system_defaults && !SystemDefaultSource.empty()) {
    text += " " + SystemDefaultSource;
  }
  if (Identity == 1) {
    text += " GENERATED BY DEFAULT AS IDENTITY" + IdentityOptionsSQL(style);
  } else if (Identity == 2) {
    text += " GENERATED ALWAYS AS IDENTITY" + IdentityOptionsSQL(style);
  } else if (NotNull) {
    text += " NOT NULL";
  }
  const bool takes_collation = raw_type == fb::FieldTypeCode::kChar ||
                               raw_type == fb::FieldTypeCode::kVarchar ||
                               raw_type == fb::FieldTypeCode::kBlob;
  if (!IsComputed() && takes_collation) {
    text += style.CollateClause(CollationName, EffectiveCharset());
  }
  if (style.decode_domains && domain != nullptr) {
    text += " " + DecodedDomainComment();
  }
  return text;
}

namespace {

// A stored default as a parameter declares it: "= value", or as written ("DEFAULT value").
std::string ParamDefaultClause(const std::string& source) {
  if (source.starts_with("=") || base::AsciiUpper(source.substr(0, 7)) == "DEFAULT") {
    return " " + source;
  }
  return " = " + source;
}

}  // namespace

TFldData::ParamText TFldData::ExtractedParamSQL(const DdlStyle& style) const {
  const std::string type = CatalogTypeText(style);
  const bool octets = SubType == 1 && CharsetName == "OCTETS";
  const std::string name = "    " + style.Name(*this, Name) + " ";
  ParamText text;
  if (TypeOf) {
    if (!TypeOfColumn.empty()) {
      const std::string reference =
          "TYPE OF COLUMN " + style.Name(*this, TypeOfRelation) + "." + style.Name(*this, TypeOfColumn);
      text.as_declared = name + reference;
      text.with_types = name + type;
      if (!CharsetName.empty() && CharsetName != style.default_charset && !octets) {
        text.with_types += " CHARACTER SET " + CharsetName;
      }
      text.with_types += " /* " + reference + " */";
    } else {
      text.as_declared = name + "TYPE OF " + style.Name(*this, DomainName);
    }
  } else if (style.typed_parameters && !DomainName.empty()) {
    text.as_declared = name + style.Name(*this, DomainName);
  } else {
    text.as_declared = name + type + style.CharsetClause(CharsetName, octets);
  }
  if (NotNull) {
    text.as_declared += " NOT NULL";
  }
  const bool takes_collation = RawFieldType == fb::FieldTypeCode::kChar ||
                               RawFieldType == fb::FieldTypeCode::kVarchar ||
                               RawFieldType == fb::FieldTypeCode::kBlob;
  if (style.typed_parameters && takes_collation && !CollationName.empty()) {
    text.as_declared += " COLLATE " + CollationName;
  }
  if (ParamDirection != 2 && !DefaultSource.empty()) {
    text.as_declared += ParamDefaultClause(DefaultSource);
    if (!text.with_types.empty()) {
      text.with_types += ParamDefaultClause(DefaultSource);
    }
  }
  if (text.with_types.empty()) {
    text.with_types = text.as_declared;
  }
  return text;
}

std::vector<std::string> TFldData::UsedRelations(ObjKind kind) const {
  std::vector<std::string> names;
  for (const TDependObj& link : Dependencies) {
    const TDbObj* relation = link.Target;
    if (relation != nullptr && relation->Kind == ObjKind::Field) {
      relation = static_cast<const TFldData*>(relation)->ParentObject;
    }
    if (relation != nullptr && relation->Kind == kind && relation != this) {
      names.push_back(relation->Name);
    }
  }
  return names;
}

std::string TFldData::GetDropSQL() const {
  return "ALTER TABLE " + FormatName(ParentName) + " DROP " + GetFormattedName();
}

TDiffSet TFldData::CompareWith(const TDbObj* other_object) {
  TDiffSet set = 0;
  if (!CompareBase(other_object, set)) {
    return set;
  }
  const auto& other = static_cast<const TFldData&>(*other_object);
  SetDiffBit(set, diff::kDomain, DomainName == other.DomainName);
  const bool no_domain = DomainName.empty();
  // A computed column written without a type takes the one its expression gives: only the
  // expression can differ then.
  const bool untyped_computed =
      IsComputed() && other.IsComputed() &&
      (RawFieldType == fb::FieldTypeCode{} || other.RawFieldType == fb::FieldTypeCode{});
  if (no_domain && !untyped_computed) {
    SetDiffBit(set, diff::kRawType, RawFieldType == other.RawFieldType);
    SetDiffBit(set, diff::kCharLength, CharLength == other.CharLength);
    if (CharLength == 0 && other.CharLength == 0) {
      SetDiffBit(set, diff::kLength, FieldLength == other.FieldLength);
    }
    SetDiffBit(set, diff::kPrecision, Precision == other.Precision);
    SetDiffBit(set, diff::kScale, Scale == other.Scale);
    SetDiffBit(set, diff::kSubType, SubType == other.SubType);
  }
  SetDiffBit(set, diff::kDefault, GetDefaultValue() == other.GetDefaultValue());
  // A script written with CR LF leaves them in the stored source; the other side may hold LF.
  SetDiffBit(set, diff::kComputed, base::WithCrLf(Source) == base::WithCrLf(other.Source));
  SetDiffBit(set, diff::kCheck, CheckSource == other.CheckSource);
  SetDiffBit(set, diff::kNullability, NotNull == other.NotNull);
  if (UseFldCharsetCompare()) {
    if (no_domain) {
      SetDiffBit(set, diff::kCharset, CharsetName == other.CharsetName);
    }
    SetDiffBit(set, diff::kCollation, CollationName == other.CollationName);
  }
  const TIBCompareOptions* const options = GetCompareOptions();
  if (options != nullptr && options->UpdateFieldPosition) {
    SetDiffBit(set, diff::kPosition, FieldPosition == other.FieldPosition);
  }
  const int type = EffectiveType();
  if (type == other.EffectiveType()) {
    if (!IsCharType(type)) {
      set = WithoutDiff(WithoutDiff(set, diff::kCharLength), diff::kCollation);
      if (type != ftype::kBlob) {
        set = WithoutDiff(set, diff::kCharset);
      }
    }
    if (!IsExact(type)) {
      set = WithoutDiff(WithoutDiff(set, diff::kPrecision), diff::kScale);
    }
    if (type != ftype::kBlob && !IsExact(type)) {
      set = WithoutDiff(set, diff::kSubType);
    }
  }
  return set;
}

void TFldData::MarkDependents() {
  Differences = CompareWithCounterpart();
  if (ParentObject == nullptr) {
    TDbObj::MarkDependents();
    return;
  }
  TDiffSet work = WithoutDiff(WithoutDiff(Differences, diff::kPosition), diff::kDescription);
  if (HasDiff(Differences, diff::kNoObject)) {
    if (IsMasterSide()) {
      SetCreate(true);
    } else {
      SetDrop(true);
    }
  } else if (!HasDiff(Differences, diff::kKind) && !HasDiff(Differences, diff::kName) && IsTargetSide() &&
             work != 0) {
    SetAlter(true);
  }
  work = WithoutDiff(WithoutDiff(work, diff::kDefault), diff::kNullability);
  if (work == 0 && !IsDrop()) {
    return;
  }
  for (const TDependObj& link : Dependants) {
    TDbObj* const dependant = link.Target;
    if (dependant->IsRecreatable()) {
      dependant->SetRecreate(true);
    } else if (dependant->IsIndex() || dependant->IsConstraint()) {
      dependant->SetDrop(true);
      if (IsAlter() && dependant->Counterpart != nullptr) {
        dependant->Counterpart->SetCreate(true);
      }
    }
  }
  if (IsAlter() && Counterpart != nullptr &&
      NeedsHelperColumnFor(static_cast<const TFldData&>(*Counterpart))) {
    MarkKeysForHelperColumn();
  }
}

bool TFldData::NeedsHelperColumnFor(const TFldData& master) const {
  if (ParentObject == nullptr || !ParentObject->IsTable() || IsComputed() || master.IsComputed()) {
    return false;
  }
  const TDiffSet set = const_cast<TFldData&>(master).CompareWith(this);
  bool type_changed = false;
  for (int bit = diff::kDomain; bit <= diff::kScale; ++bit) {
    type_changed = type_changed || HasDiff(set, bit);
  }
  const TIBSQLServerVersionType version = GetServerVersion();
  const TIBCompareOptions* const options = GetCompareOptions();
  const bool system_tables =
      options != nullptr && options->AllowDataTypeConversion && !IsFirebird3Up(version);
  const TFldData* const domain = master.DomainBody();
  return type_changed && !IsSafeTypeChange(*this, master) && !system_tables && IsFirebird25Up(version) &&
         Identity == 0 && master.Identity == 0 && master.ArrayDims.empty() &&
         (domain == nullptr || !domain->NotNull);
}

void TFldData::MarkKeysForHelperColumn() {
  const auto has = [this](const std::vector<std::string>& names) {
    return std::find(names.begin(), names.end(), Name) != names.end();
  };
  const auto recreate = [](TDbObj& object) {
    object.SetDrop(true);
    if (object.Counterpart != nullptr) {
      object.Counterpart->SetCreate(true);
    }
  };
  const auto& table = static_cast<const TTblData&>(*ParentObject);
  for (TIdxData* const index : table.Indices) {
    if (has(index->IndexColumns)) {
      recreate(*index);
    }
  }
  if (Owner == nullptr) {
    return;
  }
  for (const auto& object : Owner->Objects) {
    auto* const constraint = dynamic_cast<TCtrData*>(object.get());
    if (constraint == nullptr) {
      continue;
    }
    const bool own = constraint->TableName == ParentName;
    // A check's expression may read the column under any spelling: every check of the table goes.
    if ((own && (constraint->ConstraintType == TConstraintType::Check || has(constraint->KeyColumns))) ||
        (constraint->IsForeignKey() && constraint->RefTableName == ParentName &&
         has(constraint->RefColumns))) {
      recreate(*constraint);
    }
  }
}

bool TFldData::IsSafeTypeChange(const TFldData& old_column, const TFldData& new_column) {
  const TFldData* next = &new_column;
  const TFldData* prev = &old_column;
  if (new_column.IsDomainTyped()) {
    next = new_column.DomainBody();
  }
  if (old_column.IsDomainTyped()) {
    const TDmnData* domain =
        new_column.Owner != nullptr ? new_column.Owner->FindDomain(old_column.DomainName) : nullptr;
    if (domain == nullptr && old_column.Owner != nullptr) {
      domain = old_column.Owner->FindDomain(old_column.DomainName);
    }
    prev = domain != nullptr ? domain->Body.get() : nullptr;
  }
  if (next == nullptr || prev == nullptr || !next->ArrayDims.empty() || !prev->ArrayDims.empty()) {
    return false;
  }
  const int from = prev->FieldType;
  const int to = next->FieldType;
  const int length = next->CharLength;
  if (from == to) {
    if (IsExact(from)) {
      return ExactNumberWidens(*prev, *next);
    }
    return !IsCharOrVarchar(from) || next->CharLength >= prev->CharLength;
  }
  const bool to_text = IsCharOrVarchar(to);
  switch (from) {
    case ftype::kSmallint:
      return to == ftype::kInteger || to == ftype::kBigint || to == ftype::kFloat ||
             to == ftype::kDoublePrecision || (to_text && length >= 6);
    case ftype::kInteger:
      return to == ftype::kBigint || to == ftype::kDoublePrecision || (to_text && length >= 11) ||
             (IsExact(to) && (next->RawFieldType == fb::FieldTypeCode::kInteger ||
                              next->RawFieldType == fb::FieldTypeCode::kBigint));
    case ftype::kBigint:
      return (to_text && length >= 20) || (IsExact(to) && next->RawFieldType == fb::FieldTypeCode::kBigint);
    case ftype::kFloat:
      return to == ftype::kDoublePrecision;
    case ftype::kChar:
    case ftype::kVarchar:
      return to_text && length >= prev->CharLength;
    case ftype::kDate:
      return to == ftype::kTimestamp || (to_text && length >= 10);
    case ftype::kTime:
      return to_text && length >= 13;
    case ftype::kTimestamp:
      return to_text && length >= 25;
    case ftype::kNumeric:
    case ftype::kDecimal:
      // The new column's precision decides, as the server checks the declared target.
      return (to == ftype::kInteger && next->Precision < 10) || to == ftype::kBigint ||
             (to_text && length >= next->Precision);
    default:
      return false;
  }
}

std::string TFldData::AlterColumnHead() const {
  return "ALTER TABLE " + FormatName(ParentName) + " ALTER COLUMN " + GetFormattedName();
}

std::string TFldData::GetAlterTypeSQL(bool force, bool& system_tables) const {
  if (ParentObject == nullptr) {
    return {};
  }
  const TIBSQLServerVersionType version = GetServerVersion();
  if (IsAfterInterBase6(version) && !force) {
    system_tables = false;
    std::string head;
    if (ParentObject->IsTable()) {
      head = AlterColumnHead();
    } else if (ParentObject->IsDomain()) {
      head = "ALTER DOMAIN " + ParentObject->GetFormattedName();
    }
    return head + "\r\n  " + (IsComputed() && !HasDeclaredType() ? "" : "TYPE ") +
           GetDefinitionSQL(true, false);
  }
  if (!force && IsFirebird3Up(version)) {
    return {};
  }
  system_tables = true;
  if (IsDomainTyped() && ParentObject->IsTable()) {
    return "UPDATE RDB$RELATION_FIELDS\r\nSET RDB$FIELD_SOURCE = " + SqlLiteral(DomainName) +
           "\r\nWHERE (RDB$RELATION_NAME = " + SqlLiteral(ParentName) +
           ") AND (RDB$FIELD_NAME = " + SqlLiteral(Name) + ")";
  }
  const bool text = FieldType == ftype::kVarchar || FieldType == ftype::kChar || FieldType == ftype::kCString;
  const bool exact = IsExact(FieldType);
  const bool has_sub_type = IsCharOrVarchar(FieldType) || FieldType == ftype::kBlob || exact;
  std::string sql =
      "UPDATE RDB$FIELDS\r\nSET RDB$FIELD_TYPE = " + std::to_string(fb::CatalogNumber(RawFieldType)) +
      ",\r\n" + "    RDB$FIELD_LENGTH = " + std::to_string(FieldLength) + ",\r\n" +
      "    RDB$CHARACTER_LENGTH = " + (text ? std::to_string(CharLength) : "NULL") + ",\r\n" +
      "    RDB$FIELD_SCALE = " + (exact ? std::to_string(-Scale) : "NULL") + ",\r\n" +
      "    RDB$FIELD_PRECISION = " + (exact ? std::to_string(Precision) : "NULL") + ",\r\n" +
      "    RDB$FIELD_SUB_TYPE = " + (has_sub_type ? std::to_string(SubType) : "NULL");
  if (Has(osWriteCharset)) {
    const bool with_charset = IsCharOrVarchar(FieldType) || FieldType == ftype::kBlob;
    sql += ",\r\n    RDB$CHARACTER_SET_ID = " + (with_charset ? std::to_string(CharsetId) : "NULL");
  }
  if (ParentObject->IsDomain()) {
    return sql + "\r\nWHERE RDB$FIELD_NAME = " + SqlLiteral(ParentObject->Name);
  }
  return sql + "\r\nWHERE RDB$FIELD_NAME = (SELECT RDB$FIELD_SOURCE FROM RDB$RELATION_FIELDS\r\n" +
         "                        WHERE (RDB$RELATION_NAME = " + SqlLiteral(ParentName) +
         ") AND (RDB$FIELD_NAME = " + SqlLiteral(Name) + "))";
}

std::string TFldData::GetAlterCharsetSQL(const std::string& field_source, bool& system_tables) const {
  if (field_source.empty()) {
    return {};
  }
  const TIBSQLServerVersionType version = GetServerVersion();
  if (IsAfterInterBase6(version)) {
    const std::string charset =
        !CharsetName.empty() ? CharsetName : (Owner != nullptr ? Owner->ServerOptions.DBCharSet() : "");
    return "ALTER DOMAIN " + FormatName(field_source) + "\r\n  TYPE " + GetDefinitionSQL(true, false) +
           " CHARACTER SET " + charset;
  }
  if (IsFirebird3Up(version)) {
    return {};
  }
  system_tables = true;
  return "UPDATE RDB$FIELDS\r\nSET RDB$CHARACTER_SET_ID = " + std::to_string(CharsetId) +
         "\r\nWHERE RDB$FIELD_NAME = " + SqlLiteral(field_source);
}

std::string TFldData::GetAlterCollationSQL(bool& system_tables) const {
  if (ParentObject == nullptr || IsFirebird3Up(GetServerVersion())) {
    return {};
  }
  system_tables = true;
  return "UPDATE RDB$RELATION_FIELDS\r\nSET RDB$COLLATION_ID = " + std::to_string(CollationId) +
         "\r\nWHERE (RDB$RELATION_NAME = " + SqlLiteral(ParentName) +
         ") AND (RDB$FIELD_NAME = " + SqlLiteral(Name) + ")";
}

std::string TFldData::GetAlterNullSQL(bool& system_tables) const {
  if (IsFirebird3Up(GetServerVersion())) {
    system_tables = false;
    return AlterColumnHead() + (NotNull ? " SET NOT NULL" : " DROP NOT NULL");
  }
  system_tables = true;
  return std::string("UPDATE RDB$RELATION_FIELDS SET RDB$NULL_FLAG = ") + (NotNull ? "1" : "NULL") +
         "\r\nWHERE (RDB$FIELD_NAME = " + SqlLiteral(Name) +
         ") AND (RDB$RELATION_NAME = " + SqlLiteral(ParentName) + ")";
}

std::string TFldData::GetAlterDefaultSQL() const {
  const std::string value = GetDefaultValue();
  if (IsFirebird2Up(GetServerVersion())) {
    return AlterColumnHead() + (value.empty() ? " DROP DEFAULT" : " SET DEFAULT " + value);
  }
  // Older servers cannot alter a default: copy it from a helper column that has it.
  const std::string temp = "QVS$DBC$COL$TEMP";
  const std::string table = FormatName(ParentName);
  const std::string where_temp = "WHERE (RDB$RELATION_NAME = " + SqlLiteral(ParentName) +
                                 ") AND (RDB$FIELD_NAME = " + SqlLiteral(temp) + ")";
  return "ALTER TABLE " + table + " ADD " + temp + "\r\n" + GetDefinitionSQL(false, false) +
         ";\r\nCOMMIT;\r\n" + "UPDATE RDB$RELATION_FIELDS\r\n" +
         "SET RDB$DEFAULT_SOURCE = (SELECT RDB$DEFAULT_SOURCE FROM RDB$RELATION_FIELDS\r\n" +
         "                          " + where_temp + "),\r\n" +
         "    RDB$DEFAULT_VALUE  = (SELECT RDB$DEFAULT_VALUE FROM RDB$RELATION_FIELDS\r\n" +
         "                          " + where_temp + ")\r\n" +
         "WHERE (RDB$RELATION_NAME = " + SqlLiteral(ParentName) +
         ") AND (RDB$FIELD_NAME = " + SqlLiteral(Name) + ");\r\nCOMMIT;\r\n" + "\r\nALTER TABLE " + table +
         " DROP " + temp + ";\r\nCOMMIT";
}

}  // namespace dbc
