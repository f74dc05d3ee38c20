/*
 * Exercises the client layer over TCP against the loopback server described by
 * testsupport::LoopbackServer(). The fixture copies the server's details, and each test builds its
 * own parameters and attachments from them, covering login, events, character sets and a refused
 * password.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "fb/fb.h"
#include "temp_database.h"

namespace {

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto info = testsupport::LoopbackServer();
    // A fatal failure in SetUp makes the test framework skip the test body, so the tests can use
    // server_ without checking it.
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
  // The answers come from the server's side: the protocol TCPv4 shows that the attachment went
  // over the network and not through an embedded engine.
  fb::Statement st(tx,
                   "select current_user, rdb$get_context('SYSTEM', 'NETWORK_PROTOCOL') from rdb$database");
  st.Execute();
  ASSERT_TRUE(st.Fetch());
  EXPECT_EQ(st.Get(0).AsString(), server_.user);
  EXPECT_EQ(st.Get(1).AsString(), "TCPv4");
}

TEST_F(ServerTest, EventsArriveOverTheNetwork) {
  fb::Attachment listener_att = fb::Attachment::Attach(server_.Address(), Params(server_.password));
  fb::EventQueue queue;
  fb::EventListener listener(listener_att, {"remote_a", "remote_b"}, queue.Handler());
  fb::Attachment poster = listener_att.Clone();
  // The second round shows that the listener waits again after a delivery.
  for (int round = 0; round < 2; ++round) {
    fb::Transaction tx(poster);
    // Two posts in one transaction arrive as one entry with count 2, and remote_a, which nobody
    // posts, is not reported at all.
    tx.ExecuteImmediate("execute block as begin post_event 'remote_b'; post_event 'remote_b'; end");
    tx.Commit();
    std::vector<fb::EventCount> got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.empty() && std::chrono::steady_clock::now() < deadline) {
      // An empty result means that 100 ms passed without an event, so the loop tries again until
      // the deadline.
      got = queue.Wait(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(got, (std::vector<fb::EventCount>{{"remote_b", 2}})) << "round " << round;
  }
}

// The character sets beyond the built-in ones come from the server's intl module.
TEST_F(ServerTest, AttachesInTheProgramsCharacterSets) {
  for (const char* charset : {"WIN1251", "UTF8"}) {
    SCOPED_TRACE(charset);
    fb::ConnectionParams params = Params(server_.password);
    params.SetCharset(charset);
    fb::Attachment att = fb::Attachment::Attach(server_.Address(), params);
    fb::Transaction tx(att);
    // The first column is the character set the server recorded for this very attachment, trimmed
    // because system names can be padded. The second sends the text through WIN1251 and back,
    // which works under both charsets as WIN1251 has every letter in it.
    fb::Statement st(tx,
                     "select trim(c.rdb$character_set_name), cast(? as varchar(20) character set win1251) "
                     "from mon$attachments a join rdb$character_sets c "
                     "on c.rdb$character_set_id = a.mon$character_set_id "
                     "where a.mon$attachment_id = current_connection");
    st.SetParam(0, fb::Value("Товар №1 ґ"));
    st.Execute();
    ASSERT_TRUE(st.Fetch());
    EXPECT_EQ(st.Get(0).AsString(), charset);
    EXPECT_EQ(st.Get(1).AsString(), "Товар №1 ґ");
  }
}

TEST_F(ServerTest, WrongPasswordIsRefused) {
  try {
    fb::Attachment::Attach(server_.Address(), Params(server_.password + "x"));
    FAIL() << "attached with a wrong password";
  } catch (const fb::Error& e) {
    EXPECT_TRUE(e.HasGdsCode(335544472)) << e.what();  // login refused
    // A refused login proves that a server answered, so callers must not take it for an
    // unreachable one.
    EXPECT_FALSE(fb::IsServerUnavailable(e));
  }
}

}  // namespace
