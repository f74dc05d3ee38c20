// Vesk, Dravik and Service as a shop runs them: the built program in its own process, on a Firebird
// server over loopback, each as its demo workstation.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include "common/core/program/workstation_login.h"
#include "program_process.h"
#include "server_login.h"
#include "shop_database.h"

namespace {

using namespace std::chrono_literals;

// One name serves three times: as the program to launch, as the tail of its database role ("app_"
// + "vesk" gives "app_vesk") and as the prefix of its message on stderr.
struct Workstation {
  const char* program;
  const char* address;
};

constexpr Workstation kWorkstations[] = {
    {"vesk", "192.168.1.21"},
    {"dravik", "192.168.1.22"},
    {"service", "192.168.1.23"},
};

std::unique_ptr<testsupport::ProgramProcess> Start(const Workstation& workstation, const std::string& user,
                                                   const std::string& password,
                                                   const std::vector<std::string>& arguments) {
  auto process = std::make_unique<testsupport::ProgramProcess>(workstation.program);
  // The variables are set before Start, because a process receives its environment when it is
  // launched.
  process->SetEnv("TORNEL_SUBSTIP", workstation.address);
  process->SetEnv("TORNEL_DBUSER", user);
  process->SetEnv("TORNEL_DBPASS", password);
  process->Start(arguments);
  return process;
}

TEST(FrontDeskOnServerTest, EachProgramStoresItsConfigurationAndStartsOnTheServerDatabase) {
  const auto info = testsupport::LoopbackServer();
  // An ASSERT rather than an EXPECT: the next line dereferences info, so the test has to stop here
  // without a server.
  ASSERT_TRUE(info) << "the fbserver fixture is not running (TORNEL_FBSERVER_DIR)";
  const testsupport::ServerShopDatabase shop(*info);

  for (const Workstation& workstation : kWorkstations) {
    SCOPED_TRACE(workstation.program);
    // The workstation's own login through its program's role, as docs/shop-network.md sets it up.
    const testsupport::ServerLogin login(shop,
                                         common::ProgramRole(std::string("app_") + workstation.program));
    // The genconfig run has to end with 0 before the second run starts without that argument on
    // the same database.
    const auto genconfig =
        Start(workstation, login.user(), login.password(), {"dbname=" + shop.address(), "genconfig"});
    ASSERT_EQ(genconfig->WaitForExit(60s), 0) << genconfig->Stderr() << genconfig->LogText();

    const auto program = Start(workstation, login.user(), login.password(), {"dbname=" + shop.address()});
    // The second run does not end by itself, so the test waits for its log line before reading the
    // log and sending the signal.
    ASSERT_TRUE(program->WaitForLog("Application initialised successfully.", 60s))
        << program->LogText() << program->Stderr();
    EXPECT_NE(program->LogText().find("Database " + shop.address() + " is now active."), std::string::npos);
    program->Signal(SIGTERM);
    // SIGTERM is 15, so the expected exit code is 143.
    EXPECT_EQ(program->WaitForExit(60s), 128 + SIGTERM) << program->LogText();
  }
}

TEST(FrontDeskProcessTest, AnUnreachableDatabaseEndsABatchRunWithItsMessageOnStderr) {
  const testsupport::TempDir empty;
  // The directory exists but holds nothing, so the path names a file that cannot be opened. No
  // server is needed for this test.
  const std::string missing = (empty.path() / "missing.fdb").string();
  for (const Workstation& workstation : kWorkstations) {
    SCOPED_TRACE(workstation.program);
    const auto program = Start(workstation, "", "", {"dbname=" + missing, "genconfig"});
    EXPECT_EQ(program->WaitForExit(20s), 1) << program->Stderr();
    // The prefix differs for each program, which shows that the message names the program that
    // failed.
    EXPECT_NE(program->Stderr().find(std::string(workstation.program) + ": База даних недоступна."),
              std::string::npos)
        << program->Stderr();
  }
}

}  // namespace
