/*
 * Stores catalog privileges as compact records and writes GRANT and REVOKE statements from them.
 * AddPrivilege turns names into ids and a privilege code into one bit; MergeRecords then joins
 * records that one statement can express, and GetKey gives a text by which records can be matched.
 * Keys of two tables are comparable only when both use the same name lists, so ShareNameLists has
 * to come before the first AddPrivilege. The second half works without the table: it formats
 * ExtractedGrant values, whose names are plain strings, in the style the caller passes.
 */
#include "dbcomparer/model/privileges.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include "base/text/ascii_case.h"

#include "dbcomparer/model/containers.h"
#include "dbcomparer/options/reserved_words.h"
#include "fb/object_types.h"

namespace dbc {
namespace {

// Each row ties a privilege number to its catalog letter and its SQL keyword, and the lookups
// below read it in both directions. Membership has no keyword, because a role is granted by its
// own name.
constexpr struct {
  TPrivilege privilege;
  char letter;
  const char* keyword;
} kPrivileges[] = {
    {prSelect, 'S', "SELECT"},   {prInsert, 'I', "INSERT"},       {prDelete, 'D', "DELETE"},
    {prUpdate, 'U', "UPDATE"},   {prExecute, 'X', "EXECUTE"},     {prReferences, 'R', "REFERENCES"},
    {prUsage, 'G', "USAGE"},     {prCreate, 'C', "CREATE"},       {prAlter, 'L', "ALTER"},
    {prDrop, 'O', "DROP"},       {prMembership, 'M', nullptr},    {prEncrypt, 'E', "ENCRYPT"},
    {prDecrypt, 'T', "DECRYPT"}, {prSubscribe, 'B', "SUBSCRIBE"},
};

// Orders of the key letters and of the keywords in a statement.
constexpr TPrivilege kKeyOrder[] = {prSelect,     prInsert,  prUpdate,  prDelete,   prReferences,
                                    prExecute,    prUsage,   prCreate,  prAlter,    prDrop,
                                    prMembership, prEncrypt, prDecrypt, prSubscribe};
// Membership is left out on purpose: its keyword is null, and appending a null pointer to a string
// is undefined. A new privilege needs an entry here, in kKeyOrder and in kPrivileges, or it will
// be missing from statements or keys.
constexpr TPrivilege kNameOrder[] = {prSelect,  prInsert,  prUpdate,   prDelete, prReferences,
                                     prExecute, prUsage,   prCreate,   prAlter,  prDrop,
                                     prEncrypt, prDecrypt, prSubscribe};

char LetterOf(TPrivilege privilege) {
  for (const auto& entry : kPrivileges) {
    if (entry.privilege == privilege) {
      return entry.letter;
    }
  }
  return '?';
}

const char* KeywordOf(TPrivilege privilege) {
  for (const auto& entry : kPrivileges) {
    if (entry.privilege == privilege) {
      return entry.keyword;
    }
  }
  return nullptr;
}

// Privileges that never merge with another record.
constexpr std::uint16_t kUnmergeable = (1u << prExecute) | (1u << prUsage) | (1u << prCreate) |
                                       (1u << prAlter) | (1u << prDrop) | (1u << prMembership) |
                                       (1u << prEncrypt) | (1u << prDecrypt) | (1u << prSubscribe);

// A code that is unknown or has no case here ends up as Database. Relations have no case, so
// FindPrivilegeObject deals with them before it calls this.
ObjKind KindOfType(int code) {
  using fb::ObjectType;
  switch (fb::ObjectTypeOf(code).value_or(ObjectType::kDatabase)) {
    case ObjectType::kView:
      return ObjKind::View;
    case ObjectType::kTrigger:
      return ObjKind::Trigger;
    case ObjectType::kProcedure:
      return ObjKind::Procedure;
    case ObjectType::kException:
      return ObjKind::Exception;
    case ObjectType::kDomain:
      return ObjKind::Domain;
    case ObjectType::kRole:
      return ObjKind::Role;
    case ObjectType::kGenerator:
      return ObjKind::Generator;
    case ObjectType::kFunction:
      return ObjKind::StoredFunction;
    case ObjectType::kPackage:
      return ObjKind::Package;
    default:
      return ObjKind::Database;
  }
}

// The word of a type; a comment for a type no statement names, so that the script shows it.
std::string TypeWordOrComment(int code, const char* what) {
  const std::optional<fb::ObjectType> type = fb::ObjectTypeOf(code);
  const std::string_view word = type ? fb::ObjectTypeWord(*type) : std::string_view();
  if (word.empty()) {
    return "/* Unknown " + std::string(what) + " type: " + std::to_string(code) + " */";
  }
  return std::string(word);
}

}  // namespace

TPrivilege PrivilegeFromCode(std::string_view code) {
  if (code.empty()) {
    return prNone;
  }
  // Only the first character counts, so "s" and "SELECT" both give prSelect. The cast to unsigned
  // char is needed because toupper is undefined for negative values.
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(code.front())));
  for (const auto& entry : kPrivileges) {
    if (entry.letter == letter) {
      return entry.privilege;
    }
  }
  return prNone;
}

