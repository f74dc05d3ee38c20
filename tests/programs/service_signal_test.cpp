// The repair desk ended by SIGTERM at any moment of its start-up, on the loopback server as a shop
// runs it: it ends with the signal's exit code and never crashes.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <random>
#include <thread>

#include "program_process.h"
#include "shop_database.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::unique_ptr<testsupport::ProgramProcess> Start(const testsupport::ServerInfo& server, const std::string& database,
                                                   const std::vector<std::string>& extra = {}) {
  auto process = std::make_unique<testsupport::ProgramProcess>("service");
  process->SetEnv("TORNEL_SUBSTIP", "192.168.1.23");
  process->SetEnv("TORNEL_DBUSER", "SYSDBA");
  process->SetEnv("TORNEL_DBPASS", server.sysdba_password);
  std::vector<std::string> arguments{"dbname=" + database};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  process->Start(arguments);
  return process;
}

TEST(ServiceSignalTest, SigtermAtAnyMomentOfTheStartEndsTheDeskWithoutACrash) {
  const auto info = testsupport::LoopbackServer();
  ASSERT_TRUE(info) << "the fbserver fixture is not running (TORNEL_FBSERVER_DIR)";
  const testsupport::ServerShopDatabase shop(*info);
  ASSERT_EQ(Start(*info, shop.address(), {"genconfig"})->WaitForExit(60s), 0);

  // How long this machine takes to show the login dialog.
  const Clock::time_point begun = Clock::now();
  const auto first = Start(*info, shop.address());
  ASSERT_TRUE(first->WaitForLog("dlgLogin shown", 60s)) << first->LogText() << first->Stderr();
  const auto until_login = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begun);
  first->Signal(SIGTERM);
  ASSERT_EQ(first->WaitForExit(20s), 128 + SIGTERM) << first->LogText();

  // Half the moments anywhere in the start-up, half within milliseconds of the login dialog.
  std::mt19937 seeded(20241219);
  std::uniform_int_distribution<int> anywhere(0, static_cast<int>(until_login.count() * 5 / 4));
  std::uniform_int_distribution<int> at_login(0, 3);
  for (int moment = 0; moment < 50; ++moment) {
    const auto program = Start(*info, shop.address());
    int delay = 0;
    if (moment % 2 == 0) {
      delay = anywhere(seeded);
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    } else {
      delay = at_login(seeded);
      program->WaitForLog("dlgLogin shown", 60s);
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    }
    program->Signal(SIGTERM);
    EXPECT_EQ(program->WaitForExit(30s), 128 + SIGTERM)
        << "moment " << moment << ", " << delay << " ms\n" << program->LogText() << program->Stderr();
  }
}

}  // namespace
