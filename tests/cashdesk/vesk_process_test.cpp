// Vesk as a shop runs it: the built program in its own process, on a Firebird server over loopback.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include "program_process.h"
#include "shop_database.h"

namespace cashdesk {
namespace {

using namespace std::chrono_literals;

constexpr const char* kCashDesk = "192.168.1.21";

// Hands back a program that is already running and owned by the caller. The variables are set
// before Start, because a process cannot be given new ones from outside once it runs.
std::unique_ptr<testsupport::ProgramProcess> StartVesk(const testsupport::ServerInfo& server,
                                                       const std::vector<std::string>& arguments) {
  auto vesk = std::make_unique<testsupport::ProgramProcess>("vesk");
  vesk->SetEnv("TORNEL_SUBSTIP", kCashDesk);
  vesk->SetEnv("TORNEL_DBUSER", "SYSDBA");
  vesk->SetEnv("TORNEL_DBPASS", server.sysdba_password);
  vesk->Start(arguments);
  return vesk;
}

TEST(VeskOnServerTest, StoresItsConfigurationThenOpensTheSaleWindowOnTheServerDatabase) {
  const auto info = testsupport::LoopbackServer();
  ASSERT_TRUE(info) << "the fbserver fixture is not running (TORNEL_FBSERVER_DIR)";
  const testsupport::ServerShopDatabase shop(*info);

  // The run with genconfig has to exit with 0 before the next start, which leaves that argument
  // out and opens the window on the same database.
  const auto genconfig = StartVesk(*info, {"dbname=" + shop.address(), "genconfig"});
  ASSERT_EQ(genconfig->WaitForExit(60s), 0) << genconfig->Stderr() << genconfig->LogText();

  const auto vesk = StartVesk(*info, {"dbname=" + shop.address()});
  // The sale window reads the cash desk's day from the server once it is up.
  ASSERT_TRUE(vesk->WaitForLog("Self loading finished for TfrmCashdesk", 30s))
      << vesk->LogText() << vesk->Stderr();
  EXPECT_NE(vesk->LogText().find("Database " + shop.address() + " is now active."), std::string::npos)
      << vesk->LogText();
  // The exit code follows the shell's convention for an end by signal: SIGTERM is 15, so 128 + 15
  // = 143 is expected within five seconds.
  vesk->Signal(SIGTERM);
  EXPECT_EQ(vesk->WaitForExit(5s), 128 + SIGTERM) << vesk->LogText();
}

TEST(VeskProcessTest, AnUnreachableDatabaseEndsABatchRunWithItsMessageOnStderr) {
  const testsupport::TempDir empty;
  // A name inside a fresh temporary folder that nothing creates, so the open is bound to fail.
  const std::string missing = (empty.path() / "missing.fdb").string();
  // StartVesk is not used here, as it needs a server's details and this case runs without one.
  auto vesk = std::make_unique<testsupport::ProgramProcess>("vesk");
  vesk->SetEnv("TORNEL_SUBSTIP", kCashDesk);
  vesk->SetEnv("TORNEL_DBUSER", "SYSDBA");
  vesk->Start({"dbname=" + missing, "genconfig"});
  EXPECT_EQ(vesk->WaitForExit(20s), 1) << vesk->Stderr();
  EXPECT_NE(vesk->Stderr().find("vesk: База даних недоступна."), std::string::npos) << vesk->Stderr();
}

}  // namespace
}  // namespace cashdesk
