/*
 * Builds small structures in memory and checks what the comparison decides for each object:
 * create, drop, alter, recreate or a description change only. The comparing tests share one order:
 * prepare both sides, fill them, add the dependencies, call LinkSides, then CalculateAll, and only
 * then read the states. The last two tests run no comparison; they check the keys and statements
 * that single objects write under different server options.
 */
#include <gtest/gtest.h>

#include "dbcomparer/model/constraint.h"
#include "dbcomparer/model/exception.h"
#include "dbcomparer/model/table.h"
#include "dbcomparer/model/trigger.h"
#include "dbcomparer/model/view.h"
#include "structure_builders.h"

namespace dbc {
namespace {

using namespace dbc::testing;

// Holds the two sides of one comparison. The second argument of PrepareSide marks the master,
// which describes the wanted structure, while the target is the one to be changed: an object found
// only on the master is created, and one found only on the target is dropped.
class ObjectStates : public ::testing::Test {
 protected:
  ObjectStates() {
    PrepareSide(master_, true);
    PrepareSide(target_, false);
  }
  // Names the object before handing it over. The container takes ownership, so the returned
  // pointer is only borrowed and must not be deleted or used after the container is gone.
  template <class T>
  T* Add(TObjs& objs, const std::string& name) {
    auto object = std::make_unique<T>(&objs);
    object->Name = name;
    return objs.Add(std::move(object));
  }
  TObjs master_;
  TObjs target_;
};

TEST_F(ObjectStates, OutcomesOfAComparison) {
  Add<TExcData>(master_, "NEW_ONLY");
  Add<TExcData>(target_, "OLD_ONLY");
  Add<TExcData>(master_, "Mixed");
  Add<TExcData>(target_, "MIXED");  // names differ in case: never paired
  // Same name with a different message text: the two are paired and both sides must report an
  // alter.
  Add<TExcData>(master_, "CHANGED")->Message = "new";
  Add<TExcData>(target_, "CHANGED")->Message = "old";
  // Only the description differs, which must not count as an alter. The target object carries the
  // osDescription state instead, and the master writes the COMMENT statement.
  Add<TExcData>(master_, "DESCRIBED")->Description = "new text";
  Add<TExcData>(target_, "DESCRIBED");
  LinkSides(master_, target_);
  CalculateAll(master_, target_);

  EXPECT_TRUE(master_.FindException("NEW_ONLY")->IsCreate());
  EXPECT_TRUE(target_.FindException("OLD_ONLY")->IsDrop());
  EXPECT_TRUE(master_.FindException("Mixed")->IsCreate());
  EXPECT_TRUE(target_.FindException("MIXED")->IsDrop());
  // The master gets its alter only from the target's mirror.
  EXPECT_TRUE(master_.FindException("CHANGED")->IsAlter());
  EXPECT_TRUE(target_.FindException("CHANGED")->IsAlter());
  const TExcData* const described = target_.FindException("DESCRIBED");
  EXPECT_FALSE(described->IsAlter());
  EXPECT_TRUE(described->Has(osDescription));
  EXPECT_EQ(master_.FindException("DESCRIBED")->Ddl().GetDescriptionText(true),
            "COMMENT ON EXCEPTION DESCRIBED IS\r\n'new text';");
}

// GOODS is missing from the master, so it is dropped. What matters is how the objects depending on
// it react: those that vanish with the table must not be recreated, the others must.
TEST_F(ObjectStates, DroppedTableRecreatesForeignDependantsButNotItsOwnTriggers) {
  auto* const table = Add<TTblData>(target_, "GOODS");
  table->AddField(IntColumn(target_, "ID"));
  auto own = std::make_unique<TTrgData>(&target_);
  own->Name = "GOODS_BI";
  // The relation name is the only thing that sets the two triggers apart. Both get the same
  // dependency on the table below, but only this one belongs to it and ends up in its Triggers
  // list.
  own->SetRelationName("GOODS");
  TTrgData* const own_trigger = target_.Add(std::move(own));
  auto other = std::make_unique<TTrgData>(&target_);
  other->Name = "SALES_BI";
  TTrgData* const other_trigger = target_.Add(std::move(other));
  auto* const view = Add<TViwData>(target_, "V_GOODS");
  TDbObj::AddDependency(&target_, own_trigger, table, {});
  TDbObj::AddDependency(&target_, other_trigger, table, {});
  // The last argument names the column used. The triggers above pass an empty one, so they depend
  // on the table as a whole.
  TDbObj::AddDependency(&target_, view, table, "ID");
  LinkSides(master_, target_);
  CalculateAll(master_, target_);

  ASSERT_EQ(table->Triggers.size(), 1u);
  EXPECT_TRUE(table->IsDrop());
  EXPECT_FALSE(own_trigger->IsRecreate());
  EXPECT_TRUE(other_trigger->IsRecreate());
  // The view uses the column, which goes with the table.
  EXPECT_TRUE(table->Fields[0]->IsDrop());
  EXPECT_TRUE(view->IsRecreate());
}

// The first pass leaves the type at VARCHAR(20) and changes only nullability, so the table is
// altered and the view stays. The second also widens the column to 40, and the view that reads it
// must be recreated.
TEST_F(ObjectStates, ColumnChangesRecreateDependantsUnlessOnlyDefaultOrNullability) {
  for (const bool type_change : {false, true}) {
    // The loop uses containers of its own rather than the fixture's, so states calculated in the
    // first pass cannot leak into the second.
    TObjs master;
    TObjs target;
    PrepareSide(master, true);
    PrepareSide(target, false);
    auto old_table = std::make_unique<TTblData>(&target);
    old_table->Name = "T";
    old_table->AddField(VarcharColumn(target, "NAME", 20));
    TTblData* const old_t = target.Add(std::move(old_table));
    auto new_table = std::make_unique<TTblData>(&master);
    new_table->Name = "T";
    TFldData* const changed = new_table->AddField(VarcharColumn(master, "NAME", type_change ? 40 : 20));
    // Set in both passes, so the table has a difference to alter even when the types are equal.
    changed->NotNull = true;
    master.Add(std::move(new_table));
    auto view = std::make_unique<TViwData>(&target);
    view->Name = "V";
    TViwData* const v = target.Add(std::move(view));
    TDbObj::AddDependency(&target, v, old_t, "NAME");
    LinkSides(master, target);
    CalculateAll(master, target);
    EXPECT_TRUE(old_t->IsAlter());
    EXPECT_EQ(v->IsRecreate(), type_change) << type_change;
  }
}

// The key grows from (A) to (A, B). A changed constraint is not altered: the target's is dropped
// and the master's created, and the foreign key resting on the old one has to be recreated as
// well.
TEST_F(ObjectStates, ChangedPrimaryKeyIsRecreatedWithItsForeignKeys) {
  auto* const old_pk = Add<TCtrData>(target_, "PK_T");
  old_pk->SetConstraintType(TConstraintType::PrimaryKey);
  old_pk->TableName = "T";
  old_pk->KeyColumns = {"A"};
  auto* const fk = Add<TCtrData>(target_, "FK_U");
  fk->SetConstraintType(TConstraintType::ForeignKey);
  fk->TableName = "U";
  // This dependency alone ties FK_U to the key; the foreign key sits on another table, U.
  TDbObj::AddDependency(&target_, fk, old_pk, {});
  auto* const new_pk = Add<TCtrData>(master_, "PK_T");
  new_pk->SetConstraintType(TConstraintType::PrimaryKey);
  new_pk->TableName = "T";
  new_pk->KeyColumns = {"A", "B"};
  LinkSides(master_, target_);
  CalculateAll(master_, target_);
  EXPECT_TRUE(old_pk->IsDrop());
  EXPECT_TRUE(new_pk->IsCreate());
  EXPECT_TRUE(new_pk->IsMasterSide());
  EXPECT_TRUE(fk->IsRecreate());
}

// An unnamed constraint has no name to be found by, so its key is built from the statement that
// would add it.
TEST_F(ObjectStates, UnnamedConstraintsAreKeyedByTheirText) {
  auto* const check = Add<TCtrData>(target_, "");
  check->SetConstraintType(TConstraintType::Check);
  check->TableName = "T";
  // The source keeps its leading blank, which separates it from the word CHECK in the key.
  check->Source = " (A > 0)";
  EXPECT_EQ(check->GetKey(), "116:ALTER TABLE T ADD CHECK (A > 0)");
  auto other = std::make_unique<TCtrData>(&target_);
  other->SetConstraintType(TConstraintType::Check);
  other->TableName = "T";
  other->Source = " (A < 9)";
  // The two conditions differ, (A > 0) against (A < 9), and so would the keys, yet IsSameObject
  // still accepts the pair. It must not be read as equality of the texts.
  EXPECT_TRUE(check->IsSameObject(other.get()));
  // A constraint can only be dropped by name, so the alternative caption supplies one when Name is
  // empty.
  check->AltCaption = "INTEG_7";
  EXPECT_EQ(check->Ddl().GetDropSQL(), "ALTER TABLE T DROP CONSTRAINT INTEG_7");
  auto pk = std::make_unique<TCtrData>(&target_);
  pk->SetConstraintType(TConstraintType::PrimaryKey);
  // The apostrophe checks the escaping: the name goes into a string literal below and must come
  // out as 'O''T'.
  pk->TableName = "O'T";
  EXPECT_EQ(pk->Ddl().GetDropSQL(), "");  // Firebird 3 refuses the system-table delete
  target_.ServerOptions.SQLServerVersion = TIBSQLServerVersionType::st_Firebird_25;
  EXPECT_EQ(
      pk->Ddl().GetDropSQL(),
      "Delete from Rdb$Relation_Constraints\r\nwhere Rdb$Relation_Name = 'O''T'\r\nand Rdb$Constraint_Type = "
      "'PRIMARY KEY'");
}

// One table and one column are described in each mode in turn. The text is built from the options
// at the moment of the call, so changing them between calls is enough.
TEST_F(ObjectStates, DescriptionFormsByMode) {
  auto* const table = Add<TTblData>(target_, "GOODS");
  table->Description = "it's stock";
  TFldData* const column = table->AddField(IntColumn(target_, "QTY"));
  column->Description = "pieces";
  auto& options = target_.ServerOptions;
  options.SQLServerVersion = TIBSQLServerVersionType::st_Firebird_25;
  EXPECT_EQ(
      table->Ddl().GetDescriptionSQL(),
      "UPDATE RDB$RELATIONS SET RDB$DESCRIPTION = \r\n'it''s stock'\r\nWHERE RDB$RELATION_NAME = 'GOODS'");
  EXPECT_EQ(column->Ddl().GetDescriptionSQL(),
            "UPDATE RDB$RELATION_FIELDS SET RDB$DESCRIPTION = \r\n'pieces'\r\nWHERE RDB$RELATION_NAME = "
            "'GOODS' AND "
            "RDB$FIELD_NAME = 'QTY'");
  // This form names the column and its table in a single statement, without touching the system
  // tables.
  options.IBCompareOptions.UpdateDescriptionMode = TUpdateDescriptionType::udDescribe;
  EXPECT_EQ(column->Ddl().GetDescriptionSQL(), "DESCRIBE FIELD QTY TABLE GOODS\r\n'pieces'");
  TDataBaseObj database(&target_);
  database.Description = "shop";
  // The describe mode has no form for a database, so the result is empty even though a description
  // is set. The comment mode below does have one.
  EXPECT_EQ(database.Ddl().GetDescriptionSQL(), "");
  options.IBCompareOptions.UpdateDescriptionMode = TUpdateDescriptionType::udComment;
  EXPECT_EQ(database.Ddl().GetDescriptionSQL(), "COMMENT ON DATABASE IS\r\n'shop'");
  // Firebird 3 refuses updates of its system tables: the comment form is written instead.
  options.IBCompareOptions.UpdateDescriptionMode = TUpdateDescriptionType::udSysTables;
  options.SQLServerVersion = TIBSQLServerVersionType::st_Firebird_30;
  // GetDescriptionText covers the table together with its columns, each statement closed by a
  // semicolon, whereas GetDescriptionSQL above gave one statement for one object.
  EXPECT_EQ(table->Ddl().GetDescriptionText(false),
            "COMMENT ON TABLE GOODS IS\r\n'it''s stock';\r\n\r\nCOMMENT ON COLUMN GOODS.QTY IS\r\n'pieces';");
  // With the description bit cleared from the object set, no statement is written, whatever the
  // mode.
  target_.ObjectSet &= ~CmpObjBit(TCmpObjType::coDescription);
  EXPECT_EQ(table->Ddl().GetDescriptionSQL(), "");
}

}  // namespace
}  // namespace dbc