void TUserPrivilegeRec::AddColumn(int id) {
  // Id 0 is the empty name that GetNameId reserves, so it stands for no column.
  if (id != 0) {
    Columns.push_back(id);
  }
}

// Walks a fixed order instead of the bit order, so equal sets give equal letters: UPDATE and
// SELECT give "SU" whichever was added first.
std::string TUserPrivilegeRec::GetPrivilegeLetters() const {
  std::string letters;
  for (const TPrivilege privilege : kKeyOrder) {
    if (Has(privilege)) {
      letters += LetterOf(privilege);
    }
  }
  return letters;
}

// Grantee 1, object 3, grantee type 8, object type 0, grant option, SELECT and columns 4 and 5
// give "1.3.8.0.1.S.4,5". The grantor is not part of the key, so records that differ only in it
// have equal keys. The columns keep their stored order, so 4,5 and 5,4 are different keys.
std::string TUserPrivilegeRec::GetKey() const {
  std::string key = std::to_string(Grantee) + "." + std::to_string(ObjectName) + "." +
                    std::to_string(GranteeType) + "." + std::to_string(ObjectType) +
                    (GrantOption ? ".1" : ".0") + "." + GetPrivilegeLetters() + ".";
  for (std::size_t i = 0; i < Columns.size(); ++i) {
    key += (i == 0 ? "" : ",") + std::to_string(Columns[i]);  // separated, so 1,23 differs from 12,3
  }
  return key;
}

bool TUserPrivilegeRec::CanMerge(const TUserPrivilegeRec& other) const {
  if (Grantee != other.Grantee || ObjectName != other.ObjectName || ObjectType != other.ObjectType ||
      GranteeType != other.GranteeType || GrantOption != other.GrantOption) {
    return false;
  }
  // A privilege on the whole object and one on columns cannot share a record, since the column
  // list would then narrow both.
  if (Columns.empty() != other.Columns.empty()) {
    return false;
  }
  if ((PrivilegeSet & kUnmergeable) != 0 || (other.PrivilegeSet & kUnmergeable) != 0) {
    return false;
  }
  // With columns the privileges must be equal. UPDATE (A) and UPDATE (B) become UPDATE (A, B), but
  // joining UPDATE (A) with REFERENCES (B) would grant both privileges on both columns.
  return Columns.empty() || PrivilegeSet == other.PrivilegeSet;
}

// Call it only after CanMerge has agreed, as nothing is checked here. The emptied set marks the
// other record as used up, and MergeRecords later removes it by that sign. Columns are appended
// without looking for duplicates.
void TUserPrivilegeRec::MergeFrom(TUserPrivilegeRec& other) {
  PrivilegeSet |= other.PrivilegeSet;
  other.PrivilegeSet = 0;
  Columns.insert(Columns.end(), other.Columns.begin(), other.Columns.end());
}

