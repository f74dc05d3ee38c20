// The DDL script of a model: its sections and their order, the statements of every kind, the
// dependency order of tables and views, and the statement and autoincrement hooks.
#include <gtest/gtest.h>

#include "dbmodel/script/script_producer.h"
#include "fake_block_language.h"
#include "model_builders.h"

namespace dbm {
namespace {

using namespace testing;

// Without an errors vector the call itself expects an error-free run; with one, the errors are
// handed over and the caller judges them. The vector is assigned, not extended, so a test can
// reuse it for several runs.
std::string Produce(TDocument& doc, std::uint32_t flags = 0, BlockLanguage* language = nullptr,
                    std::vector<std::string>* errors = nullptr) {
  TCaseScriptProducer producer(language);
  producer.SetDocument(doc);
  producer.Flags = flags;
  producer.GenerateScript();
  if (errors != nullptr) {
    *errors = producer.Errors();
  } else {
    EXPECT_EQ(producer.Errors(), std::vector<std::string>{});
  }
  return producer.OutputText();
}

// For order checks. A missing text is recorded as a failure and gives npos, the greatest position,
// so the message names the text and not just a wrong order.
std::size_t At(const std::string& script, const std::string& text) {
  const std::size_t position = script.find(text);
  EXPECT_NE(position, std::string::npos) << "missing: " << text;
  return position;
}

// The quiet counterpart of At, usable where the text is expected to be absent.
bool Has(const std::string& script, const std::string& text) {
  return script.find(text) != std::string::npos;
}

TEST(ScriptProducer, BannersFrameEverySection) {
  // The banner is 80 characters wide, 76 between the comment signs. "Domains" has 7 letters and
  // leaves 69 blanks, 34 before and 35 after: the odd one goes to the right.
  EXPECT_EQ(SectionBanner("Domains"), "/*" + std::string(76, '*') + "*/\r\n/*" + std::string(34, ' ') +
                                          "Domains" + std::string(35, ' ') + "*/\r\n/*" +
                                          std::string(76, '*') + "*/");
  TDocument empty;
  const std::string script = Produce(empty);
  // The Domains banner opens the script even without a domain, while the Generators banner needs a
  // generator.
  EXPECT_TRUE(script.starts_with(SectionBanner("Domains")));
  EXPECT_FALSE(Has(script, "Generators")) << "no generators, no banner";
  // Domains stands at position 0, so the first title in the loop has to come after it, and each
  // later one after its predecessor.
  std::size_t last = 0;
  for (const char* title :
       {"Exceptions", "Procedures", "Tables and Views", "Primary keys", "Unique constraints", "Foreign keys",
        "Check constraints", "Indices", "Triggers"}) {
    const std::size_t position = At(script, SectionBanner(title));
    EXPECT_GT(position, last) << title;
    last = position;
  }
  // The loop found the first Procedures banner, before the tables; rfind finds the second. At this
  // point last holds the position of Triggers.
  EXPECT_GT(script.rfind(SectionBanner("Procedures")), last) << "procedures come again after the triggers";
  EXPECT_FALSE(Has(script, "Object descriptions"));
  EXPECT_TRUE(Has(Produce(empty, kScriptDescriptions), SectionBanner("Object descriptions")));
}

// A shop in small: a domain, a generator, an exception, two tables with keys, an index, a check and
// a trigger, a view, and a procedure with a TYPE OF parameter.
void BuildShop(TDocument& doc) {
  doc.ScriptHeader = "SET SQL DIALECT 3;";
  doc.ScriptFooter = "/* end */";
  TCDomain& money = doc.Domains.Add();
  money.Name = "D_MONEY";
  money.TypeCode = kTypeNumeric;
  money.Precision = 15;
  money.Scale = -2;
  money.Description = "it's money";
  TCGenerator& off = doc.Generators.Add();
  off.Name = "g_off";
  // The flag is off and the generator is expected in the script all the same. Its lower-case name
  // is written in quotes, because no upper-casing is asked for.
  off.Generate = false;
  off.StartValue = 7;
  doc.Exceptions.Add().Name = "E_STOCK";
  doc.Exceptions.GetItem(0)->Message = "no stock";

  TCaseTable& goods = AddTable(doc, {});
  goods.SetName("GOODS");
  goods.SetScripts("/* before goods */", "");
  AddColumn(goods, "ID", kTypeInteger).NotNull = true;
  TCField& price = AddColumn(goods, "PRICE", 0);
  price.DomainName = "D_MONEY";
  price.Description = "price";
  AddKey(goods, "PK_GOODS", kPrimaryKey, {"ID"});
  TCIndex& index = goods.Indexes.Add();
  index.Name = "IDX_PRICE";
  index.Columns = {"PRICE"};
  // The check has no name, so it becomes ADD CHECK without a CONSTRAINT clause.
  goods.Checks.Add().Expression = "PRICE >= 0";
  TCTrigger& trigger = goods.Triggers.Add();
  trigger.Name = "GOODS_BI";
  trigger.TableName = "GOODS";
  // The trigger uses G_GOODS, which is not among the model's generators; the script has to find it
  // in this source and create it, or the trigger could not be built.
  trigger.Source = "AS BEGIN NEW.ID = GEN_ID(G_GOODS, 1); END";

  TCaseTable& lines = AddTable(doc, {});
  lines.SetName("LINES");
  AddColumn(lines, "GOODS_ID", kTypeInteger);
  TCKey& foreign = AddKey(lines, "FK_LINES_GOODS", kForeignKey, {"GOODS_ID"});
  foreign.RefTable = "GOODS";
  foreign.RefColumns = {"ID"};
  AddKey(lines, "UQ_LINES", kUniqueKey, {"GOODS_ID"});

  TCaseView& view = AddView(doc, {});
  view.SetName("V_GOODS");
  // The text already ends with a semicolon, which the script must not double.
  view.SetText("CREATE VIEW V_GOODS AS SELECT ID FROM GOODS;");

  TCProcedure& count = doc.Procedures.Add();
  count.Name = "GOODS_PRICE";
  // P_PRICE leads through a column to a domain: goods.PRICE is declared with D_MONEY, so the stub
  // needs two steps to reach NUMERIC(15,2). The lower-case table name also has to be matched to
  // GOODS.
  count.Source =
      "(P_ID TYPE OF COLUMN GOODS.ID)\r\nRETURNS (P_PRICE TYPE OF COLUMN goods.PRICE)\r\nAS\r\n"
      "DECLARE X INTEGER;\r\nBEGIN\r\n  SELECT PRICE FROM GOODS WHERE ID = :P_ID INTO :P_PRICE;\r\n"
      "  SUSPEND;\r\nEND";
  // A procedure with neither parameters nor results. Its stub contains EXIT, while the one that
  // returns values contains SUSPEND.
  TCProcedure& touch = doc.Procedures.Add();
  touch.Name = "TOUCH";
  touch.Source = "AS\r\nBEGIN\r\n  EXIT;\r\nEND";
}

TEST(ScriptProducer, WritesEveryKindOfStatementInItsSection) {
  TDocument doc;
  BuildShop(doc);
  const std::string script = Produce(doc, kScriptDescriptions | kScriptSetGenerators);
  EXPECT_TRUE(script.starts_with("SET SQL DIALECT 3;\r\n\r\n" + SectionBanner("Domains")));
  EXPECT_TRUE(script.ends_with("\r\n\r\n/* end */"));
  EXPECT_TRUE(Has(script, "CREATE DOMAIN D_MONEY AS\r\nNUMERIC(15,2);\r\n\r\n"));
  // Generators: the model's, whatever their flag, and those the triggers use, in name order.
  EXPECT_GT(At(script, "CREATE GENERATOR \"g_off\";\r\nSET GENERATOR \"g_off\" TO 7;"),
            At(script, "CREATE GENERATOR G_GOODS;\r\n"));
  EXPECT_TRUE(Has(script, "CREATE EXCEPTION E_STOCK 'no stock';"));
  // Procedures: an empty body first, with TYPE OF resolved while the tables are not there yet...
  EXPECT_TRUE(Has(script,
                  "CREATE PROCEDURE GOODS_PRICE (\r\n    P_ID INTEGER)\r\n"
                  "RETURNS (\r\n    P_PRICE NUMERIC(15,2))\r\nAS\r\nBEGIN\r\n  SUSPEND;\r\nEND^"))
      << "the type of the domain a column is declared with";
  EXPECT_TRUE(Has(script, "CREATE PROCEDURE TOUCH\r\nAS\r\nBEGIN\r\n  EXIT;\r\nEND^"));
  // ...and the real one after the triggers.
  EXPECT_GT(At(script,
               "ALTER PROCEDURE GOODS_PRICE (\r\n    P_ID TYPE OF COLUMN GOODS.ID)\r\nRETURNS (\r\n"
               "    P_PRICE TYPE OF COLUMN GOODS.PRICE)\r\nAS\r\nDECLARE X INTEGER;\r\nBEGIN"),
            At(script, SectionBanner("Triggers")));
  // The table's own script is placed directly before its CREATE TABLE. PRICE is the longest name
  // with 5 letters, so ID gets 5 blanks to reach the same column.
  EXPECT_TRUE(Has(script,
                  "/* before goods */\r\n\r\nCREATE TABLE GOODS (\r\n    ID     INTEGER NOT NULL,\r\n"
                  "    PRICE  D_MONEY\r\n);\r\n\r\n\r\n"));
  EXPECT_TRUE(Has(script, SectionBanner("Primary keys") +
                              "\r\n\r\n\r\nALTER TABLE GOODS ADD CONSTRAINT PK_GOODS "
                              "PRIMARY KEY (ID);"));
  EXPECT_GT(At(script, "ALTER TABLE LINES ADD CONSTRAINT UQ_LINES UNIQUE (GOODS_ID);"),
            At(script, SectionBanner("Unique constraints")));
  EXPECT_GT(
      At(script,
         "ALTER TABLE LINES ADD CONSTRAINT FK_LINES_GOODS FOREIGN KEY (GOODS_ID) REFERENCES GOODS (ID);"),
      At(script, SectionBanner("Foreign keys")));
  EXPECT_TRUE(Has(script, "ALTER TABLE GOODS ADD CHECK (PRICE >= 0);"));
  EXPECT_TRUE(Has(script, "CREATE INDEX IDX_PRICE ON GOODS (PRICE);"));
  // A trigger body holds semicolons, so the terminator is changed to ^ before the statement and
  // restored after it.
  EXPECT_TRUE(
      Has(script,
          "SET TERM ^ ;\r\n\r\nCREATE TRIGGER GOODS_BI FOR GOODS\r\nACTIVE BEFORE INSERT POSITION 0\r\n"
          "AS BEGIN NEW.ID = GEN_ID(G_GOODS, 1); END\r\n^\r\n\r\nSET TERM ; ^"));
  EXPECT_TRUE(Has(script, "CREATE VIEW V_GOODS AS SELECT ID FROM GOODS;\r\n\r\n")) << "no second ;";
  EXPECT_TRUE(Has(script, "DESCRIBE DOMAIN D_MONEY\r\n'it''s money';"));
  EXPECT_TRUE(Has(script, "DESCRIBE FIELD PRICE TABLE GOODS\r\n'price';"));
}

TEST(ScriptProducer, DescriptionsInTheirThreeForms) {
  TCaseScriptProducer producer;
  // Trailing blanks are cut and the apostrophe is doubled, while a name that comes in quotes keeps
  // them. With no flag set the form is DESCRIBE.
  EXPECT_EQ(producer.GetDescriptionSQL(DescribedKind::kColumn, "\"Price\"", "it's  ", "GOODS"),
            "DESCRIBE FIELD \"Price\" TABLE GOODS\r\n'it''s';\r\n\r\n");
  // An assignment, not an added bit: the forms are tried one at a time.
  producer.Flags = kScriptDescriptionsAsComments;
  EXPECT_EQ(producer.GetDescriptionSQL(DescribedKind::kGenerator, "G", "counter"),
            "COMMENT ON SEQUENCE G IS\r\n'counter';\r\n\r\n");
  EXPECT_EQ(producer.GetDescriptionSQL(DescribedKind::kColumn, "PRICE", "p", "GOODS"),
            "COMMENT ON COLUMN GOODS.PRICE IS\r\n'p';\r\n\r\n");
  producer.Flags = kScriptDescriptionsAsUpdates;
  // Here the name becomes a string literal compared with a system table, so its double quotes are
  // removed and the apostrophe inside is doubled: "it's" turns into 'it''s'.
  EXPECT_EQ(producer.GetDescriptionSQL(DescribedKind::kColumn, "\"it's\"", "d", "T"),
            "UPDATE RDB$RELATION_FIELDS\r\nSET RDB$DESCRIPTION = 'd'\r\nWHERE (RDB$RELATION_NAME = 'T') AND "
            "(RDB$FIELD_NAME = 'it''s');\r\n\r\n");
  // A description of blanks counts as none and produces no statement.
  EXPECT_EQ(producer.GetDescriptionSQL(DescribedKind::kTable, "T", "  "), "");
}

TEST(ScriptProducer, TablesAndViewsFollowWhatTheyRead) {
  TDocument doc;
  TCaseTable& a = AddTable(doc, {});
  a.SetName("A_TOTALS");
  // The first table of the document reads the second, so writing the tables in document order
  // would fail.
  AddColumn(a, "TOTAL", 0).ComputedBy = "(SELECT MAX(X) FROM B_ITEMS)";
  AddColumn(AddTable(doc, {}), "X", kTypeInteger).Name = "X";
  dynamic_cast<TCaseTable*>(doc.Objects().At(1))->SetName("B_ITEMS");
  TCaseView& v1 = AddView(doc, {});
  v1.SetName("V1");
  // The comment holds "from Z", which must not be taken for a source of the view; the real one is
  // V2, added after it.
  v1.SetText("CREATE VIEW V1 AS /* from Z */ SELECT * FROM V2");
  TCaseView& v2 = AddView(doc, {});
  v2.SetName("V2");
  v2.SetText("CREATE VIEW V2 (X) AS\r\nSELECT X FROM B_ITEMS");
  // The fake keeps the texts it is asked to parse, which lets the test see how a query is prepared
  // for dependency reading.
  FakeBlockLanguage language;
  const std::string script = Produce(doc, 0, &language);
  EXPECT_LT(At(script, "CREATE TABLE B_ITEMS"), At(script, "CREATE TABLE A_TOTALS"));
  EXPECT_LT(At(script, "CREATE TABLE A_TOTALS"), At(script, "CREATE VIEW V2"));
  EXPECT_LT(At(script, "CREATE VIEW V2"), At(script, "CREATE VIEW V1"));
  // A query is read by wrapping it in a block: INTO :MYVAL is appended to make the SELECT a valid
  // statement there. The outer parentheses of a computed column are removed in the same way.
  EXPECT_TRUE(std::count(language.parsed.begin(), language.parsed.end(),
                         "EXECUTE QVSBLOCK AS BEGIN SELECT * FROM V2 INTO :MYVAL; END") > 0)
      << "the comment is gone and the query is read as a block";
  EXPECT_TRUE(std::count(language.parsed.begin(), language.parsed.end(),
                         "EXECUTE QVSBLOCK AS BEGIN SELECT MAX(X) FROM B_ITEMS INTO :MYVAL; END") > 0);

  // Two views that read each other still get an order.
  v2.SetText("CREATE VIEW V2 AS SELECT * FROM V1");
  // V1 and V2 now read each other, so neither order can satisfy both. Only their presence is
  // checked, and Produce also expects that the cycle raises no error.
  const std::string cycle = Produce(doc, 0, &language);
  EXPECT_TRUE(Has(cycle, "CREATE VIEW V1") && Has(cycle, "CREATE VIEW V2"));
}

// While the tables are not there, a TYPE OF COLUMN reference is written as the column's type; one
// that the model cannot tell the type of fails the script rather than reaching the server.
TEST(ScriptProducer, TypeOfReferencesAreWrittenAsTheColumnsTypes) {
  TDocument doc;
  TCDomain& name = doc.Domains.Add();
  name.Name = "D_NAME";
  name.TypeCode = kTypeVarchar;
  name.Length = 40;
  name.CharacterSet = "UTF8";
  name.Collation = "UNICODE_CI";
  TCaseTable& goods = AddTable(doc, {});
  goods.SetName("GOODS");
  AddColumn(goods, "NAME", 0).DomainName = "D_NAME";
  TCField& code = AddColumn(goods, "CODE", kTypeChar, 8);
  code.CharacterSet = "WIN1251";
  AddColumn(goods, "TOTAL", 0).ComputedBy = "(1 + 1)";
  AddColumn(goods, "LOST", 0).DomainName = "D_NOWHERE";
  // Builds the script for one parameter type and returns the header of the procedure's stub, from
  // CREATE PROCEDURE to just before AS. The earlier procedure is cleared first, so errors belong
  // to this parameter alone.
  const auto stub = [&](const std::string& parameter, std::vector<std::string>& errors) {
    doc.Procedures.Clear();
    TCProcedure& procedure = doc.Procedures.Add();
    procedure.Name = "P";
    procedure.Source = "(A " + parameter + ")\r\nAS\r\nBEGIN\r\nEND";
    const std::string script = Produce(doc, 0, nullptr, &errors);
    EXPECT_FALSE(Has(script, "UNKNOWN")) << parameter;
    // A procedure whose type cannot be resolved has no stub; the search then ends with npos, which
    // would make substr throw, so an empty string is returned.
    const std::size_t start = script.find("CREATE PROCEDURE P");
    return start == std::string::npos ? std::string()
                                      : script.substr(start, script.find("\r\nAS", start) - start);
  };
  const std::vector<std::pair<std::string, std::string>> resolved = {
      {"TYPE OF COLUMN goods.name",
       "CREATE PROCEDURE P (\r\n    A VARCHAR(40) CHARACTER SET UTF8 COLLATE UNICODE_CI)"},
      {"TYPE OF COLUMN GOODS.CODE", "CREATE PROCEDURE P (\r\n    A CHAR(8) CHARACTER SET WIN1251)"},
      // A table the model does not hold is the database's to know.
      {"TYPE OF COLUMN OTHER.X", "CREATE PROCEDURE P (\r\n    A TYPE OF COLUMN OTHER.X)"},
  };
  for (const auto& [parameter, header] : resolved) {
    std::vector<std::string> errors;
    EXPECT_EQ(stub(parameter, errors), header);
    EXPECT_EQ(errors, std::vector<std::string>{}) << parameter;
  }
  // Three ways a type stays unknown: MISSING is not a column of the table, TOTAL is computed and
  // has no declared type, and LOST names a domain the model does not hold.
  for (const std::string column : {"MISSING", "TOTAL", "LOST"}) {
    std::vector<std::string> errors;
    stub("TYPE OF COLUMN GOODS." + column, errors);
    ASSERT_EQ(errors.size(), 1u) << column;
    EXPECT_NE(errors.front().find("TYPE OF COLUMN GOODS." + column), std::string::npos) << errors.front();
  }
  // A type code the model does not know (a newer or damaged file) has no text to write.
  AddColumn(goods, "ODD", 99);
  // The domain gets a name and no type. It is added only now, because it would put its own error
  // into the runs above, which count theirs exactly.
  doc.Domains.Add().Name = "D_ODD";
  std::vector<std::string> errors;
  stub("TYPE OF COLUMN GOODS.ODD", errors);
  // The errors come in the order of the sections: domain, then procedure stub, then table. One bad
  // type does not stop the script, so all three are reported in a single run.
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "The domain D_ODD has a type the model does not know; the script cannot create it.",
                        "The type of TYPE OF COLUMN GOODS.ODD cannot be told from the model.",
                        "The column ODD of table GOODS has a type the model does not know; the script cannot "
                        "create it."}));
}

