/*
 * Checks how database names split into server and path, then drives shutdown and online actions
 * through the service manager of a live server. Each server test gets a database of its own, since
 * a shutdown cuts off everybody attached to it. Actions go through Service(), while TryAttach()
 * shows from the outside whether the database accepts attachments.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>

#include "fb/fb.h"
#include "fb/service.h"
#include "temp_database.h"

namespace {

constexpr std::int64_t kGdsShutdown = 335544528;  // the database is shut down

TEST(SplitDatabaseName, ServerPartAndPath) {
  const struct {
    const char* name;
    const char* server;
    const char* path;
  } cases[] = {
      {"/data/shop.fdb", "", "/data/shop.fdb"},
      {"shop.fdb", "", "shop.fdb"},
      {"db-host:/data/shop.fdb", "db-host", "/data/shop.fdb"},
      {"127.0.0.1/3051:/data/shop.fdb", "127.0.0.1/3051", "/data/shop.fdb"},
      {"db-host:shop", "db-host", "shop"},
      {"/data/odd:name.fdb", "", "/data/odd:name.fdb"},
  };
  for (const auto& test_case : cases) {
    const fb::DatabaseLocation location = fb::SplitDatabaseName(test_case.name);
    EXPECT_EQ(location.server, test_case.server) << test_case.name;
    EXPECT_EQ(location.path, test_case.path) << test_case.name;
  }
}

class ServiceServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto info = testsupport::LoopbackServer();
    ASSERT_TRUE(info) << "the fbserver fixture is not running (TORNEL_FBSERVER_DIR)";
    server_ = *info;
    // The file lies beside the fixture's own database, and the process id keeps parallel runs
    // apart: process 1234 uses service_1234.fdb.
    path_ = (std::filesystem::path(server_.database).parent_path() /
             ("service_" + std::to_string(::getpid()) + ".fdb"))
                .string();
    fb::Attachment::Create(server_.Address(path_), Params()).Close();
  }
  // Runs even when SetUp fails; an empty path_ then means no database was created. The database
  // goes online first, because the attachment needed for Drop is refused while it is shut down.
  // Each step has its own try, so a refused first step does not prevent the drop.
  void TearDown() override {
    if (!path_.empty()) {
      try {
        fb::ServiceManager service = Service();
        fb::BringDatabaseOnline(service, path_);
      } catch (const fb::Error&) {
        // already online
      }
      try {
        fb::Attachment::Attach(server_.Address(path_), Params()).Drop();
      } catch (const fb::Error&) {
      }
    }
  }
  // Creating databases and shutting them down takes an administrator.
  fb::ConnectionParams Params() const {
    fb::ConnectionParams params;
    params.SetUserName("SYSDBA").SetPassword(server_.sysdba_password);
    return params;
  }
  std::string Server() const { return server_.host + "/" + std::to_string(server_.port); }
  fb::ServiceManager Service() const { return fb::ServiceManager::Attach(Server(), Params()); }
  // Attaches and detaches; the error when the attachment is refused.
  std::optional<fb::Error> TryAttach() const {
    try {
      // Detaches at once, so a successful probe leaves no attachment behind to affect later steps.
      fb::Attachment::Attach(server_.Address(path_), Params()).Detach();
      return std::nullopt;
    } catch (const fb::Error& error) {
      return error;
    }
  }

  testsupport::ServerInfo server_;
  std::string path_;
};

TEST_F(ServiceServerTest, ShutdownRefusesAttachmentsUntilOnline) {
  // Stays attached on purpose, so that the shutdown with a zero timeout has somebody to cut off.
  fb::Attachment holder = fb::Attachment::Attach(server_.Address(path_), Params());
  {
    fb::ServiceManager service = Service();
    fb::ShutdownDatabase(service, path_, fb::ShutdownMode::kFull, 0);
  }
  // The forced shutdown has cut the attachment that was still there.
  EXPECT_THROW(fb::Transaction(holder).ExecuteImmediate("select 1 from rdb$database"), fb::Error);
  const auto refused = TryAttach();
  ASSERT_TRUE(refused) << "attached to a database that is shut down";
  EXPECT_TRUE(refused->HasGdsCode(kGdsShutdown)) << refused->what();

  fb::ServiceManager service = Service();
  fb::BringDatabaseOnline(service, path_);
  const auto after_online = TryAttach();
  // The message after the check is evaluated only on failure, when the optional holds an error to
  // read.
  EXPECT_FALSE(after_online) << after_online->what();
}

TEST_F(ServiceServerTest, FailuresCarryTheServersMessage) {
  fb::ServiceManager service = Service();
  try {
    fb::ShutdownDatabase(service, path_ + ".missing", fb::ShutdownMode::kLegacy, 0);
    FAIL() << "shut down a database that does not exist";
  } catch (const fb::Error& error) {
    EXPECT_NE(error.GdsCode(), 0) << error.what();
    EXPECT_NE(std::string(error.what()).find(".missing"), std::string::npos) << error.what();
  }
  // The manager stays usable after a failed action; bringing an online database online is refused.
  EXPECT_NO_THROW(fb::ShutdownDatabase(service, path_, fb::ShutdownMode::kLegacy, 0));
  EXPECT_NO_THROW(fb::BringDatabaseOnline(service, path_));
  // The second call is refused because the database is already online, the same error TearDown
  // swallows.
  EXPECT_THROW(fb::BringDatabaseOnline(service, path_), fb::Error);

  fb::ConnectionParams wrong = Params();
  wrong.SetPassword(server_.sysdba_password + "x");
  // The password is checked on attaching, before any action is asked for.
  EXPECT_THROW(fb::ServiceManager::Attach(Server(), wrong), fb::Error);
}

}  // namespace
