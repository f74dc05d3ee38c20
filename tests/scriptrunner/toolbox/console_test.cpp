/*
 * Tests the console prompts against a pseudo terminal, then the version texts and the environment
 * and path helpers. A prompt blocks while it waits for input, so it runs in a std::async task on
 * the slave side while the test thread reads the screen and types on the master side. The steps
 * alternate: wait for a prompt, type the answer, and finally get() the result before looking at
 * the variables the task writes.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "scriptrunner/toolbox/console_prompt.h"
#include "scriptrunner/toolbox/system_helpers.h"
#include "scriptrunner/toolbox/version_info.h"

namespace {

// A pseudo terminal: the code under test uses the slave side, the test types on the master side.
class PseudoTerminal {
 public:
  // The slave can be opened only after grantpt and unlockpt. On failure the descriptors that were
  // not opened stay -1, and Ready() tells the test. O_NOCTTY keeps the terminal from becoming the
  // test's controlling one.
  PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      return;
    }
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
  }
  ~PseudoTerminal() {
    if (slave_ >= 0) {
      ::close(slave_);
    }
    if (master_ >= 0) {
      ::close(master_);
    }
  }
  bool Ready() const { return master_ >= 0 && slave_ >= 0; }
  int Slave() const { return slave_; }

  // A failed ASSERT here leaves only this method; the calling test goes on.
  void Type(const std::string& text) {
    ASSERT_EQ(::write(master_, text.data(), text.size()), ssize_t(text.size()));
  }

  // Reads the terminal's output until it ends with marker (or nothing comes for a while).
  std::string ReadUntil(const std::string& marker) {
    // screen_ keeps growing across calls, so the result is everything read so far. An empty marker
    // matches at once and returns the collected text without reading.
    while (screen_.size() < marker.size() ||
           screen_.compare(screen_.size() - marker.size(), marker.size(), marker) != 0) {
      pollfd poller{master_, POLLIN, 0};
      // The five seconds apply to each wait, not to the whole call, and keep a missing prompt from
      // hanging the test.
      if (::poll(&poller, 1, 5000) <= 0) {
        break;
      }
      char buffer[256];
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got <= 0) {
        break;
      }
      screen_.append(buffer, static_cast<std::size_t>(got));
    }
    return screen_;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string screen_;
};

TEST(ConsolePrompt, LoginStartsAtTheEmptyPasswordAndDoesNotEchoIt) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.Ready());
  const qvs::TerminalPrompt prompt(terminal.Slave(), terminal.Slave());
  std::string user = "SYSDBA";
  std::string password;
  std::string role = "READER";
  // The task holds references to the locals above, so they may be read only after get() has
  // returned.
  auto login = std::async(std::launch::async,
                          [&] { return qvs::ExecuteLoginDialog("srv:shop", user, password, role, prompt); });

  // Typing must wait for the prompt: text that arrives while echo is still on would show on the
  // screen and fail the check for it below.
  terminal.ReadUntil("Password: ");
  terminal.Type("s3cret!\n");
  terminal.ReadUntil("Role [READER]: ");
  // An empty answer takes the value shown in brackets, so role stays READER.
  terminal.Type("\n");
  ASSERT_TRUE(login.get());
  const std::string screen = terminal.ReadUntil("");
  EXPECT_NE(screen.find("Connecting to srv:shop..."), std::string::npos);
  EXPECT_EQ(screen.find("User name"), std::string::npos);  // the filled user name is not asked again
  EXPECT_EQ(screen.find("s3cret"), std::string::npos);
  EXPECT_EQ(user, "SYSDBA");
  EXPECT_EQ(password, "s3cret!");
  EXPECT_EQ(role, "READER");

  // Echo is back on afterwards: a password query shows only its caption and prompt.
  auto query = std::async(std::launch::async, [&] {
    std::string secret;
    // A cancelled query gets a text of its own, so that it can't be taken for an empty password.
    return qvs::PasswordQuery("Protected script", "Password", secret, prompt) ? secret
                                                                              : std::string("<cancelled>");
  });
  terminal.ReadUntil("Password: ");
  terminal.Type(std::string(300, 'k') + "\n");
  // Of the 300 characters typed, the first 255 are kept and the rest are dropped.
  EXPECT_EQ(query.get(), std::string(255, 'k'));
}

TEST(ConsolePrompt, EndOfInputCancelsAndKeepsTheValues) {
  PseudoTerminal terminal;
  ASSERT_TRUE(terminal.Ready());
  const qvs::TerminalPrompt prompt(terminal.Slave(), terminal.Slave());
  std::string user;
  std::string password = "old";
  std::string role;
  auto login = std::async(std::launch::async,
                          [&] { return qvs::ExecuteLoginDialog("db", user, password, role, prompt); });
  terminal.ReadUntil("User name: ");
  terminal.Type("alice\n");
  terminal.ReadUntil("Password [unchanged]: ");
  // Ctrl-D on an empty line makes the terminal report end of file to the reader.
  terminal.Type("\x04");  // end of input
  EXPECT_FALSE(login.get());
  // The name had already been typed, but a cancelled dialog hands back none of its answers.
  EXPECT_EQ(user, "");
  EXPECT_EQ(password, "old");
}

TEST(ConsolePrompt, InputThatIsNotATerminalIsCancelled) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  // The count is 6 bytes for "alice\n", 7 for "secret\n" and 1 for the last newline.
  ASSERT_EQ(::write(pipe_ends[1], "alice\nsecret\n\n", 14), 14);
  const qvs::TerminalPrompt prompt(pipe_ends[0], pipe_ends[1]);
  std::string user;
  std::string password;
  std::string role;
  EXPECT_FALSE(qvs::ExecuteLoginDialog("db", user, password, role, prompt));
  EXPECT_FALSE(qvs::PasswordQuery("c", "p", password, prompt));
  EXPECT_EQ(user, "");
  char left[16];
  // The prompt's output was the same pipe, and the buffer has two bytes to spare, so a result of
  // 14 also shows that no prompt text was written.
  EXPECT_EQ(::read(pipe_ends[0], left, sizeof left), 14);  // nothing was consumed
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

TEST(VersionInfo, VersionTexts) {
  // The process id keeps test runs in parallel from sharing the file.
  const std::filesystem::path plain =
      std::filesystem::temp_directory_path() / ("tornel_plain_" + std::to_string(::getpid()));
  std::ofstream(plain) << "x";
  const std::string own = qvs::GetExeVersionStr();
  // "-1" means there is no such file, while an empty text means the file exists but carries no
  // version.
  const std::pair<std::string, std::string> cases[] = {
      {"/no/such/file.exe", "-1"},
      {"", "-1"},
      {plain.string(), ""},
      {std::filesystem::canonical("/proc/self/exe").string(), own},
  };
  for (const auto& [file, expected] : cases) {
    EXPECT_EQ(qvs::FileVersionToStr(file), expected) << file;
  }
  std::filesystem::remove(plain);
  int parts[4] = {-1, -1, -1, -1};
  ASSERT_EQ(std::sscanf(own.c_str(), "%d.%d.%d.%d", &parts[0], &parts[1], &parts[2], &parts[3]), 4) << own;
  EXPECT_EQ(qvs::DecnumberIntf().LibraryName(), "QVSUtils.dll");
  // Asking for the library name must not load the library.
  EXPECT_EQ(qvs::DecnumberIntf().State(), qvs::TDecnumberIntf::kNotLoaded);
}

TEST(SystemHelpers, EnvironmentAndPaths) {
  ASSERT_EQ(::setenv("TORNEL_TEST_DIR", "/srv/data", 1), 0);
  ASSERT_EQ(::setenv("TORNEL_TEST_NESTED", "%TORNEL_TEST_DIR%/sub", 1), 0);
  ::unsetenv("TORNEL_TEST_UNSET");
  // A percent sign without a known variable stays as it is. In "100% of %TORNEL_TEST_DIR%" the
  // first sign must not pair up with the second and use it up, or the real variable would be
  // missed.
  const std::pair<std::string, std::string> expansions[] = {
      {"%TORNEL_TEST_DIR%/x", "/srv/data/x"},
      {"a %TORNEL_TEST_UNSET% b", "a %TORNEL_TEST_UNSET% b"},
      {"100% of %TORNEL_TEST_DIR%", "100% of /srv/data"},
      {"50%", "50%"},
      {"%%", "%%"},
  };
  for (const auto& [text, expected] : expansions) {
    std::string value = text;
    // The result is true even when there was nothing to replace, as for "50%".
    EXPECT_TRUE(qvs::ExpandEnvironmentStr(value));
    EXPECT_EQ(value, expected) << text;
  }
  std::string value = "stale";
  // A failed lookup clears the old value instead of leaving it.
  EXPECT_FALSE(qvs::GetEnvironmentVar("TORNEL_TEST_UNSET", value, true));
  EXPECT_EQ(value, "");
  // The last argument decides whether variables inside the value are expanded too.
  EXPECT_TRUE(qvs::GetEnvironmentVar("TORNEL_TEST_NESTED", value, false));
  EXPECT_EQ(value, "%TORNEL_TEST_DIR%/sub");
  EXPECT_TRUE(qvs::GetEnvironmentVar("TORNEL_TEST_NESTED", value, true));
  EXPECT_EQ(value, "/srv/data/sub");

  EXPECT_EQ(qvs::GetFullPath("/a/b/../c/./d"), "/a/c/d");
  EXPECT_EQ(qvs::GetFullPath("x"), (std::filesystem::current_path() / "x").string());
  EXPECT_EQ(qvs::GetFullPath(""), "");
  // The closing slash lets callers append a file name directly.
  EXPECT_EQ(qvs::GetTempDir().back(), '/');
}

}  // namespace
