// The comparer steps of tables, domains and indices write into an executor; their statements run on
// a database holding the old structure and leave the new one.
#include <gtest/gtest.h>

#include "dbcomparer/compare/domain_steps.h"
#include "dbcomparer/compare/index_steps.h"
#include "dbcomparer/compare/table_steps.h"
#include "dbcomparer/model/domain.h"
#include "dbcomparer/model/index.h"
#include "dbcomparer/model/routine.h"
#include "dbcomparer/model/table.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "fb_test.h"
#include "structure_builders.h"

namespace dbc {
namespace {

using namespace dbc::testing;
using Rows = std::vector<std::string>;

// Test fixture holding both structures as models: a test fills old_ and new_, has CreateOld build
// the old one on the server, pairs the sides with Link and then calls the steps. The steps only
// write into exec_ and warnings_, so the database stays old until RunWritten is called. That gap
// lets a test insert rows or inspect the text first.
class ComparerSteps : public testsupport::FbTest {
 protected:
  ComparerSteps() : context_{new_, old_, exec_, options_, warnings_} {
    PrepareSide(new_, true);
    PrepareSide(old_, false);
    options_.SQLServerVersion = TIBSQLServerVersionType::st_Firebird_30;
  }

  void Run(const std::string& sql) {
    SCOPED_TRACE(sql);
    db_.Execute({sql});
  }
  // Follows the order of old_.Objects, so a test has to add an object before whatever uses it. In
  // the computed index test the function comes first, then the table whose column calls it, then
  // the index on that table.
  void CreateOld() {
    for (const auto& object : old_.Objects) {
      Run(object->Ddl().GetCreateSQL());
    }
  }
  // Call this once both sides are filled and before the first step. It pairs the objects and works
  // out the flags that tests and steps rely on, such as IsDrop and osComputedDrop.
  void Link() {
    LinkSides(new_, old_);
    CalculateAll(new_, old_);
  }
  // The statements the steps wrote, without captions and comments.
  Rows Written() const {
    Rows texts;
    for (const auto& statement : exec_.Statements) {
      if (statement->Kind == TStatementKind::Statement) {
        std::string text;
        for (const std::string& line : statement->Lines) {
          // Lines of one statement are joined by CR LF, without one at the end, so expected texts
          // show a two-line statement as "ALTER TABLE GOODS\r\n  ADD NOTE VARCHAR(5)".
          text += (text.empty() ? "" : "\r\n") + line;
        }
        texts.push_back(text);
      }
    }
    return texts;
  }
  // The comments the steps wrote, captions and blank lines aside.
  Rows Comments() const {
    Rows texts;
    for (const auto& statement : exec_.Statements) {
      std::string text;
      for (const std::string& line : statement->Lines) {
        text += (text.empty() ? "" : "\r\n") + line;
      }
      // Captions open with a run of asterisks and blank lines are empty, so asking for a space
      // straight after the first asterisk keeps just the ordinary comments.
      if (statement->Kind == TStatementKind::Comment && text.starts_with("/* ")) {
        texts.push_back(text);
      }
    }
    return texts;
  }
  // Order matters here: the UPDATE that fills a helper column, for example, needs the ADD written
  // before it.
  void RunWritten() {
    for (const std::string& sql : Written()) {
      Run(sql);
    }
  }
  Rows Query(const std::string& sql) { return testsupport::QueryRows(db_.path(), sql); }
  // Rows read over the test's own attachment: another one would wait for ever on the record
  // versions the steps left behind.
  Rows OwnQuery(const std::string& sql) {
    fb::Transaction transaction(db_.attachment());
    fb::Statement statement(transaction, sql);
    Rows rows;
    for (statement.Execute(); statement.Fetch();) {
      std::string row;
      for (std::size_t i = 0; i < statement.ColumnCount(); ++i) {
        // Columns are parted by a bar and a null reads <null>, so a row of ID 1, NAME a and CODE
        // short becomes "1|a|short".
        row += (i ? "|" : "") + (statement.IsNull(i) ? std::string("<null>") : statement.Get(i).AsString());
      }
      rows.push_back(row);
    }
    transaction.Commit();
    return rows;
  }
  // The container owns the table; the returned pointer is for adding fields and checking flags
  // later, and is good only while the container keeps the table.
  TTblData* AddTable(TObjs& objs, const std::string& name) {
    auto table = std::make_unique<TTblData>(&objs);
    table->Name = name;
    return objs.Add(std::move(table));
  }