std::string TUserPrivilegeRec::GetGranteeName() const {
  // An id outside the name list makes at() throw std::out_of_range.
  return Table->FormatName(Table->Names().at(Grantee));
}

std::string TUserPrivilegeRec::GetObjectName() const {
  return Table->FormatName(Table->Names().at(ObjectName));
}

std::string TUserPrivilegeRec::GetColumnNames() const {
  std::string text;
  for (const int column : Columns) {
    if (!text.empty()) {
      text += ", ";
    }
    text += Table->FormatName(Table->Names().at(column));
  }
  return text;
}

std::string TUserPrivilegeRec::GetPrivilegeNames() const {
  std::string text;
  for (const TPrivilege privilege : kNameOrder) {
    if (Has(privilege)) {
      if (!text.empty()) {
        text += ", ";
      }
      text += KeywordOf(privilege);
    }
  }
  return text;
}

std::string TUserPrivilegeRec::GetObjectTypeText() const {
  // A relation is what GRANT ... ON names without a word.
  if (ObjectType == fb::Code(fb::ObjectType::kRelation) || ObjectType == fb::Code(fb::ObjectType::kView)) {
    return {};
  }
  return TypeWordOrComment(ObjectType, "object");
}

std::string TUserPrivilegeRec::GetGranteeTypeText() const {
  // A user is what TO names without a word; InterBase names roles without one too.
  if (GranteeType == fb::Code(fb::ObjectType::kUser) ||
      (GranteeType == fb::Code(fb::ObjectType::kRole) && IsInterBaseServer(Table->GetServerVersion()))) {
    return {};
  }
  return TypeWordOrComment(GranteeType, "user");
}

// Builds both directions from the same parts, so a REVOKE names exactly what the GRANT named,
// apart from the grant option, which is written for GRANT only.
std::string TUserPrivilegeRec::Statement(bool grant) const {
  const std::string verb = grant ? "GRANT " : "REVOKE ";
  const std::string to = grant ? "TO" : "FROM";
  // Membership reads GRANT role TO grantee: the role stands where the privileges would, with no ON
  // and no type words.
  if (PrivilegeSet == (1u << prMembership)) {
    return verb + GetObjectName() + " " + to + " " + GetGranteeName();
  }
  std::string text = verb + GetPrivilegeNames();
  std::string type_text = GetObjectTypeText();
  const auto database = static_cast<std::uint8_t>(fb::Code(fb::ObjectType::kDatabase));
  // Types numbered below the database are single objects, written with ON and a name. The database
  // and the types above it are classes: the type word alone is written, and the record's object
  // name is not used.
  if (ObjectType < database) {
    if (!Columns.empty()) {
      text += " (" + GetColumnNames() + ")";
    }
    text += " ON";
    if (!type_text.empty()) {
      text += " " + type_text;
    }
    text += " " + GetObjectName();
  } else {
    // ALTER and DROP on a class need ANY before the type word, while CREATE does not. The database
    // itself is a single thing and never takes ANY.
    if (ObjectType > database && (Has(prAlter) || Has(prDrop))) {
      type_text = "ANY " + type_text;
    }
    text += " " + type_text;
  }
  text += " " + to;
  const std::string grantee_type = GetGranteeTypeText();
  if (!grantee_type.empty()) {
    text += " " + grantee_type;
  }
  text += " " + GetGranteeName();
  if (grant && GrantOption) {
    text += " WITH GRANT OPTION";
  }
  return text;
}

std::string TUserPrivilegeRec::GetGrantSQL() const {
  return Statement(true);
}
std::string TUserPrivilegeRec::GetRevokeSQL() const {
  return Statement(false);
}

