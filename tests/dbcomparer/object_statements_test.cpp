// Every statement the object kinds write runs on a real database holding the old object and must
// leave the new one there, as the system tables show it.
#include <gtest/gtest.h>

#include "dbcomparer/model/constraint.h"
#include "dbcomparer/model/domain.h"
#include "dbcomparer/model/exception.h"
#include "dbcomparer/model/generator.h"
#include "dbcomparer/model/index.h"
#include "dbcomparer/model/package.h"
#include "dbcomparer/model/role.h"
#include "dbcomparer/model/table.h"
#include "dbcomparer/model/trigger.h"
#include "dbcomparer/model/view.h"
#include "fb_test.h"
#include "structure_builders.h"

namespace dbc {
namespace {

using namespace dbc::testing;
using Rows = std::vector<std::string>;

// Holds two schema models beside a live database. A test usually fills old_ and calls CreateOld()
// so that the database matches it, fills new_, and calls Link() to pair the sides and work out the
// differences. It then compares the generated statements with expected texts, runs them, and reads
// the system tables through Query(). States such as IsAlter() or IsDrop() are read only after
// Link(), and statements that change an object need CreateOld() to have run first.
class ObjectStatements : public testsupport::FbTest {
 protected:
  ObjectStatements() {
    PrepareSide(new_, true);
    PrepareSide(old_, false);
  }

  // The trace adds the statement text to a failure reported while it runs, which matters where
  // statements run in a loop.
  void Run(const std::string& sql) {
    SCOPED_TRACE(sql);
    db_.Execute({sql});
  }
  // Creates every old object in the database, in the order added.
  void CreateOld() {
    // Because the order is kept, a test has to add a table before its triggers, indices and views,
    // and a domain before the table that uses it.
    for (const auto& object : old_.Objects) {
      Run(object->Ddl().GetCreateSQL());
    }
  }
  // Fill both sides before calling this. Pairing comes first, since the differences are worked out
  // between paired objects.
  void Link() {
    LinkSides(new_, old_);
    CalculateAll(new_, old_);
  }
  // Each row comes back as one string, with its columns joined by a bar and NULL shown as <null>.
  // The query is given the database path, not the attachment that Run() uses.
  Rows Query(const std::string& sql) { return testsupport::QueryRows(db_.path(), sql); }

  // The container takes over the object, and the returned pointer lets the caller go on filling it
  // in place.
  template <class T>
  T* Add(TObjs& objs, const std::string& name) {
    auto object = std::make_unique<T>(&objs);
    object->Name = name;
    return objs.Add(std::move(object));
  }
  // The NOT NULL column gives the table the one column CREATE TABLE asks for, and lets ID serve as
  // a primary key later.
  TTblData* Table(TObjs& objs, const std::string& name) {
    TTblData* const table = Add<TTblData>(objs, name);
    table->AddField(IntColumn(objs, "ID"))->NotNull = true;
    return table;
  }

