// A database written as a creation script and read back by the script parser compares equal to the
// database itself.
#include <gtest/gtest.h>

#include "database_helpers.h"
#include "dbcomparer/compare/comparer.h"
#include "dbcomparer/parser/body_parser.h"
#include "shop_database.h"
#include "temp_database.h"

namespace dbc {
namespace {

using Rows = std::vector<std::string>;

// The scripts below create the function TWICE and select through it in V_GOODS, so functions join
// the default set. The same set goes to ExtractInto and to the comparer, so that what is read and
// what is compared cover the same kinds.
constexpr TCmpObjSetType kObjects = kDefaultObjectSet | CmpObjBit(TCmpObjType::coStoredFunction);

// The statements that turn target into master; the script text when asked.
Rows Compare(TDBStructure& master, TDBStructure& target, Rows& errors, std::string* script = nullptr) {
  // Declared before the comparer, which is handed its address, so it is destroyed after it.
  TIBSQLExec exec;
  TDBComparer comparer;
  comparer.IBServerOptions.SQLServerVersion = TIBSQLServerVersionType::st_Firebird_30;
  comparer.CompareObjects = kObjects;
  comparer.SetDBStructureMaster(&master);
  comparer.SetDBStructureTarget(&target);
  comparer.SetSQLExec(&exec);
  // Errors are appended and never cleared, so a test can pass one list through several calls and
  // check it once at the end.
  comparer.OnErrorMessage = [&](const std::string& text) { errors.push_back(text); };
  comparer.Compare();
  if (script != nullptr) {
    Rows lines;
    exec.GetScript(lines, false);
    // GetScript gives lines without their line ends, so each gets one here. The text is added to
    // whatever script already holds.
    for (const std::string& line : lines) {
      *script += line + "\n";
    }
  }
  // An empty result is what the tests read as "the two sides are equal".
  return testing::StatementsToRun(exec);
}

// Fills structure from the script text alone, with no database involved. Parse errors end up in
// errors instead of stopping the call, so callers assert on that list before they use the
// structure. When statements is given, it also receives the runnable texts in script order.
void ParseInto(const std::string& script, TDBStructure& structure, TDBStructure& names_from, Rows& errors,
               Rows* statements = nullptr) {
  TObjs& objects = structure.Container();
  objects.ServerOptions.SQLServerVersion = TIBSQLServerVersionType::st_Firebird_30;
  // The two sides of a later comparison are given the same name lists. This is done before
  // parsing, while the script has not yet added any privileges.
  objects.Privileges.ShareNameLists(names_from.Container().Privileges.NameLists());
  TIbExParser parser;
  parser.ServerOptions.SQLServerVersion = TIBSQLServerVersionType::st_Firebird_30;
  parser.ScriptName = "shop.sql";
  parser.OnErrorMessage = [&](const std::string& text) { errors.push_back(text); };
  if (statements != nullptr) {
    // What a script runner executes: every statement that is not a directive.
    parser.OnAddStatement = [&](const TParsedStatement& statement) {
      const TStatementKind kind = statement.Kind;
      if (kind == TStatementKind::Statement || kind == TStatementKind::Description ||
          kind == TStatementKind::Insert || kind == TStatementKind::Update ||
          kind == TStatementKind::Delete) {
        statements->push_back(statement.Text);
      }
    };
  }
  parser.ParseScript(script, &objects);
  // Besides the callback, the parser keeps its own message list. Only entries of the error type
  // count as failures, and the line number is added so that a failed assertion points into the
  // script.
  for (const TMsgData& message : parser.Messages.Messages()) {
    if (message.MsgType == kMsgError) {
      errors.push_back(message.Text + " line " + std::to_string(message.Line));
    }
  }
  // Comes last, when the whole script has been parsed into the container. The case
  // ColumnDroppedThatBodiesUse depends on it: without these links the comparer would not know that
  // a view, a procedure and a trigger use the column being dropped.
  parser.LinkDependencies();
}

// Comparing the shop with an empty database gives a script that creates everything. That script is
// then parsed and compared with a second, fresh reading of the shop.
TEST(ScriptReadBack, TheShopCreationScriptReadsBackAsTheShopDatabase) {
  testsupport::ShopDatabase shop;
  fb::Attachment shop_attachment = shop.Attach("UTF8");
  testsupport::TempDatabase empty("UTF8");
  Rows errors;
  std::string script;
  {
    // Both structures live in this block only, so nothing but the script text passes from the
    // first half of the test to the second.
    TDBStructure target;
    TDBStructure master;
    testing::ExtractInto(empty.attachment(), target, nullptr, kObjects, errors);
    // Read after the target, because the target's structure is passed in here.
    testing::ExtractInto(shop_attachment, master, &target, kObjects, errors);
    ASSERT_EQ(errors, Rows{});
    Compare(master, target, errors, &script);
  }
  ASSERT_NE(script.find("CREATE TABLE"), std::string::npos);

  TDBStructure database;
  testing::ExtractInto(shop_attachment, database, nullptr, kObjects, errors);
  TDBStructure parsed;
  ParseInto(script, parsed, database, errors);
  ASSERT_EQ(errors, Rows{});
  // Counted apart from the comparison, so that an object the parser lost or entered twice is
  // noticed even if the comparer were to write no statement for it.
  EXPECT_EQ(parsed.Container().Objects.size(), database.Container().Objects.size());
  // The parsed side is the master, so a difference would show up as a statement that changes the
  // shop.
  EXPECT_EQ(Compare(parsed, database, errors), Rows{});
  EXPECT_EQ(errors, Rows{});
}

// The server grants the owner every privilege on what it creates, and everyone reading rights on its
// own monitoring and security tables; a script states neither.
void ForgetServerPrivileges(TDBStructure& structure) {
  TUserPrivilegesTable& privileges = structure.Container().Privileges;
  // Runs backwards because deleting a record moves the later ones down: after record 3 of 0 to 4
  // goes, the old 4 sits at 3, and it has already been looked at. The signed index makes an empty
  // list start at -1, so the loop body is not entered.
  for (int i = static_cast<int>(privileges.Records.size()) - 1; i >= 0; --i) {
    const TUserPrivilegeRec& record = *privileges.Records[static_cast<std::size_t>(i)];
    const std::string object = record.GetObjectName();
    // Either test is enough: records granted to SYSDBA go whatever the object, and those on MON$
    // and SEC$ objects go whoever the grantee is. Grants a script does state, such as those to
    // CLERK and USER1, stay and are compared.
    if (record.GetGranteeName() == "SYSDBA" || object.starts_with("MON$") || object.starts_with("SEC$")) {
      privileges.DeleteRecord(i);
    }
  }
}

// One row of kScripts. The first parameterised test uses new_script alone; the second updates from
// old_script to new_script.
struct ScriptCase {
  const char* name;
  const char* old_script;
  const char* new_script;
};

// GoogleTest finds this function through the namespace of its argument and prints the case's name
// in place of the raw bytes of the struct.
void PrintTo(const ScriptCase& script, std::ostream* out) {
  *out << script.name;
}

// A script that names no character set, compared column by column with the database it builds and
// a table changed since: the unchanged CHAR column gets no statement.
TEST(ScriptReadBack, ColumnsOfAScriptWithoutACharacterSetTakeTheDatabases) {
  testsupport::TempDatabase db("UTF8");
  db.Execute({"CREATE TABLE T (A INTEGER, C CHAR(1), V VARCHAR(5))"});
  Rows errors;
  TDBStructure database;
  ASSERT_TRUE(testing::ExtractInto(db.attachment(), database, nullptr, kObjects, errors));
  ForgetServerPrivileges(database);
  TDBStructure parsed;
  // Column D is the one intended difference from the table created above.
  ParseInto("CREATE TABLE T (A INTEGER, C CHAR(1), V VARCHAR(5), D INTEGER);\n", parsed, database, errors);
  ASSERT_EQ(errors, Rows{});
  std::string script;
  TIBSQLExec exec;
  TDBComparer comparer;
  comparer.IBServerOptions.SQLServerVersion = TIBSQLServerVersionType::st_Firebird_30;
  // This option is why the test sets up its own comparer instead of calling Compare(), which
  // leaves it at its default.
  comparer.IBServerOptions.IBCompareOptions.FldCharsetCompare = true;
  comparer.CompareObjects = kObjects;
  comparer.SetDBStructureMaster(&parsed);
  comparer.SetDBStructureTarget(&database);
  comparer.SetSQLExec(&exec);
  comparer.OnErrorMessage = [&](const std::string& text) { errors.push_back(text); };
  comparer.Compare();
  Rows statements = testing::StatementsToRun(exec);
  // Statements that move columns are not the subject here, so they are taken out before the exact
  // match below.
  std::erase_if(statements,
                [](const std::string& sql) { return sql.find(" POSITION ") != std::string::npos; });
  EXPECT_EQ(statements, (Rows{"ALTER TABLE T\r\n  ADD D INTEGER"}));
  EXPECT_EQ(errors, Rows{});
}

// Builds a database by running a script's statements one by one.
void Build(testsupport::TempDatabase& db, const std::string& script) {
  // These two only satisfy the signature of ParseInto; the collected statements are what is used.
  TDBStructure scratch;
  TDBStructure names;
  Rows errors;
  Rows statements;
  ParseInto(script, scratch, names, errors, &statements);
  // A failed ASSERT returns from this function only, not from the test that called it. Callers
  // therefore have to check HasFatalFailure() before they go on with a half-built database.
  ASSERT_EQ(errors, Rows{});
  for (const std::string& sql : statements) {
    SCOPED_TRACE(sql);
    db.Execute({sql});
  }
}

class ScriptFiles : public ::testing::TestWithParam<ScriptCase> {};

// A script compared with the database it builds finds nothing to change, either way round.
TEST_P(ScriptFiles, AScriptComparesEqualToTheDatabaseItBuilds) {
  testsupport::TempDatabase db;
  Build(db, GetParam().new_script);
  if (HasFatalFailure()) {
    return;
  }
  Rows errors;
  TDBStructure database;
  ASSERT_TRUE(testing::ExtractInto(db.attachment(), database, nullptr, kObjects, errors));
  // Only the extracted side needs this, since the parsed side holds just the grants the script
  // spells out.
  ForgetServerPrivileges(database);
  TDBStructure parsed;
  ParseInto(GetParam().new_script, parsed, database, errors);
  ASSERT_EQ(errors, Rows{});
  EXPECT_EQ(Compare(parsed, database, errors), Rows{});
  // The sides swap roles, so the parser's result is also tried as the side to be changed.
  EXPECT_EQ(Compare(database, parsed, errors), Rows{});
  EXPECT_EQ(errors, Rows{});
}

// Two script files compared: the update script turns the old database into the new one.
TEST_P(ScriptFiles, TwoScriptsComparedGiveTheUpdateBetweenTheirDatabases) {
  testsupport::TempDatabase old_db;
  testsupport::TempDatabase new_db;
  Build(old_db, GetParam().old_script);
  Build(new_db, GetParam().new_script);
  if (HasFatalFailure()) {
    return;
  }
  Rows errors;
  {
    // An empty structure whose name lists both parsed sides share, as no database takes part in
    // this comparison.
    TDBStructure names;
    TDBStructure old_parsed;
    TDBStructure new_parsed;
    ParseInto(GetParam().old_script, old_parsed, names, errors);
    ParseInto(GetParam().new_script, new_parsed, names, errors);
    ASSERT_EQ(errors, Rows{});
    const Rows update = Compare(new_parsed, old_parsed, errors);
    // An empty update would leave the old database as it was, and the comparison at the end would
    // then fail with a less direct message.
    ASSERT_FALSE(update.empty());
    for (const std::string& sql : update) {
      SCOPED_TRACE(sql);
      old_db.Execute({sql});
      // Later statements build on earlier ones, so the first failure ends the test instead of
      // causing a string of others.
      if (HasFailure()) {
        return;
      }
    }
  }
  // A new attachment, opened after the update has run, reads the changed tables.
  fb::Attachment old_again = old_db.Attach();
  TDBStructure target;
  TDBStructure master;
  testing::ExtractInto(old_again, target, nullptr, kObjects, errors);
  testing::ExtractInto(new_db.attachment(), master, &target, kObjects, errors);
  // Server-made privileges are not removed here: both sides are real databases, so both carry
  // them.
  EXPECT_EQ(Compare(master, target, errors), Rows{});
  EXPECT_EQ(errors, Rows{});
}

// The first case puts semicolons where they end nothing: in comments, strings, a check and bodies.
// After SET TERM ; ^ it goes on with bodies that end in a plain semicolon, so the parser has to
// find the closing END itself. In the second case the table goes from A, B, C to B, A, D, and
// moving D to position 1 makes the order D, B, A; C is dropped, B is widened and A becomes NOT
// NULL.
const ScriptCase kScripts[] = {
    {"EveryKindOfObject",
     "SET SQL DIALECT 3;\nCREATE TABLE GOODS (ID INTEGER NOT NULL, CONSTRAINT PK_GOODS PRIMARY KEY (ID));\n",
     R"(SET SQL DIALECT 3;
SET NAMES UTF8;
/* domains; with a check that holds a ; */
CREATE DOMAIN D_QTY AS NUMERIC(15,3) DEFAULT 0 NOT NULL;
CREATE DOMAIN D_CODE AS VARCHAR(13) CHECK (VALUE <> ';');
CREATE SEQUENCE G_ID;
CREATE EXCEPTION E_STOCK 'no stock; really';
CREATE ROLE CLERK;
CREATE TABLE GOODS (
  ID INTEGER NOT NULL,
  "Name" VARCHAR(40) COLLATE UNICODE_CI, -- a quoted, mixed-case name
  CODE D_CODE,
  QTY D_QTY,
  PRICE NUMERIC(4,2) DEFAULT 0,
  NOTE BLOB SUB_TYPE TEXT,
  CREATED TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  TOTAL COMPUTED BY (QTY * PRICE),
  CONSTRAINT PK_GOODS PRIMARY KEY (ID)
);
CREATE TABLE MOVES (ID INTEGER NOT NULL PRIMARY KEY,
  GOOD_ID INTEGER REFERENCES GOODS ON DELETE CASCADE,
  QTY INTEGER CHECK (QTY <> 0));
CREATE UNIQUE DESCENDING INDEX IX_CODE ON GOODS (CODE);
CREATE INDEX IX_UPPER ON GOODS COMPUTED BY (UPPER("Name"));
ALTER INDEX IX_CODE INACTIVE;
SET TERM ^ ;
CREATE TRIGGER GOODS_BI FOR GOODS ACTIVE BEFORE INSERT POSITION 1 AS
BEGIN
  IF (NEW.ID IS NULL) THEN NEW.ID = NEXT VALUE FOR G_ID; -- a comment; with a semicolon
END^
CREATE PROCEDURE STOCK (GOOD INTEGER) RETURNS (LEFT_QTY NUMERIC(15,3)) AS
DECLARE VARIABLE S VARCHAR(10) = 'a;b^';
BEGIN
  SELECT G.QTY FROM GOODS G WHERE G.ID = :GOOD INTO :LEFT_QTY;
  IF (LEFT_QTY <= 0) THEN EXCEPTION E_STOCK;
  SUSPEND;
END^
SET TERM ; ^
CREATE FUNCTION TWICE (X INTEGER) RETURNS INTEGER DETERMINISTIC AS BEGIN RETURN X * 2; END;
CREATE VIEW V_GOODS (ID, T2) AS SELECT ID, TWICE(ID) FROM GOODS;
CREATE VIEW V_ALL AS SELECT G.*, M.QTY AS MOVED FROM GOODS G JOIN MOVES M ON M.GOOD_ID = G.ID;
CREATE VIEW V_STAR AS SELECT * FROM MOVES;
CREATE PACKAGE PK AS BEGIN FUNCTION F RETURNS INTEGER; END;
CREATE PACKAGE BODY PK AS BEGIN FUNCTION F RETURNS INTEGER AS BEGIN RETURN 1; END END;
CREATE GLOBAL TEMPORARY TABLE BASKET (GOOD_ID INTEGER, QTY D_QTY) ON COMMIT DELETE ROWS;
CREATE TABLE SHELF (ID INTEGER GENERATED BY DEFAULT AS IDENTITY, SLOTS INTEGER [1:4], PAGES SMALLINT [3],
  LABEL CHAR(2) CHARACTER SET WIN1251, N NUMERIC, M DECIMAL(4,1), W NUMERIC(18,4),
  CONSTRAINT CK_SHELF CHECK (ID > 0));
CREATE SEQUENCE G_DOC START WITH 100 INCREMENT BY 5;
CREATE OR ALTER PROCEDURE PICK (QTY TYPE OF COLUMN GOODS.QTY, CODE TYPE OF D_CODE = 'x')
  RETURNS (TAKEN D_QTY) AS BEGIN TAKEN = QTY; SUSPEND; END;
CREATE TRIGGER ON_START ON TRANSACTION START AS BEGIN END;
CREATE TRIGGER NO_DROPS BEFORE DROP TABLE OR DROP VIEW AS BEGIN EXCEPTION E_STOCK; END;
CREATE TRIGGER MOVES_AIUD FOR MOVES AFTER INSERT OR UPDATE OR DELETE AS
BEGIN
  UPDATE GOODS SET QTY = QTY + COALESCE(NEW.QTY, 0) - COALESCE(OLD.QTY, 0)
    WHERE ID = COALESCE(NEW.GOOD_ID, OLD.GOOD_ID);
END;
ALTER EXCEPTION E_STOCK 'out of stock';
COMMENT ON TABLE GOODS IS 'what we sell';
COMMENT ON PROCEDURE PARAMETER STOCK.GOOD IS 'the good';
COMMENT ON SEQUENCE G_ID IS 'ids';
COMMENT ON COLUMN GOODS."Name" IS 'it''s the name';
GRANT SELECT, UPDATE (QTY) ON GOODS TO CLERK;
GRANT EXECUTE ON PROCEDURE STOCK TO USER1 WITH GRANT OPTION;
COMMIT WORK;
)"},
    {"ColumnsChangedAndMoved",
     "SET SQL DIALECT 3;\nCREATE TABLE T (A INTEGER, B VARCHAR(10), C SMALLINT);\n"
     "CREATE VIEW V AS SELECT A, B FROM T;",
     "SET SQL DIALECT 3;\nCREATE TABLE T (B VARCHAR(30), A INTEGER NOT NULL, D DATE);\n"
     "ALTER TABLE T ALTER COLUMN D POSITION 1;\nCREATE VIEW V AS SELECT A, B FROM T WHERE D IS NULL;"},
    // Only the links read from the bodies tell the comparer to take V, P and the trigger off C first.
    {"ColumnDroppedThatBodiesUse",
     "SET SQL DIALECT 3;\nCREATE TABLE T (A INTEGER, B INTEGER, C INTEGER);\n"
     "CREATE VIEW V (A, C) AS SELECT T.A, T.C FROM T;\n"
     "CREATE PROCEDURE P RETURNS (N INTEGER) AS BEGIN SELECT SUM(C) FROM T INTO :N; SUSPEND; END;\n"
     "CREATE TRIGGER T_BU FOR T BEFORE UPDATE AS BEGIN NEW.C = OLD.C + 1; END;",
     "SET SQL DIALECT 3;\nCREATE TABLE T (A INTEGER, B INTEGER);\n"
     "CREATE VIEW V (A, B) AS SELECT T.A, T.B FROM T;\n"
     "CREATE PROCEDURE P RETURNS (N INTEGER) AS BEGIN SELECT SUM(B) FROM T INTO :N; SUSPEND; END;\n"
     "CREATE TRIGGER T_BU FOR T BEFORE UPDATE AS BEGIN NEW.B = OLD.B + 1; END;"},
};

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptFiles, ::testing::ValuesIn(kScripts),
                         [](const ::testing::TestParamInfo<ScriptCase>& test) {
                           // GoogleTest appends this to the test name, so each case name must be
                           // unique and made of letters, digits and underscores.
                           return std::string(test.param.name);
                         });

}  // namespace
}  // namespace dbc
