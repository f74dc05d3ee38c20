#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbcomparer/model/ddl_style.h"
#include "dbcomparer/options/server_version.h"

namespace dbc {

class TObjs;
class TDbObj;
class TUserPrivilegesTable;

// Privilege numbers; the set of a record holds bit n for number n.
enum TPrivilege : int {
  prNone = 0,
  prSelect = 1,
  prInsert = 2,
  prDelete = 3,
  prUpdate = 4,
  prExecute = 5,
  prReferences = 6,
  prUsage = 7,
  prCreate = 8,
  prAlter = 9,
  prDrop = 10,
  prMembership = 11,
  prEncrypt = 12,
  prDecrypt = 13,
  prSubscribe = 14,
};

// The number of the first letter of a privilege code (RDB$PRIVILEGE), any case; 0 when unknown.
TPrivilege PrivilegeFromCode(std::string_view code);

// One privilege of a grantee on an object; names are ids of the owning table.
class TUserPrivilegeRec {
 public:
  explicit TUserPrivilegeRec(TUserPrivilegesTable* table) : Table(table) {}

  TUserPrivilegesTable* Table;
  int Grantee = 0;
  int Grantor = 0;
  std::uint16_t PrivilegeSet = 0;
  bool GrantOption = false;
  int ObjectName = 0;
  std::vector<int> Columns;
  std::uint8_t GranteeType = 0;  // RDB$USER_TYPE
  std::uint8_t ObjectType = 0;   // RDB$OBJECT_TYPE

  bool Has(TPrivilege privilege) const { return (PrivilegeSet & (1u << privilege)) != 0; }
  void AddColumn(int id);
  int ColumnCount() const { return static_cast<int>(Columns.size()); }
  std::string GetKey() const;
  bool CanMerge(const TUserPrivilegeRec& other) const;
  void MergeFrom(TUserPrivilegeRec& other);
  std::string GetGrantSQL() const;
  std::string GetRevokeSQL() const;
  std::string GetGranteeName() const;
  std::string GetObjectName() const;
  std::string GetColumnNames() const;
  std::string GetPrivilegeNames() const;
  std::string GetPrivilegeLetters() const;
  std::string GetGranteeTypeText() const;
  std::string GetObjectTypeText() const;

 private:
  std::string Statement(bool grant) const;
};

// Name lists that two tables may share, so that equal names get equal ids on both sides.
struct TPrivilegeNames {
  std::vector<std::string> Names;
  std::map<std::string, int> NameIndex;
};

// The privileges of one structure, with interned names.
class TUserPrivilegesTable {
 public:
  TUserPrivilegesTable();

  TObjs* Owner = nullptr;
  std::vector<std::unique_ptr<TUserPrivilegeRec>> Records;

  bool SharedNames() const { return shared_; }
  const std::vector<std::string>& Names() const { return names_->Names; }
  void Clear();
  // Ids are plain ints: the 16-bit ids of old ran out past 32,767 names.
  int GetNameId(const std::string& name);
  int AddPrivilege(const std::string& grantee, const std::string& grantor, int object_type, int grantee_type,
                   bool grant_option, const std::string& privilege_code, const std::string& column_name,
                   const std::string& object_name);
  // Keys in sorted order, each with its record.
  std::multimap<std::string, TUserPrivilegeRec*> GetKeyList() const;
  void DeleteRecord(int index);
  void MergeRecords();
  void ShareNameLists(std::shared_ptr<TPrivilegeNames> names);
  std::shared_ptr<TPrivilegeNames> NameLists() const { return names_; }

  std::string FormatName(const std::string& name) const;
  TIBSQLServerVersionType GetServerVersion() const;

 private:
  std::shared_ptr<TPrivilegeNames> names_;
  bool shared_ = false;
};

// The object a privilege names, by RDB$USER_TYPE or RDB$OBJECT_TYPE number; nullptr when none.
TDbObj* FindPrivilegeObject(const TObjs& container, const std::string& name, int type);

}  // namespace dbc

namespace dbc {

// A GRANT of an extracted script: the privileges of one grantee on one object, merged from the
// catalog's rows.
struct ExtractedGrant {
  enum Bit : unsigned {
    kSelect = 1,
    kInsert = 2,
    kUpdate = 4,
    kDelete = 8,
    kReferences = 16,
    kExecute = 32,
    kMember = 64,
    kEncrypt = 128,
    kUsage = 256,
    kDefaultRole = 16384,
  };
  std::string grantee;
  std::string object;
  int grant_option = 0;  // 1 WITH GRANT OPTION, 2 WITH ADMIN OPTION
  int grantee_type = 0;  // RDB$USER_TYPE
  int object_type = 0;   // RDB$OBJECT_TYPE
  unsigned bits = 0;
  std::vector<std::string> update_columns;
  std::vector<std::string> reference_columns;

  bool SameTarget(const ExtractedGrant& other) const {
    return grantee == other.grantee && object == other.object && grant_option == other.grant_option &&
           grantee_type == other.grantee_type;
  }
};

// The GRANT statement; user_and_role_words names the grantee's kind for users and roles too.
std::string ExtractedGrantSQL(const ExtractedGrant& grant, const DdlStyle& style, bool user_and_role_words);
// GRANT CREATE, ALTER ANY or DROP ANY of a class of objects from the catalog's privilege letter
// (C, L, O); empty for another letter or a type that is no class.
std::string ExtractedDdlGrantSQL(char privilege, int object_type, int grantee_type,
                                 const std::string& grantee, const DdlStyle& style);

}  // namespace dbc
