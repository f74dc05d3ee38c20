/*
 * Runs the server probe and the blob reader against an embedded database that the fixture creates
 * for each test and drops after it. The tests share one pattern: the probe is called with the
 * fixture's attachment and an optional cache, then the result, the cache and the state of the
 * connection are checked. Tests that close the attachment put an open one back before they end,
 * because the clean-up drops the database through it.
 */
#include "scriptrunner/toolbox/server_version.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "fb/attachment.h"
#include "fb/connection_params.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "scriptrunner/toolbox/fb_fields.h"
#include "scriptrunner/toolbox/fb_types.h"

namespace {

namespace fs = std::filesystem;

// A fresh embedded database in a folder of its own, dropped afterwards.
class EmbeddedDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders.
    dir_ = fs::temp_directory_path() / ("tornel_probe_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    attachment_.emplace(fb::Attachment::Create((dir_ / "probe.fdb").string(), Params()));
  }
  void TearDown() override {
    // GoogleTest calls TearDown even when SetUp has failed, so the attachment may be empty if the
    // database could not be created.
    if (attachment_) {
      attachment_->Drop();
    }
    // The folder goes last, once the database in it has been dropped.
    fs::remove_all(dir_);
  }
  static fb::ConnectionParams Params() {
    fb::ConnectionParams params;
    params.SetUserName("SYSDBA").SetCharset("UTF8");
    // The connection speaks UTF8 while the database defaults to WIN1251. The two differ, so the
    // charset expected from the probe can only be the database's.
    params.Set("set_db_charset", "WIN1251");
    return params;
  }

  fs::path dir_;
  std::optional<fb::Attachment> attachment_;
};

TEST_F(EmbeddedDatabase, Firebird3IsDetectedWithItsFeatures) {
  std::optional<qvs::ServerVersionInfo> cache;
  const qvs::ServerVersionInfo info = qvs::GetServerVersionInfo(*attachment_, cache);
  EXPECT_EQ(info.code, qvs::kServerFB30);
  EXPECT_EQ(info.charset, "WIN1251");
  EXPECT_EQ(info.collation, "WIN1251");
  const std::uint32_t expected =
      qvs::kFeatureGeneratorDescriptions | qvs::kFeatureRoleDescriptions | qvs::kFeatureFirebird20 |
      qvs::kFeatureParameterMechanism | qvs::kFeatureFunctionArgumentPrecision |
      qvs::kFeatureParameterFieldNames | qvs::kFeatureFieldPrecision | qvs::kFeatureRolesTable |
      qvs::kFeatureUtf8 | qvs::kFeatureOds112 | qvs::kFeatureGeneratorInitialValues | qvs::kFeaturePackages |
      qvs::kFeatureBaseCollationNames | qvs::kFeatureRelationTypes;
  EXPECT_EQ(info.features, expected);
  ASSERT_TRUE(cache.has_value());
  EXPECT_EQ(cache->code, qvs::kServerFB30);

  // A filled cache answers without asking the server again, even on a closed connection.
  cache->code = qvs::kServerFB25;
  // With the connection closed and the cached code changed to FB25, neither a new query nor the
  // earlier result could give the expected answer.
  attachment_->Close();
  EXPECT_EQ(qvs::GetServerVersionInfo(*attachment_, cache).code, qvs::kServerFB25);
  attachment_ = fb::Attachment::Attach((dir_ / "probe.fdb").string(), Params());
}

TEST_F(EmbeddedDatabase, ProbeLeavesNoTransactionOpenAndFailuresPropagate) {
  std::optional<qvs::ServerVersionInfo> cache;
  // The result is dropped on purpose: what counts is what the call leaves behind on the
  // connection.
  qvs::GetServerVersionInfo(*attachment_, cache);
  {
    // The inner block ends the statement and the transaction before the attachment under them is
    // closed.
    fb::Transaction transaction(*attachment_);
    fb::Statement count(transaction,
                        "select count(*) from mon$transactions where mon$attachment_id = current_connection");
    count.Execute();
    ASSERT_TRUE(count.Fetch());
    EXPECT_EQ(count.Get(0).AsInt64(), 1);  // only this one
  }
  attachment_->Close();
  std::optional<qvs::ServerVersionInfo> empty;
  EXPECT_THROW(qvs::GetServerVersionInfo(*attachment_, empty), fb::Error);
  // A failed probe must not leave a half-filled cache, which later calls would take for an answer.
  EXPECT_FALSE(empty.has_value());
  attachment_ = fb::Attachment::Attach((dir_ / "probe.fdb").string(), Params());
}

TEST_F(EmbeddedDatabase, BlobAsString) {
  fb::Transaction transaction(*attachment_);
  fb::Statement statement(transaction,
                          "select cast('Київ' as blob sub_type text), cast(null as blob sub_type text),"
                          " cast(x'00FF41' as blob sub_type binary) from rdb$database");
  statement.Execute();
  ASSERT_TRUE(statement.Fetch());
  EXPECT_EQ(qvs::BlobAsString(statement, 0), "Київ");
  EXPECT_EQ(qvs::BlobAsString(statement, 1), "");
  EXPECT_EQ(qvs::BlobAsString(statement, 2), std::string("\x00\xFF"
                                                         "A",
                                                         3));
  // The cursor is closed before the transaction it was opened in is committed.
  statement.Close();
  transaction.Commit();
}

}  // namespace
