#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "program_fixture.h"

namespace qvs {
namespace {

using QvsscriptSecrets = ProgramTest;

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Permission bits beyond the owner's.
unsigned OthersBits(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 077 : 0777;
}

// No password reaches the process list, the console or the log, however it is written; the log and
// the state file, which hold what the script did, are their owner's only.
TEST_F(QvsscriptSecrets, PasswordsStayHiddenAndRunFilesPrivate) {
  const std::string missing = "CONNECT '" + Path("none.fdb") + "' USER 'SYSDBA' PASSWORD ";
  Write("s.sql", Create("s.fdb") + "SHELL tr '\\0' ' ' < /proc/$PPID/cmdline > '" + Path("cmdline") + "';\n" +
                     missing + "unquoted1;\n" + missing + "\"dquoted1\";\n" + Connect("s.fdb") +
                     "EXECUTE QVSBLOCK AS DECLARE VARIABLE X VARCHAR(100); BEGIN\n"
                     "  X = qvsc_CreateUser('', 'UserName=bob;Password=created1') || (1 / 0);\nEND;\n");
  const mode_t umask_before = ::umask(022);  // the usual one, which leaves new files readable to all
  EXPECT_EQ(
      Program("-N -Pcommand1 '" + Path("s.sql") + "' '-v" + Path("s.log") + "' '-s" + Path("s.ini") + "'"), 1)
      << output_;
  ::umask(umask_before);
  ASSERT_TRUE(Shows("Floating point division by zero")) << output_;
  const std::string cmdline = ReadAll(Path("cmdline"));
  EXPECT_TRUE(cmdline.find("-P********") != std::string::npos) << cmdline;
  const std::string log = ReadAll(Path("s.log"));
  for (const std::string secret : {"command1", "unquoted1", "dquoted1", "created1"}) {
    EXPECT_EQ(cmdline.find(secret), std::string::npos) << cmdline;
    EXPECT_FALSE(Shows(secret)) << output_;
    EXPECT_EQ(log.find(secret), std::string::npos) << log;
  }
  EXPECT_EQ(OthersBits(Path("s.log")), 0u);
  EXPECT_EQ(OthersBits(Path("s.ini")), 0u);
}

}  // namespace
}  // namespace qvs
