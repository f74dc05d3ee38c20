#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "program_fixture.h"

namespace qvs {
namespace {

// Input that a run must refuse: it says what is wrong, ends with 1, changes no row, and neither
// crashes nor hangs.
class QvsscriptRefusals : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Run(Create("r.fdb") + "CREATE TABLE T (ID INTEGER, V VARCHAR(10));\nCOMMIT;\n" + Rows() + "COMMIT;\n");
    ASSERT_TRUE(errors_.empty()) << errors_.front();
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  }

  static std::string Rows() { return "INSERT INTO T VALUES (5, 'a');\nINSERT INTO T VALUES (6, 'b');\n"; }

  // The program under a hang guard: a run that does not end by itself ends with 124 or 137.
  int Guarded(const std::string& arguments) {
    return Shell(
        "XDG_CONFIG_HOME='" + Path("config") + "' timeout -k 10 120 '" + QVSSCRIPT_PROGRAM + "' " + arguments,
        output_);
  }
};

TEST_F(QvsscriptRefusals, MalformedInputIsRefusedWithoutChangingARow) {
  Write("notlib.so", "not a library\n");
  const std::string fifo = Path("fifo");
  const struct {
    const char* name;
    std::string options;
    std::string script;
    std::string message;
  } cases[] = {
      {"leading string", "", "'note' DELETE FROM T WHERE ID = 5;\n",
       "The statement starting at line 2 begins with the quoted text 'note'"},
      {"leading quoted name", "", "\"Y\" UPDATE T SET V = 'u' WHERE ID = 6;\n",
       "The statement starting at line 2 begins with the quoted text \"Y\""},
      {"leading Q-string", "", "q'{x}' DELETE FROM T;\n",
       "The statement starting at line 2 begins with the quoted text q'{x}'"},
      {"leading literal before a body", "",
       "SET TERM ^ ;\n'x' EXECUTE BLOCK AS BEGIN DELETE FROM T; END^\nSET TERM ; ^\n",
       "The statement starting at line 3 begins with the quoted text 'x'"},
      {"missing client library", "'-l" + Path("none.so") + "'", "DELETE FROM T;\n",
       "cannot load the Firebird client library " + Path("none.so")},
      {"client library that is no library", "'-l" + Path("notlib.so") + "'", "DELETE FROM T;\n",
       "cannot load the Firebird client library " + Path("notlib.so")},
      {"library without the client's functions", "-llibc.so.6", "DELETE FROM T;\n",
       "libc.so.6 is not a Firebird 3 client library"},
      {"ini's ClientLib of a missing library", "'-I" + Path("lib.ini") + "'", "DELETE FROM T;\n",
       "cannot load the Firebird client library " + Path("none.so")},
      {"SET CLIENTLIB of a missing library", "",
       "SET CLIENTLIB '" + Path("none.so") + "';\n" + Connect("r.fdb") + "DELETE FROM T;\n",
       "cannot load the Firebird client library " + Path("none.so")},
      {"FIFO as script", "", "", "Cannot open script file: " + fifo},
      {"INPUT of a FIFO", "", "INPUT '" + fifo + "';\nDELETE FROM T;\n", fifo + "\" is not a regular file"},
      {"INSERTEX from a FIFO", "", "INSERTEX INTO T FROM CSV '" + fifo + "';\nDELETE FROM T;\n",
       fifo + "\" is not a regular file"},
      {"qvsc_LoadFromFile of a FIFO", "",
       "EXECUTE QVSBLOCK AS DECLARE VARIABLE S VARCHAR(10); BEGIN DELETE FROM T; S = qvsc_LoadFromFile('" +
           fifo + "'); END;\n",
       "qvsc_LoadFromFile: \"" + fifo + "\" is not a regular file"},
      {"qvsc_md5File of a device", "",
       "EXECUTE QVSBLOCK AS DECLARE VARIABLE S VARCHAR(40); BEGIN DELETE FROM T; S = "
       "qvsc_md5File('/dev/zero'); "
       "END;\n",
       "qvsc_md5File: \"/dev/zero\" is not a regular file"},
#ifndef __SANITIZE_ADDRESS__  // ASan ends a process whose allocation fails rather than throwing
      // A sparse file, far larger than any value can be: the library's own text does not reach the user.
      {"qvsc_LoadFromFile of a file too large to hold", "",
       "EXECUTE QVSBLOCK AS DECLARE VARIABLE S VARIANT; BEGIN DELETE FROM T; S = qvsc_LoadFromFile('" +
           Path("huge.bin") + "'); END;\n",
       "qvsc_LoadFromFile: there is not enough memory for the result"},
#endif
      {"second ELSE", "",
       "{$IFEXISTS TABLE T}\nSELECT 1 FROM RDB$DATABASE;\n{$ELSE}\nSELECT 2 FROM RDB$DATABASE;\n{$ELSE}\n"
       "DELETE FROM T;\n{$ENDIF}\n",
       "A second {$ELSE} at line 6"},
      {"negative SKIP", "", "INSERTEX INTO T FROM CSV 'data.csv' SKIP -5;\n",
       "SKIP takes a count of lines, not -5"},
  };
  Write("data.csv", "7,c\n8,d\n");
  Write("lib.ini", "[DefaultValues]\nClientLib=" + Path("none.so") + "\n");
  Write("huge.bin", "");
  std::filesystem::resize_file(Path("huge.bin"), std::uintmax_t{1} << 40);
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    Run(Connect("r.fdb") + "DELETE FROM T;\n" + Rows() + "COMMIT;\n");
    const bool fifo_script = test_case.script.empty();
    Write("case.sql", Connect("r.fdb") + test_case.script);
    const std::string script = fifo_script ? fifo : Path("case.sql");
    EXPECT_EQ(Guarded(test_case.options + " '" + script + "'"), 1) << output_;
    EXPECT_TRUE(Shows(test_case.message)) << output_;
    EXPECT_FALSE(Shows("Script executed successfully")) << output_;
    EXPECT_FALSE(Shows("std::") || Shows("basic_string")) << output_;
    EXPECT_EQ(Query("r.fdb", "SELECT ID, V FROM T ORDER BY ID"), (qvs::Rows{"5|a", "6|b"}));
  }
}

}  // namespace
}  // namespace qvs
