/*
 * Checks what fb::Error carries and how three classifiers sort it into lost connection,
 * unavailable database or unavailable server. Hand-made code lists come first, then real failures:
 * a dropped database, a port without a server, an exception raised in SQL and a statement that
 * cannot be prepared.
 */
#include <gtest/gtest.h>

#include "fb/fb.h"
#include "fb_test.h"

namespace {

// The classifiers look at the whole list, not just its first code: 335544344 means an unavailable
// database whether it stands first or second. The classes can overlap, as the pair 335544721,
// 335544726 is both a lost connection and an unavailable server. An empty list belongs to none.
TEST(ErrorClassificationTest, ByGdsCodesAnywhereInTheStatus) {
  const struct {
    std::vector<std::int64_t> codes;
    bool lost, database, server;
  } cases[] = {
      {{}, false, false, false},
      {{335544720}, true, false, false},
      {{335544726}, true, false, false},
      {{335544729}, true, false, false},
      {{335544730}, false, false, false},
      {{335544719}, false, false, false},
      {{335544721, 335544726}, true, false, true},
      {{335544344, 335544734}, false, true, false},
      {{335544569, 335544344}, false, true, false},
  };
  for (const auto& c : cases) {
    const fb::Error error("x", c.codes, 0, "");
    EXPECT_EQ(fb::IsConnectionLost(error), c.lost) << ::testing::PrintToString(c.codes);
    EXPECT_EQ(fb::IsDatabaseUnavailable(error), c.database) << ::testing::PrintToString(c.codes);
    EXPECT_EQ(fb::IsServerUnavailable(error), c.server) << ::testing::PrintToString(c.codes);
  }
}

TEST(ErrorTest, DroppedDatabaseIsGoneAndUnavailable) {
  // This test opens its attachments directly instead of through a TempDatabase, so it prepares the
  // engine itself before the first one.
  fb::PrepareEmbeddedEngine();
  testsupport::TempDir dir;
  const std::string path = (dir.path() / "missing.fdb").string();
  {
    fb::Attachment att = fb::Attachment::Create(path, testsupport::TempDatabase::Params("UTF8"));
    // Dropping deletes the file and ends the attachment, so the later attach to the same path
    // finds nothing.
    att.Drop();
    EXPECT_FALSE(att.IsConnected());
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  try {
    fb::Attachment::Attach(path, testsupport::TempDatabase::Params("UTF8"));
    FAIL() << "attached to a missing file";
  } catch (const fb::Error& e) {
    EXPECT_TRUE(fb::IsDatabaseUnavailable(e)) << e.what();
    EXPECT_FALSE(fb::IsConnectionLost(e));
    EXPECT_NE(std::string(e.what()).find("missing.fdb"), std::string::npos) << e.what();
  }
}

TEST(ErrorTest, NoServerOnThePortIsServerUnavailable) {
  // Port 1 on loopback: nothing listens there.
  try {
    fb::Attachment::Attach("127.0.0.1/1:/nowhere.fdb", testsupport::TempDatabase::Params("UTF8"));
    FAIL() << "attached without a server";
  } catch (const fb::Error& e) {
    EXPECT_TRUE(fb::IsServerUnavailable(e)) << e.what();
    EXPECT_FALSE(fb::IsDatabaseUnavailable(e));
  }
}

TEST(ErrorTest, MessagesInTheConnectionCharsetArriveAsUtf8) {
  testsupport::TempDatabase db("UTF8");
  db.Execute({"create exception e_stock 'Недостатньо товару'"});
  // The attachment uses WIN1251 while the literal searched for below is UTF-8, so the text is
  // found only if the layer converts the server's message.
  fb::Attachment att = db.Attach("WIN1251");
  fb::Transaction tx(att);
  try {
    tx.ExecuteImmediate("execute block as begin exception e_stock; end");
    FAIL() << "no exception raised";
  } catch (const fb::Error& e) {
    EXPECT_NE(std::string(e.what()).find("Недостатньо товару"), std::string::npos) << e.what();
  }
}

class SqlErrorTest : public testsupport::FbTest {};

TEST_F(SqlErrorTest, CarriesSqlCodeStateAndMessage) {
  fb::Transaction tx(db_.attachment());
  try {
    // The constructor already prepares the statement, so the error comes from here without any
    // Execute.
    fb::Statement(tx, "select nothing from nowhere");
    FAIL() << "prepared a bad statement";
  } catch (const fb::Error& e) {
    EXPECT_EQ(e.SqlCode(), -204);
    EXPECT_EQ(e.SqlState(), "42S02");
    EXPECT_EQ(e.GdsCode(), 335544569);     // dynamic SQL error
    EXPECT_TRUE(e.HasGdsCode(335544580));  // table unknown
    // Unquoted names are folded to upper case by the engine, so the message says NOWHERE.
    EXPECT_NE(std::string(e.what()).find("NOWHERE"), std::string::npos) << e.what();
  }
  // Errors of this layer carry no codes.
  try {
    fb::Statement st(tx, "select 1 from rdb$database");
    st.SetParam("nope", 1);
  } catch (const fb::Error& e) {
    EXPECT_TRUE(e.GdsCodes().empty());
    EXPECT_EQ(e.SqlCode(), 0);
  }
}

}  // namespace