// What the model's own matching of a view's query and a computed column leaves out: a domain check
// that reads a table, a subquery inside an expression, and a view that begins with WITH.
TEST(ScriptProducer, DependenciesInsideChecksExpressionsAndCommonTableExpressions) {
  TDocument doc;
  TCDomain& kind = doc.Domains.Add();
  kind.Name = "D_KIND";
  kind.TypeCode = kTypeVarchar;
  kind.Length = 10;
  kind.Check = "VALUE IS NULL OR EXISTS (SELECT 1 FROM KINDS K WHERE K.CODE = VALUE)";
  TCaseTable& a = AddTable(doc, {});
  a.SetName("A_TOTALS");
  // The subquery is an argument of COALESCE, so the expression as a whole is not a SELECT, and the
  // table has to be found inside it.
  AddColumn(a, "TOTAL", 0).ComputedBy = "COALESCE((SELECT SUM(X) FROM B_ITEMS), 0)";
  AddColumn(a, "KIND", 0).DomainName = "D_KIND";
  AddColumn(AddTable(doc, {}), "X", kTypeInteger);
  dynamic_cast<TCaseTable*>(doc.Objects().At(1))->SetName("B_ITEMS");
  AddColumn(AddTable(doc, {}), "CODE", kTypeVarchar, 10);
  dynamic_cast<TCaseTable*>(doc.Objects().At(2))->SetName("KINDS");
  TCaseView& v1 = AddView(doc, {});
  v1.SetName("V1");
  // C is a name local to the query and not an object of the model; the view that must come first
  // is V2, read within the WITH part.
  v1.SetText("CREATE VIEW V1 (X) AS\r\nWITH C AS (SELECT X FROM V2) SELECT X FROM C");
  AddView(doc, {}).SetName("V2");
  // Objects are numbered in the order they were added: A_TOTALS 0, B_ITEMS 1, KINDS 2, V1 3, V2 4.
  dynamic_cast<TCaseView*>(doc.Objects().At(4))->SetText("CREATE VIEW V2 AS SELECT X FROM B_ITEMS");
  FakeBlockLanguage language;
  const std::string script = Produce(doc, 0, &language);
  EXPECT_LT(At(script, "CREATE TABLE B_ITEMS"), At(script, "CREATE TABLE A_TOTALS"));
  EXPECT_LT(At(script, "CREATE VIEW V2"), At(script, "CREATE VIEW V1"));
  // The domain is created without its check, as the tables need it for their columns, and the
  // check is added by ALTER DOMAIN once KINDS exists.
  EXPECT_TRUE(Has(script, "CREATE DOMAIN D_KIND AS\r\nVARCHAR(10);")) << script;
  EXPECT_LT(At(script, "CREATE TABLE KINDS"),
            At(script,
               "ALTER DOMAIN D_KIND ADD CHECK (VALUE IS NULL OR EXISTS (SELECT 1 FROM KINDS K WHERE "
               "K.CODE = VALUE));"));
}