TUserPrivilegesTable::TUserPrivilegesTable() : names_(std::make_shared<TPrivilegeNames>()) {}

void TUserPrivilegesTable::Clear() {
  // Shared lists stay, because records of the other table still hold ids into them. Only this
  // table's records go.
  if (!shared_) {
    names_->Names.clear();
    names_->NameIndex.clear();
  }
  Records.clear();
}

// Returns the same id for the same name, adding the name when it is new. On an empty list "A" gets
// 1, "B" gets 2, and "A" asked again gets 1. The comparison is exact, so names that differ in case
// get different ids.
int TUserPrivilegesTable::GetNameId(const std::string& name) {
  if (names_ == nullptr) {
    return -1;
  }
  // Slot 0 is taken by the empty name first, so a real name never gets id 0, which AddColumn
  // ignores.
  if (names_->Names.empty()) {
    names_->Names.emplace_back();
    names_->NameIndex.emplace(std::string(), 0);
  }
  const auto found = names_->NameIndex.find(name);
  if (found != names_->NameIndex.end()) {
    return found->second;
  }
  // The id is the position the name is about to take, so the list and the index must always grow
  // together.
  const int id = static_cast<int>(names_->Names.size());
  names_->Names.push_back(name);
  names_->NameIndex.emplace(name, id);
  return id;
}

// Adds one record per catalog row, holding a single privilege and at most one column. Returns the
// record's index, or -1 when the row is skipped.
int TUserPrivilegesTable::AddPrivilege(const std::string& grantee, const std::string& grantor,
                                       int object_type, int grantee_type, bool grant_option,
                                       const std::string& privilege_code, const std::string& column_name,
                                       const std::string& object_name) {
  const TPrivilege privilege = PrivilegeFromCode(privilege_code);
  if (privilege == prUsage && object_type == fb::Code(fb::ObjectType::kDomain)) {
    return -1;  // USAGE on a domain is implied
  }
  auto record = std::make_unique<TUserPrivilegeRec>(this);
  record->Grantee = GetNameId(grantee);
  record->Grantor = GetNameId(grantor);
  record->ObjectName = GetNameId(object_name);
  if (!column_name.empty()) {
    record->AddColumn(GetNameId(column_name));
  }
  record->GrantOption = grant_option;
  record->GranteeType = static_cast<std::uint8_t>(grantee_type);
  record->ObjectType = static_cast<std::uint8_t>(object_type);
  record->PrivilegeSet = static_cast<std::uint16_t>(1u << privilege);
  Records.push_back(std::move(record));
  return static_cast<int>(Records.size()) - 1;
}

// A multimap, because rows that differ only in grantor have equal keys and must both be kept. The
// pointers belong to Records and dangle once their record is erased.
std::multimap<std::string, TUserPrivilegeRec*> TUserPrivilegesTable::GetKeyList() const {
  std::multimap<std::string, TUserPrivilegeRec*> keys;
  for (const auto& record : Records) {
    keys.emplace(record->GetKey(), record.get());
  }
  return keys;
}

// The index must be in range. Records behind it move down by one, so indexes that AddPrivilege
// returned for them no longer fit.
void TUserPrivilegesTable::DeleteRecord(int index) {
  Records.erase(Records.begin() + index);
}

void TUserPrivilegesTable::MergeRecords() {
  // The keys are a snapshot: merging changes a record's own key but not the order walked here. The
  // key begins with grantee, object, types and grant option, which brings candidates close
  // together.
  const auto keys = GetKeyList();
  TUserPrivilegeRec* current = nullptr;
  for (const auto& [key, record] : keys) {
    // Each record is tried against the current one only. For SELECT and INSERT of one grantee on
    // one table, the INSERT key sorts first, takes in SELECT, and the SELECT record is left empty.
    if (current != nullptr && current->CanMerge(*record)) {
      current->MergeFrom(*record);
    } else {
      current = record;
    }
  }
  // Erasing waits until the loop is over, because the key list holds raw pointers to these
  // records.
  std::erase_if(Records, [](const auto& record) { return record->PrivilegeSet == 0; });
}

