// DDL scripts read into structures: types, attributes, constraints, statements and the links that
// bodies make, each as a table of tricky fragments.
#include <gtest/gtest.h>

#include "dbcomparer/model/constraint.h"
#include "dbcomparer/model/domain.h"
#include "dbcomparer/model/generator.h"
#include "dbcomparer/model/index.h"
#include "dbcomparer/model/package.h"
#include "dbcomparer/model/role.h"
#include "dbcomparer/model/table.h"
#include "dbcomparer/model/trigger.h"
#include "dbcomparer/model/view.h"
#include "dbcomparer/parser/body_parser.h"

namespace dbc {
namespace {

using Rows = std::vector<std::string>;
using enum TIBSQLServerVersionType;

// Holds everything one parse leaves behind, so a test can compare the structure, the callback rows
// and the messages side by side. References taken from it, such as the result of Table, are used
// only while the owner returned by Parse is alive.
struct Parsed {
  TObjs objects;
  Rows statements;  // kind/action/type/name/parent
  Rows errors;
  Rows warnings;

  // Throws instead of returning null, so a table that was not read ends the test with its name in
  // the failure rather than with a null dereference.
  TTblData& Table(const std::string& name) {
    TTblData* const table = objects.FindTable(name);
    if (table == nullptr) {
      throw std::runtime_error("no table " + name);
    }
    return *table;
  }
};

// Runs a script through a new parser, so names, dialect and terminator set by one script cannot
// reach the next. Parsing comes first, then linking, then the copying of messages; callers get the
// structure with its links already made.
std::unique_ptr<Parsed> Parse(const std::string& script, TIBSQLServerVersionType version = st_Firebird_30) {
  auto parsed = std::make_unique<Parsed>();
  // The structure and the parser each carry their own server options, so the version is set on
  // both to keep them in agreement.
  parsed->objects.ServerOptions.SQLServerVersion = version;
  TIbExParser parser;
  parser.ServerOptions.SQLServerVersion = version;
  parser.ScriptName = "t.sql";
  // Nothing is collected here, because errors are read from the message list once parsing and
  // linking are over.
  parser.OnErrorMessage = [](const std::string&) {};
  parser.OnAddStatement = [&](const TParsedStatement& s) {
    // Flattens a statement into one comparable text. ALTER TABLE T ADD B INT, for example, gives
    // 6/1/11/B/T: kind 6, action 1, object type 11, name B, parent T. An empty name or parent
    // leaves its place empty, but the slashes stay.
    parsed->statements.push_back(std::to_string(static_cast<int>(s.Kind)) + "/" + std::to_string(s.Action) +
                                 "/" + std::to_string(s.ObjType) + "/" + s.ObjName + "/" + s.ParentName);
  };
  parser.ParseScript(script, &parsed->objects);
  // Has to run before the messages are copied below, so that whatever linking reports is collected
  // together with the parser's own messages.
  parser.LinkDependencies();
  // Only kMsgError counts as an error; a message of another type goes to the warnings, even when
  // its text is empty.
  for (const TMsgData& message : parser.Messages.Messages()) {
    (message.MsgType == kMsgError ? parsed->errors : parsed->warnings).push_back(message.Text);
  }
  return parsed;
}

// Turns the links of an object into names that can be compared as a list. Duplicates are not
// removed, so an expected list that names an object once also checks that it was linked once,
// however often the body mentions it.
Rows Dependencies(const TDbObj& object) {
  Rows names;
  for (const TDependObj& link : object.Dependencies) {
    const TDbObj& target = *link.Target;
    if (target.Kind == ObjKind::Field) {
      // A column name alone would be ambiguous between tables, so it is written with its parent,
      // as in T.A.
      names.push_back(static_cast<const TFldData&>(target).ParentName + "." + target.Name);
    } else if (target.Name.empty() && target.IsConstraint()) {
      // An unnamed constraint would show up as an empty text, so it is named by its table instead.
      // IsConstraint has been checked above, which is what makes the cast valid.
      names.push_back("key of " + static_cast<const TCtrData&>(target).TableName);
    } else {
      names.push_back(target.Name);
    }
  }
  // Link order is not part of what the tests check. Sorting is by character code, so capitals come
  // before small letters and expected lists must follow that: C, C.ID, S, S.C_ID, key of C.
  std::sort(names.begin(), names.end());
  return names;
}

// One column type and the values it must be read as. The rows are filled by position, so the order
// of these fields must match the table in the test.
struct TypeCase {
  const char* definition;
  const char* prelude;  // SET statements before the table
  int field_type;
  // Compared with the catalog number of the raw type, which can differ where field_type is the
  // same: NUMERIC(4,2) and NUMERIC(5,2) are both 42, but 7 and 8 here.
  int raw_type;
  // Storage size in bytes: VARCHAR(20) takes 80 under UTF8, four bytes for each character, and 20
  // under NONE.
  int length;
  // Declared size in characters, independent of the character set; 0 for the types that are not
  // character strings.
  int char_length;
  // Digits of a NUMERIC or DECIMAL; when the script gives none, as in plain NUMERIC, 9 is
  // expected.
  int precision;
  int scale;
  // Under dialect 3 this is 1 for NUMERIC and 2 for DECIMAL; for a blob it is the declared
  // subtype, which may be negative.
  int sub_type;
};

// Neighbouring rows often differ in one thing, to show what it decides. NUMERIC(15,2) is stored as
// raw type 16 under dialect 3 but as 27, like DOUBLE PRECISION, without that line; DATE changes
// from 12 to 35 in the same way. NUMERIC(4,2) fits in 2 bytes, while DECIMAL(4,2) takes 4.
TEST(DdlParser, DataTypesReadAsTheServerStoresThem) {
  const TypeCase cases[] = {
      {"VARCHAR(20)", "SET NAMES UTF8;", 13, 37, 80, 20, 0, 0, 0},
      {"VARCHAR(20)", "SET NAMES NONE;", 13, 37, 20, 20, 0, 0, 0},
      {"CHAR", "", 14, 14, 1, 1, 0, 0, 0},
      {"CHARACTER VARYING(5)", "SET NAMES UNICODE_FSS;", 13, 37, 15, 5, 0, 0, 0},
      {"NUMERIC(5,2)", "SET SQL DIALECT 3;", 42, 8, 4, 0, 5, 2, 1},
      {"NUMERIC(4,2)", "SET SQL DIALECT 3;", 42, 7, 2, 0, 4, 2, 1},
      {"DECIMAL(4,2)", "SET SQL DIALECT 3;", 43, 8, 4, 0, 4, 2, 2},
      {"NUMERIC(15,2)", "SET SQL DIALECT 3;", 42, 16, 8, 0, 15, 2, 1},
      {"NUMERIC", "SET SQL DIALECT 3;", 42, 8, 4, 0, 9, 0, 1},
      {"DECIMAL(9)", "SET SQL DIALECT 3;", 43, 8, 4, 0, 9, 0, 2},
      {"NUMERIC(15,2)", "", 42, 27, 8, 0, 15, 2, 0},
      {"DATE", "", 19, 35, 8, 0, 0, 0, 0},
      {"DATE", "SET SQL DIALECT 3;", 17, 12, 4, 0, 0, 0, 0},
      {"TIME WITH TIME ZONE", "", 20, 28, 8, 0, 0, 0, 0},
      {"TIMESTAMP WITH TIME ZONE", "", 21, 29, 12, 0, 0, 0, 0},
      {"DECFLOAT", "", 94, 25, 16, 0, 0, 0, 0},
      {"DECFLOAT(16)", "", 93, 24, 8, 0, 0, 0, 0},
      {"BLOB SUB_TYPE TEXT SEGMENT SIZE 100", "", 37, 261, 8, 0, 0, 0, 1},
      {"BLOB(4096, 1)", "", 37, 261, 8, 0, 0, 0, 1},
      {"BLOB SUB_TYPE -5", "", 37, 261, 8, 0, 0, 0, -5},
      {"VARBINARY(8)", "", 13, 37, 8, 8, 0, 0, 1},
      {"DOUBLE PRECISION", "", 4, 27, 8, 0, 0, 0, 0},
      {"BOOLEAN", "", 96, 23, 1, 0, 0, 0, 0},
      {"BIGINT", "", 2, 16, 8, 0, 0, 0, 0},
  };
  for (const TypeCase& c : cases) {
    // Names the row in each failure message, since all rows share the same checks.
    SCOPED_TRACE(std::string(c.prelude) + c.definition);
    auto parsed = Parse(std::string(c.prelude) + "CREATE TABLE T (C " + c.definition + ");");
    // A failed ASSERT leaves the whole test, so the rows after it are not tried; the EXPECT checks
    // below let the loop go on.
    ASSERT_EQ(parsed->errors, Rows{});
    const TFldData& column = *parsed->Table("T").Fields.at(0);
    EXPECT_EQ(column.FieldType, c.field_type);
    EXPECT_EQ(fb::CatalogNumber(column.RawFieldType), c.raw_type);
    EXPECT_EQ(column.FieldLength, c.length);
    EXPECT_EQ(column.CharLength, c.char_length);
    EXPECT_EQ(column.Precision, c.precision);
    EXPECT_EQ(column.Scale, c.scale);
    EXPECT_EQ(column.SubType, c.sub_type);
  }
}

TEST(DdlParser, ColumnAttributesKeepWhatTheScriptWrote) {
  auto parsed = Parse(
      "SET SQL DIALECT 3;\n"
      "CREATE DOMAIN D_NAME AS VARCHAR(10) CHARACTER SET UTF8 DEFAULT 'x' NOT NULL CHECK (VALUE <> '') "
      "COLLATE UNICODE_CI;\n"
      "CREATE TABLE T (\n"
      "  A INTEGER DEFAULT -1, B VARCHAR(3) DEFAULT 'x', C TIMESTAMP DEFAULT CURRENT_TIMESTAMP(3),\n"
      "  D VARCHAR(3) DEFAULT _UTF8 'a', E D_NAME NOT NULL, F INTEGER [1:10, 5],\n"
      "  G INTEGER GENERATED BY DEFAULT AS IDENTITY, H INTEGER DEFAULT NULL,\n"
      "  I COMPUTED BY (A * 2), \"Mixed\" INTEGER);");
  ASSERT_EQ(parsed->errors, Rows{});
  const auto& fields = parsed->Table("T").Fields;
  // Guards the indexing below, which does no bounds check of its own.
  ASSERT_EQ(fields.size(), 10u);
  EXPECT_EQ(fields[0]->DefaultSource, "-1");
  EXPECT_EQ(fields[1]->DefaultSource, "'x'");
  EXPECT_EQ(fields[2]->DefaultSource, "CURRENT_TIMESTAMP(3)");
  EXPECT_EQ(fields[3]->DefaultSource, "_UTF8 'a'");
  // A column based on a domain has the marker type and the domain's name; the domain's own
  // attributes are checked on its body further down.
  EXPECT_EQ(fields[4]->FieldType, ftype::kDomainType);
  EXPECT_EQ(fields[4]->DomainName, "D_NAME");
  EXPECT_TRUE(fields[4]->NotNull);
  // A dimension with a single number counts from 1, so [1:10, 5] becomes {1, 10} and {1, 5}.
  EXPECT_EQ(fields[5]->ArrayDims, (std::vector<std::pair<int, int>>{{1, 10}, {1, 5}}));
  EXPECT_EQ(fields[6]->Identity, 1);
  // An explicit DEFAULT NULL is kept as text.
  EXPECT_EQ(fields[7]->DefaultSource, "NULL");
  EXPECT_EQ(fields[8]->Source, "(A * 2)");
  EXPECT_EQ(fields[9]->Name, "Mixed");
  // Positions count from 0, so the tenth column has 9.
  EXPECT_EQ(fields[9]->FieldPosition, 9u);
  EXPECT_EQ(Dependencies(*fields[4]), Rows{"D_NAME"});
  // A computed column links to the columns its expression reads, even those of its own table.
  EXPECT_EQ(Dependencies(*fields[8]), Rows{"T.A"});

  const TFldData& body = *parsed->objects.FindDomain("D_NAME")->Body;
  EXPECT_EQ(body.CheckSource, "(VALUE <> '')");
  EXPECT_EQ(body.DefaultSource, "'x'");
  EXPECT_TRUE(body.NotNull);
  EXPECT_EQ(body.CollationName, "UNICODE_CI");
  EXPECT_EQ(body.CharsetName, "UTF8");
}

// Covers constraints written on a column, in the table's list and through ALTER TABLE, and checks
// that foreign keys link to the key they rely on.
TEST(DdlParser, ConstraintsComeWithTheirStatementsAndLinks) {
  auto parsed = Parse(
      "CREATE TABLE C (ID INTEGER NOT NULL PRIMARY KEY, CODE INTEGER, CONSTRAINT UQ_C UNIQUE (CODE) USING "
      "DESC "
      "INDEX IX_UQ);\n"
      "CREATE TABLE S (ID INTEGER NOT NULL, C_ID INTEGER, CONSTRAINT PK_S PRIMARY KEY (ID),\n"
      "  FOREIGN KEY (C_ID) REFERENCES C (ID) ON DELETE CASCADE ON UPDATE SET NULL, CHECK (C_ID > 0));\n"
      "ALTER TABLE S ADD CONSTRAINT FK_S2 FOREIGN KEY (C_ID) REFERENCES C (CODE) ON DELETE NO ACTION;\n"
      "ALTER TABLE S ADD CONSTRAINT PK_AGAIN PRIMARY KEY (C_ID);\n"
      "CREATE INDEX PK_S ON S (ID);");
  ASSERT_EQ(parsed->errors, Rows{});
  // Constraints inside CREATE TABLE make no rows of their own; those added by ALTER TABLE do, with
  // the table as parent. The rejected second key and the index PK_S still appear here, although
  // neither is kept in the structure.
  EXPECT_EQ(parsed->statements,
            (Rows{"6/1/1/C/", "6/1/1/S/", "6/1/16/FK_S2/S", "6/1/15/PK_AGAIN/S", "6/1/6/PK_S/"}));
  // The second primary key is reported and dropped; the first stays.
  ASSERT_EQ(parsed->warnings.size(), 5u);
  EXPECT_EQ(parsed->warnings.front(), "Duplicate Primary Key, Table: S (convert to Unique)");
  EXPECT_EQ(parsed->warnings.back(), "");
  // The three are PK_S, the unnamed foreign key and FK_S2.
  EXPECT_EQ(parsed->Table("S").Constraints.size(), 3u);   // checks are not filed under their table
  EXPECT_EQ(parsed->objects.FindIndex("PK_S"), nullptr);  // it only backs the key of that name

  // Unnamed constraints are filed as table and type number: C.0 is the primary key of C, S.2 the
  // foreign key and S.3 the check of S. A second unnamed constraint of the same type on one table
  // would overwrite the first, so name any that are added to the script.
  std::map<std::string, const TCtrData*> by_caption;
  for (const auto& object : parsed->objects.Objects) {
    if (object->IsConstraint()) {
      const auto& constraint = static_cast<const TCtrData&>(*object);
      by_caption[constraint.Name.empty() ? constraint.TableName + "." +
                                               std::to_string(static_cast<int>(constraint.ConstraintType))
                                         : constraint.Name] = &constraint;
    }
  }
  const TCtrData& unique = *by_caption.at("UQ_C");
  EXPECT_EQ(unique.IndexName, "IX_UQ");
  EXPECT_TRUE(unique.IndexDescending);
  const TCtrData& column_key = *by_caption.at("C.0");
  EXPECT_EQ(column_key.KeyColumns, Rows{"ID"});
  const TCtrData& foreign = *by_caption.at("S.2");
  // The rules are codes: CASCADE is 2, SET NULL is 4 and NO ACTION, below, is 0.
  EXPECT_EQ(foreign.DeleteRule, 2);
  EXPECT_EQ(foreign.UpdateRule, 4);
  // Besides both tables and both columns, the link goes to the constraint that covers the
  // referenced column. For C (ID) that is the unnamed primary key; for C (CODE), below, it is
  // UQ_C.
  EXPECT_EQ(Dependencies(foreign), (Rows{"C", "C.ID", "S", "S.C_ID", "key of C"}));
  EXPECT_EQ(by_caption.at("FK_S2")->DeleteRule, 0);
  EXPECT_EQ(Dependencies(*by_caption.at("FK_S2")), (Rows{"C", "C.CODE", "S", "S.C_ID", "UQ_C"}));
  EXPECT_EQ(by_caption.at("S.3")->Source, "(C_ID > 0)");
  EXPECT_EQ(Dependencies(*by_caption.at("S.3")), (Rows{"S", "S.C_ID"}));
}

// A script and the rows Parse must record for it, in script order.
struct StatementCase {
  const char* script;
  Rows statements;
};

// Shows which statements are handed on and how. SET TERM and COMMIT leave no row, an ALTER TABLE
// with several clauses gives one for each, and CONNECT passes on the database name but neither
// user nor password. The action is 1 for CREATE or ADD, 2 for altering a column and 3 for DROP,
// yet ALTER PROCEDURE also gives 1.
TEST(DdlParser, EveryStatementIsHandedOnWithItsCodes) {
  const StatementCase cases[] = {
      {"SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN SUSPEND; END^\nSET TERM ; ^\nCOMMIT;", {"6/1/2/P/"}},
      {"CREATE PROCEDURE P AS BEGIN IF (1 = 1) THEN BEGIN EXIT; END END;\nCREATE TABLE T (A INT);",
       {"6/1/2/P/", "6/1/1/T/"}},
      {"ALTER PROCEDURE P AS BEGIN END;", {"6/1/2/P/"}},
      {"SET NAMES WIN1251; SET SQL DIALECT 3; SET AUTODDL ON; SET STATISTICS INDEX IX;",
       {"10/8/0/WIN1251/", "12/8/0/3/", "3/8/0//", "6/8/6/IX/"}},
      {"CONNECT 'x.fdb' USER 'SYSDBA' PASSWORD 'secret'; RECONNECT;", {"0/8/0/x.fdb/", "1/0/0//"}},
      {"CREATE TABLE T (A INT); DROP TABLE T; DROP EXTERNAL FUNCTION F; DROP PACKAGE BODY K;",
       {"6/1/1/T/", "6/3/1/T/", "6/3/4/F/", "6/3/25/K/"}},
      {"CREATE TABLE T (A INT); ALTER TABLE T ADD B INT, DROP A, ALTER COLUMN B POSITION 1, DROP CONSTRAINT "
       "X;",
       {"6/1/1/T/", "6/1/11/B/T", "6/3/11/A/T", "6/2/11/B/T", "6/3/14/X/T"}},
      {"INSERT INTO T VALUES (1); UPDATE T SET A = 1; DELETE FROM T; SELECT * FROM T;",
       {"15/12/1/T/", "16/13/1/T/", "17/14/1/T/", "14/0/0//"}},
      {"CREATE TABLE T (A INT); GRANT SELECT ON T TO U; COMMENT ON TABLE T IS 'x'; REVOKE ALL ON T FROM U;",
       {"6/1/1/T/", "6/0/22/T/", "13/11/1/T/", "6/3/22//"}},
      {"CREATE SEQUENCE G START WITH -5 INCREMENT BY 2; SET GENERATOR G TO 7; CREATE EXCEPTION E 'it''s';",
       {"6/1/9/G/", "6/2/9/G/", "6/1/5/E/"}},
  };
  for (const StatementCase& c : cases) {
    SCOPED_TRACE(c.script);
    auto parsed = Parse(c.script);
    // EXPECT is enough here, as nothing below depends on it; a failing row does not keep the
    // others from being checked.
    EXPECT_EQ(parsed->errors, Rows{});
    EXPECT_EQ(parsed->statements, c.statements);
  }
}

// Uses the parser directly, because Parse discards the error callback and sets no progress
// callback.
TEST(DdlParser, ProgressAndTheFirstErrorReachTheCaller) {
  TObjs objects;
  TIbExParser parser;
  parser.ScriptName = "bad.sql";
  std::vector<std::pair<int, int>> progress;
  Rows shown;
  parser.OnProgressUpdate = [&](int line, int count) { progress.emplace_back(line, count); };
  parser.OnErrorMessage = [&](const std::string& text) { shown.push_back(text); };
  parser.ParseScript("CREATE TABLE A (X INT);\nFROB;\nFROB;", &objects);
  // Each pair is the current line and the number of lines in the script; a bad statement does not
  // stop the count.
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
  ASSERT_EQ(shown.size(), 1u);  // the first error is shown, all are recorded
  EXPECT_EQ(shown[0], "Unknown statement: <Ident>\r\nScript: bad.sql Line:2 Pos:5\r\n");
  ASSERT_EQ(parser.Messages.Messages().size(), 2u);
  EXPECT_EQ(parser.Messages.Messages()[1].Line, 3);
  EXPECT_EQ(parser.Messages.Messages()[1].FileName, "bad.sql");
}

TEST(DdlParser, BadStatementsAreReportedWithTheirPlaceAndReadingGoesOn) {
  auto parsed =
      Parse("CREATE TABLE A (X INT);\nFROB IT;\nRECREATE TABLE B (X INT);\nCREATE TABLE C (Y INT);");
  // A lower bound only, so the test does not fix how many messages one bad statement gives. It
  // also guards the access to the first one.
  ASSERT_GE(parsed->errors.size(), 2u);
  EXPECT_EQ(parsed->errors[0], "Unknown statement: <Ident>");
  // A stands before the bad statements and C after them, so finding both shows that reading
  // resumed at a later statement.
  EXPECT_NE(parsed->objects.FindTable("A"), nullptr);
  EXPECT_NE(parsed->objects.FindTable("C"), nullptr);

  // The same script is read for two server versions: refused for Firebird 1.5, accepted for 2.5,
  // where PRESERVE ROWS is stored as 2.
  auto temporary = Parse("CREATE GLOBAL TEMPORARY TABLE G (X INT) ON COMMIT PRESERVE ROWS;", st_FireBird_15);
  EXPECT_EQ(temporary->errors.front(), "Unknown CREATE statement.");
  auto accepted = Parse("CREATE GLOBAL TEMPORARY TABLE G (X INT) ON COMMIT PRESERVE ROWS;", st_Firebird_25);
  EXPECT_EQ(accepted->errors, Rows{});
  EXPECT_EQ(accepted->Table("G").OnCommit, 2);

  // Where KEY is a reserved word the key clauses cannot be read.
  auto old_server = Parse("CREATE TABLE K (A INT, CONSTRAINT PK PRIMARY KEY (A));", st_InterBase_6x);
  EXPECT_EQ(old_server->errors.front(), "Missing: <Ident> (KEY)");

  // An unterminated body and a stray character end in messages, never in a hang or a throw.
  EXPECT_FALSE(Parse("CREATE PROCEDURE P AS BEGIN SELECT ( FROM")->errors.size() > 10);
  EXPECT_FALSE(Parse("CREATE TABLE ? (")->errors.empty());
}

// DESCRIBE and COMMENT ON fill the same description field, and the QVS$LOG statements show what
// happens to a table the parser treats as internal.
TEST(DdlParser, DescriptionsAndInternalObjects) {
  auto parsed = Parse(
      "CREATE ROLE R; CREATE TABLE T (A INT); CREATE PROCEDURE P (X INT) AS BEGIN END;\n"
      "DESCRIBE ROLE R 'the role'; DESCRIBE FIELD A TABLE T 'a column'; DESCRIBE PARAMETER X PROCEDURE P "
      "'x';\n"
      "COMMENT ON PROCEDURE P IS NULL; COMMENT ON COLUMN T.A IS 'again';\n"
      "CREATE TABLE QVS$LOG (ID INT PRIMARY KEY); CREATE INDEX IX_LOG ON QVS$LOG (ID);\n"
      "GRANT SELECT ON QVS$LOG TO U;");
  ASSERT_EQ(parsed->errors, Rows{});
  EXPECT_EQ(parsed->objects.FindRole("R")->Description, "the role");
  // The column is described twice, and the later text replaces the first.
  EXPECT_EQ(parsed->objects.FindTableColumn("T", "A")->Description, "again");
  EXPECT_EQ(parsed->objects.FindProcedureParameter("P", "X")->Description, "x");
  EXPECT_EQ(parsed->objects.FindProcedure("P")->Description, "");
  // The internal table makes its statements, but nothing of it enters the structure.
  EXPECT_EQ(parsed->objects.FindTable("QVS$LOG"), nullptr);
  EXPECT_EQ(parsed->objects.FindIndex("IX_LOG"), nullptr);
  // The script's only grant is on the internal table, so any record here would have come from it.
  EXPECT_TRUE(parsed->objects.Privileges.Records.empty());
  const Rows& made = parsed->statements;
  // Looks for single rows instead of comparing the whole list, since the other statements of the
  // script are recorded too.
  for (const char* statement : {"6/1/1/QVS$LOG/", "6/1/6/IX_LOG/", "6/0/22/QVS$LOG/"}) {
    EXPECT_NE(std::find(made.begin(), made.end(), statement), made.end()) << statement;
  }
  // The primary key of QVS$LOG is the only constraint in the script, so finding any would mean
  // that part of the internal table had slipped in.
  for (const auto& object : parsed->objects.Objects) {
    EXPECT_FALSE(object->IsConstraint()) << object->GetCaption();
  }
}

// ALTER PROCEDURE must replace the parameters and body left by CREATE, not add to them: inputs go
// from two to one and outputs from one to two.
TEST(DdlParser, RoutinesPackagesAndTriggersAreRedefinedInPlace) {
  auto parsed = Parse(
      "SET SQL DIALECT 3;\nSET TERM ^ ;\n"
      "CREATE PROCEDURE P (A INTEGER, B VARCHAR(5) = 'q') RETURNS (R INTEGER) AS BEGIN R = A; SUSPEND; END^\n"
      "ALTER PROCEDURE P (A INTEGER) RETURNS (R INTEGER, S INTEGER) AS BEGIN SUSPEND; END^\n"
      "CREATE FUNCTION F (X INTEGER) RETURNS NUMERIC(9,2) DETERMINISTIC AS BEGIN RETURN X; END^\n"
      "CREATE PACKAGE K AS BEGIN FUNCTION G RETURNS INT; END^\n"
      "CREATE PACKAGE BODY K AS BEGIN FUNCTION G RETURNS INT AS BEGIN RETURN 1; END END^\n"
      "CREATE TABLE T (A INTEGER)^\n"
      "CREATE TRIGGER T_BI FOR T INACTIVE BEFORE INSERT OR UPDATE POSITION 5 AS BEGIN NEW.A = 1; END^\n"
      "CREATE TRIGGER DDL_T BEFORE CREATE TABLE OR ALTER TABLE AS BEGIN END^\n"
      "CREATE TRIGGER ANY_T AFTER ANY DDL STATEMENT AS BEGIN END^\n"
      "CREATE TRIGGER ON_C ON TRANSACTION COMMIT AS BEGIN END^\n");
  ASSERT_EQ(parsed->errors, Rows{});
  const TPrcData& procedure = *parsed->objects.FindProcedure("P");
  EXPECT_EQ(procedure.InputParams.size(), 1u);
  EXPECT_EQ(procedure.OutputParams.size(), 2u);
  EXPECT_EQ(procedure.Source, "BEGIN SUSPEND; END");
  const TPrcData& function = *parsed->objects.FindFunction("F");
  EXPECT_TRUE(function.Deterministic);
  ASSERT_EQ(function.OutputParams.size(), 1u);
  // A function's result is kept as a single output parameter named RETURNS, which carries the
  // type, here the precision of NUMERIC(9,2).
  EXPECT_EQ(function.OutputParams[0]->Name, "RETURNS");
  EXPECT_EQ(function.OutputParams[0]->Precision, 9);
  const TPkgData& package = *parsed->objects.FindPackage("K");
  // Package header and body come from separate statements and are kept in separate fields, so the
  // second does not overwrite the first.
  EXPECT_EQ(package.Header, "BEGIN FUNCTION G RETURNS INT; END");
  EXPECT_EQ(package.Source, "BEGIN FUNCTION G RETURNS INT AS BEGIN RETURN 1; END END");
  const TTrgData& trigger = *parsed->objects.FindTrigger("T_BI");
  EXPECT_FALSE(trigger.Active);
  EXPECT_EQ(trigger.TriggerPosition, 5);
  EXPECT_EQ(trigger.DMLEvents, 3);
  // A trigger's source keeps its leading AS, while the procedure source above starts at BEGIN.
  EXPECT_EQ(trigger.Source, "AS BEGIN NEW.A = 1; END");
  // NEW.A is resolved to the column of the trigger's own table.
  EXPECT_EQ(Dependencies(trigger), (Rows{"T", "T.A"}));
  const TTrgData& ddl = *parsed->objects.FindTrigger("DDL_T");
  EXPECT_EQ(ddl.TriggerKind, 3);
  // One event for CREATE TABLE and one for ALTER TABLE; ANY DDL STATEMENT, below, sets entry 0
  // instead.
  EXPECT_EQ(ddl.DDLEvents.count(), 2u);
  EXPECT_TRUE(parsed->objects.FindTrigger("ANY_T")->DDLEvents[0]);
  // Firebird numbers database triggers from 8192; transaction commit adds 3.
  EXPECT_EQ(parsed->objects.FindTrigger("ON_C")->TriggerType, 8195);
}

// The body runs after the shared script, and expected must be in the sorted order that
// Dependencies returns.
struct DependencyCase {
  const char* body;  // statements after the shared tables
  const char* object;
  Rows expected;
};

TEST(BodyParser, BodiesDependOnWhatTheyName) {
  // Leaves ^ as the terminator, so each body below must end with it and may contain semicolons. T1
  // and T2 share ID and NAME, while PRICE and QTY belong to one table each; the name lookup cases
  // rely on this.
  const char* const tables =
      "SET SQL DIALECT 3;\nSET TERM ^ ;\n"
      "CREATE TABLE T1 (ID INTEGER, NAME VARCHAR(5), PRICE INTEGER)^\n"
      "CREATE TABLE T2 (ID INTEGER, NAME VARCHAR(5), QTY INTEGER)^\n"
      "CREATE SEQUENCE SEQ_ID^\nCREATE EXCEPTION E_FAIL 'x'^\n"
      "CREATE FUNCTION F_PRICE (X INTEGER) RETURNS INTEGER AS BEGIN RETURN X; END^\n"
      "CREATE PACKAGE PKG AS BEGIN PROCEDURE PP; END^\n"
      "CREATE PROCEDURE Q RETURNS (OUT_ID INTEGER) AS BEGIN SUSPEND; END^\n";
  // An unqualified NAME goes to T1, first in the FROM list, while QTY is found in T2; PRICE inside
  // the subquery reaches the outer T1. A star links just the table, and PKG.PP links the package.
  // A local variable SEQ_ID hides the sequence, and neither a call to itself nor an RDB$ table
  // makes a link. In the last row the table lists the function, but not its own columns.
  const DependencyCase cases[] = {
      {"CREATE VIEW V AS SELECT A.ID, B.NAME FROM T1 A JOIN T2 B ON A.ID = B.ID^",
       "V",
       {"T1", "T1.ID", "T2", "T2.ID", "T2.NAME"}},
      {"CREATE VIEW V AS SELECT QTY FROM T1, T2^", "V", {"T1", "T2", "T2.QTY"}},
      {"CREATE VIEW V AS SELECT NAME FROM T1, T2^", "V", {"T1", "T1.NAME", "T2"}},
      {"CREATE VIEW V AS SELECT * FROM T1^", "V", {"T1"}},
      {"CREATE VIEW V AS SELECT ID FROM T1 WHERE EXISTS (SELECT 1 FROM T2 WHERE QTY = PRICE)^",
       "V",
       {"T1", "T1.ID", "T1.PRICE", "T2", "T2.QTY"}},
      {"CREATE VIEW V AS SELECT OUT_ID FROM Q^", "V", {"Q"}},
      {"CREATE TRIGGER TR FOR T1 BEFORE INSERT AS BEGIN NEW.PRICE = OLD.PRICE * 2; END^",
       "TR",
       {"T1", "T1.PRICE"}},
      {"CREATE PROCEDURE P AS DECLARE VARIABLE N INTEGER; BEGIN N = NEXT VALUE FOR SEQ_ID; "
       "N = GEN_ID(SEQ_ID, 1); EXECUTE PROCEDURE PKG.PP; EXCEPTION E_FAIL; "
       "WHEN EXCEPTION E_FAIL DO EXIT; END^",
       "P",
       {"E_FAIL", "PKG", "SEQ_ID"}},
      {"CREATE PROCEDURE P AS DECLARE VARIABLE SEQ_ID INTEGER; BEGIN SEQ_ID = 1; EXECUTE PROCEDURE P; "
       "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS INTO :SEQ_ID; END^",
       "P",
       {}},
      {"CREATE PROCEDURE P AS BEGIN UPDATE T2 SET QTY = 1 WHERE ID = 2; DELETE FROM T1 WHERE PRICE = 0; "
       "INSERT INTO T1 (ID) VALUES (F_PRICE(1)); MERGE INTO T1 USING T2 ON T1.ID = T2.ID WHEN MATCHED THEN "
       "DELETE; END^",
       "P",
       {"F_PRICE", "T1", "T1.ID", "T1.PRICE", "T2", "T2.ID", "T2.QTY"}},
      {"ALTER TABLE T1 ADD TOTAL COMPUTED BY (PRICE * F_PRICE(ID))^", "T1", {"F_PRICE"}},
  };
  for (const DependencyCase& c : cases) {
    SCOPED_TRACE(c.body);
    auto parsed = Parse(std::string(tables) + c.body);
    ASSERT_EQ(parsed->errors, Rows{});
    // Each lookup takes two kinds, so the four kinds used by the cases need two tries. Names
    // within one script do not clash, so the order of the tries does not matter.
    const TDbObj* object = parsed->objects.FindObjectOfKinds(c.object, ObjKind::View, ObjKind::Trigger);
    if (object == nullptr) {
      object = parsed->objects.FindObjectOfKinds(c.object, ObjKind::Procedure, ObjKind::Table);
    }
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Dependencies(*object), c.expected);
  }
}

// T has a column A, but a procedure has no table for NEW to refer to, so one error naming the
// procedure is expected.
TEST(BodyParser, NewAndOldOutsideATriggerAreAnError) {
  auto parsed = Parse("CREATE TABLE T (A INT);\nCREATE PROCEDURE P AS BEGIN NEW.A = 1; END;");
  ASSERT_EQ(parsed->errors.size(), 1u);
  EXPECT_EQ(parsed->errors[0], "Procedure P: NEW./OLD. context variables must be used within triggers only.");
}

// Reads a body taken on its own, without a CREATE statement around it, against a structure that
// already exists.
TEST(BodyParser, StoredSourcesOfADatabaseAreReadAlone) {
  auto parsed = Parse("CREATE TABLE T (A INT, B INT);");
  TIbExParser parser;
  // The empty script adds nothing; it passes the existing structure to this second parser, as
  // ParseObjectBody takes only the object.
  parser.ParseScript("", &parsed->objects);
  // Declared after parsed, so it is destroyed first, while the structure it was given still
  // exists.
  TViwData view(&parsed->objects);
  view.SetName("V");
  view.SetSource("SELECT B FROM T WHERE A > 0");
  parser.ParseObjectBody(view);
  // The links are there without a call to LinkDependencies, which Parse makes after reading a
  // whole script.
  EXPECT_EQ(Dependencies(view), (Rows{"T", "T.A", "T.B"}));
}

}  // namespace
}  // namespace dbc