TEST(ScriptProducer, TheStatementHookSeesEveryStatement) {
  TDocument doc;
  BuildShop(doc);
  doc.StatementHookBlock = "mark";
  FakeBlockLanguage language;
  // The fake finds a hook by the text of its block, so "mark" is a key and not a program. The run
  // function returns an error message, or nullopt when it succeeded.
  language.hooks["mark"] = [] {
    auto hook = std::make_unique<FakeHook>();
    hook->run = [](const auto& in, auto& out) -> std::optional<std::string> {
      out[0] = in[0] + " /*hooked*/";
      return std::nullopt;
    };
    return hook;
  };
  const std::string script = Produce(doc, kScriptDescriptions, &language);
  // The SET TERM lines pass through the hook as well, so a hook that changes or drops statements
  // must expect them. For a trigger the mark comes after the closing ^.
  for (const char* statement :
       {"SET TERM ^ ; /*hooked*/", "SET TERM ; ^ /*hooked*/", "(ID); /*hooked*/", "D_MONEY\r\n); /*hooked*/",
        "FOR GOODS\r\nACTIVE", "END\r\n^ /*hooked*/", "'price'; /*hooked*/",
        "CREATE GENERATOR G_GOODS; /*hooked*/", "PRICE >= 0); /*hooked*/", "ON GOODS (PRICE); /*hooked*/"}) {
    EXPECT_TRUE(Has(script, statement)) << statement;
  }
  EXPECT_TRUE(Has(script, "/* before goods */\r\n")) << "pre-scripts pass unchanged";
  EXPECT_FALSE(Has(script, "DIALECT 3; /*hooked*/"));
  EXPECT_FALSE(Has(script, "*/ /*hooked*/")) << "banners pass unchanged";
}

