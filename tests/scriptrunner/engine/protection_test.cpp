/*
 * Checks that a script survives protection and restoration unchanged, first through the file
 * functions and the engine, then through the command-line program. Each round writes a plain
 * script, encrypts it, decrypts it and compares the bytes; the engine also runs the protected file
 * directly, taking the password from its settings. The refusal checks rely on the protected file
 * that the last round left behind.
 */
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "scriptrunner/engine/reading/script_protection.h"
#include "session_fixture.h"

namespace qvs {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A script of 600000 bytes: three chunks, every byte value present.
std::string LongScript(const std::string& head) {
  std::string text = head + "/*";
  for (std::size_t i = 0; text.size() < 600000 - 4; ++i) {
    const char c = static_cast<char>(i * 31 % 251 + 1);
    text += c == '*' ? 'x' : c;
  }
  return text + "*/\n\n";
}

TEST_F(SessionTest, ProtectedFilesRoundTripAndRun) {
  const std::string script =
      LongScript(Create("p.fdb") + "CREATE TABLE T (N INTEGER);\nINSERT INTO T VALUES (7);\nCOMMIT;\n");
  ASSERT_EQ(script.size(), 600000u);
  WriteFile(Path("s.sql"), script);
  for (const std::string password : {"", "secret"}) {
    SCOPED_TRACE(password);
    // With an empty target name the result goes beside the source, with ".esql" added.
    EncryptScriptFile(Path("s.sql"), "", password);
    const std::string stored = ReadFile(Path("s.sql.esql"));
    ASSERT_EQ(stored.size(), script.size() + 1035);
    // Ten letters and one flag byte, 0 without a password and 1 with one. The flag is added as a
    // char, so the zero is kept as a real eleventh byte.
    EXPECT_EQ(stored.substr(0, 11), std::string("QVSESF_AVX") + (password.empty() ? '\0' : '\1'));
    // Byte 1024 of every chunk, and every 1025th after it, is stored as it is.
    for (const std::size_t at : {1024u, 2049u, 256000u + 1024u, 512000u + 1024u, 512000u + 3074u}) {
      // The content starts 1035 bytes into the file. The pattern starts anew in each chunk of
      // 256000 bytes: 3074 in the third chunk is 1024 + 2 * 1025.
      EXPECT_EQ(stored[1035 + at], script[at]) << at;
    }
    EXPECT_EQ(stored.find("CREATE"), std::string::npos);

    bool password_used = false;
    DecryptScriptFile(Path("s.sql.esql"), Path("back.sql"), password_used, password);
    EXPECT_EQ(password_used, !password.empty());
    EXPECT_TRUE(ReadFile(Path("back.sql")) == script);

    // The script creates p.fdb itself, so the database of the round before has to go first.
    std::filesystem::remove(Path("p.fdb"));
    errors_.clear();
    engine_.Settings().password = password;
    engine_.ExecuteScriptFile(Path("s.sql.esql"));
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    EXPECT_EQ(Query("p.fdb", "SELECT N FROM T"), Rows{"7"});
  }

  // A password-protected file: without its password nothing runs; a wrong one is refused.
  WriteFile(Path("back.sql"), "untouched");
  bool password_used = false;
  // s.sql.esql is now the version protected with "secret", as that was the loop's last password.
  const struct {
    std::string source;
    std::string password;
    std::string error;
  } refused[] = {
      {"s.sql.esql", "", "Script is password-protected but no password specified!"},
      {"s.sql.esql", "wrong", "Wrong password for the protected script"},
      {"s.sql", "", "The file is not a protected script"},
  };
  for (const auto& test_case : refused) {
    try {
      DecryptScriptFile(Path(test_case.source), Path("back.sql"), password_used, test_case.password);
      ADD_FAILURE() << test_case.error;
    } catch (const std::exception& failure) {
      EXPECT_NE(std::string(failure.what()).find(test_case.error), std::string::npos) << failure.what();
    }
    // A refused file must leave an existing target as it was.
    EXPECT_EQ(ReadFile(Path("back.sql")), "untouched");
    errors_.clear();
    engine_.Settings().password = test_case.password;
    engine_.ExecuteScriptFile(Path("s.sql.esql"));
    // The engine is always given s.sql.esql, so the third case, whose error concerns s.sql, is not
    // compared here.
    if (!test_case.password.empty() || test_case.source == "s.sql.esql") {
      ASSERT_FALSE(errors_.empty());
      EXPECT_NE(errors_[0].find(test_case.error), std::string::npos) << errors_[0];
    }
  }
  // Using the source as its own target is refused before the script is touched.
  EXPECT_THROW(EncryptScriptFile(Path("s.sql"), Path("s.sql"), ""), std::runtime_error);
  EXPECT_EQ(ReadFile(Path("s.sql")), script);
}

// The program protects a file and restores it again; a file written without a password needs none.
TEST_F(SessionTest, ProgramProtectsAndRestores) {
  WriteFile(Path("x.sql"), std::string(2000, '-') + "\nSELECT 1 FROM RDB$DATABASE;\n");
  const auto program = [this](const std::string& arguments) {
    // The configuration folder is set inside the test's folder, so a user's own settings have no
    // influence.
    const std::string command = "XDG_CONFIG_HOME='" + Path("config") + "' '" + QVSSCRIPT_PROGRAM + "' " +
                                arguments + " </dev/null >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  // The value is the whole option, so the empty one adds no argument to the command.
  for (const std::string password : {"", "-pPW"}) {
    SCOPED_TRACE(password);
    ASSERT_EQ(program("'" + Path("x.sql") + "' -e " + password + " -o'" + Path("x.esql") + "'"), 0);
    ASSERT_EQ(program("'" + Path("x.esql") + "' -d " + password + " -o'" + Path("y.sql") + "'"), 0);
    EXPECT_EQ(ReadFile(Path("y.sql")), ReadFile(Path("x.sql")));
  }
}

}  // namespace
}  // namespace qvs