// Ids already handed out refer to the old list and are not translated, so share before adding
// privileges. A null list changes nothing.
void TUserPrivilegesTable::ShareNameLists(std::shared_ptr<TPrivilegeNames> names) {
  if (names == nullptr) {
    return;
  }
  names_ = std::move(names);
  shared_ = true;
}

std::string TUserPrivilegesTable::FormatName(const std::string& name) const {
  // Without an owner there is no dialect to quote by, so the name is returned unchanged.
  if (Owner == nullptr) {
    return name;
  }
  return FormatIdentifier(name, Owner->ServerOptions.SQLDialect, Owner->GetServerVersion());
}

TIBSQLServerVersionType TUserPrivilegesTable::GetServerVersion() const {
  return Owner != nullptr ? Owner->GetServerVersion() : TIBSQLServerVersionType::st_Firebird_25;
}

// A relation code may mean a table or a view, and a function code a stored function or a UDF, so
// these two search both kinds. Other codes map to one kind.
TDbObj* FindPrivilegeObject(const TObjs& container, const std::string& name, int type) {
  if (type == fb::Code(fb::ObjectType::kRelation)) {
    return container.FindObjectOfKinds(name, ObjKind::Table, ObjKind::View);
  }
  if (type == fb::Code(fb::ObjectType::kFunction)) {
    return container.FindObjectOfKinds(name, ObjKind::StoredFunction, ObjKind::Udf);
  }
  return container.FindObject(name, KindOfType(type));
}

}  // namespace dbc

namespace dbc {
namespace {

using fb::ObjectType;

bool Is(int code, ObjectType type) {
  return code == fb::Code(type);
}

// Unlike TypeWordOrComment, an unknown code gives an empty text here.
std::string Word(int code) {
  const std::optional<ObjectType> type = fb::ObjectTypeOf(code);
  return type ? std::string(fb::ObjectTypeWord(*type)) : std::string();
}

// GRANT ... ON names relations without a word.
std::string ObjectWord(int object_type) {
  return Is(object_type, ObjectType::kRelation) || Is(object_type, ObjectType::kView) ? std::string()
                                                                                      : Word(object_type);
}

// Users and roles get their word only on request; other grantees, such as procedures, get it
// either way, because a bare name after TO would not be read as one.
std::string GranteeWord(int grantee_type, bool user_and_role_words) {
  if (Is(grantee_type, ObjectType::kUser) || Is(grantee_type, ObjectType::kRole)) {
    return user_and_role_words ? Word(grantee_type) : std::string();
  }
  return Word(grantee_type);
}

std::string StyledName(const DdlStyle& style, const std::string& name) {
  return style.name ? style.name(name) : name;
}

// Returns the text between GRANT and the object, with a leading space, or an empty text for plain
// membership.
std::string PrivilegeList(const ExtractedGrant& grant, const DdlStyle& style) {
  using enum ExtractedGrant::Bit;
  constexpr unsigned kAll = kSelect | kInsert | kUpdate | kDelete | kReferences;
  // ALL needs exactly these five bits, 1 + 2 + 4 + 8 + 16 = 31, and no column lists, since ALL
  // could not express a limit to columns.
  if (grant.bits == kAll && grant.update_columns.empty() && grant.reference_columns.empty()) {
    return " ALL";
  }
  // This text brings its own ON, which is why ExtractedGrantSQL leaves out ON for encryption.
  if (grant.bits == kEncrypt) {
    return " ENCRYPT ON ENCRYPTION";
  }
  const auto columns = [&](const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& column : list) {
      text += (text.empty() ? "" : ",") + StyledName(style, column);
    }
    return text.empty() ? text : "(" + text + ")";
  };
  std::string text;
  // A column list is enough to write the privilege, even when its bit is not set.
  const bool update = (grant.bits & kUpdate) != 0 || !grant.update_columns.empty();
  const bool references = (grant.bits & kReferences) != 0 || !grant.reference_columns.empty();
  text += (grant.bits & kDefaultRole) != 0 ? " DEFAULT" : "";
  text += (grant.bits & kSelect) != 0 ? " SELECT," : "";
  text += (grant.bits & kInsert) != 0 ? " INSERT," : "";
  text += update ? " UPDATE" + columns(grant.update_columns) + "," : "";
  text += (grant.bits & kDelete) != 0 ? " DELETE," : "";
  text += references ? " REFERENCES" + columns(grant.reference_columns) + "," : "";
  text += (grant.bits & kExecute) != 0 ? " EXECUTE," : "";
  text += (grant.bits & kMember) != 0 ? "," : "";
  text += (grant.bits & kUsage) != 0 ? " USAGE" : "";
  // The parts end in a comma, and the last one is cut here. SELECT with UPDATE on A and B gives "
  // SELECT, UPDATE(A,B)"; membership alone is a single comma and becomes empty.
  if (!text.empty() && text.back() == ',') {
    text.pop_back();
  }
  return text;
}

}  // namespace