  TObjs new_;
  TObjs old_;
};

// Widens ID and NAME, adds NOTE in front and drops QTY with one statement per change, so the table
// is never dropped and created again.
TEST_F(ObjectStatements, TableColumnsChangeInPlace) {
  TTblData* const old_t = Table(old_, "GOODS");
  old_t->AddField(VarcharColumn(old_, "NAME", 10));
  old_t->AddField(IntColumn(old_, "QTY"));
  CreateOld();

  // Built without Table(), because that helper would put ID first and NOTE has to lead here.
  TTblData* const new_t = Add<TTblData>(new_, "GOODS");
  TFldData* const note = new_t->AddField(VarcharColumn(new_, "NOTE", 5));
  TFldData* const id = new_t->AddField(BigintColumn(new_, "ID"));
  id->NotNull = true;
  TFldData* const name = new_t->AddField(VarcharColumn(new_, "NAME", 20));
  name->NotNull = true;
  name->DefaultSource = "'none'";
  Link();
  ASSERT_TRUE(old_t->IsAlter());
  EXPECT_TRUE(HasDiff(old_t->Differences, diff::kColumns));

  EXPECT_TRUE(TFldData::IsSafeTypeChange(*old_t->FindField("ID"), *id));
  EXPECT_TRUE(TFldData::IsSafeTypeChange(*old_t->FindField("NAME"), *name));
  EXPECT_FALSE(TFldData::IsSafeTypeChange(*name, *old_t->FindField("NAME")));  // narrowing
  // Exact numbers change in place only where the server takes it: no digit lost on either side of
  // the point and no narrower storage.
  const struct {
    // Digits before the point are precision minus scale. From 9,2 to 12,4 they grow from 7 to 8
    // and the scale from 2 to 4, so the change is safe. From 9,2 to 9,4 they shrink from 7 to 5,
    // so it is not. From 18,4 to 18,2 two decimals would be lost. In the last row the digits would
    // fit, but the change from raw type 27 to 16 is still refused.
    int from_raw, from_precision, from_scale, to_raw, to_precision, to_scale;
    bool safe;
  } numbers[] = {
      {8, 9, 2, 16, 18, 2, true},  {7, 4, 2, 8, 9, 2, true},     {8, 9, 2, 16, 12, 4, true},
      {16, 18, 4, 8, 9, 2, false}, {8, 9, 2, 8, 9, 4, false},    {16, 18, 4, 16, 18, 2, false},
      {16, 18, 2, 8, 9, 2, false}, {27, 15, 2, 27, 15, 2, true}, {27, 15, 2, 16, 18, 2, false},
  };
  for (const auto& n : numbers) {
    auto from = Column(old_, "N", ftype::kNumeric, n.from_raw);
    from->Precision = n.from_precision;
    from->Scale = n.from_scale;
    auto to = Column(new_, "N", ftype::kNumeric, n.to_raw);
    to->Precision = n.to_precision;
    to->Scale = n.to_scale;
    EXPECT_EQ(TFldData::IsSafeTypeChange(*from, *to), n.safe)
        << n.from_precision << "," << n.from_scale << " -> " << n.to_precision << "," << n.to_scale;
  }
  // Starts as true so that the check below shows the calls cleared it through the reference, which
  // goes with plain ALTER statements being returned.
  bool system_tables = true;
  // The order matters when these run: NOTE must exist before it can be moved. A new column lands
  // at the end, and positions in this SQL count from 1, so the last statement brings it to the
  // front.
  const Rows statements{
      new_t->Ddl().GetAddFieldSQL(*note),
      id->Ddl().GetAlterTypeSQL(false, system_tables),
      name->Ddl().GetAlterTypeSQL(false, system_tables),
      name->Ddl().GetAlterNullSQL(system_tables),
      name->Ddl().GetAlterDefaultSQL(),
      old_t->Ddl().GetDropFieldSQL(*old_t->FindField("QTY")),
      new_t->Ddl().GetFieldPositionSQL(*note, 1),
  };
  EXPECT_FALSE(system_tables);
  EXPECT_EQ(statements,
            (Rows{"ALTER TABLE GOODS\r\n  ADD NOTE VARCHAR(5)",
                  "ALTER TABLE GOODS ALTER COLUMN ID\r\n  TYPE BIGINT",
                  "ALTER TABLE GOODS ALTER COLUMN NAME\r\n  TYPE VARCHAR(20)",
                  "ALTER TABLE GOODS ALTER COLUMN NAME SET NOT NULL",
                  "ALTER TABLE GOODS ALTER COLUMN NAME SET DEFAULT 'none'", "ALTER TABLE GOODS DROP QTY",
                  "ALTER TABLE GOODS ALTER COLUMN NOTE POSITION 1"}));
  for (const std::string& sql : statements) {
    Run(sql);
  }
  // The null flag can be NULL for a nullable column, hence the COALESCE. The server stores the
  // default together with its DEFAULT keyword, although the model holds only the value.
  EXPECT_EQ(Query("SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$CHARACTER_LENGTH, "
                  "COALESCE(RF.RDB$NULL_FLAG, 0), RF.RDB$DEFAULT_SOURCE FROM RDB$RELATION_FIELDS RF "
                  "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                  "WHERE RF.RDB$RELATION_NAME = 'GOODS' ORDER BY RF.RDB$FIELD_POSITION"),
            (Rows{"NOTE|37|5|0|<null>", "ID|16|<null>|1|<null>", "NAME|37|20|1|DEFAULT 'none'"}));
}

// Compares texts only and runs nothing, so tables without any written column can be covered too.
TEST_F(ObjectStatements, TableTexts) {
  const struct {
    const char* name;
    std::function<void(TTblData&)> build;
    const char* text;
  } cases[] = {
      {"EMPTY", [](TTblData&) {}, "CREATE TABLE EMPTY "},
      {"ORDER",
       [this](TTblData& t) {
         // A column with a Source counts as computed. SkipComputed leaves it out, and as it is the
         // only one, just the brackets remain. The table name is quoted because ORDER is a
         // reserved word.
         auto total = IntColumn(old_, "TOTAL");
         total->Source = "(1 + 1)";
         t.AddField(std::move(total));
         t.SkipComputed = true;
       },
       "CREATE TABLE \"ORDER\" (\r\n)"},
      {"TMP",
       [this](TTblData& t) {
         t.GlobalTemporary = true;
         // The value 2 is written as PRESERVE ROWS, which matches what the extractor reads for
         // such a table.
         t.OnCommit = 2;
         t.AddField(IntColumn(old_, "A"));
       },
       "CREATE GLOBAL TEMPORARY TABLE TMP (\r\n    A INTEGER\r\n)\r\n ON COMMIT PRESERVE ROWS"},
  };
  for (const auto& c : cases) {
    TTblData table(&old_);
    table.Name = c.name;
    c.build(table);
    EXPECT_EQ(table.Ddl().GetCreateSQL(), c.text);
  }
}

TEST_F(ObjectStatements, ColumnTypeTexts) {
  // Parts that add nothing are left out: a CHAR of length 1 has no length, a scale of 0 is not
  // written, and neither is a segment size of 80, while 100 is. The VARCHAR length comes from
  // FieldLength here, as CharLength is not set. A default in double quotes is rewritten with
  // single quotes.
  const struct {
    std::function<void(TFldData&)> build;
    const char* text;
  } cases[] = {
      {[](TFldData& c) { c.FieldType = ftype::kChar, c.CharLength = 1; }, "CHAR"},
      {[](TFldData& c) { c.FieldType = ftype::kVarchar, c.FieldLength = 40; }, "VARCHAR(40)"},
      {[](TFldData& c) { c.FieldType = ftype::kNumeric, c.Precision = 15; }, "NUMERIC(15)"},
      {[](TFldData& c) { c.FieldType = ftype::kDecimal, c.Precision = 15, c.Scale = 2; }, "DECIMAL(15,2)"},
      {[](TFldData& c) { c.FieldType = ftype::kBlob, c.SubType = 1, c.SegmentSize = 80; }, "BLOB SUB_TYPE 1"},
      {[](TFldData& c) { c.FieldType = ftype::kBlob, c.SegmentSize = 100; }, "BLOB SEGMENT SIZE 100"},
      {[](TFldData& c) {
         // Each pair is the lower and upper bound of one dimension, written in the order given.
         c.FieldType = ftype::kInteger, c.ArrayDims = {{1, 5}, {0, 2}};
       },
       "INTEGER [1:5, 0:2]"},
      {[](TFldData& c) { c.FieldType = ftype::kInteger, c.Source = "(A + B)"; },
       "/* INTEGER */ COMPUTED BY (A + B)"},
      {[](TFldData& c) { c.FieldType = ftype::kInteger, c.DefaultSource = "\"abc\""; },
       "INTEGER DEFAULT 'abc'"},
  };
  for (const auto& c : cases) {
    TFldData column(&old_);
    c.build(column);
    EXPECT_EQ(column.Ddl().GetDefinitionSQL(false, false), c.text);
  }
  // In dialect 1 the type that holds date and time is called DATE. The switch comes after the
  // loop, so the cases above run with the dialect the fixture starts with. The type text asked for
  // below leaves out the array bounds, which the full definition above includes.
  old_.ServerOptions.SQLDialect = 1;
  TFldData stamp(&old_);
  stamp.FieldType = ftype::kTimestamp;
  stamp.ArrayDims = {{1, 2}};
  EXPECT_EQ(stamp.Ddl().GetTypeText(false), "DATE");
}

TEST_F(ObjectStatements, DomainChangesAspectByAspect) {
  TDmnData* const old_d = Add<TDmnData>(old_, "D_QTY");
  old_d->Body->FieldType = ftype::kInteger;
  old_d->Body->RawFieldType = fb::FieldTypeCode::kInteger;
  old_d->Body->SetCheckSource("CHECK (VALUE > 0)");
  // A column uses the domain, so the server would refuse to drop it. The changes have to work on
  // the domain while it is in use.
  TTblData* const table = Table(old_, "STOCK");
  auto qty = std::make_unique<TFldData>(&old_);
  qty->Name = "QTY";
  qty->FieldType = ftype::kDomainType;
  qty->DomainName = "D_QTY";
  table->AddField(std::move(qty));
  CreateOld();

  TDmnData* const new_d = Add<TDmnData>(new_, "D_QTY");
  new_d->Body->FieldType = ftype::kBigint;
  new_d->Body->RawFieldType = fb::FieldTypeCode::kBigint;
  new_d->Body->NotNull = true;
  new_d->Body->DefaultSource = "0";
  // As the server keeps it after a DEFAULT that ends in a comment.
  new_d->Body->SetCheckSource("-- not below zero\n CHECK(VALUE >= 0)");
  Link();
  ASSERT_TRUE(old_d->IsAlter());
  // The body of a domain is a TFldData like a table column, so the same rule for type changes
  // serves both.
  EXPECT_TRUE(TFldData::IsSafeTypeChange(*old_d->Body, *new_d->Body));
  bool system_tables = true;
  // A Firebird domain holds at most one CHECK, so the old one must be dropped before the new one
  // is added. The comment in front of the new check is not carried over, and CHECK(VALUE comes out
  // as CHECK (VALUE.
  const Rows statements{old_d->Ddl().GetDropCheckSQL(system_tables),
                        new_d->Ddl().GetAddCheckSQL(system_tables),
                        new_d->Ddl().GetTypeSQL(false, system_tables), new_d->Ddl().GetNullSQL(system_tables),
                        new_d->Ddl().GetDefaultSQL(system_tables)};
  EXPECT_FALSE(system_tables);
  EXPECT_EQ(statements,
            (Rows{"ALTER DOMAIN D_QTY\r\n  DROP CONSTRAINT", "ALTER DOMAIN D_QTY\r\n  ADD CHECK (VALUE >= 0)",
                  "ALTER DOMAIN D_QTY\r\n  TYPE BIGINT", "ALTER DOMAIN D_QTY\r\n  SET NOT NULL",
                  "ALTER DOMAIN D_QTY\r\n  SET DEFAULT 0"}));
  for (const std::string& sql : statements) {
    Run(sql);
  }
  EXPECT_EQ(
      Query("SELECT RDB$FIELD_TYPE, RDB$NULL_FLAG, RDB$DEFAULT_SOURCE, RDB$VALIDATION_SOURCE FROM RDB$FIELDS "
            "WHERE RDB$FIELD_NAME = 'D_QTY'"),
      (Rows{"16|1|DEFAULT 0|CHECK (VALUE >= 0)"}));
}

TEST_F(ObjectStatements, RoutinesEmptyBodiesAndRealBodies) {
  TPrcData* const old_p = Add<TPrcData>(old_, "CALC");
  old_p->AddInput(IntColumn(old_, "A"));
  old_p->AddOutput(IntColumn(old_, "B"));
  old_p->Source = "BEGIN\r\n  B = A;\r\n  SUSPEND;\r\nEND";
  // Built by hand instead of with Add<T>(), so that it is already marked as a function when it
  // enters the container.
  auto function = std::make_unique<TPrcData>(&old_);
  function->Name = "TWICE";
  function->SetIsFunction(true);
  function->AddInput(IntColumn(old_, "X"));
  // The return type is held as an output parameter. Its name does not show in the SQL, which says
  // only RETURNS INTEGER.
  function->AddOutput(IntColumn(old_, "RESULT"));
  function->Source = "BEGIN\r\n  RETURN X * 2;\r\nEND";
  TPrcData* const old_f = old_.Add(std::move(function));
  CreateOld();
  EXPECT_EQ(
      old_f->Ddl().GetCreateSQL(),
      "CREATE FUNCTION TWICE(\r\n  X INTEGER)\r\nRETURNS INTEGER\r\nAS\r\nBEGIN\r\n  RETURN X * 2;\r\nEND");

  TPrcData* const new_p = Add<TPrcData>(new_, "CALC");
  new_p->AddInput(IntColumn(new_, "A"));
  new_p->AddOutput(IntColumn(new_, "B"));
  new_p->Source = "BEGIN\r\n  B = A + 1;\r\n  SUSPEND;\r\nEND";
  Link();
  ASSERT_TRUE(old_p->IsAlter());
  // Both sides have the same parameters and differ only in the body, so the interface does not
  // count as changed.
  EXPECT_FALSE(old_p->Has(osInterfaceChanged));
  // Deactivated first (the way dependency cycles are broken), then given the new body.
  Run(old_p->Ddl().GetAlterEmptyBodySQL());
  Run(old_f->Ddl().GetAlterEmptyBodySQL());
  // The emptied procedure still returns one row and the emptied function still returns a value,
  // both NULL. The signatures stay as they were, so callers remain valid.
  EXPECT_EQ(Query("SELECT B FROM CALC(5)"), (Rows{"<null>"}));
  EXPECT_EQ(Query("SELECT TWICE(5) FROM RDB$DATABASE"), (Rows{"<null>"}));
  // Asked of the old object and given the new one, the statement carries the new body.
  const std::string alter = old_p->Ddl().GetAlterSQLFrom(*new_p, true);
  EXPECT_EQ(alter,
            "ALTER PROCEDURE CALC(\r\n  A INTEGER)\r\nRETURNS (\r\n  B INTEGER)\r\nAS\r\n" + new_p->Source);
  Run(alter);
  // The new body adds one to its input, so 5 gives 6. The old body would have given 5.
  EXPECT_EQ(Query("SELECT B FROM CALC(5)"), (Rows{"6"}));
}

TEST_F(ObjectStatements, TriggerAlteredClauseByClause) {
  Table(old_, "T");
  TTrgData* const old_trg = Add<TTrgData>(old_, "T_BI");
  old_trg->SetRelationName("T");
  old_trg->SetTriggerType(1);  // before insert
  old_trg->Source = "AS\r\nBEGIN\r\n  NEW.ID = 1;\r\nEND";
  CreateOld();
  EXPECT_EQ(old_trg->Ddl().GetCreateSQL(),
            "CREATE TRIGGER T_BI FOR T\r\nACTIVE\r\nBEFORE INSERT\r\nPOSITION 0 \r\nAS\r\nBEGIN\r\n  NEW.ID "
            "= 1;\r\nEND");

  Table(new_, "T");
  TTrgData* const new_trg = Add<TTrgData>(new_, "T_BI");
  new_trg->SetRelationName("T");
  // Firebird packs the events into this number. Adding one gives 19, binary 10011: the lowest bit
  // means after, the next two (01) insert and the top two (10) update. In the same way type 1
  // becomes 2, binary 10, which is before insert.
  new_trg->SetTriggerType(18);  // after insert or update
  new_trg->Active = false;
  new_trg->TriggerPosition = 5;
  new_trg->Source = "AS\r\nBEGIN\r\n  IF (NEW.ID IS NULL) THEN EXIT;\r\nEND";
  Link();
  ASSERT_TRUE(old_trg->IsAlter());
  const std::string alter = old_trg->Ddl().GetAlterSQLFrom(*new_trg, false);
  // State, event and position are each written along with the body. Unlike CREATE, there is no FOR
  // clause, because an ALTER cannot name a table.
  EXPECT_EQ(alter, "ALTER TRIGGER T_BI\r\nINACTIVE\r\nAFTER INSERT OR UPDATE\r\nPOSITION 5\r\n" +
                       new_trg->Source + "\r\n");
  // The emptied trigger must still accept the full ALTER that follows, since that is the order in
  // which a dependency cycle is taken apart and closed again.
  Run(old_trg->Ddl().GetAlterEmptyBodySQL());
  Run(alter);
  EXPECT_EQ(Query("SELECT RDB$TRIGGER_TYPE, RDB$TRIGGER_SEQUENCE, RDB$TRIGGER_INACTIVE, RDB$TRIGGER_SOURCE "
                  "FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'T_BI'"),
            (Rows{"18|5|1|" + new_trg->Source}));
}

// ALTER TRIGGER cannot move a trigger to another table, so the pair is split into a drop on the
// old side and a create on the new one.
TEST_F(ObjectStatements, TriggerMovedToAnotherTableIsRecreated) {
  Table(old_, "A");
  Table(old_, "B");
  TTrgData* const old_trg = Add<TTrgData>(old_, "TRG");
  old_trg->SetRelationName("A");
  old_trg->SetTriggerType(1);
  old_trg->Source = "AS BEGIN END";
  Table(new_, "A");
  Table(new_, "B");
  TTrgData* const new_trg = Add<TTrgData>(new_, "TRG");
  new_trg->SetRelationName("B");
  new_trg->SetTriggerType(1);
  new_trg->Source = "AS BEGIN END";
  CreateOld();
  Link();
  EXPECT_TRUE(old_trg->IsDrop());
  EXPECT_TRUE(new_trg->IsCreate());
  // Both triggers are called TRG, and the name must be free before the second can be created.
  Run(old_trg->Ddl().GetDropSQL());
  Run(new_trg->Ddl().GetCreateSQL());
  EXPECT_EQ(Query("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TRG'"),
            (Rows{"B"}));
}

TEST_F(ObjectStatements, ViewReplacedByItsPlaceholderAndThenAltered) {
  Table(old_, "T");
  TViwData* const old_v = Add<TViwData>(old_, "V");
  old_v->AddColumn(IntColumn(old_, "ID"));
  old_v->SetSource("SELECT ID FROM T");
  CreateOld();

  Table(new_, "T");
  TViwData* const new_v = Add<TViwData>(new_, "V");
  new_v->AddColumn(IntColumn(new_, "ID"));
  new_v->AddColumn(BigintColumn(new_, "TWICE"));
  new_v->SetSource("SELECT ID, ID * 2 FROM T WHERE ID > 0");
  Link();
  // The new view gains the column TWICE and another query, and this pair is marked for recreation,
  // not for a plain alter.
  EXPECT_TRUE(old_v->IsRecreate());
  // The placeholder keeps the column list and the column types but selects from RDB$DATABASE. That
  // cuts the dependency on T, while the view itself remains for whatever refers to it.
  const std::string dummy = old_v->Ddl().GetDummyViewSQL("ALTER");
  EXPECT_EQ(dummy,
            "ALTER VIEW V (\r\n    ID)\r\nAS\r\nSELECT\r\n    CAST(NULL AS INTEGER)\r\nFROM RDB$DATABASE");
  Run(dummy);
  Run("DROP TABLE T");  // nothing depends on it any more
  Run(new_.FindTable("T")->Ddl().GetCreateSQL());
  // An alter is enough at this point, because the view still exists as its placeholder and a plain
  // CREATE would clash with it.
  Run(new_v->Ddl().GetAlterSQL());
  EXPECT_EQ(Query("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'V' "
                  "ORDER BY RDB$FIELD_POSITION"),
            (Rows{"ID", "TWICE"}));
}

TEST_F(ObjectStatements, ViewCheckOptionIsTakenFromTheSource) {
  // Upper or lower case and the number of blanks between the words make no difference, and the
  // white space in front of the clause goes with it. The last source contains OPTION but does not
  // end in the clause, so it is kept whole.
  const struct {
    const char* source;
    bool check_option;
    const char* stored;
  } cases[] = {
      {"SELECT A FROM T WHERE A > 0 with check   OPTION", true, "SELECT A FROM T WHERE A > 0"},
      {"SELECT A FROM T\r\nWITH CHECK OPTION\r\n", true, "SELECT A FROM T"},
      {"X WITH CHECK OPTION", true, "X"},
      {"WITH CHECK OPTION", false, "WITH CHECK OPTION"},  // 17 characters are never examined
      {"SELECT A FROM T WHERE OPTION = 1", false, "SELECT A FROM T WHERE OPTION = 1"},
  };
  for (const auto& c : cases) {
    TViwData view(&new_);
    view.Name = "V";
    view.SetSource(c.source);
    EXPECT_EQ(view.WithCheckOption, c.check_option) << c.source;
    EXPECT_EQ(view.Source, c.stored);
  }
}

TEST_F(ObjectStatements, IndicesAndConstraints) {
  TTblData* const master_table = Table(old_, "CUSTOMER");
  master_table->AddField(VarcharColumn(old_, "CODE", 10))->NotNull = true;
  Table(old_, "SALE")->AddField(IntColumn(old_, "CUSTOMER_ID"));
  TIdxData* const old_ix = Add<TIdxData>(old_, "IX_CODE");
  old_ix->TableName = "CUSTOMER";
  old_ix->IndexColumns = {"CODE"};
  CreateOld();

  // Differs from the old index only in being inactive, so a single ALTER INDEX does the work.
  TIdxData* const new_ix = Add<TIdxData>(new_, "IX_CODE");
  new_ix->TableName = "CUSTOMER";
  new_ix->IndexColumns = {"CODE"};
  new_ix->Active = false;
  auto* const pk = Add<TCtrData>(new_, "PK_CUSTOMER");
  pk->SetConstraintType(TConstraintType::PrimaryKey);
  pk->TableName = "CUSTOMER";
  pk->KeyColumns = {"ID"};
  auto* const fk = Add<TCtrData>(new_, "FK_SALE_CUSTOMER");
  fk->SetConstraintType(TConstraintType::ForeignKey);
  fk->TableName = "SALE";
  fk->KeyColumns = {"CUSTOMER_ID"};
  fk->RefTableName = "CUSTOMER";
  fk->RefColumns = {"ID"};
  // The value 2 is written as ON DELETE CASCADE.
  fk->DeleteRule = 2;
  // Naming the index and making it descending adds the USING clause to the constraint.
  fk->IndexName = "IX_SALE_CUSTOMER";
  fk->IndexDescending = true;
  // With an empty name the statement has no CONSTRAINT part, and the server picks a name itself.
  auto* const check = Add<TCtrData>(new_, "");
  check->SetConstraintType(TConstraintType::Check);
  check->TableName = "SALE";
  check->Source = " (CUSTOMER_ID > 0)";
  Link();
  ASSERT_TRUE(old_ix->IsAlter());  // activity alone stays an alter
  // The primary key has to precede the foreign key, because a reference to CUSTOMER (ID) needs a
  // unique or primary key on that column.
  const Rows statements{old_ix->Ddl().GetAlterSQLFrom(*new_ix, false), pk->Ddl().GetCreateSQL(),
                        fk->Ddl().GetCreateSQL(), check->Ddl().GetCreateSQL()};
  EXPECT_EQ(statements, (Rows{"ALTER INDEX IX_CODE INACTIVE",
                              "ALTER TABLE CUSTOMER ADD CONSTRAINT PK_CUSTOMER PRIMARY KEY (ID) ",
                              "ALTER TABLE SALE ADD CONSTRAINT FK_SALE_CUSTOMER FOREIGN KEY (CUSTOMER_ID) "
                              "REFERENCES CUSTOMER (ID) "
                              "ON DELETE CASCADE\r\nUSING DESC INDEX IX_SALE_CUSTOMER",
                              "ALTER TABLE SALE ADD CHECK (CUSTOMER_ID > 0)"}));
  for (const std::string& sql : statements) {
    Run(sql);
  }
  // Either column may hold NULL in place of 0, so both go through COALESCE. The rows then show
  // IX_CODE as inactive and the foreign key's index as descending.
  EXPECT_EQ(Query("SELECT TRIM(RDB$INDEX_NAME), COALESCE(RDB$INDEX_INACTIVE, 0), COALESCE(RDB$INDEX_TYPE, 0) "
                  "FROM RDB$INDICES "
                  "WHERE RDB$INDEX_NAME IN ('IX_CODE', 'IX_SALE_CUSTOMER') ORDER BY 1"),
            (Rows{"IX_CODE|1|0", "IX_SALE_CUSTOMER|0|1"}));
  EXPECT_EQ(Query("SELECT TRIM(RDB$DELETE_RULE) FROM RDB$REF_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = "
                  "'FK_SALE_CUSTOMER'"),
            (Rows{"CASCADE"}));

  // Stands outside both containers and was not seen by Link(). Its statements need only its own
  // properties.
  TIdxData unique(&new_);
  unique.Name = "IX_U";
  unique.Unique = true;
  unique.Descending = true;
  unique.TableName = "CUSTOMER";
  unique.IndexColumns = {"CODE", "ID"};
  unique.Active = false;
  // This form is a script of two statements split by semicolons, as CREATE INDEX cannot create an
  // inactive index. The server takes one statement at a time, so the two halves are run separately
  // below.
  const std::string create = unique.Ddl().GetCreateStatement();
  EXPECT_EQ(create,
            "CREATE UNIQUE DESC INDEX IX_U\r\n  ON CUSTOMER (CODE, ID);\r\n\r\nALTER INDEX IX_U INACTIVE;");
  Run(unique.Ddl().GetCreateSQL());
  Run(unique.Ddl().GetAlterSQL());
  Run(fk->Ddl().GetDropSQL());
  EXPECT_EQ(
      Query("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'FK_SALE_CUSTOMER'"),
      (Rows{"0"}));
}

TEST_F(ObjectStatements, SmallObjects) {
  Add<TGnrData>(old_, "GEN_ID_GOODS");
  Add<TExcData>(old_, "E_STOCK")->Message = "no stock";
  Add<TRolData>(old_, "CLERK");
  CreateOld();

  auto* const sequence = Add<TGnrData>(new_, "GEN_ID_GOODS");
  sequence->HasIncrement = true;
  sequence->Increment = -5;
  sequence->HasStartValue = true;
  sequence->StartValue = 100;  // never altered
  Add<TExcData>(new_, "E_STOCK")->Message = "it's gone";
  // Has no partner on the old side, so both header and body must be created.
  TPkgData* const package = Add<TPkgData>(new_, "PK_STOCK");
  package->Header = "BEGIN\r\n  FUNCTION LEFT_QTY RETURNS INTEGER;\r\nEND";
  package->Source = "BEGIN\r\n  FUNCTION LEFT_QTY RETURNS INTEGER AS BEGIN RETURN 1; END\r\nEND";
  Link();
  auto* const old_gen = old_.FindGenerator("GEN_ID_GOODS");
  auto* const old_exc = old_.FindException("E_STOCK");
  // The package header goes before its body, since the body implements what the header declares
  // and cannot exist without it.
  const Rows statements{old_gen->Ddl().GetAlterSQLFrom(*sequence, false),
                        old_exc->Ddl().GetAlterSQLFrom(*new_.FindException("E_STOCK"), false),
                        package->Ddl().GetHeaderSQL(false), package->Ddl().GetBodySQL(),
                        old_.FindRole("CLERK")->Ddl().GetDropSQL()};
  // Only the increment is written. The start value of 100 does not appear, so the sequence keeps
  // its current value.
  EXPECT_EQ(statements[0], "ALTER SEQUENCE GEN_ID_GOODS\r\n  INCREMENT BY -5");
  // The apostrophe is doubled in the SQL literal. The system table read below holds it once.
  EXPECT_EQ(statements[1], "ALTER EXCEPTION E_STOCK\r\n'it''s gone'");
  for (const std::string& sql : statements) {
    Run(sql);
  }
  EXPECT_EQ(
      Query("SELECT RDB$GENERATOR_INCREMENT FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_ID_GOODS'"),
      (Rows{"-5"}));
  EXPECT_EQ(Query("SELECT RDB$MESSAGE FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = 'E_STOCK'"),
            (Rows{"it's gone"}));
  // Calling the function shows that the body was stored as well as the header, as only the body
  // holds the 1.
  EXPECT_EQ(Query("SELECT PK_STOCK.LEFT_QTY() FROM RDB$DATABASE"), (Rows{"1"}));
  EXPECT_EQ(Query("SELECT COUNT(*) FROM RDB$ROLES WHERE RDB$ROLE_NAME = 'CLERK'"), (Rows{"0"}));
}

TEST_F(ObjectStatements, DescriptionsAndGrantsRun) {
  TTblData* const table = Table(old_, "GOODS");
  CreateOld();
  // Set after the table was created, so the descriptions found later must come from the
  // description statements.
  table->Description = "stock 'items'";
  table->Fields[0]->Description = "key";
  // An empty column name covers the whole table, while the next record limits the update right to
  // ID.
  old_.Privileges.AddPrivilege("CLERK", "SYSDBA", 0, 8, false, "S", "", "GOODS");
  old_.Privileges.AddPrivilege("CLERK", "SYSDBA", 0, 8, false, "U", "ID", "GOODS");
  DescriptionList descriptions;
  table->Ddl().AddDescriptionStatements(descriptions, false);
  // One statement is for the table and one for its ID column.
  ASSERT_EQ(descriptions.size(), 2u);
  for (const auto& [sql, object] : descriptions) {
    Run(sql);
  }
  for (const auto& record : old_.Privileges.Records) {
    Run(record->GetGrantSQL());
  }
  EXPECT_EQ(Query("SELECT RDB$DESCRIPTION FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'GOODS'"),
            (Rows{"stock 'items'"}));
  EXPECT_EQ(Query("SELECT TRIM(RDB$PRIVILEGE), TRIM(COALESCE(RDB$FIELD_NAME, '')) FROM RDB$USER_PRIVILEGES "
                  "WHERE RDB$USER = 'CLERK' ORDER BY 1"),
            (Rows{"S|", "U|ID"}));
  // Records keep the order in which they were added, so index 1 is the update right on ID.
  // Revoking it must leave the select right alone, hence the count of 1.
  Run(old_.Privileges.Records[1]->GetRevokeSQL());
  EXPECT_EQ(Query("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'CLERK'"), (Rows{"1"}));
}

}  // namespace
}  // namespace dbc
