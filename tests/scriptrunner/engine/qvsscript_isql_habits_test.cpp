#include "program_fixture.h"

namespace qvs {
namespace {

// The same script under isql-fb and under qvsscript, each on a database of its own.
class QvsscriptIsqlHabits : public ProgramTest {
 protected:
  // Runs script(database) through both programs; qvsscript gets the extra arguments.
  void RunBoth(const std::function<std::string(const std::string&)>& script, const std::string& qvs_arguments,
               const std::string& isql_arguments = "") {
    Write("isql.sql", script("isql.fdb"));
    Write("qvs.sql", script("qvs.fdb"));
    std::string isql_output;
    Shell("isql-fb -q " + isql_arguments + " -i '" + Path("isql.sql") + "'", isql_output);
    qvs_rc_ = Program(qvs_arguments + " '" + Path("qvs.sql") + "'");
  }
  int qvs_rc_ = -1;
};

// isql's display commands show things and change no data: the work before them stays, under -N too.
TEST_F(QvsscriptIsqlHabits, DisplayCommandsKeepTheWorkBeforeThem) {
  RunBoth(
      [this](const std::string& database) {
        return Create(database) +
               "CREATE TABLE T (A INTEGER, B BLOB SUB_TYPE TEXT);\nCOMMIT;\nINSERT INTO T VALUES (1, 'x');\n"
               "SHOW TABLE T;\nSET HEADING OFF;\nINSERT INTO T VALUES (2, 'y');\nSET WIDTH A 10;\n"
               "SET BLOB ALL;\nshow tables;\nINSERT INTO T VALUES (3, 'z');\n";
      },
      "-N");
  EXPECT_EQ(qvs_rc_, 0) << output_;
  EXPECT_EQ(Query("qvs.fdb", "SELECT A FROM T ORDER BY A"), (Rows{"1", "2", "3"})) << output_;
  EXPECT_EQ(Query("qvs.fdb", "SELECT A FROM T ORDER BY A"), Query("isql.fdb", "SELECT A FROM T ORDER BY A"));
}

// A terminator inside the shell's quotes belongs to the command, as isql reads it.
TEST_F(QvsscriptIsqlHabits, ShellQuotesHoldTheTerminator) {
  RunBoth(
      [this](const std::string& database) {
        const std::string folder = Path(database + ".out");
        std::filesystem::create_directories(folder);
        return "SHELL echo 'p;q' > '" + folder + "/single';\nSHELL echo \"a;b\" \"c'd\" > " + folder +
               "/double;\nSHELL echo after > " + folder + "/after;\n";
      },
      "");
  EXPECT_EQ(qvs_rc_, 0) << output_;
  for (const char* file : {"single", "double", "after"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(ReadAll(Path(std::string("qvs.fdb.out/") + file)),
              ReadAll(Path(std::string("isql.fdb.out/") + file)));
  }
  EXPECT_EQ(ReadAll(Path("qvs.fdb.out/single")), "p;q\n");
  EXPECT_EQ(ReadAll(Path("qvs.fdb.out/double")), "a;b c'd\n");

  // The shell's backslash quotes too; isql knows no such quote and reads on to the end.
  Write("escaped.sql", "SHELL echo it\\'s\\;x > '" + Path("escaped") + "';\nSHELL echo after >> '" +
                           Path("escaped") + "';\n");
  EXPECT_EQ(Program("'" + Path("escaped.sql") + "'"), 0) << output_;
  EXPECT_EQ(ReadAll(Path("escaped")), "it's;x\nafter\n");
}

// A secret written without quotes comes back in the server's "Token unknown" text: it is masked there
// too, on the console and in the log.
TEST_F(QvsscriptIsqlHabits, ServerErrorsNeverEchoAPassword) {
  Write("secrets.sql", Create("s.fdb") + "CREATE OR ALTER USER BOB PASSWORD S3cr;\nCREATE DATABASE '" +
                           Path("t.fdb") + "' USER 'SYSDBA' PASSWORD Sekr1t;\n");
  EXPECT_EQ(Program("-N '-V" + Path("secrets.log") + "' '" + Path("secrets.sql") + "'"), 1) << output_;
  EXPECT_TRUE(Shows("Token unknown")) << output_;
  const std::string log = ReadAll(Path("secrets.log"));
  EXPECT_NE(log.find("Token unknown"), std::string::npos) << log;
  for (const std::string& text : {output_, log}) {
    EXPECT_EQ(text.find("S3cr"), std::string::npos) << text;
    EXPECT_EQ(text.find("Sekr1t"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace qvs
