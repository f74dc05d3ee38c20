// qvsc_CreateModelScript and qvsc_dbd_GetObjectProp: a model file becomes a DDL script from a block,
// the model's hooks run as blocks that read the model's objects, and the script builds a database.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "dbmodel/model/model_file.h"
#include "fb/embedded_engine.h"
#include "model_builders.h"
#include "scriptrunner/block/run/qvs_block.h"
#include "temp_database.h"

namespace dbm {
namespace {

using testing::AddColumn;
using testing::AddKey;

class ModelScriptBuiltin : public ::testing::Test {
 protected:
  void SetUp() override { fb::PrepareEmbeddedEngine(); }

  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }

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
    block.Events().on_error = [&](qvs::TQVSBlock&, const qvs::TQVSProcStatement&, const std::exception& e,
                                  bool) { error = e.what(); };
    block.SetText(text);
    block.Prepare();
    EXPECT_TRUE(block.GetPrepared()) << block.SyntaxErrorMessage();
    block.Execute();
    result_null_ = block.GetOutputVars().empty() || block.GetOutputVars().front()->Value().IsNull();
    result_ = result_null_ ? std::string() : block.GetOutputVars().front()->Value().ToString();
    return error;
  }

  int RunProgram(const std::string& script) {
    std::ofstream(Path("run.sql"), std::ios::binary) << script;
    const std::string command = "XDG_CONFIG_HOME='" + Path("config") + "' '" + QVSSCRIPT_PROGRAM + "' '" +
                                Path("run.sql") + "' </dev/null 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    output_.clear();
    char buffer[4096];
    for (std::size_t read = 0; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      output_.append(buffer, read);
    }
    const int status = pclose(pipe);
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
    id.AutoIncrement = true;
    AddColumn(goods, "name", kTypeVarchar, 40);
    AddKey(goods, "pk_goods", kPrimaryKey, {"id"});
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
    doc.AutoIncrementHookBlock =
        "EXECUTE QVSBLOCK (D VARIANT, T VARIANT, F VARIANT) RETURNS (G VARCHAR(200), TR VARCHAR(2000)) AS\n"
        "BEGIN\n"
        "  G = 'CREATE GENERATOR GEN_' || qvsc_dbd_GetObjectProp(T, 'FormattedName') || ';';\n"
        "  TR = 'CREATE TRIGGER ' || qvsc_dbd_GetObjectProp(T, 'formattedname') || '_BI FOR ' ||\n"
        "       qvsc_dbd_GetObjectProp(T, 'FormattedName') || ' ACTIVE BEFORE INSERT AS BEGIN NEW.' ||\n"
        "       qvsc_dbd_GetObjectProp(F, 'FormattedName') || ' = GEN_ID(GEN_' ||\n"
        "       qvsc_dbd_GetObjectProp(T, 'FormattedName') || ', 1); END^';\n"
        "END";
    WriteFileBytes(Path(name), dbm::WriteModel(doc));
  }

  testsupport::TempDir dir_;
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
  EXPECT_NE(
      script.find(
          "CREATE TABLE GOODS (\r\n    ID    INTEGER NOT NULL,\r\n    NAME  VARCHAR(40)\r\n); /* checked */"),
      std::string::npos)
      << script;
  EXPECT_NE(script.find("CREATE GENERATOR GEN_GOODS;"), std::string::npos)
      << "the hook read the table's name";
  EXPECT_NE(script.find("NEW.ID = GEN_ID(GEN_GOODS, 1); END^"), std::string::npos) << "and the column's";
  EXPECT_LT(script.find("CREATE VIEW V_GOODS"), script.find("CREATE VIEW V_NAMES"))
      << "a view after what it reads";
  EXPECT_NE(script.find("DESCRIBE TABLE GOODS\r\n'Goods'; /* checked */"), std::string::npos);
}

TEST_F(ModelScriptBuiltin, ReferencesAreCheckedAndFailuresEndTheStatement) {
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
  std::ofstream(Path("kept.sql"), std::ios::binary) << "-- kept";
  const std::string not_model = RunBlock("EXECUTE QVSBLOCK AS BEGIN qvsc_CreateModelScript('" +
                                         Path("notes.txt") + "', '" + Path("kept.sql") + "', 0); END");
  EXPECT_NE(not_model.find("is not a model file"), std::string::npos) << not_model;
  EXPECT_EQ(FileText("kept.sql"), "-- kept") << "an existing script stays as it was";

  TDocument doc;
  AddTable(doc, {0, 0, 10, 10}).SetName("T");
  doc.StatementHookBlock = "EXECUTE QVSBLOCK (S VARCHAR(100)) AS BEGIN END";
  WriteFileBytes(Path("no_output.mdl"), dbm::WriteModel(doc));
  const std::string hook = RunBlock("EXECUTE QVSBLOCK AS BEGIN qvsc_CreateModelScript('" +
                                    Path("no_output.mdl") + "', '" + Path("no_output.sql") + "', 0); END");
  EXPECT_NE(hook.find("no output variable"), std::string::npos) << hook;
  EXPECT_NE(FileText("no_output.sql").find("CREATE TABLE T"), std::string::npos)
      << "the script is written whole";
}

TEST_F(ModelScriptBuiltin, TheScriptOfAModelBuildsADatabase) {
  WriteModel("shop.mdl", false);
  const std::string make_script = "EXECUTE QVSBLOCK AS BEGIN qvsc_CreateModelScript('" + Path("shop.mdl") +
                                  "', '" + Path("shop.sql") + "', 1); END;\n";
  ASSERT_EQ(RunProgram(make_script), 0) << output_;
  std::string header = "SET SQL DIALECT 3;\nSET LOGINPROMPT OFF;\nCREATE DATABASE '" + Path("shop.fdb") +
                       "' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\n";
  const std::string script = header + FileText("shop.sql") +
                             "\nCOMMIT;\nINSERT INTO GOODS (NAME) VALUES ('tea');\n"
                             "COMMIT;\n";
  ASSERT_EQ(RunProgram(script), 0) << output_;
  EXPECT_EQ(testsupport::QueryRows(Path("shop.fdb"), "SELECT ID || ':' || NAME FROM V_GOODS"),
            std::vector<std::string>{"1:tea"});
}

}  // namespace
}  // namespace dbm
