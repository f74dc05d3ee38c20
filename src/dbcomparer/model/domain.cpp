#include "dbcomparer/model/domain.h"

#include "base/text/ascii_case.h"
#include "dbcomparer/model/containers.h"
#include "fb/collation_attributes.h"
#include "fb/field_type_codes.h"

namespace dbc {

TDmnData::TDmnData(TObjs* owner) : TDbObj(owner), Body(std::make_unique<TFldData>(owner)) {
  Kind = ObjKind::Domain;
  Body->ParentObject = this;
}

std::string TDmnData::GetCreateSQL() const {
  Body->AltCaption = Name;
  return "CREATE DOMAIN " + GetFormattedName() + "\r\nAS " + Body->GetCreateSQL();
}

// An extracted script writes one clause per line and leaves the defaults out.
std::string TDmnData::CreateSQL(const DdlStyle& style) const {
  if (!style.extracted) {
    return GetCreateSQL();
  }
  const TFldData& body = *Body;
  const bool octets =
      (body.RawFieldType == fb::FieldTypeCode::kChar || body.RawFieldType == fb::FieldTypeCode::kVarchar) &&
      body.SubType == 1;
  std::string text = "CREATE DOMAIN " + style.Name(*this, Name) + " AS\r\n" + body.GetTypeText(style) +
                     style.CharsetClause(body.CharsetName, octets);
  if (body.IsComputed()) {
    text += "\r\nCOMPUTED BY " + body.Source;
  }
  if (!body.DefaultSource.empty()) {
    text += "\r\n" + body.ExtractedDefaultClause();
  }
  if (body.NotNull) {
    text += "\r\nNOT NULL";
  }
  if (!body.CheckSource.empty()) {
    text += "\r\n" + body.ExtractedCheckClause();
  }
  if (const std::string collate = style.CollateClause(body.CollationName, body.CharsetName);
      !collate.empty()) {
    text += "\r\n" + collate.substr(1);
  }
  return text;
}

TDiffSet TDmnData::CompareWith(const TDbObj* other) {
  TDiffSet set = 0;
  if (!CompareBase(other, set)) {
    return set;
  }
  const auto& domain = static_cast<const TDmnData&>(*other);
  set = Body->CompareWith(domain.Body.get());
  // The body has no name, so only the body's own bits and the domain's description remain.
  SetDiffBit(set, diff::kDescription, Description == domain.Description);
  return WithoutDiff(set, diff::kDomain);
}

std::string TDmnData::GetAlterSQLFrom(TDbObj& master, bool /*restoring*/) {
  Differences = CompareWith(&master);
  return {};
}

void TDmnData::MarkDependents() {
  TDbObj::MarkDependents();
  if (!IsAlter()) {
    return;
  }
  Differences = CompareWithCounterpart();
  TDiffSet work = Differences;
  for (const int bit : {diff::kDefault, diff::kNullability, diff::kPosition, diff::kDescription}) {
    work = WithoutDiff(work, bit);
  }
  const TIBCompareOptions* const options = GetCompareOptions();
  if (options == nullptr || !options->FldCharsetCompare) {
    work = WithoutDiff(WithoutDiff(work, diff::kCharset), diff::kCollation);
  }
  if (work == 0) {
    return;
  }
  for (const TDependObj& column : Dependants) {
    if (column.Target->Kind != ObjKind::Field) {
      continue;
    }
    for (const TDependObj& link : column.Target->Dependants) {
      if (link.Target->IsIndex() || link.Target->IsConstraint()) {
        link.Target->SetDrop(true);
        if (link.Target->Counterpart != nullptr) {
          link.Target->Counterpart->SetCreate(true);
        }
      }
    }
  }
}

std::string TDmnData::CopyFromHelperDomain(const std::string& set_lines) {
  const std::string own_name = Name;
  const std::string temp = "QVS$DBC$DMN$TEMP";
  Name = temp;
  std::string create;
  std::string drop;
  try {
    create = GetCompareCreateSQL();
    drop = GetDropSQL();
  } catch (...) {
    Name = own_name;
    throw;
  }
  Name = own_name;
  return create + ";\r\n\r\nUPDATE RDB$FIELDS\r\n" + set_lines +
         "\r\nWHERE RDB$FIELD_NAME = " + SqlLiteral(own_name) + ";\r\n\r\n" + drop;
}

std::string TDmnData::GetAddCheckSQL(bool& system_tables) {
  if (IsFirebird2Up(GetServerVersion())) {
    system_tables = false;
    return Body->CheckSource.empty() ? "" : AlterHead() + "\r\n  ADD CHECK " + Body->CheckSource;
  }
  system_tables = true;
  const std::string temp = SqlLiteral("QVS$DBC$DMN$TEMP");
  return CopyFromHelperDomain(
      "SET RDB$VALIDATION_SOURCE = (SELECT RDB$VALIDATION_SOURCE FROM RDB$FIELDS WHERE RDB$FIELD_NAME = " +
      temp +
      "),\r\n    RDB$VALIDATION_BLR    = (SELECT RDB$VALIDATION_BLR    FROM RDB$FIELDS WHERE RDB$FIELD_NAME "
      "= " +
      temp + ")");
}

std::string TDmnData::GetDropCheckSQL(bool& system_tables) const {
  if (IsFirebird2Up(GetServerVersion())) {
    system_tables = false;
    return Body->CheckSource.empty() ? "" : AlterHead() + "\r\n  DROP CONSTRAINT";
  }
  system_tables = true;
  return "UPDATE RDB$FIELDS\r\nSET RDB$VALIDATION_BLR = NULL, RDB$VALIDATION_SOURCE = NULL\r\nWHERE "
         "(RDB$FIELD_NAME = " +
         SqlLiteral(Name) + ")";
}

std::string TDmnData::GetNullSQL(bool& system_tables) const {
  if (IsFirebird3Up(GetServerVersion())) {
    system_tables = false;
    return AlterHead() + (Body->NotNull ? "\r\n  SET NOT NULL" : "\r\n  DROP NOT NULL");
  }
  system_tables = true;
  return std::string("UPDATE RDB$FIELDS SET RDB$NULL_FLAG = ") + (Body->NotNull ? "1" : "NULL") +
         "\r\nWHERE (RDB$FIELD_NAME = " + SqlLiteral(Name) + ")";
}

std::string TDmnData::GetDefaultSQL(bool& system_tables) {
  const std::string value = Body->GetDefaultValue();
  if (IsFirebird2Up(GetServerVersion())) {
    system_tables = false;
    return AlterHead() + (value.empty() ? "\r\n  DROP DEFAULT" : "\r\n  SET DEFAULT " + value);
  }
  system_tables = true;
  if (value.empty()) {
    return "UPDATE RDB$FIELDS\r\nSET RDB$DEFAULT_VALUE = NULL, RDB$DEFAULT_SOURCE = NULL\r\nWHERE "
           "(RDB$FIELD_NAME = " +
           SqlLiteral(Name) + ")";
  }
  const std::string temp = SqlLiteral("QVS$DBC$DMN$TEMP");
  return CopyFromHelperDomain(
      "SET RDB$DEFAULT_SOURCE = (SELECT RDB$DEFAULT_SOURCE FROM RDB$FIELDS WHERE RDB$FIELD_NAME = " + temp +
      "),\r\n    RDB$DEFAULT_VALUE  = (SELECT RDB$DEFAULT_VALUE  FROM RDB$FIELDS WHERE RDB$FIELD_NAME = " +
      temp + ")");
}

std::string TDmnData::GetTypeSQL(bool force, bool& system_tables) const {
  return Body->GetAlterTypeSQL(force, system_tables);
}

std::string TDmnData::GetCollationSQL(bool& system_tables) const {
  if (IsFirebird3Up(GetServerVersion())) {
    return {};
  }
  system_tables = true;
  std::string sql;
  if (!Body->CollationName.empty()) {
    sql =
        "UPDATE RDB$FIELDS\r\n   SET RDB$COLLATION_ID =\r\n       (SELECT RDB$COLLATION_ID FROM "
        "RDB$COLLATIONS\r\n        WHERE (RDB$COLLATION_NAME = " +
        SqlLiteral(Body->CollationName) + ") AND (RDB$CHARACTER_SET_ID = " + std::to_string(Body->CharsetId) +
        "))";
  } else {
    sql = "UPDATE RDB$FIELDS SET RDB$COLLATION_ID = NULL";
  }
  return sql + "\r\n WHERE RDB$FIELD_NAME = " + SqlLiteral(Name);
}

bool TCollateData::IsSameObject(const TDbObj* other) const {
  return TDbObj::IsSameObject(other) && static_cast<const TCollateData*>(other)->CharsetName == CharsetName;
}

TDiffSet TCollateData::CompareWith(const TDbObj* other_object) {
  TDiffSet set = 0;
  if (!CompareBase(other_object, set)) {
    return set;
  }
  const auto& other = static_cast<const TCollateData&>(*other_object);
  SetDiffBit(set, diff::kCollAttributes, Attributes == other.Attributes);
  SetDiffBit(set, diff::kSpecificAttributes, SpecificAttributes == other.SpecificAttributes);
  SetDiffBit(set, diff::kBaseCollation, BaseCollation == other.BaseCollation);
  SetDiffBit(set, diff::kExternalName, ExternalName == other.ExternalName);
  return set;
}

std::string TCollateData::CreateSQL(const DdlStyle& style) const {
  if (!style.extracted) {
    return GetCreateSQL();
  }
  std::string text =
      "CREATE COLLATION " + style.Name(*this, Name) + "\r\nFOR " + CharsetName + "\r\n" +
      (BaseIsExternal ? "FROM EXTERNAL (" + SqlLiteral(BaseCollation) + ")" : "FROM " + BaseCollation) +
      "\r\n" + fb::CollationAttributesText(Attributes);
  text = base::Trim(text);
  if (const std::string specific = fb::AcceptedSpecificAttributes(SpecificAttributes); !specific.empty()) {
    text = base::Trim(text + "\r\n" + SqlLiteral(specific));
  }
  return text;
}

std::string TCollateData::GetCreateSQL() const {
  std::string sql = "CREATE COLLATION " + GetFormattedName() + " FOR " + CharsetName + "\r\n";
  sql += !BaseCollation.empty() ? "FROM " + BaseCollation : "EXTERNAL(" + SqlLiteral(ExternalName) + ")";
  sql += "\r\n" + fb::CollationAttributesText(Attributes);
  const std::string specific = fb::AcceptedSpecificAttributes(SpecificAttributes);
  if (!specific.empty()) {
    sql += "\r\n" + SqlLiteral(specific);
  }
  return sql;
}

}  // namespace dbc
