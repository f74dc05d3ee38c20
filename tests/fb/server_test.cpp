#include <gtest/gtest.h>

#include "fb/fb.h"
#include "temp_database.h"

namespace {

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto info = testsupport::LoopbackServer();
    ASSERT_TRUE(info) << "the fbserver fixture is not running (TORNEL_FBSERVER_DIR)";
    server_ = *info;
  }
  fb::ConnectionParams Params(const std::string& password) const {
    fb::ConnectionParams params;
    params.SetUserName(server_.user).SetPassword(password).SetCharset("UTF8");
    return params;
  }
  testsupport::ServerInfo server_;
};

TEST_F(ServerTest, TestUserAttachesOverLoopback) {
  fb::Attachment att = fb::Attachment::Attach(server_.Address(), Params(server_.password));
  fb::Transaction tx(att);
  fb::Statement st(tx,
                   "select current_user, rdb$get_context('SYSTEM', 'NETWORK_PROTOCOL') from rdb$database");
  st.Execute();
  ASSERT_TRUE(st.Fetch());
  EXPECT_EQ(st.Get(0).AsString(), server_.user);
  EXPECT_EQ(st.Get(1).AsString(), "TCPv4");
}

TEST_F(ServerTest, WrongPasswordIsRefused) {
  try {
    fb::Attachment::Attach(server_.Address(), Params(server_.password + "x"));
    FAIL() << "attached with a wrong password";
  } catch (const fb::Error& e) {
    EXPECT_TRUE(e.HasGdsCode(335544472)) << e.what();  // login refused
    EXPECT_FALSE(fb::IsServerUnavailable(e));
  }
}

}  // namespace
