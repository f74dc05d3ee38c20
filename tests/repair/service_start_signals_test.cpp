// The repair desk ended by SIGTERM at seeded moments of its start-up, as a shop's shutdown script or
// a session ending does it: whenever the signal comes, the program ends with 128 + SIGTERM (never a
// crash, never a hang).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "program_process.h"
#include "server_login.h"
#include "shop_database.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kLoginShown = "dlgLogin shown";
constexpr int kMoments = 50;
// Starts at once: the machine is loaded the way the crash needed.
constexpr int kTogether = 5;

std::unique_ptr<testsupport::ProgramProcess> StartDesk(const testsupport::ServerLogin& login,
                                                       const std::vector<std::string>& arguments) {
  auto process = std::make_unique<testsupport::ProgramProcess>("service");
  process->SetEnv("TORNEL_SUBSTIP", "192.168.1.23");
  process->SetEnv("TORNEL_DBUSER", login.user());
  process->SetEnv("TORNEL_DBPASS", login.password());
  process->Start(arguments);
  return process;
}

// When the signal goes: a time after the start, or a time after the login dialog appeared.
struct Moment {
  bool after_login = false;
  std::chrono::microseconds delay{0};
};

struct DeskRun {
  std::unique_ptr<testsupport::ProgramProcess> process;
  Moment moment;
  Clock::time_point started;
  bool signalled = false;
};

TEST(ServiceStartSignalsTest, SigtermAtAnyMomentOfTheStartEndsTheDeskCleanly) {
  const auto server = testsupport::LoopbackServer();
  ASSERT_TRUE(server) << "the fbserver fixture is not running (TORNEL_FBSERVER_DIR)";
  const testsupport::ServerShopDatabase shop(*server);
  const testsupport::ServerLogin login(shop, "TORNEL_REPAIR");
  const std::vector<std::string> arguments{"dbname=" + shop.address()};
  {
    std::vector<std::string> genconfig = arguments;
    genconfig.push_back("genconfig");
    const auto config = StartDesk(login, genconfig);
    ASSERT_EQ(config->WaitForExit(60s), 0) << config->Stderr() << config->LogText();
  }
  // How long a start takes here, up to the login dialog.
  Clock::duration to_login{};
  {
    const auto probe = StartDesk(login, arguments);
    const Clock::time_point started = Clock::now();
    ASSERT_TRUE(probe->WaitForLog(kLoginShown, 60s)) << probe->LogText() << probe->Stderr();
    to_login = Clock::now() - started;
    probe->Signal(SIGTERM);
    ASSERT_EQ(probe->WaitForExit(20s), 128 + SIGTERM) << probe->LogText();
  }

  std::mt19937 random(72);
  const auto span_us = std::chrono::duration_cast<std::chrono::microseconds>(to_login).count();
  std::uniform_int_distribution<long> anywhere(0, span_us + span_us / 5);
  std::uniform_int_distribution<long> near_login(0, 3000);
  std::vector<Moment> moments;
  for (int i = 0; i < kMoments; ++i) {
    // Half over the whole start, half within 3 ms of the login dialog.
    moments.push_back(i % 2 == 0 ? Moment{false, std::chrono::microseconds(anywhere(random))}
                                 : Moment{true, std::chrono::microseconds(near_login(random))});
  }

  for (int first = 0; first < kMoments; first += kTogether) {
    std::vector<DeskRun> runs;
    for (int i = first; i < std::min(kMoments, first + kTogether); ++i) {
      runs.push_back({StartDesk(login, arguments), moments[static_cast<std::size_t>(i)], Clock::now()});
    }
    // Signal each at its moment; a process that ended before its moment counts as ended.
    const Clock::time_point deadline = Clock::now() + 90s;
    for (bool waiting = true; waiting && Clock::now() < deadline;) {
      waiting = false;
      for (DeskRun& run : runs) {
        if (run.signalled) {
          continue;
        }
        if (!run.moment.after_login) {
          if (Clock::now() - run.started >= run.moment.delay) {
            run.process->Signal(SIGTERM);
            run.signalled = true;
          } else {
            waiting = true;
          }
          continue;
        }
        if (run.process->LogText().find(kLoginShown) != std::string::npos) {
          std::this_thread::sleep_for(run.moment.delay);
          run.process->Signal(SIGTERM);
          run.signalled = true;
        } else if (run.process->WaitForExit(0ms)) {
          run.signalled = true;
        } else {
          waiting = true;
        }
      }
      std::this_thread::sleep_for(200us);
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
      DeskRun& run = runs[i];
      SCOPED_TRACE("moment " + std::to_string(first + static_cast<int>(i)) +
                   (run.moment.after_login ? ": after the login dialog + " : ": after the start + ") +
                   std::to_string(run.moment.delay.count()) + " us");
      EXPECT_TRUE(run.signalled) << run.process->LogText();
      EXPECT_EQ(run.process->WaitForExit(30s), 128 + SIGTERM)
          << run.process->LogText() << run.process->Stderr();
    }
  }
}

}  // namespace