TEST(ScriptProducer, HookFailuresAreReportedAndTheDesignedStatementsStay) {
  TDocument doc;
  BuildShop(doc);
  FakeBlockLanguage language;
  std::vector<std::string> errors;

  doc.StatementHookBlock = "does not prepare";
  EXPECT_TRUE(Has(Produce(doc, 0, &language, &errors), "CREATE TABLE GOODS"));
  // A hook that cannot be prepared is reported once for the script, not once for each statement it
  // would have seen.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].starts_with("The statement hook cannot be prepared")) << errors[0];

  doc.StatementHookBlock = "fails on tables";
  language.hooks["fails on tables"] = [] {
    auto hook = std::make_unique<FakeHook>();
    hook->run = [](const auto& in, auto& out) -> std::optional<std::string> {
      // The failure is limited to CREATE TABLE, and the model has two tables, GOODS and LINES,
      // which gives the two errors expected below.
      if (in[0].starts_with("CREATE TABLE")) {
        return "division by zero";
      }
      out[0] = in[0];
      return std::nullopt;
    };
    return hook;
  };
  const std::string script = Produce(doc, 0, &language, &errors);
  EXPECT_TRUE(Has(script, "CREATE TABLE GOODS (")) << "the designed statement stays";
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("division by zero"), std::string::npos);

  doc.StatementHookBlock = "no output";
  language.hooks["no output"] = [] {
    auto hook = std::make_unique<FakeHook>();
    // With no output there is nothing to replace a statement with; as with a hook that does not
    // prepare, one error is reported and the statements stay as designed.
    hook->outputs = 0;
    return hook;
  };
  EXPECT_TRUE(Has(Produce(doc, 0, &language, &errors), "CREATE TABLE GOODS ("));
  EXPECT_EQ(errors.size(), 1u);
}

