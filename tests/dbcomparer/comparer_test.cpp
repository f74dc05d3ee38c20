// Whole comparisons of two structures built in code: the script the comparer writes runs on a
// database holding the old structure and leaves the new one.
#include <gtest/gtest.h>

#include "database_helpers.h"
#include "dbcomparer/compare/comparer.h"
#include "dbcomparer/model/constraint.h"
#include "dbcomparer/model/domain.h"
#include "dbcomparer/model/index.h"
#include "dbcomparer/model/routine.h"
#include "dbcomparer/model/table.h"
#include "dbcomparer/model/view.h"
#include "fb_test.h"
#include "structure_builders.h"

namespace dbc {
namespace {

using namespace dbc::testing;
using Rows = std::vector<std::string>;

// Test fixture for whole comparisons, with master_ as the new structure and target_ as the old
// one. Compare reads both and writes into exec_; CompareAndApply then runs the result on the test
// database. The models and the database are separate, so a test that starts from an old structure
// must also create it with CreateOld.
class Comparer : public testsupport::FbTest {
 protected:
  Comparer() {
    PrepareSide(master_.Container(), true);
    PrepareSide(target_.Container(), false);
    comparer_.DatabaseType = TDatabaseType::dbInterBase;
    comparer_.IBServerOptions.SQLServerVersion = TIBSQLServerVersionType::st_Firebird_30;
    comparer_.SetDBStructureMaster(&master_);
    comparer_.SetDBStructureTarget(&target_);
    comparer_.SetSQLExec(&exec_);
    // Errors are collected instead of failing at once, so a test that expects a clean run has to
    // check that errors_ is empty.
    comparer_.OnErrorMessage = [this](const std::string& text) { errors_.push_back(text); };
  }
  TObjs& Old() { return target_.Container(); }
  TObjs& New() { return master_.Container(); }

