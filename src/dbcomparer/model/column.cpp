/*
 * Works out what a column's stored facts mean, compares it with its counterpart and turns the
 * differences into work on the database. Catalog values are first reduced to a common form: type
 * codes, character set, collation, check text. CompareWith then yields a set of difference bits,
 * and MarkDependents turns them into create, alter, drop and recreate marks on the column and on
 * what depends on it. If the type cannot change in place, the keys over the column are marked as
 * well. A domain-typed column answers type questions through the domain body found in its owner,
 * so the owner's domains must be there before those questions are asked.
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

// The position of a name is its type code: "VARCHAR" stands at 13, which is ftype::kVarchar. A
// name put in the middle would shift the codes of those after it, so the order is part of the
// contract. Entry 0 doubles as the answer for codes outside the table.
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

// Evaluated inside a static_assert, where a code beyond the table is not a constant expression, so
// a bad code stops the build instead of reading past the array.
constexpr bool NamesCode(int code, std::string_view name) {
  return kTypeNames[static_cast<std::size_t>(code)] == name;
}
// The size check ties the table to kDomainType: names fill 0 to 96, and 97 is the first code
// without one. A name added at the end therefore has to move kDomainType up too.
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

// Decides in CompareWith whether length and collation differences count. BLOB is left out, as it
// has no declared length, and its character set is handled separately there.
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
  // Only the order of the ranks matters, since they are compared and not used as byte counts.
  // DOUBLE PRECISION falls to the default and gets 0.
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
  // Without integer storage on both sides the digit arithmetic below does not apply, so nothing
  // but an identical declaration passes.
  if (from_rank == 0 || to_rank == 0) {
    return from.RawFieldType == to.RawFieldType && from.Precision == to.Precision && from.Scale == to.Scale;
  }
  // From NUMERIC(9,2) in INTEGER to NUMERIC(18,4) in BIGINT the rank goes from 2 to 3, the scale
  // from 2 to 4 and the digits before the point from 7 to 14, so it widens. NUMERIC(18,12) would
  // leave 6 digits before the point and is refused, although its precision is larger.
  return to_rank >= from_rank && to.Scale >= from.Scale &&
         to.Precision - to.Scale >= from.Precision - from.Scale;
}

}  // namespace

std::string_view DataTypeName(int code) {
  // kDomainType, 97, lands here as well: a domain-typed column has to be resolved through
  // EffectiveType first to get a real name.
  if (code < 0 || code >= static_cast<int>(kTypeNames.size())) {
    return kTypeNames[0];
  }
  return kTypeNames[code];
}

TFldData::TFldData(TObjs* owner) : TDbObj(owner) {
  SetDdl(std::make_unique<ColumnDdl>(*this));
  // Code that holds a plain TDbObj checks this kind before casting it to TFldData, as
  // UsedRelations does.
  Kind = ObjKind::Field;
}

bool TFldData::IsParameter() const {
  return ParentObject != nullptr &&
         (ParentObject->Kind == ObjKind::Procedure || ParentObject->Kind == ObjKind::StoredFunction);
}

// Gives nullptr in three cases: the column has a type of its own, it has no owner, or the owner
// has no domain of that name. Callers then fall back on the column's own fields. The domain keeps
// ownership of the body, so the pointer is valid no longer than the domain.
const TFldData* TFldData::DomainBody() const {
  if (!IsDomainTyped() || Owner == nullptr) {
    return nullptr;
  }
  const TDmnData* const domain = Owner->FindDomain(DomainName);
  return domain != nullptr ? domain->Body.get() : nullptr;
}

// With a domain that cannot be found this returns kDomainType itself, so two such columns count as
// having the same type in CompareWith.
int TFldData::EffectiveType() const {
  const TFldData* const body = DomainBody();
  return body != nullptr ? body->FieldType : FieldType;
}

bool TFldData::HoldsCharacters() const {
  if (const TFldData* const body = DomainBody()) {
    return body->HoldsCharacters();
  }
  // A BLOB counts only with subtype 1, which is text; the data of other subtypes has no character
  // set.
  return FieldType == ftype::kChar || FieldType == ftype::kVarchar || FieldType == ftype::kNChar ||
         FieldType == ftype::kCString || (FieldType == ftype::kBlob && SubType == 1);
}

// The nearest setting wins: the column's own character set, then its domain's, then the database
// default. The result is empty when none of them is known.
std::string TFldData::EffectiveCharset() const {
  if (!CharsetName.empty()) {
    return CharsetName;
  }
  if (const TFldData* const body = DomainBody(); body != nullptr && !body->CharsetName.empty()) {
    return body->CharsetName;
  }
  return Owner != nullptr ? Owner->ServerOptions.DBCharSet() : std::string();
}

// Each side passes the other in, so a gap on one side is filled from the other. If a script column
// names nothing and its script has no default, while the database it is compared with defaults to
// UTF8, the result is UTF8 and equals a column there declared as UTF8. The domain is not
// consulted, since CompareWith asks only for a column without one.
std::string TFldData::ComparedCharset(const TFldData& other) const {
  if (!CharsetName.empty()) {
    return CharsetName;
  }
  // A column of a script that names no character set gets the one of the database it runs on.
  for (const TFldData* side : {this, &other}) {
    if (side->Owner != nullptr && !side->Owner->ServerOptions.DBCharSet().empty()) {
      return side->Owner->ServerOptions.DBCharSet();
    }
  }
  return {};
}

bool TFldData::UseFldCharsetCompare() const {
  const TIBCompareOptions* const options = GetCompareOptions();
  return options != nullptr && options->FldCharsetCompare;
}

// Gives the storage type, so a NUMERIC(9,2) kept as an integer comes back as kInteger: NUMERIC and
// DECIMAL are not among the results. A server code without a case becomes kUnknown.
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
      // Dialect 1 calls the type that holds both date and time DATE, so the same server code needs
      // the dialect to get its name.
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

// Call this after the type, subtype, domain name, computed source and owner are set:
// HoldsCharacters, DomainBody, IsComputed and EffectiveCharset read them, and a value set later
// would not be taken into account.
void TFldData::SetCharsetAndCollation(int charset_id, const std::string& charset_name,
                                      const std::string& collation_name, int collation_id) {
  if (HoldsCharacters()) {
    CharsetId = charset_id;
    CharsetName = charset_name;
    CollationName = collation_name;
    CollationId = collation_id;
    // Over a known domain the collation name is kept even when it equals the character set's,
    // because the domain may name another collation that this one overrides.
    const bool keeps_domain_collation = IsDomainTyped() && DomainBody() != nullptr;
    // EffectiveCharset reads the CharsetName assigned above, so that assignment has to come first.
    // With character set WIN1252 and collation WIN1252 the name is cleared, and the column
    // compares equal to one that names no collation.
    if (!keeps_domain_collation && CollationName == EffectiveCharset()) {
      CollationName.clear();  // a character set's default collation bears its name
      CollationId = 0;
    }
    const std::string db_charset = Owner != nullptr ? Owner->ServerOptions.DBCharSet() : std::string();
    // NONE is dropped only while the database default is unknown. Against a known default such as
    // UTF8 it stays, because there it is a choice that differs from the default. CharsetId keeps
    // its value either way.
    if (charset_name == "NONE" && charset_name != db_charset && db_charset.empty()) {
      CharsetName.clear();
    }
  } else {
    CollationName.clear();
    CollationId = 0;
  }
  // Runs last so that it overrides what was set above: a computed column takes its character set
  // from its expression and has none to declare.
  if (IsComputed()) {
    CharsetName.clear();
    CollationName.clear();
    CollationId = 0;
  }
}

void TFldData::SetCheckSource(const std::string& stored) {
  if (stored == CheckSource) {
    return;
  }
  // A stored clause may begin with the comments that stood before its CHECK.
  std::size_t start = 0;
  while (start < stored.size()) {
    const std::size_t skipped = base::SkipSqlInert(stored, start);
    // The skipped position is used only where a comment starts. Anything else that is not blank
    // ends the loop, so comments inside the condition stay in the text.
    const bool comment = stored.compare(start, 2, "--") == 0 || stored.compare(start, 2, "/*") == 0;
    if (comment) {
      start = skipped;
    } else if (base::IsBlank(stored[start])) {
      ++start;
    } else {
      break;
    }
  }
  const std::string text = stored.substr(start);
  // A clause of nothing but blanks and comments counts as no check at all.
  if (text.empty()) {
    CheckSource.clear();
    return;
  }
  // The upper-case copy serves only to recognise the keyword; the text is cut from the original,
  // so names and literals keep their case.
  const std::string upper = base::AsciiUpper(text);
  if (upper.starts_with("CHECK ")) {
    CheckSource = base::Trim(text.substr(6));
  } else if (upper.starts_with("CHECK(")) {
    // Five characters and not six, so that the opening parenthesis stays part of the condition.
    CheckSource = base::Trim(text.substr(5));
  } else if (upper.starts_with("CONSTRAINT")) {
    CheckSource = base::Trim(text.substr(10));
  } else {
    CheckSource = text;
  }
}

std::string TFldData::GetDefaultValue() const {
  const std::string& value = DefaultSource;
  // A value in double quotes has its content rewritten as an SQL literal. The size test keeps a
  // single quote mark, which is both front and back, from giving a negative length; that case is
  // answered below with an empty literal.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    return SqlLiteral(value.substr(1, value.size() - 2));
  }
  if (value == "\"") {
    return "''";
  }
  return value;
}

bool TFldData::HasDeclaredType() const {
  using enum fb::FieldTypeCode;
  // A scaled integer that is neither NUMERIC nor DECIMAL is the type of an expression (PRICE * QTY):
  // no declaration gives it.
  const bool integer = RawFieldType == kSmallint || RawFieldType == kInteger || RawFieldType == kBigint ||
                       RawFieldType == kInt128;
  const bool expression_scale = integer && Scale != 0 && SubType == 0;
  // A raw type of zero means that no type was read. Ordinary columns answer false too, so a caller
  // must not take false to mean that the column has no type.
  return IsComputed() && RawFieldType != fb::FieldTypeCode{} && DomainName.empty() && !expression_scale;
}

std::vector<std::string> TFldData::UsedRelations(ObjKind kind) const {
  std::vector<std::string> names;
  for (const TDependObj& link : Dependencies) {
    const TDbObj* relation = link.Target;
    if (relation != nullptr && relation->Kind == ObjKind::Field) {
      // A link may lead to a column instead of its table or view; the column's parent then stands
      // for it. An expression that reads two columns of one table by such links yields the table's
      // name twice.
      relation = static_cast<const TFldData*>(relation)->ParentObject;
    }
    if (relation != nullptr && relation->Kind == kind && relation != this) {
      names.push_back(relation->Name);
    }
  }
  return names;
}

TDiffSet TFldData::CompareWith(const TDbObj* other_object) {
  TDiffSet set = 0;
  // The cast below relies on CompareBase having accepted the other object. When it has not, the
  // bits it set are the whole answer.
  if (!CompareBase(other_object, set)) {
    return set;
  }
  const auto& other = static_cast<const TFldData&>(*other_object);
  // The last argument says that the sides are equal. From here on a bit therefore stands for a
  // difference.
  SetDiffBit(set, diff::kDomain, DomainName == other.DomainName);
  const bool no_domain = DomainName.empty();
  // A computed column written without a type takes the one its expression gives: only the
  // expression can differ then.
  const bool untyped_computed =
      IsComputed() && other.IsComputed() &&
      (RawFieldType == fb::FieldTypeCode{} || other.RawFieldType == fb::FieldTypeCode{});
  // With a domain on this side the type facts belong to the domain, and a change of type shows as
  // another domain name. Only this side is tested, so a column that moves from a domain to a plain
  // type still has its type compared.
  if (no_domain && !untyped_computed) {
    SetDiffBit(set, diff::kRawType, RawFieldType == other.RawFieldType);
    SetDiffBit(set, diff::kCharLength, CharLength == other.CharLength);
    // The byte length varies with the character set: VARCHAR(10) takes 10 bytes in WIN1252 and up
    // to 40 in UTF8. It is compared only where neither side has a length in characters.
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
      SetDiffBit(set, diff::kCharset, ComparedCharset(other) == other.ComparedCharset(*this));
    }
    SetDiffBit(set, diff::kCollation, CollationName == other.CollationName);
  }
  const TIBCompareOptions* const options = GetCompareOptions();
  if (options != nullptr && options->UpdateFieldPosition) {
    SetDiffBit(set, diff::kPosition, FieldPosition == other.FieldPosition);
  }
  const int type = EffectiveType();
  // Takes back the bits that mean nothing for the type both sides share. When the types differ
  // this is skipped, and every bit set above stays.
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
    // A BLOB keeps its subtype because that separates text from binary, and an exact number
    // because it separates NUMERIC from DECIMAL.
    if (type != ftype::kBlob && !IsExact(type)) {
      set = WithoutDiff(set, diff::kSubType);
    }
  }
  return set;
}

void TFldData::MarkDependents() {
  Differences = CompareWithCounterpart();
  // A column without a parent, such as a domain's body, has no table to alter, so the common
  // marking is enough.
  if (ParentObject == nullptr) {
    TDbObj::MarkDependents();
    return;
  }
  // A difference in position or description alone must not mark the column as altered, so both
  // bits are taken out of the working copy. Differences itself keeps them.
  TDiffSet work = WithoutDiff(WithoutDiff(Differences, diff::kPosition), diff::kDescription);
  if (HasDiff(Differences, diff::kNoObject)) {
    // With no counterpart, a column on the master side is new and one on the other side is
    // surplus.
    if (IsMasterSide()) {
      SetCreate(true);
    } else {
      SetDrop(true);
    }
  } else if (!HasDiff(Differences, diff::kKind) && !HasDiff(Differences, diff::kName) && IsTargetSide() &&
             work != 0) {
    SetAlter(true);
  }
  // Default and nullability can change while indexes and views over the column stay in place. If
  // nothing else differs, the dependants are left alone, unless the column is being dropped.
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
      // An altered column will still be there for its index or key, so the counterpart is marked
      // for creation. After a drop there would be nothing to build it on.
      if (IsAlter() && dependant->Counterpart != nullptr) {
        dependant->Counterpart->SetCreate(true);
      }
    }
  }
  // Has to follow the marking above, because IsAlter reports the mark set there.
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
  // Counts on the bits from kDomain to kScale being consecutive and all about the type. A new bit
  // placed between them would be taken for a type change.
  for (int bit = diff::kDomain; bit <= diff::kScale; ++bit) {
    type_changed = type_changed || HasDiff(set, bit);
  }
  const TIBSQLServerVersionType version = GetServerVersion();
  const TIBCompareOptions* const options = GetCompareOptions();
  // The option replaces the helper column only before Firebird 3. On 2.5 with it set no helper is
  // needed; from 3 on the option has no effect here.
  const bool system_tables =
      options != nullptr && options->AllowDataTypeConversion && !IsFirebird3Up(version);
  const TFldData* const domain = master.DomainBody();
  return type_changed && !IsSafeTypeChange(*this, master) && !system_tables && IsFirebird25Up(version) &&
         Identity == 0 && master.Identity == 0 && master.ArrayDims.empty() &&
         (domain == nullptr || !domain->NotNull);
}

// The parent is cast to a table without a check, so call this only after NeedsHelperColumnFor has
// returned true, which includes that test.
void TFldData::MarkKeysForHelperColumn() {
  const auto has = [this](const std::vector<std::string>& names) {
    return std::find(names.begin(), names.end(), Name) != names.end();
  };
  // The drop is marked on this side and the creation on the counterpart. An object without a
  // counterpart is dropped and not created again.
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
  // The owner's whole list is searched, not just this table's constraints, because foreign keys of
  // other tables may reference the column. One matching column in a composite key is enough.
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

// Decides whether the server can change the type in place. Domains are resolved first, then equal
// types are judged by size and different ones by the table of cases; whatever cannot be resolved
// counts as not possible.
bool TFldData::IsSafeTypeChange(const TFldData& old_column, const TFldData& new_column) {
  const TFldData* next = &new_column;
  const TFldData* prev = &old_column;
  if (new_column.IsDomainTyped()) {
    next = new_column.DomainBody();
  }
  if (old_column.IsDomainTyped()) {
    // The old domain is looked up in the new column's structure first. If D_NAME grows from
    // VARCHAR(10) to VARCHAR(20) and both columns use it, both sides resolve to the new body, and
    // the domain's own change is not held against the column.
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
    // For CHAR and VARCHAR the length may grow or stay: 10 to 20 passes, 20 to 10 does not.
    return !IsCharOrVarchar(from) || next->CharLength >= prev->CharLength;
  }
  const bool to_text = IsCharOrVarchar(to);
  switch (from) {
    case ftype::kSmallint:
      // Six characters hold "-32768", the longest SMALLINT. FLOAT is accepted here but not for
      // INTEGER, as its 24-bit mantissa holds every 16-bit value exactly but not every 32-bit one.
      return to == ftype::kInteger || to == ftype::kBigint || to == ftype::kFloat ||
             to == ftype::kDoublePrecision || (to_text && length >= 6);
    case ftype::kInteger:
      // Eleven characters hold "-2147483648". For an exact target the storage decides, so a
      // NUMERIC(4,2) kept as SMALLINT is refused.
      return to == ftype::kBigint || to == ftype::kDoublePrecision || (to_text && length >= 11) ||
             (IsExact(to) && (next->RawFieldType == fb::FieldTypeCode::kInteger ||
                              next->RawFieldType == fb::FieldTypeCode::kBigint));
    case ftype::kBigint:
      // Twenty characters hold "-9223372036854775808". DOUBLE PRECISION is not accepted, since its
      // 53-bit mantissa cannot hold every 64-bit value.
      return (to_text && length >= 20) || (IsExact(to) && next->RawFieldType == fb::FieldTypeCode::kBigint);
    case ftype::kFloat:
      return to == ftype::kDoublePrecision;
    case ftype::kChar:
    case ftype::kVarchar:
      return to_text && length >= prev->CharLength;
    case ftype::kDate:
      // Ten characters are the length of a date such as "2024-01-31".
      return to == ftype::kTimestamp || (to_text && length >= 10);
    case ftype::kTime:
      // Thirteen characters hold a time with four decimals, such as "13:45:30.1234".
      return to_text && length >= 13;
    case ftype::kTimestamp:
      return to_text && length >= 25;
    case ftype::kNumeric:
    case ftype::kDecimal:
      // The new column's precision decides, as the server checks the declared target.
      return (to == ftype::kInteger && next->Precision < 10) || to == ftype::kBigint ||
             (to_text && length >= next->Precision);
    default:
      // Sources without a case, such as DOUBLE PRECISION, BLOB and INT128, cannot become another
      // type in place. Without a change of type they have already been answered above.
      return false;
  }
}

}  // namespace dbc