TEST(ScriptProducer, TheAutoIncrementHookAddsItsSections) {
  TDocument doc;
  TCaseTable& table = AddTable(doc, {});
  table.SetName("T");
  AddColumn(table, "ID", kTypeInteger).AutoIncrement = true;
  TCField& identity = AddColumn(table, "NO", kTypeInteger);
  identity.AutoIncrement = true;
  // Kind 0 already marks an identity column, so it must not be read as "not set". The hook is
  // skipped for this column even though its AutoIncrement flag is on.
  identity.IdentityKind = 0;
  doc.AutoIncrementHookBlock = "auto";
  FakeBlockLanguage language;
  // Both lambdas below hold a reference to this list, so it has to outlive the call to Produce.
  std::vector<std::vector<std::string>> calls;
  language.hooks["auto"] = [&calls] {
    auto hook = std::make_unique<FakeHook>();
    hook->inputs = 3;
    hook->outputs = 3;
    hook->run = [&calls](const auto& in, auto& out) -> std::optional<std::string> {
      calls.push_back(in);
      out[0] = "CREATE GENERATOR G_" + in[2] + ";";
      // Blanks only: the output must be treated as empty and its section left out, banner
      // included.
      out[1] = "  ";
      out[2] = "/* procedure for " + in[1] + " */";
      return std::nullopt;
    };
    return hook;
  };
  const std::string script = Produce(doc, 0, &language);
  ASSERT_EQ(calls.size(), 1u) << "identity columns are the server's own";
  // The inputs arrive in the order document, table, column; the fake shows the document as
  // "(document)".
  EXPECT_EQ(calls[0], (std::vector<std::string>{"(document)", "T", "ID"}));
  EXPECT_TRUE(
      Has(script, SectionBanner("Generators for autoincrement fields") + "\r\n\r\nCREATE GENERATOR G_ID;"));
  EXPECT_FALSE(Has(script, "Triggers for autoincrement fields")) << "blank output adds nothing";
  EXPECT_TRUE(
      Has(script, SectionBanner("Procedures for autoincrement fields") + "\r\n\r\n/* procedure for T */"));
}

