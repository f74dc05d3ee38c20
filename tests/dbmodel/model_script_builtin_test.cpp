// qvsc_CreateModelScript and qvsc_dbd_GetObjectProp: a model file becomes a DDL script from a block,
// the model's hooks run as blocks that read the model's objects, and the script builds a database.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "dbmodel/model/model_file.h"
#include "dbmodel/model/object_factory.h"
#include "dbmodel/model/sample_shop.h"
#include "fb/embedded_engine.h"
#include "model_builders.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "temp_database.h"

namespace dbm {
namespace {

using testing::AddColumn;
using testing::AddKey;

// The fixture gives a test its own directory and two ways to run text: RunBlock executes a block
// inside this process and leaves its first output variable in result_ and result_null_, while
// RunProgram and ApplyWithIsql start a child process and read what it prints. Models, scripts and
// databases pass between these steps as files named through Path, so a test first writes a model,
// then has it turned into a script, then reads or applies that script.
class ModelScriptBuiltin : public ::testing::Test {
 protected:
  void SetUp() override { fb::PrepareEmbeddedEngine(); }

  // The result is pasted between single quotes into block text, SQL and shell commands, so a name
  // given here must hold no quote itself.
  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }

  // A file that cannot be opened gives empty text instead of an error, so a search in it ends with
  // npos.
  std::string FileText(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Runs block text in this process; the message of the error that ended it, or empty.
  std::string RunBlock(const std::string& text) {
    qvs::TQVSBlock block;
    std::string error;
    // The handler runs during Execute and writes to a local of this function. If it is called more
    // than once, the last message is the one returned.
    block.Events().on_error = [&](qvs::TQVSBlock&, const qvs::TQVSProcStatement&, const std::exception& e,
                                  bool) { error = e.what(); };
    block.SetText(text);
    block.Prepare();
    // EXPECT and not ASSERT, because a gtest ASSERT can only stand in a function that returns
    // void; execution goes on after a syntax error, with the failure already recorded.
    EXPECT_TRUE(block.GetPrepared()) << block.SyntaxErrorMessage();
    block.Execute();
    // The empty test comes first because front() on an empty list is undefined. A block without
    // RETURNS therefore counts as a null result, the same as a block that leaves its output null.
    result_null_ = block.GetOutputVars().empty() || block.GetOutputVars().front()->Value().IsNull();
    result_ = result_null_ ? std::string() : block.GetOutputVars().front()->Value().ToString();
    return error;
  }

  // Applies the script to a new database with isql-fb; what isql-fb said (empty: nothing refused).
  std::string ApplyWithIsql(const std::string& database, const std::string& script) {
    {
      // The database is created and detached within this scope, so that this process holds no
      // attachment to it when isql-fb opens the file.
      fb::ConnectionParams params = testsupport::TempDatabase::Params("UTF8");
      params.Set("set_db_charset", "UTF8");
      params.Set("force_write", "0");
      fb::Attachment::Create(database, params).Detach();
    }
    // The stream is a temporary: it is flushed and closed at the end of this statement, before
    // popen starts the reader. The line break before COMMIT keeps it apart from the last line of a
    // script that ends without one.
    std::ofstream(Path("apply.sql"), std::ios::binary)
        << "SET SQL DIALECT 3;\nSET NAMES UTF8;\nCONNECT '" << database << "' USER 'SYSDBA';\n"
        << script << "\nCOMMIT;\n";
    // Error output is joined to standard output, since a refused statement must show up in the
    // returned text, and input comes from /dev/null so that the program cannot wait for a
    // terminal.
    FILE* pipe = popen(("isql-fb -q -i '" + Path("apply.sql") + "' </dev/null 2>&1").c_str(), "r");
    std::string said;
    char buffer[4096];
    // The loop appends just the bytes read, so a short last chunk is taken right: 5000 bytes
    // arrive as 4096 and then 904. A read of 0 is the end of the pipe.
    for (std::size_t read = 0; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      said.append(buffer, read);
    }
    // The exit status is dropped here; callers judge the run by its text alone.
    pclose(pipe);
    return said;
  }

  // Runs the script with the runner program and returns its exit code, leaving what it printed in
  // output_ for failure messages.
  int RunProgram(const std::string& script) {
    std::ofstream(Path("run.sql"), std::ios::binary) << script;
    // XDG_CONFIG_HOME points into the test's directory, so settings kept in the user's own
    // configuration directory do not take part in the run.
    const std::string command = "XDG_CONFIG_HOME='" + Path("config") + "' '" + QVSSCRIPT_PROGRAM + "' '" +
                                Path("run.sql") + "' </dev/null 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    // output_ is a member and outlives the call; without this a second run in the same test would
    // show the text of the first as well.
    output_.clear();
    char buffer[4096];
    for (std::size_t read = 0; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      output_.append(buffer, read);
    }
    const int status = pclose(pipe);
    // pclose returns a wait status, not an exit code: a program that ends with 1 typically gives
    // 256, from which WEXITSTATUS takes 1. A child that did not exit normally gives -1, so it
    // cannot be mistaken for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Goods and the views over them, with the autoincrement hook and, when asked, a statement hook
  // that marks every statement; the designer wrote the names in lower case.
  void WriteModel(const std::string& name, bool mark_statements) {
    TDocument doc;
    TCaseTable& goods = AddTable(doc, {0, 0, 100, 100});
    goods.SetName("goods");
    goods.SetDescription("Goods");
    TCField& id = AddColumn(goods, "id", kTypeInteger);
    id.NotNull = true;
    // This flag is what makes the script producer call the autoincrement hook for the column.
    id.AutoIncrement = true;
    AddColumn(goods, "name", kTypeVarchar, 40);
    AddKey(goods, "pk_goods", kPrimaryKey, {"id"});
    // V_NAMES is added before V_GOODS, which it reads. Written in the order of the document the
    // script would be refused, so the model forces the producer to reorder its views.
    TCaseView& names = AddView(doc, {200, 0, 300, 100});
    names.SetName("V_NAMES");
    names.SetText("CREATE VIEW V_NAMES AS SELECT NAME FROM V_GOODS");
    TCaseView& all = AddView(doc, {200, 200, 300, 300});
    all.SetName("V_GOODS");
    all.SetText("CREATE VIEW V_GOODS AS SELECT * FROM GOODS");
    if (mark_statements) {
      doc.StatementHookBlock =
          "EXECUTE QVSBLOCK (S VARCHAR(8000)) RETURNS (R VARCHAR(8000)) AS BEGIN R = S || ' /* checked */'; "
          "END";
    }
    // The three inputs are the document, the table and the column, passed as references that
    // qvsc_dbd_GetObjectProp can read; the two outputs are the generator and the trigger. The
    // trigger text ends with ^ because triggers are written under SET TERM ^. One property name is
    // spelled in lower case, so the hook works only if property names are matched without regard
    // to case.
    doc.AutoIncrementHookBlock =
        "EXECUTE QVSBLOCK (D VARIANT, T VARIANT, F VARIANT) RETURNS (G VARCHAR(200), TR VARCHAR(2000)) AS\n"
        "BEGIN\n"
        "  G = 'CREATE GENERATOR GEN_' || qvsc_dbd_GetObjectProp(T, 'FormattedName') || ';';\n"
        "  TR = 'CREATE TRIGGER ' || qvsc_dbd_GetObjectProp(T, 'formattedname') || '_BI FOR ' ||\n"
        "       qvsc_dbd_GetObjectProp(T, 'FormattedName') || ' ACTIVE BEFORE INSERT AS BEGIN NEW.' ||\n"
        "       qvsc_dbd_GetObjectProp(F, 'FormattedName') || ' = GEN_ID(GEN_' ||\n"
        "       qvsc_dbd_GetObjectProp(T, 'FormattedName') || ', 1); END^';\n"
        "END";
    // The qualification is needed: inside the class the plain name finds this method, which hides
    // the function of the namespace.
    WriteFileBytes(Path(name), dbm::WriteModel(doc));
  }

  testsupport::TempDir dir_;
  // An empty string stands for both a null and an empty value; result_null_ tells the two apart.
  std::string result_;
  bool result_null_ = true;
  std::string output_;
};

TEST_F(ModelScriptBuiltin, ABlockWritesTheScriptOfAModelThroughItsHooks) {
  WriteModel("shop.mdl", true);
  EXPECT_EQ(RunBlock("EXECUTE QVSBLOCK RETURNS (R VARCHAR(10)) AS BEGIN R = qvsc_CreateModelScript('" +
                     Path("shop.mdl") + "', '" + Path("shop.sql") + "', 7); END"),
            "");
  EXPECT_EQ(result_, "");
  const std::string script = FileText("shop.sql");
  // Types are aligned two blanks after the longest column name: NAME has 4 letters, so ID is
  // followed by 4 blanks and both types start at the same place.
  EXPECT_NE(
      script.find(
          "CREATE TABLE GOODS (\r\n    ID    INTEGER NOT NULL,\r\n    NAME  VARCHAR(40)\r\n); /* checked */"),
      std::string::npos)
      << script;
  // The designer wrote "goods", yet the generator is GEN_GOODS: FormattedName gives the hook the
  // name in the form the script uses, so hook output and table statements agree.
  EXPECT_NE(script.find("CREATE GENERATOR GEN_GOODS;"), std::string::npos)
      << "the hook read the table's name";
  EXPECT_NE(script.find("NEW.ID = GEN_ID(GEN_GOODS, 1); END^"), std::string::npos) << "and the column's";
  EXPECT_LT(script.find("CREATE VIEW V_GOODS"), script.find("CREATE VIEW V_NAMES"))
      << "a view after what it reads";
  EXPECT_NE(script.find("DESCRIBE TABLE GOODS\r\n'Goods'; /* checked */"), std::string::npos);
}

TEST_F(ModelScriptBuiltin, ReferencesAreCheckedAndFailuresEndTheStatement) {
  // The number was not handed out by a hook call. Reading a property through it must give null and
  // no error, unlike the failures below, which end the calling statement.
  EXPECT_EQ(RunBlock("EXECUTE QVSBLOCK RETURNS (R VARCHAR(10)) AS BEGIN "
                     "R = qvsc_dbd_GetObjectProp(1073741824, 'Name'); END"),
            "");
  EXPECT_TRUE(result_null_) << "a made-up reference names nothing";
  const std::string missing = RunBlock("EXECUTE QVSBLOCK AS BEGIN qvsc_CreateModelScript('" +
                                       Path("none.mdl") + "', '" + Path("none.sql") + "', 0); END");
  EXPECT_NE(missing.find("Cannot open the model file"), std::string::npos) << missing;
  EXPECT_FALSE(std::ifstream(Path("none.sql")).good()) << "no script of a model that was not read";
  // A file that is no model at all would give the script of an empty model.
  WriteFileBytes(Path("notes.txt"), "CREATE TABLE T (A INTEGER);");
  // The output file exists beforehand, so the check below can tell whether a refused model leaves
  // it alone. This holds only if the model is recognised before the script file is opened for
  // writing.
  std::ofstream(Path("kept.sql"), std::ios::binary) << "-- kept";
  const std::string not_model = RunBlock("EXECUTE QVSBLOCK AS BEGIN qvsc_CreateModelScript('" +
                                         Path("notes.txt") + "', '" + Path("kept.sql") + "', 0); END");
  EXPECT_NE(not_model.find("is not a model file"), std::string::npos) << not_model;
  EXPECT_EQ(FileText("kept.sql"), "-- kept") << "an existing script stays as it was";

  TDocument doc;
  TCaseTable& table = AddTable(doc, {0, 0, 10, 10});
  table.SetName("T");
  AddColumn(table, "ID", kTypeInteger);
  // The block has no RETURNS, so there is nowhere to take the changed statement from.
  doc.StatementHookBlock = "EXECUTE QVSBLOCK (S VARCHAR(100)) AS BEGIN END";
  WriteFileBytes(Path("no_output.mdl"), dbm::WriteModel(doc));
  const std::string hook = RunBlock("EXECUTE QVSBLOCK AS BEGIN qvsc_CreateModelScript('" +
                                    Path("no_output.mdl") + "', '" + Path("no_output.sql") + "', 0); END");
  EXPECT_NE(hook.find("no output variable"), std::string::npos) << hook;
  // A failed call does not mean that there is no script: with a faulty hook the designed
  // statements are still written and the error comes in addition, whereas a model that cannot be
  // read yields no file.
  EXPECT_NE(FileText("no_output.sql").find("CREATE TABLE T"), std::string::npos)
      << "the script is written whole";
}

TEST_F(ModelScriptBuiltin, TheScriptOfAModelBuildsADatabase) {
  WriteModel("shop.mdl", false);
  // Here the block is a statement of a script, not text handed to TQVSBlock, and so it needs the
  // closing semicolon that the other tests leave out.
  const std::string make_script = "EXECUTE QVSBLOCK AS BEGIN qvsc_CreateModelScript('" + Path("shop.mdl") +
                                  "', '" + Path("shop.sql") + "', 1); END;\n";
  // ASSERT, because the second run is built from the file that this one writes.
  ASSERT_EQ(RunProgram(make_script), 0) << output_;
  std::string header = "SET SQL DIALECT 3;\nSET LOGINPROMPT OFF;\nCREATE DATABASE '" + Path("shop.fdb") +
                       "' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\n";
  // The first COMMIT makes the new tables usable before data goes in. The INSERT gives no ID, so
  // the row depends on the trigger the hook wrote.
  const std::string script = header + FileText("shop.sql") +
                             "\nCOMMIT;\nINSERT INTO GOODS (NAME) VALUES ('tea');\n"
                             "COMMIT;\n";
  ASSERT_EQ(RunProgram(script), 0) << output_;
  // A new generator stands at 0 and GEN_ID adds 1, which gives the row "1:tea". Reading through
  // V_GOODS proves the view along with the trigger.
  EXPECT_EQ(testsupport::QueryRows(Path("shop.fdb"), "SELECT ID || ':' || NAME FROM V_GOODS"),
            std::vector<std::string>{"1:tea"});
}

// A model of 200 tables: domains (one whose check reads a table), columns declared with them,
// computed columns whose subqueries read tables later in name order, views on views that begin with
// WITH, and procedures whose parameters are TYPE OF COLUMN of domain-typed columns. Its script
// applies with not one failed statement, by isql-fb and by the script runner.
void BuildLargeModel(TDocument& doc, int tables) {
  // The returned reference points at the item held by the document, so callers set the remaining
  // properties on it directly.
  const auto domain = [&](const std::string& name, std::int32_t type, std::int32_t length) -> TCDomain& {
    TCDomain& item = doc.Domains.Add();
    item.Name = name;
    item.TypeCode = type;
    item.Length = length;
    return item;
  };
  domain("D_ID", kTypeInteger, 0).NotNull = true;
  TCDomain& name = domain("D_NAME", kTypeVarchar, 40);
  name.CharacterSet = "UTF8";
  name.Collation = "UNICODE_CI";
  TCDomain& money = domain("D_MONEY", kTypeNumeric, 8);
  money.Precision = 15;
  // A negative scale counts decimals: precision 15 with scale -2 is NUMERIC(15,2).
  money.Scale = -2;
  money.DefaultValue = "0";
  // Domains are written before tables, so this check cannot be part of CREATE DOMAIN: KINDS does
  // not exist at that point and the check has to follow later.
  domain("D_KIND", kTypeVarchar, 10).Check =
      "VALUE IS NULL OR EXISTS (SELECT 1 FROM KINDS K WHERE K.CODE = VALUE)";
  const auto table_name = [](int i) {
    char text[8];
    // Padding to three digits makes name order equal number order up to 999: 2 becomes T002 and
    // sorts before T010.
    std::snprintf(text, sizeof text, "T%03d", i);
    return std::string(text);
  };
  TCaseTable& kinds = AddTable(doc, {0, 0, 10, 10});
  kinds.SetName("KINDS");
  AddColumn(kinds, "CODE", kTypeVarchar, 10).NotNull = true;
  AddKey(kinds, "PK_KINDS", kPrimaryKey, {"CODE"});
  for (int i = 1; i <= tables; ++i) {
    TCaseTable& table = AddTable(doc, {10.0 * i, 0, 10.0 * i + 10, 10});
    table.SetName(table_name(i));
    // Type code 0 leaves the type to the domain. The next column names its domain in lower case,
    // so the lookup has to match D_NAME regardless of case.
    AddColumn(table, "ID", 0).DomainName = "D_ID";
    AddColumn(table, "NAME", 0).DomainName = "d_name";
    AddColumn(table, "PRICE", 0).DomainName = "D_MONEY";
    AddColumn(table, "KIND", 0).DomainName = "D_KIND";
    AddColumn(table, "CODE", kTypeChar, 8).CharacterSet = "WIN1251";
    // T001 reads T002, T002 reads T003 and so on, a chain through all the tables that makes the
    // last one come first in the script. The last table has no successor and therefore no
    // NEXT_TOTAL.
    if (i < tables) {
      AddColumn(table, "NEXT_TOTAL", 0).ComputedBy = "COALESCE((SELECT SUM(N.PRICE) FROM " +
                                                     table_name(i + 1) + " N WHERE N.ID = " + table_name(i) +
                                                     ".ID), 0)";
    }
    AddKey(table, "PK_" + table_name(i), kPrimaryKey, {"ID"});
    // With 200 tables this gives 20 foreign keys, T010 to T009 up to T200 to T199.
    if (i > 1 && i % 10 == 0) {
      TCKey& parent = AddKey(table, "FK_" + table_name(i), kForeignKey, {"ID"});
      parent.RefTable = table_name(i - 1);
      parent.RefColumns = {"ID"};
    }
  }
  // The views use T001 to T010 and their NEXT_TOTAL, which the last table lacks, so the model
  // needs at least 11 tables.
  for (int i = 1; i <= 10; ++i) {
    // V_A reads V_B through its common table expression: V_B must come first.
    TCaseView& reader = AddView(doc, {0, 100, 10, 110});
    reader.SetName("V_A" + std::to_string(i));
    reader.SetText("CREATE VIEW V_A" + std::to_string(i) +
                   " (ID, NAME) AS\r\nWITH C AS (SELECT ID, NAME FROM V_B" + std::to_string(i) +
                   ")\r\nSELECT ID, NAME FROM C");
    TCaseView& read = AddView(doc, {0, 200, 10, 210});
    read.SetName("V_B" + std::to_string(i));
    read.SetText("CREATE VIEW V_B" + std::to_string(i) + " AS SELECT ID, NAME, NEXT_TOTAL FROM " +
                 table_name(i));
    TCProcedure& procedure = doc.Procedures.Add();
    procedure.Name = "P_FIND" + std::to_string(i);
    procedure.Source = "(P_NAME TYPE OF COLUMN " + table_name(i) + ".NAME, P_CODE TYPE OF COLUMN " +
                       table_name(i) + ".CODE)\r\nRETURNS (R_PRICE TYPE OF COLUMN " + table_name(i) +
                       ".PRICE)\r\nAS\r\nBEGIN\r\n  FOR SELECT PRICE FROM " + table_name(i) +
                       " WHERE NAME = :P_NAME AND CODE = :P_CODE INTO :R_PRICE DO\r\n    SUSPEND;\r\nEND";
  }
}

// The model the diagram editor shows without a file: its script applies in isql-fb without a refused
// statement (a foreign key without its table and a view column without a name were refused).
TEST_F(ModelScriptBuiltin, TheSampleModelsScriptAppliesInIsqlWithoutAFailedStatement) {
  TDocument doc;
  BuildSampleShop(doc);
  WriteFileBytes(Path("shop.mdl"), dbm::WriteModel(doc));
  ASSERT_EQ(RunBlock("EXECUTE QVSBLOCK AS BEGIN qvsc_CreateModelScript('" + Path("shop.mdl") + "', '" +
                     Path("shop.sql") + "', 1); END"),
            "");
  const std::string database = Path("shop.fdb");
  // Empty text is the pass condition: isql-fb prints a message for a statement the server refuses
  // and, with -q, nothing for those that succeed.
  EXPECT_EQ(ApplyWithIsql(database, FileText("shop.sql")), "") << FileText("shop.sql");
  EXPECT_EQ(testsupport::QueryRows(database, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0"),
            std::vector<std::string>{"4"});
  EXPECT_EQ(testsupport::QueryRows(database,
                                   "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE "
                                   "RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'"),
            std::vector<std::string>{"2"});
}

// VALUE names a domain's value; in the check of a column the server refuses it. The script is
// written as the model has it, and the call says which column's check to mend.
TEST_F(ModelScriptBuiltin, AColumnCheckWrittenWithValueIsReported) {
  TDocument doc;
  TCaseTable& goods = AddTable(doc, {0, 0, 100, 100});
  goods.SetName("GOODS");
  // Three checks tell the word from its lookalikes: here VALUE stands alone, in lower case; the
  // next has it only in a literal and a comment; the last has it only as part of the name
  // VALUE_DATE. One warning is expected, for this column.
  AddColumn(goods, "QTY", kTypeInteger).Check = "value >= 0";
  AddColumn(goods, "NOTE", kTypeVarchar, 20).Check = "NOTE <> 'VALUE' /* not VALUE */";
  AddColumn(goods, "VALUE_DATE", kTypeDate).Check = "VALUE_DATE > '2000-01-01'";
  WriteFileBytes(Path("checks.mdl"), dbm::WriteModel(doc));
  // The block is set up by hand because RunBlock listens to errors only, and this warning arrives
  // as a progress message.
  qvs::TQVSBlock block;
  std::vector<std::string> progress;
  block.Events().on_progress = [&](qvs::TQVSBlock&, const std::string& message) {
    progress.push_back(message);
  };
  block.SetText("EXECUTE QVSBLOCK AS BEGIN qvsc_CreateModelScript('" + Path("checks.mdl") + "', '" +
                Path("checks.sql") + "', 1); END");
  block.Prepare();
  ASSERT_TRUE(block.GetPrepared()) << block.SyntaxErrorMessage();
  block.Execute();
  // Comparing the whole list also proves that the other two checks raised no warning.
  EXPECT_EQ(progress,
            std::vector<std::string>{"Warning: The check of column GOODS.QTY is written with VALUE, "
                                     "which only the check of a domain knows: the server will refuse "
                                     "it. Name the column instead."});
  EXPECT_NE(FileText("checks.sql").find("ALTER TABLE GOODS ADD CHECK (value >= 0);"), std::string::npos)
      << FileText("checks.sql");
}

// "CREATE TABLE T ( );" was written for a table without columns, and the call succeeded.
TEST_F(ModelScriptBuiltin, ATableWithoutColumnsFailsTheCall) {
  TDocument doc;
  TCaseTable& full = AddTable(doc, {0, 0, 100, 100});
  full.SetName("FULL_TABLE");
  AddColumn(full, "ID", kTypeInteger).NotNull = true;
  // The model also holds a sound table, so the failure is tied to the one without columns, which
  // the message must name.
  AddTable(doc, {200, 0, 300, 100}).SetName("EMPTY_TABLE");
  WriteFileBytes(Path("empty.mdl"), dbm::WriteModel(doc));
  const std::string error = RunBlock("EXECUTE QVSBLOCK AS BEGIN qvsc_CreateModelScript('" +
                                     Path("empty.mdl") + "', '" + Path("empty.sql") + "', 1); END");
  EXPECT_NE(error.find("EMPTY_TABLE has no columns"), std::string::npos) << error;
  EXPECT_EQ(FileText("empty.sql").find("CREATE TABLE EMPTY_TABLE"), std::string::npos);
}

TEST_F(ModelScriptBuiltin, AModelOfTwoHundredTablesAppliesWithoutAFailedStatement) {
  TDocument doc;
  BuildLargeModel(doc, 200);
  WriteFileBytes(Path("large.mdl"), dbm::WriteModel(doc));
  ASSERT_EQ(RunBlock("EXECUTE QVSBLOCK AS BEGIN qvsc_CreateModelScript('" + Path("large.mdl") + "', '" +
                     Path("large.sql") + "', 1); END"),
            "");
  const std::string script = FileText("large.sql");
  ASSERT_EQ(script.find("UNKNOWN"), std::string::npos);
  // The same script goes through both programs, each into a database of its own, so one run cannot
  // hide what the other left out.
  for (const bool with_isql : {true, false}) {
    const std::string database = Path(with_isql ? "isql.fdb" : "qvs.fdb");
    {
      // Without forced writes the commits of a thousand statements do not wait for the disk.
      fb::ConnectionParams params = testsupport::TempDatabase::Params("UTF8");
      params.Set("set_db_charset", "UTF8");
      params.Set("force_write", "0");
      fb::Attachment::Create(database, params).Detach();
    }
    const std::string header =
        "SET SQL DIALECT 3;\nSET NAMES UTF8;\nCONNECT '" + database + "' USER 'SYSDBA';\n";
    std::ofstream(Path("apply.sql"), std::ios::binary) << header << script << "\nCOMMIT;\n";
    if (with_isql) {
      FILE* pipe = popen(("isql-fb -q -i '" + Path("apply.sql") + "' </dev/null 2>&1").c_str(), "r");
      output_.clear();
      char buffer[4096];
      for (std::size_t read = 0; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output_.append(buffer, read);
      }
      pclose(pipe);
      EXPECT_EQ(output_, "") << "isql-fb";
    } else {
      // RunProgram writes its own run.sql, so it gets the full text again; apply.sql is read by
      // isql-fb alone.
      EXPECT_EQ(RunProgram(header + script + "\nCOMMIT;\n"), 0) << output_;
    }
    // 221 relations are KINDS, the 200 numbered tables and 20 views, ten V_A and ten V_B.
    EXPECT_EQ(
        testsupport::QueryRows(database, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0"),
        std::vector<std::string>{"221"});
    // A procedure appears twice in the script, first as a stub and later as ALTER PROCEDURE, but
    // counts once in the database.
    EXPECT_EQ(testsupport::QueryRows(database, "SELECT COUNT(*) FROM RDB$PROCEDURES"),
              std::vector<std::string>{"10"});
  }
}

}  // namespace
}  // namespace dbm