  TObjs new_;
  TObjs old_;
  TIBSQLExec exec_;
  TIBComparerOptions options_;
  std::vector<TWarningData> warnings_;
  // Declared last because members are initialised in declaration order and the context is built
  // from the five above it.
  TStepContext context_;
};

// GOODS gets a new column, a wider ID, a NAME changed in three ways, a narrower CODE, a computed
// TOTAL and no QTY, while SALE is wholly new. The expected list pins both the texts and their
// order.
TEST_F(ComparerSteps, TablesAreCreatedAlteredAndTheirColumnsPlaced) {
  TTblData* const old_t = AddTable(old_, "GOODS");
  old_t->AddField(IntColumn(old_, "ID"))->NotNull = true;
  old_t->AddField(VarcharColumn(old_, "NAME", 10));
  old_t->AddField(IntColumn(old_, "QTY"));
  old_t->AddField(VarcharColumn(old_, "CODE", 20));
  CreateOld();

  TTblData* const new_t = AddTable(new_, "GOODS");
  new_t->AddField(VarcharColumn(new_, "NOTE", 5));
  new_t->AddField(BigintColumn(new_, "ID"))->NotNull = true;
  TFldData* const name = new_t->AddField(VarcharColumn(new_, "NAME", 20));
  name->NotNull = true;
  name->DefaultSource = "'none'";
  new_t->AddField(VarcharColumn(new_, "CODE", 10));  // narrowing: through a helper column
  auto total = BigintColumn(new_, "TOTAL");
  // A field with a Source is a computed one. The first two steps leave it out and
  // CreateComputedFields adds it, once the plain columns its expression reads are there.
  total->Source = "(ID * 2)";
  new_t->AddField(std::move(total));
  TTblData* const sale = AddTable(new_, "SALE");
  sale->AddField(IntColumn(new_, "QTY"));
  auto doubled = BigintColumn(new_, "DOUBLED");
  doubled->Source = "(QTY * 2)";
  sale->AddField(std::move(doubled));
  Link();

  // Positions come last, when the columns have been added, dropped and renamed. SALE is first
  // written with QTY alone; DOUBLED follows in the computed fields step.
  CreateTables(context_, "Creating tables (without computed fields)");
  AlterTables(context_, "Altering tables");
  CreateComputedFields(context_, "Creating computed fields");
  UpdateFieldPositions(context_, "Updating column positions");
  const Rows written = Written();
  ASSERT_GE(written.size(), 8u);
  EXPECT_EQ(written[0], "CREATE TABLE SALE (\r\n    QTY INTEGER\r\n)");
  EXPECT_EQ(written[1], "ALTER TABLE GOODS\r\n  ADD NOTE VARCHAR(5)");
  EXPECT_EQ(written[2], "ALTER TABLE GOODS ALTER COLUMN ID\r\n  TYPE BIGINT");
  EXPECT_EQ(written[3], "ALTER TABLE GOODS ALTER COLUMN NAME\r\n  TYPE VARCHAR(20)");
  EXPECT_EQ(written[4], "ALTER TABLE GOODS ALTER COLUMN NAME SET NOT NULL");
  EXPECT_EQ(written[5], "ALTER TABLE GOODS ALTER COLUMN NAME SET DEFAULT 'none'");
  // Going from VARCHAR(20) to VARCHAR(10) takes four statements: add a helper, copy the values,
  // drop the old column, rename the helper. The new column lands at the end of the table, so a
  // fifth statement returns CODE to position 4, counted from 1, its place in ID, NAME, QTY, CODE.
  EXPECT_EQ(written[6], "ALTER TABLE GOODS ADD QVS$DBC$COL$TEMP VARCHAR(10)");
  EXPECT_EQ(written[7], "UPDATE GOODS SET QVS$DBC$COL$TEMP = CODE");
  EXPECT_EQ(written[8], "ALTER TABLE GOODS DROP CODE");
  EXPECT_EQ(written[9], "ALTER TABLE GOODS ALTER COLUMN QVS$DBC$COL$TEMP TO CODE");
  EXPECT_EQ(written[10], "ALTER TABLE GOODS ALTER COLUMN CODE POSITION 4");
  EXPECT_EQ(written[11], "ALTER TABLE GOODS DROP QTY");
  EXPECT_EQ(warnings_.size(), 0u);
  EXPECT_EQ(Comments(), Rows{});
  // The row goes in while the table still has its old shape, so its CODE must survive the trip
  // through the helper column. The five letters of the value fit the new length of 10, and NAME is
  // filled because it becomes NOT NULL.
  Run("INSERT INTO GOODS (ID, NAME, QTY, CODE) VALUES (1, 'a', 2, 'short')");
  RunWritten();
  EXPECT_EQ(OwnQuery("SELECT ID, NAME, CODE FROM GOODS"), Rows{"1|a|short"});

  // Reads the columns in position order as name, catalog type number and character length, where 8
  // is INTEGER, 16 is BIGINT and 37 is VARCHAR. Columns without a character length show 0.
  auto columns = [this](const std::string& table) {
    return Query(
        "SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, COALESCE(F.RDB$CHARACTER_LENGTH, 0) "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "WHERE RF.RDB$RELATION_NAME = '" +
        table + "' ORDER BY RF.RDB$FIELD_POSITION");
  };
  EXPECT_EQ(columns("GOODS"), (Rows{"NOTE|37|5", "ID|16|0", "NAME|37|20", "CODE|37|10", "TOTAL|16|0"}));
  EXPECT_EQ(columns("SALE"), (Rows{"QTY|8|0", "DOUBLED|16|0"}));
  EXPECT_TRUE(sale->IsCreated());

  std::vector<std::string> script;
  exec_.GetScript(script, false);
  EXPECT_EQ(script.front(), "/*" + std::string(76, '*') + "*/");
  // The caption line is 80 characters wide like the rule: 5 for each border, 41 for the text and
  // 29 blanks, of which the odd one goes to the right, giving 14 and 15.
  EXPECT_NE(std::find(script.begin(), script.end(),
                      "/****" + std::string(14, ' ') + "Creating tables (without computed fields)" +
                          std::string(15, ' ') + "****/"),
            script.end());
}

TEST_F(ComparerSteps, UnchangedTablesWriteNothing) {
  AddTable(old_, "T")->AddField(IntColumn(old_, "A"));
  AddTable(new_, "T")->AddField(IntColumn(new_, "A"));
  Link();
  AlterTables(context_, "Altering tables");
  UpdateFieldPositions(context_, "Updating column positions");
  // Not even the captions passed to the steps may appear when there is nothing to write under
  // them.
  EXPECT_TRUE(exec_.Statements.empty());
}

TEST_F(ComparerSteps, DomainsAreAlteredAspectByAspect) {
  // The type is given twice, as the model's own constant and as the catalog number it is read
  // from, and the two have to agree, as kVarchar and 37 do.
  auto domain = [](TObjs& objs, const std::string& name, int type, int raw) {
    auto object = std::make_unique<TDmnData>(&objs);
    object->Name = name;
    object->Body->FieldType = type;
    object->Body->RawFieldType = fb::FieldTypeCodeOf(raw);
    return objs.Add(std::move(object));
  };
  TDmnData* const old_qty = domain(old_, "D_QTY", ftype::kInteger, 8);
  old_qty->Body->SetCheckSource("CHECK (VALUE > 0)");
  TDmnData* const old_code = domain(old_, "D_CODE", ftype::kVarchar, 37);
  old_code->Body->CharLength = 20;
  CreateOld();

  TDmnData* const new_qty = domain(new_, "D_QTY", ftype::kBigint, 16);
  new_qty->Body->SetCheckSource("CHECK (VALUE >= 0)");
  new_qty->Body->NotNull = true;
  new_qty->Body->DefaultSource = "0";
  TDmnData* const new_code = domain(new_, "D_CODE", ftype::kVarchar, 37);
  new_code->Body->CharLength = 10;
  options_.IBCompareOptions.AllowDataTypeConversion = true;  // still refused on Firebird 3
  Link();
  AlterDomains(context_, "Altering domains");
  // Each differing aspect gets a statement of its own. The check is dropped before the new one is
  // added because a Firebird domain holds a single check constraint.
  EXPECT_EQ(Written(),
            (Rows{"ALTER DOMAIN D_QTY\r\n  TYPE BIGINT", "ALTER DOMAIN D_QTY\r\n  DROP CONSTRAINT",
                  "ALTER DOMAIN D_QTY\r\n  ADD CHECK (VALUE >= 0)", "ALTER DOMAIN D_QTY\r\n  SET NOT NULL",
                  "ALTER DOMAIN D_QTY\r\n  SET DEFAULT 0"}));
  ASSERT_EQ(warnings_.size(), 1u);
  // The refused change is reported against the new side's object, with the statement that was left
  // out as its text.
  EXPECT_EQ(warnings_[0].Obj, new_code);
  EXPECT_EQ(warnings_[0].Text, "ALTER DOMAIN D_CODE\r\n  TYPE VARCHAR(10)");
  EXPECT_EQ(Comments(), Rows{"/* The server does not make this type change in place; it is left out:\r\n"
                             "ALTER DOMAIN D_CODE\r\n  TYPE VARCHAR(10)\r\n*/"});
  EXPECT_FALSE(new_code->Body->Has(osWriteCharset));
  RunWritten();
  EXPECT_EQ(Query("SELECT TRIM(RDB$FIELD_NAME), RDB$FIELD_TYPE, COALESCE(RDB$CHARACTER_LENGTH, 0), "
                  "COALESCE(RDB$NULL_FLAG, 0), RDB$VALIDATION_SOURCE FROM RDB$FIELDS "
                  "WHERE RDB$FIELD_NAME IN ('D_QTY', 'D_CODE') ORDER BY 1"),
            (Rows{"D_CODE|37|20|0|<null>", "D_QTY|16|0|1|CHECK (VALUE >= 0)"}));
}

TEST_F(ComparerSteps, ComputedIndicesAndColumnsGoBeforeWhatTheyUse) {
  auto function = std::make_unique<TPrcData>(&old_);
  function->Name = "F_TWICE";
  function->SetIsFunction(true);
  function->AddInput(IntColumn(old_, "X"));
  function->AddOutput(IntColumn(old_, "RESULT"));
  function->Source = "BEGIN\r\n  RETURN X * 2;\r\nEND";
  TPrcData* const twice = old_.Add(std::move(function));
  TTblData* const old_t = AddTable(old_, "T");
  old_t->AddField(IntColumn(old_, "ID"));
  auto total = IntColumn(old_, "TOTAL");
  total->Source = "(F_TWICE(ID))";
  TFldData* const old_total = old_t->AddField(std::move(total));
  auto index = std::make_unique<TIdxData>(&old_);
  index->Name = "IX_T_TWICE";
  index->TableName = "T";
  index->Source = "(F_TWICE(ID))";
  old_.Add(std::move(index));
  // The user comes first and the used object second; the last argument names the column used, and
  // is empty when the object as a whole is meant.
  TDbObj::AddDependency(&old_, old_total, twice, {});
  CreateOld();

  AddTable(new_, "T")->AddField(IntColumn(new_, "ID"));
  Link();
  ASSERT_TRUE(twice->IsDrop());
  ASSERT_TRUE(old_t->Has(osComputedDrop));
  DropComputedIndices(context_, "Dropping computed indices");
  DropComputedFields(context_, "Dropping computed fields");
  EXPECT_EQ(Written(), (Rows{"DROP INDEX IX_T_TWICE", "ALTER TABLE T DROP TOTAL"}));
  RunWritten();
  // Firebird refuses to drop a function that an index or a computed column still calls, so this
  // succeeds only if both statements above did their work.
  Run(twice->Ddl().GetDropSQL());  // nothing uses it any more
  EXPECT_EQ(Query("SELECT COUNT(*) FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME = 'F_TWICE'"), (Rows{"0"}));
  EXPECT_FALSE(old_t->Has(osComputedDrop));
}

}  // namespace
}  // namespace dbc