TEST(ScriptProducer, AProcedureWhoseSourceCannotBeReadIsReportedAndLeftOut) {
  TDocument doc;
  TCProcedure& broken = doc.Procedures.Add();
  broken.Name = "BROKEN";
  // The parenthesis of the parameter list is not closed, so the header cannot be split into
  // parameters, results and body.
  broken.Source = "(X INTEGER RETURNS AS BEGIN";
  std::vector<std::string> errors;
  const std::string script = Produce(doc, 0, nullptr, &errors);
  EXPECT_FALSE(Has(script, "PROCEDURE BROKEN"));
  // The procedure is due twice, as the stub before the tables and as ALTER PROCEDURE after the
  // triggers, and both attempts report it.
  ASSERT_EQ(errors.size(), 2u) << "once for each of its two statements";
  EXPECT_TRUE(errors[0].starts_with("The procedure BROKEN cannot be read from the model")) << errors[0];
}

TEST(ScriptProducer, AnsiOutputOnRequest) {
  TDocument doc;
  doc.ScriptHeader = "/* Товари */";
  // The six Cyrillic letters take 12 bytes in UTF-8 and 6 here, one each, in the Windows-1251 code
  // page; the ASCII part is unchanged.
  EXPECT_TRUE(Produce(doc, kScriptAnsiOutput).starts_with("/* \xD2\xEE\xE2\xE0\xF0\xE8 */"));
}

}  // namespace
}  // namespace dbm