  void Run(const std::string& sql) {
    SCOPED_TRACE(sql);
    db_.Execute({sql});
  }
  // Runs the objects in the order the caller lists them, which has to put a table before the
  // views, constraints and indices that use it.
  void CreateOld(std::initializer_list<const TDbObj*> objects) {
    for (const TDbObj* object : objects) {
      Run(object->Ddl().GetCreateSQL());
    }
  }
  // Compares and runs the script's statements in order.
  void CompareAndApply() {
    comparer_.Compare();
    // These are the statements meant for the server, without the script's head: the collation test
    // gets just its three DROP statements from here, although NoConnect is off.
    for (const std::string& text : StatementsToRun(exec_)) {
      Run(text);
    }
  }
  Rows Script() {
    Rows lines;
    exec_.GetScript(lines, false);
    return lines;
  }
  // Compares whole lines, so the text must carry the terminator where the script writes one, as in
  // "RECONNECT;", and none on the first line of a longer statement, as in "CREATE PROCEDURE
  // INNER_P".
  bool ScriptHas(const std::string& line) {
    const Rows lines = Script();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  Rows Query(const std::string& sql) { return testsupport::QueryRows(db_.path(), sql); }

  TTblData* Table(TObjs& objs, const std::string& name, std::initializer_list<const char*> columns) {
    auto table = std::make_unique<TTblData>(&objs);
    table->Name = name;
    for (const char* column : columns) {
      table->AddField(IntColumn(objs, column));
    }
    return objs.Add(std::move(table));
  }
  // The select text is stored as it is given. What the view reads has to be stated by the test
  // through AddDependency, and the column list has to match the select in number and order.
  TViwData* View(TObjs& objs, const std::string& name, std::initializer_list<const char*> columns,
                 const std::string& select) {
    auto view = std::make_unique<TViwData>(&objs);
    view->Name = name;
    for (const char* column : columns) {
      view->AddColumn(IntColumn(objs, column));
    }
    view->SetSource(select);
    return objs.Add(std::move(view));
  }
  // Inputs and outputs are INTEGER throughout. The body starts at BEGIN, since the header is made
  // from the name and the two lists.
  TPrcData* Procedure(TObjs& objs, const std::string& name, std::initializer_list<const char*> inputs,
                      std::initializer_list<const char*> outputs, const std::string& body) {
    auto procedure = std::make_unique<TPrcData>(&objs);
    procedure->Name = name;
    for (const char* input : inputs) {
      procedure->AddInput(IntColumn(objs, input));
    }
    for (const char* output : outputs) {
      procedure->AddOutput(IntColumn(objs, output));
    }
    procedure->Source = body;
    return objs.Add(std::move(procedure));
  }

  // The comparer holds pointers to the three members above it, so it is declared after them and
  // destroyed before them.
  TDBStructure master_;
  TDBStructure target_;
  TIBSQLExec exec_;
  TDBComparer comparer_;
  Rows errors_;
};

TEST_F(Comparer, IdenticalStructuresGiveOnlyTheHead) {
  Table(Old(), "T", {"A"});
  Table(New(), "T", {"A"});
  Old().ConnectionOptions.DatabaseName = "shop.fdb";
  comparer_.Compare();
  EXPECT_EQ(Script(), (Rows{"SET NAMES UTF8;", "", "SET SQL DIALECT 3;", "",
                            "CONNECT 'shop.fdb' USER 'SYSDBA';", "", "SET AUTODDL ON;", ""}));
  EXPECT_TRUE(comparer_.Actions().empty());
  EXPECT_EQ(comparer_.PrivilegeStatementCount(), 0);
  comparer_.IBServerOptions.IBCompareOptions.NoConnect = true;
  // The second run uses the same executor, which still holds the head from the first, so an empty
  // list shows both that NoConnect leaves the head out and that Compare clears earlier statements.
  comparer_.Compare();
  EXPECT_TRUE(exec_.Statements.empty());
}

// Neither structure is set, yet one message is expected: the check stops at the target and does
// not go on to the master.
TEST_F(Comparer, MissingStructuresAreReportedTargetFirst) {
  TDBComparer lonely;
  Rows errors;
  lonely.OnErrorMessage = [&](const std::string& text) { errors.push_back(text); };
  lonely.Compare();
  EXPECT_EQ(errors, (Rows{"TDBComparer(DBComparer): property DBStructureTarget not assigned."}));
  EXPECT_EQ(lonely.SQLExec(), nullptr);
}

// The server will not drop QTY while the view and the procedure read it. The script therefore has
// to release both, drop the column and bring them back in their new form.
TEST_F(Comparer, ADroppedColumnRecreatesTheViewAndProcedureThatUseIt) {
  TTblData* const old_t = Table(Old(), "GOODS", {"ID", "QTY"});
  TViwData* const old_v = View(Old(), "V_GOODS", {"ID", "QTY"}, "SELECT ID, QTY FROM GOODS");
  TPrcData* const old_p =
      Procedure(Old(), "GOODS_QTY", {}, {"TOTAL"},
                "BEGIN\r\n  SELECT SUM(QTY) FROM GOODS INTO :TOTAL;\r\n  SUSPEND;\r\nEND");
  TDbObj::AddDependency(&Old(), old_v, old_t, "ID");
  // This dependency and the procedure's one below it are what tie the two objects to the dropped
  // column; the one on ID alone concerns a column that stays.
  TDbObj::AddDependency(&Old(), old_v, old_t, "QTY");
  TDbObj::AddDependency(&Old(), old_p, old_t, "QTY");
  CreateOld({old_t, old_v, old_p});

  TTblData* const new_t = Table(New(), "GOODS", {"ID"});
  TViwData* const new_v = View(New(), "V_GOODS", {"ID"}, "SELECT ID FROM GOODS");
  TPrcData* const new_p =
      Procedure(New(), "GOODS_QTY", {}, {"TOTAL"},
                "BEGIN\r\n  SELECT COUNT(ID) FROM GOODS INTO :TOTAL;\r\n  SUSPEND;\r\nEND");
  TDbObj::AddDependency(&New(), new_v, new_t, "ID");
  TDbObj::AddDependency(&New(), new_p, new_t, "ID");
  Run("INSERT INTO GOODS VALUES (1, 5)");
  CompareAndApply();
  EXPECT_TRUE(errors_.empty());
  EXPECT_TRUE(ScriptHas("/****" + std::string(17, ' ') + "Deactivating dependencies of objects" +
                        std::string(17, ' ') + "****/"));
  EXPECT_EQ(Query("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'V_GOODS'"),
            (Rows{"ID"}));
  // With the row (1, 5) the old body would sum QTY to 5, while the new one counts IDs and gives 1,
  // so the value tells which body is in place.
  EXPECT_EQ(Query("SELECT TOTAL FROM GOODS_QTY"), (Rows{"1"}));
  EXPECT_EQ(Query("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'GOODS'"), (Rows{"1"}));
  // Three objects changed: the table, the view and the procedure.
  EXPECT_EQ(comparer_.Actions().size(), 3u);
}

// The caller is added before the routine it calls. Creating both with empty bodies first lets
// either body refer to the other routine, whatever the order, and the bodies follow as ALTER
// statements.
TEST_F(Comparer, NewRoutinesAreCreatedEmptyAndThenGivenTheirBodies) {
  TPrcData* const caller = Procedure(New(), "OUTER_P", {}, {"R"},
                                     "BEGIN\r\n  SELECT R FROM INNER_P INTO :R;\r\n  SUSPEND;\r\nEND");
  TPrcData* const callee = Procedure(New(), "INNER_P", {}, {"R"}, "BEGIN\r\n  R = 7;\r\n  SUSPEND;\r\nEND");
  TDbObj::AddDependency(&New(), caller, callee, {});
  CompareAndApply();
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(Query("SELECT R FROM OUTER_P"), (Rows{"7"}));
  EXPECT_TRUE(ScriptHas("CREATE PROCEDURE INNER_P"));
  EXPECT_TRUE(ScriptHas("ALTER PROCEDURE INNER_P"));
  // Routine bodies contain semicolons, so the script has to switch its terminator before them or a
  // runner would cut a body at its first statement.
  EXPECT_TRUE(ScriptHas("SET TERM ^ ;"));
}

TEST_F(Comparer, RenamedConstraintsAndADescendingIndex) {
  TTblData* const old_t = Table(Old(), "T", {"ID", "CODE"});
  // Firebird accepts a primary key only on columns that are NOT NULL, so ID is marked on both
  // sides.
  old_t->Fields[0]->NotNull = true;
  auto old_pk = std::make_unique<TCtrData>(&Old());
  old_pk->Name = "PK_OLD";
  old_pk->SetConstraintType(TConstraintType::PrimaryKey);
  old_pk->TableName = "T";
  old_pk->KeyColumns = {"ID"};
  // Add takes the object over and leaves old_pk empty, so the returned pointer is the one to pass
  // to CreateOld.
  TCtrData* const pk = Old().Add(std::move(old_pk));
  auto old_ix = std::make_unique<TIdxData>(&Old());
  old_ix->Name = "IX_CODE";
  old_ix->TableName = "T";
  old_ix->IndexColumns = {"CODE"};
  TIdxData* const ix = Old().Add(std::move(old_ix));
  CreateOld({old_t, pk, ix});

  TTblData* const new_t = Table(New(), "T", {"ID", "CODE"});
  new_t->Fields[0]->NotNull = true;
  auto new_pk = std::make_unique<TCtrData>(&New());
  new_pk->Name = "PK_NEW";
  new_pk->SetConstraintType(TConstraintType::PrimaryKey);
  new_pk->TableName = "T";
  new_pk->KeyColumns = {"ID"};
  New().Add(std::move(new_pk));
  auto new_ix = std::make_unique<TIdxData>(&New());
  new_ix->Name = "IX_CODE";
  new_ix->TableName = "T";
  new_ix->IndexColumns = {"CODE"};
  new_ix->Descending = true;
  New().Add(std::move(new_ix));
  CompareAndApply();
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(
      Query("SELECT TRIM(RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = 'T' "
            "AND RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"),
      (Rows{"PK_NEW"}));
  // The catalog marks a descending index with type 1. The name and column are unchanged, so
  // direction is the sole difference that can have caused the rebuild.
  EXPECT_EQ(Query("SELECT RDB$INDEX_TYPE FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_CODE'"), (Rows{"1"}));
  EXPECT_TRUE(ScriptHas("RECONNECT;"));
}

TEST_F(Comparer, PrivilegesAreRevokedAndGrantedOnlyWhereTheyDiffer) {
  TTblData* const old_t = Table(Old(), "T", {"A"});
  Table(New(), "T", {"A"});
  CreateOld({old_t});
  // Both sides must look names up in the same lists for their privileges to be comparable, so the
  // lists are shared before the first privilege is added.
  New().Privileges.ShareNameLists(Old().Privileges.NameLists());
  for (TObjs* objs : {&Old(), &New()}) {
    objs->Privileges.AddPrivilege("KEEP", "SYSDBA", 0, 8, false, "S", "", "T");
  }
  Old().Privileges.AddPrivilege("GONE", "SYSDBA", 0, 8, false, "U", "", "T");
  New().Privileges.AddPrivilege("COMES", "SYSDBA", 0, 8, false, "I", "", "T");
  // The grants are made on the server too, so that REVOKE has a right to take away and KEEP can be
  // seen to remain.
  Run("GRANT SELECT ON T TO KEEP");
  Run("GRANT UPDATE ON T TO GONE");
  CompareAndApply();
  EXPECT_TRUE(errors_.empty());
  // KEEP is equal on both sides and costs nothing; GONE needs one REVOKE and COMES one GRANT,
  // which makes 2.
  EXPECT_EQ(comparer_.PrivilegeStatementCount(), 2);
  EXPECT_TRUE(ScriptHas("REVOKE UPDATE ON T FROM GONE;"));
  EXPECT_TRUE(ScriptHas("GRANT INSERT ON T TO COMES;"));
  // The owner's own rights on the table are also in this catalog table and are filtered out.
  EXPECT_EQ(Query("SELECT TRIM(RDB$USER) || ':' || TRIM(RDB$PRIVILEGE) FROM RDB$USER_PRIVILEGES "
                  "WHERE RDB$RELATION_NAME = 'T' AND RDB$USER <> 'SYSDBA' ORDER BY 1"),
            (Rows{"COMES:I", "KEEP:S"}));
}

TEST_F(Comparer, ExcludedKindsAreLeftAlone) {
  Table(Old(), "OLD_ONLY", {"A"});
  Table(New(), "NEW_ONLY", {"A"});
  // Clears the table bit alone, so the two unmatched tables should cause neither a DROP nor a
  // CREATE. NoConnect removes the head as well, which lets the test ask for an empty list.
  comparer_.CompareObjects &= ~CmpObjBit(TCmpObjType::coTable);
  comparer_.IBServerOptions.IBCompareOptions.NoConnect = true;
  comparer_.Compare();
  EXPECT_TRUE(exec_.Statements.empty());
}

// V1 reads V2 and V2 reads V1, so no order of creation can work. The comparison has to end with a
// warning, and its script is not run.
TEST_F(Comparer, ViewsThatUseEachOtherLeaveAWarning) {
  TViwData* const first = View(New(), "V1", {"A"}, "SELECT A FROM V2");
  TViwData* const second = View(New(), "V2", {"A"}, "SELECT A FROM V1");
  TDbObj::AddDependency(&New(), first, second, {});
  TDbObj::AddDependency(&New(), second, first, {});
  comparer_.Compare();
  ASSERT_FALSE(comparer_.Warnings().empty());
  EXPECT_EQ(comparer_.Warnings()[0].Kind, warning::kViewCycle);
}

// The outer view is both added first and first by name, so neither of those orders would do; the
// dependency alone puts Z_INNER before it.
TEST_F(Comparer, ViewsAreCreatedAfterTheViewsTheyUse) {
  Table(New(), "T", {"A"});
  TViwData* const outer = View(New(), "A_OUTER", {"A"}, "SELECT A FROM Z_INNER");
  TViwData* const inner = View(New(), "Z_INNER", {"A"}, "SELECT A FROM T");
  TDbObj::AddDependency(&New(), outer, inner, {});
  TDbObj::AddDependency(&New(), inner, New().FindTable("T"), "A");
  CompareAndApply();
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(Query("SELECT COUNT(*) FROM A_OUTER"), (Rows{"0"}));
}

// An older server keeps a collation made from a collation of the database under that base's name:
// each is made after its base and dropped before it.
TEST_F(Comparer, CollationsFollowTheCollationsTheyAreMadeFrom) {
  // The three form a chain, A_CI_AI on M_CI on Z_PAD, listed from the dependent end. Creating them
  // in list or name order would fail at the first one.
  const auto collations = [](TObjs& objs) {
    for (const auto& [name, base, attributes] : {std::tuple{"A_CI_AI", "M_CI", 7}, std::tuple{"M_CI", "Z_PAD", 3},
                                                 std::tuple{"Z_PAD", "WIN1251_UA", 1}}) {
      auto made = std::make_unique<TCollateData>(&objs);
      made->Name = name;
      made->CharsetName = "WIN1251";
      made->BaseCollation = base;
      made->Attributes = attributes;
      objs.Add(std::move(made));
    }
  };
  comparer_.CompareObjects |= CmpObjBit(TCmpObjType::coCollation);
  collations(New());
  CompareAndApply();
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(
      Query("SELECT COUNT(*) FROM RDB$COLLATIONS WHERE RDB$COLLATION_NAME IN ('A_CI_AI', 'M_CI', 'Z_PAD')"),
      (Rows{"3"}));
  // The other direction: with the new side empty and the chain in the old one, each collation has
  // to go. This time the statements are compared as text and not run.
  New().Clear();
  collations(Old());
  comparer_.Compare();
  EXPECT_EQ(StatementsToRun(exec_),
            (Rows{"DROP COLLATION A_CI_AI", "DROP COLLATION M_CI", "DROP COLLATION Z_PAD"}));
}

}  // namespace
}  // namespace dbc
