#include "base/text/codepage.h"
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
               "SET BLOB ALL;\nshow tables;\nINSERT INTO T VALUES (3, 'z');\n"
               "SET SQLDA_DISPLAY ON;\nHELP;\nHELP SET;\nSET SQLDA_DISPLAY OFF;\nINSERT INTO T VALUES (4, "
               "'w');\n";
      },
      "-N");
  EXPECT_EQ(qvs_rc_, 0) << output_;
  EXPECT_EQ(Query("qvs.fdb", "SELECT A FROM T ORDER BY A"), (Rows{"1", "2", "3", "4"})) << output_;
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

// A script that is not UTF-8 is read in the character set that SET NAMES, -C or the connection
// names, as isql hands its bytes to the server in that set.
TEST_F(QvsscriptIsqlHabits, ScriptInTheCharsetItNamesStoresWhatIsqlStores) {
  // "Ві" alone is well-formed UTF-8 in its WIN1251 bytes; the rest of the file is not.
  const std::string text = "Привіт, їжак: є, ґ; Ві";
  const std::string rows = "-- коментар\nINSERT INTO \"Товари\" VALUES ('" + text +
                           "');\nINSERT INTO \"Товари\" VALUES ('Ві');\nCOMMIT;\n";
  const std::string query = "SELECT S FROM \"Товари\" ORDER BY S";
  const auto script = [&](const std::string& head, const std::string& database) {
    return base::FromUtf8(head + "SET SQL DIALECT 3;\nCREATE DATABASE '" + Path(database) +
                              "' USER 'SYSDBA' PASSWORD 'pw' DEFAULT CHARACTER SET " +
                              (head.empty() ? "WIN1251" : "UTF8") +
                              ";\nCREATE TABLE \"Товари\" (S VARCHAR(40));\n" + rows,
                          "CP1251");
  };
  RunBoth([&](const std::string& database) { return script("SET NAMES WIN1251;\n", database); }, "");
  EXPECT_EQ(qvs_rc_, 0) << output_;
  EXPECT_EQ(Query("qvs.fdb", query), (Rows{"Ві", text})) << output_;
  EXPECT_EQ(Query("qvs.fdb", query), Query("isql.fdb", query));
  EXPECT_TRUE(Shows("Creating table \"Товари\"... Successful")) << output_;

  // -C with -D, on an existing database: the script names no character set.
  Write("rows.sql", base::FromUtf8(rows, "CP1251"));
  EXPECT_EQ(Program("-CWIN1251 '-D" + Path("qvs.fdb") + "' '" + Path("rows.sql") + "'"), 0) << output_;
  std::string isql_output;
  Shell("isql-fb -q -ch WIN1251 '" + Path("isql.fdb") + "' -i '" + Path("rows.sql") + "'", isql_output);
  EXPECT_EQ(Query("qvs.fdb", query), (Rows{"Ві", "Ві", text, text})) << output_;
  EXPECT_EQ(Query("qvs.fdb", query), Query("isql.fdb", query));

  // The connection's own character set, here the database's default (isql connects with NONE).
  Write("own.sql", script("", "own.fdb"));
  EXPECT_EQ(Program("'" + Path("own.sql") + "'"), 0) << output_;
  EXPECT_EQ(Query("own.fdb", query), (Rows{"Ві", text})) << output_;
}

// Bytes the named character set cannot read are an error that says where they stand and how
// scripts are read; the statement does not run.
TEST_F(QvsscriptIsqlHabits, UnreadableScriptNamesTheByteAndLine) {
  const struct {
    std::string name;
    std::string names;
    std::string bad;  // in the INSERT on line 6
    std::string shown;
    std::string reason;
  } cases[] = {
      {"not UTF8", "SET NAMES UTF8;\n", "\xCF\xF0\xE8", "0xCF", "not valid UTF-8"},
      {"no WIN1251 character", "SET NAMES WIN1251;\n", "\xEF\x98", "0x98", "is no WIN1251 text"},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    const std::string db = test_case.name + ".fdb";
    const std::string script = "\xEF\xBB\xBF" + test_case.names + Create(db) +
                               "CREATE TABLE T (S VARCHAR(10));\nINSERT INTO T VALUES ('ok');\n"
                               "INSERT INTO T VALUES ('" +
                               test_case.bad + "');\nCOMMIT;\n";
    Write("bad.sql", script);
    EXPECT_EQ(Program("-N '" + Path("bad.sql") + "'"), 1) << output_;
    const std::size_t offset = script.find(test_case.shown == "0x98" ? "\x98" : "\xCF");
    EXPECT_TRUE(Shows("byte " + test_case.shown + " at offset " + std::to_string(offset) + " (line 6)"))
        << output_;
    EXPECT_TRUE(Shows(test_case.reason)) << output_;
    EXPECT_TRUE(Shows("read byte by byte in the character set")) << output_;
    EXPECT_EQ(Query(db, "SELECT S FROM T"), (Rows{"ok"}));
  }
}

}  // namespace
}  // namespace qvs