std::string ExtractedGrantSQL(const ExtractedGrant& grant, const DdlStyle& style, bool user_and_role_words) {
  // Spelled out: clang 14 crashes on a second using-enum of the same enum in one file.
  std::string text = "GRANT" + PrivilegeList(grant, style);
  if ((grant.bits & (ExtractedGrant::kMember | ExtractedGrant::kEncrypt)) != 0) {
    text += " ";
  } else {
    // For a relation the word is empty, and trimming removes the space after ON, so exactly one
    // space stands before the name in both cases.
    text += base::TrimRight(" ON " + ObjectWord(grant.object_type)) + " ";
  }
  text += StyledName(style, grant.object);
  const std::string word = GranteeWord(grant.grantee_type, user_and_role_words);
  std::string grantee = StyledName(style, grant.grantee);
  // PUBLIC is a keyword here; in quotes it would be read as an ordinary name, so quotes added by
  // the style are taken off.
  if (grantee == "\"PUBLIC\"") {
    grantee = "PUBLIC";
  }
  text += " TO " + (word.empty() ? grantee : word + " " + grantee);
  if (grant.grant_option == 1) {
    text += " WITH GRANT OPTION";
  } else if (grant.grant_option == 2) {
    text += " WITH ADMIN OPTION";
  }
  return text;
}

std::string ExtractedDdlGrantSQL(char privilege, int object_type, int grantee_type,
                                 const std::string& grantee, const DdlStyle& style) {
  const std::string verb = privilege == 'C'   ? "CREATE"
                           : privilege == 'L' ? "ALTER"
                           : privilege == 'O' ? "DROP"
                                              : "";
  const std::optional<ObjectType> type = fb::ObjectTypeOf(object_type);
  if (verb.empty() || !type || !fb::IsDdlClass(*type) || fb::ObjectTypeWord(*type).empty()) {
    return {};
  }
  std::string text = "GRANT " + verb + " ";
  // CREATE names the class alone, ALTER and DROP need ANY, and the database takes no ANY with any
  // verb.
  if (*type != ObjectType::kDatabase && verb != "CREATE") {
    text += "ANY ";
  }
  // Users and roles are introduced by their word here, whatever the style; other grantees are
  // written by name alone.
  const bool named_kind = Is(grantee_type, ObjectType::kUser) || Is(grantee_type, ObjectType::kRole);
  return text + std::string(fb::ObjectTypeWord(*type)) + " TO " +
         (named_kind ? GranteeWord(grantee_type, true) + " " : std::string()) + StyledName(style, grantee);
}

}  // namespace dbc
