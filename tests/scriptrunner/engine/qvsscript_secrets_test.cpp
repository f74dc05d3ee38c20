#include <sys/stat.h>

#include <filesystem>

#include "program_fixture.h"

namespace qvs {
namespace {

using QvsscriptSecrets = ProgramTest;

// Permission bits beyond the owner's.
unsigned OthersBits(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 077 : 0777;
}

// No password reaches the process list, the console or the log, however it is written; the log and
// the state file, which hold what the script did, are their owner's only.
TEST_F(QvsscriptSecrets, PasswordsStayHiddenAndRunFilesPrivate) {
  const std::string missing = "CONNECT '" + Path("none.fdb") + "' USER 'SYSDBA' PASSWORD ";
  Write("s.sql",
        Create("s.fdb") + "SHELL tr '\\0' ' ' < /proc/$PPID/cmdline > '" + Path("cmdline") + "';\n" +
            missing + "unquoted1;\n" + missing + "\"dquoted1\";\n" + Connect("s.fdb") +
            "EXECUTE QVSBLOCK AS DECLARE VARIABLE X VARCHAR(100); BEGIN\n"
            "  X = qvsc_CreateUser('', 'UserName=bob;Password=created1') || (1 / 0);\nEND;\n"
            // A built-in's password parameter, in a call with too few arguments.
            "EXECUTE QVSBLOCK AS BEGIN\n  qvsc_smtp_SendMail('host', '25', 'bob', 'mailpass1');\nEND;\n"
            // The same in double quotes and as a Q-string.
            "EXECUTE QVSBLOCK AS BEGIN\n  qvsc_smtp_SendMail('host', '25', 'bob', \"mailpass2\");\nEND;\n"
            "EXECUTE QVSBLOCK AS BEGIN\n  qvsc_smtp_SendMail('host', '25', 'bob', q'{mailpass3}');\nEND;\n");
  const mode_t umask_before = ::umask(022);  // the usual one, which leaves new files readable to all
  EXPECT_EQ(
      Program("-N -Pcommand1 '" + Path("s.sql") + "' '-v" + Path("s.log") + "' '-s" + Path("s.ini") + "'"), 1)
      << output_;
  ::umask(umask_before);
  ASSERT_TRUE(Shows("Floating point division by zero")) << output_;
  ASSERT_TRUE(Shows("Not enough actual parameters")) << output_;
  const std::string cmdline = ReadAll(Path("cmdline"));
  EXPECT_TRUE(cmdline.find("-P********") != std::string::npos) << cmdline;
  const std::string log = ReadAll(Path("s.log"));
  for (const std::string secret :
       {"command1", "unquoted1", "dquoted1", "created1", "mailpass1", "mailpass2", "mailpass3"}) {
    EXPECT_EQ(cmdline.find(secret), std::string::npos) << cmdline;
    EXPECT_FALSE(Shows(secret)) << output_;
    EXPECT_EQ(log.find(secret), std::string::npos) << log;
  }
  EXPECT_EQ(OthersBits(Path("s.log")), 0u);
  EXPECT_EQ(OthersBits(Path("s.ini")), 0u);
}

// The descriptor a traced call returned ("... = 7"), or "".
std::string ReturnedDescriptor(const std::string& line) {
  const std::size_t at = line.rfind("= ");
  return at == std::string::npos ? std::string() : line.substr(at + 2);
}

// Whether the trace shows the state file written, synced, renamed over the old one and then its
// folder synced, in that order.
bool StateFileWriteIsDurable(const std::string& trace, const std::string& state, const std::string& folder) {
  enum { kOpen, kSync, kRename, kOpenFolder, kSyncFolder, kDone } step = kOpen;
  std::string fd;
  std::size_t start = 0;
  for (std::size_t end = trace.find('\n'); end != std::string::npos && step != kDone;
       start = end + 1, end = trace.find('\n', start)) {
    const std::string line = trace.substr(start, end - start);
    const auto has = [&line](const std::string& part) { return line.find(part) != std::string::npos; };
    if (step == kOpen && has("openat(AT_FDCWD, \"" + state + ".tmp")) {
      fd = ReturnedDescriptor(line);
      step = kSync;
    } else if (step == kSync && has(" fsync(" + fd + ")")) {
      step = kRename;
    } else if (step == kRename && has("rename(\"" + state + ".tmp") && has(", \"" + state + "\") = 0")) {
      step = kOpenFolder;
    } else if (step == kOpenFolder && has("openat(AT_FDCWD, \"" + folder + "\", ") && has("O_DIRECTORY")) {
      fd = ReturnedDescriptor(line);
      step = kSyncFolder;
    } else if (step == kSyncFolder && has(" fsync(" + fd + ")")) {
      step = kDone;
    }
  }
  return step == kDone;
}

// A commit's state file is on the disk before the run goes on, so that a power loss leaves the old
// state or the new one and never an empty file.
TEST_F(QvsscriptSecrets, StateFileIsSyncedBeforeAndAfterItReplacesTheOld) {
  std::string probe;
  if (Shell("strace -f -o /dev/null true", probe) != 0) {
    GTEST_SKIP() << "strace cannot trace here: " << probe;
  }
  Write("d.sql", Create("d.fdb") + "CREATE TABLE T (A INTEGER);\nCOMMIT;\n");
  std::string output;
  ASSERT_EQ(Shell("XDG_CONFIG_HOME='" + Path("config") + "' strace -f -e trace=openat,fsync,rename -o '" +
                      Path("trace.txt") + "' '" + QVSSCRIPT_PROGRAM + "' '" + Path("d.sql") + "' '-s" +
                      Path("d.ini") + "'",
                  output),
            0)
      << output;
  const std::string trace = ReadAll(Path("trace.txt"));
  std::string folder = Path("");
  while (folder.size() > 1 && folder.back() == '/') {
    folder.pop_back();
  }
  EXPECT_TRUE(StateFileWriteIsDurable(trace, Path("d.ini"), folder))
      << trace.substr(trace.size() - std::min<std::size_t>(trace.size(), 3000));
}

}  // namespace
}  // namespace qvs
