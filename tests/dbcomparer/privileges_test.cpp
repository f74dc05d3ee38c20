/*
 * Feeds single privilege rows into a table and checks the GRANT and REVOKE statements that come
 * out. Rows for the same grantee and object are first merged into as few statements as possible,
 * and the key list then gives the records to write. The remaining tests look at unmerged rows,
 * skipped rows and the name ids that two tables can share.
 */
#include <gtest/gtest.h>

#include "dbcomparer/model/containers.h"

namespace dbc {
namespace {

// Merging has to come before the key list is read, otherwise the texts would not be the combined
// ones. It changes the table passed in.
std::vector<std::string> Grants(TUserPrivilegesTable& table) {
  table.MergeRecords();
  std::vector<std::string> texts;
  for (const auto& [key, record] : table.GetKeyList()) {
    texts.push_back(record->GetGrantSQL());
  }
  return texts;
}

class Privileges : public ::testing::Test {
 protected:
  Privileges() { objs_.ServerOptions.SQLServerVersion = TIBSQLServerVersionType::st_Firebird_30; }
  TObjs objs_;
  TUserPrivilegesTable& table() { return objs_.Privileges; }
};

TEST_F(Privileges, WholeObjectPrivilegesMergeInKeywordOrder) {
  table().AddPrivilege("CLERK", "SYSDBA", 0, 8, false, "I", "", "GOODS");
  table().AddPrivilege("CLERK", "SYSDBA", 0, 8, false, "S", "", "GOODS");
  // The same SELECT from a second grantor adds no statement and no repeated keyword. SELECT also
  // comes first in the text although INSERT was added first.
  table().AddPrivilege("CLERK", "OTHER", 0, 8, false, "S", "", "GOODS");
  EXPECT_EQ(Grants(table()), (std::vector<std::string>{"GRANT SELECT, INSERT ON GOODS TO CLERK"}));
}

TEST_F(Privileges, ColumnPrivilegesMergeOnlyWithEqualSets) {
  table().AddPrivilege("CLERK", "SYSDBA", 0, 8, false, "U", "PRICE", "GOODS");
  table().AddPrivilege("CLERK", "SYSDBA", 0, 8, false, "U", "NAME", "GOODS");
  // Three column rows become one UPDATE list in the order they were added. ORDER is a reserved
  // word and is the only one quoted.
  table().AddPrivilege("CLERK", "SYSDBA", 0, 8, false, "U", "ORDER", "GOODS");
  // The grant option keeps this row apart; merged with the others, it would pass the option on to
  // UPDATE too.
  table().AddPrivilege("CLERK", "SYSDBA", 0, 8, true, "S", "", "GOODS");
  const auto grants = Grants(table());
  ASSERT_EQ(grants.size(), 2u);
  EXPECT_EQ(grants[0], "GRANT UPDATE (PRICE, NAME, \"ORDER\") ON GOODS TO CLERK");
  EXPECT_EQ(grants[1], "GRANT SELECT ON GOODS TO CLERK WITH GRANT OPTION");
}

TEST_F(Privileges, StatementForms) {
  // Role membership has no ON part, type 21 yields CREATE TABLE but ALTER ANY TABLE, and an
  // unknown type is written as a comment in place of the object.
  const struct {
    int object_type;
    int grantee_type;
    const char* code;
    const char* object;
    const char* grant;
    const char* revoke;
  } cases[] = {
      {13, 8, "M", "CLERK", "GRANT CLERK TO IVAN", "REVOKE CLERK FROM IVAN"},
      {5, 13, "X", "CALC", "GRANT EXECUTE ON PROCEDURE CALC TO ROLE IVAN",
       "REVOKE EXECUTE ON PROCEDURE CALC FROM ROLE IVAN"},
      {21, 8, "L", "", "GRANT ALTER ANY TABLE TO IVAN", "REVOKE ALTER ANY TABLE FROM IVAN"},
      {21, 8, "C", "", "GRANT CREATE TABLE TO IVAN", "REVOKE CREATE TABLE FROM IVAN"},
      {14, 2, "G", "GEN", "GRANT USAGE ON SEQUENCE GEN TO TRIGGER IVAN",
       "REVOKE USAGE ON SEQUENCE GEN FROM TRIGGER IVAN"},
      {40, 8, "S", "X", "GRANT SELECT /* Unknown object type: 40 */ TO IVAN",
       "REVOKE SELECT /* Unknown object type: 40 */ FROM IVAN"},
  };
  for (const auto& c : cases) {
    // A table for each case makes Records[0] the row just added. No merge is run, so the text
    // comes from that single row.
    TUserPrivilegesTable own;
    own.Owner = &objs_;
    own.AddPrivilege("IVAN", "SYSDBA", c.object_type, c.grantee_type, false, c.code, "", c.object);
    EXPECT_EQ(own.Records[0]->GetGrantSQL(), c.grant);
    EXPECT_EQ(own.Records[0]->GetRevokeSQL(), c.revoke);
  }
}

TEST_F(Privileges, UsageOnADomainIsSkippedAndNamesAreCaseSensitive) {
  // -1 means that no record was added.
  EXPECT_EQ(table().AddPrivilege("IVAN", "SYSDBA", 9, 8, false, "G", "", "D_MONEY"), -1);
  EXPECT_NE(table().GetNameId("Ivan"), table().GetNameId("IVAN"));
  EXPECT_EQ(table().GetNameId(""), 0);
}

TEST_F(Privileges, SharedNameListsGiveEqualIdsOnBothSides) {
  TUserPrivilegesTable other;
  // Both tables now draw ids from one list, so equal names can be matched by id across the two
  // sides.
  other.ShareNameLists(table().NameLists());
  const int id = table().GetNameId("IVAN");
  EXPECT_EQ(other.GetNameId("IVAN"), id);
  other.Clear();  // a borrower leaves the shared names alone
  EXPECT_EQ(table().GetNameId("IVAN"), id);
}

}  // namespace
}  // namespace dbc
