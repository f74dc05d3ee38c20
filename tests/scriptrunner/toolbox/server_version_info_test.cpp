/*
 * Checks the server probe and the blob reader of the toolbox against a temporary WIN1251 database.
 * GoogleTest builds the fixture anew for each test, so a cache filled or a connection closed in
 * one test never reaches another. The probe takes an attachment and a caller's optional cache: the
 * first test lets it fill the cache, the second shows when the cache is used and what a failure
 * leaves in it.
 */
#include "scriptrunner/toolbox/server_version_info.h"

#include <gtest/gtest.h>

#include "fb/error.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "scriptrunner/toolbox/fb_fields.h"
#include "scriptrunner/toolbox/fb_types.h"
#include "temp_database.h"

namespace {

class ServerVersionTest : public ::testing::Test {
 protected:
  testsupport::TempDatabase db_{"WIN1251"};
};

TEST_F(ServerVersionTest, Firebird3IsDetectedWithItsFeatures) {
  std::optional<qvs::ServerVersionInfo> cache;
  const qvs::ServerVersionInfo info = qvs::GetServerVersionInfo(db_.attachment(), cache);
  EXPECT_EQ(info.code, qvs::ServerCode::kFB30);
  EXPECT_EQ(info.charset, "WIN1251");
  EXPECT_EQ(info.collation, "WIN1251");
  // The mask is compared whole, so a feature reported beyond these fails the test just as a
  // missing one does.
  const std::uint32_t expected =
      qvs::kFeatureGeneratorDescriptions | qvs::kFeatureRoleDescriptions | qvs::kFeatureFirebird20 |
      qvs::kFeatureParameterMechanism | qvs::kFeatureFunctionArgumentPrecision |
      qvs::kFeatureParameterFieldNames | qvs::kFeatureFieldPrecision | qvs::kFeatureRolesTable |
      qvs::kFeatureUtf8 | qvs::kFeatureOds112 | qvs::kFeatureGeneratorInitialValues | qvs::kFeaturePackages |
      qvs::kFeatureBaseCollationNames | qvs::kFeatureRelationTypes;
  EXPECT_EQ(info.features, expected);
  ASSERT_TRUE(cache.has_value());
  EXPECT_EQ(cache->code, qvs::ServerCode::kFB30);

  // The probe's transaction is gone: only the one counting is left.
  fb::Transaction transaction(db_.attachment());
  fb::Statement count(transaction,
                      "select count(*) from mon$transactions where mon$attachment_id = current_connection");
  count.Execute();
  ASSERT_TRUE(count.Fetch());
  EXPECT_EQ(count.Get(0).AsInt64(), 1);
}

TEST_F(ServerVersionTest, CacheAnswersAndFailuresPropagate) {
  // A second attachment is closed here, so the fixture's own stays open.
  fb::Attachment closed = db_.Attach("WIN1251");
  closed.Close();
  // The cached code differs from the FB30 found above, so an answer of FB25 can only come from the
  // cache.
  std::optional<qvs::ServerVersionInfo> cache =
      qvs::ServerVersionInfo{qvs::ServerCode::kFB25, 0x8, "NONE", ""};
  EXPECT_EQ(qvs::GetServerVersionInfo(closed, cache).code, qvs::ServerCode::kFB25);  // no server asked

  std::optional<qvs::ServerVersionInfo> empty;
  EXPECT_THROW(qvs::GetServerVersionInfo(closed, empty), fb::Error);
  EXPECT_FALSE(empty.has_value());
}

TEST_F(ServerVersionTest, BlobAsString) {
  fb::Transaction transaction(db_.attachment());
  fb::Statement statement(transaction,
                          "select cast('Київ' as blob sub_type text), cast(null as blob sub_type text),"
                          " cast(x'00FF41' as blob sub_type binary) from rdb$database");
  statement.Execute();
  ASSERT_TRUE(statement.Fetch());
  EXPECT_EQ(qvs::BlobAsString(statement, 0), "Київ");
  EXPECT_EQ(qvs::BlobAsString(statement, 1), "");
  // The length is given because the bytes start with a NUL, and the literal is split because A
  // would otherwise be read as a further hex digit of \xFF.
  EXPECT_EQ(qvs::BlobAsString(statement, 2), std::string("\x00\xFF"
                                                         "A",
                                                         3));
}

}  // namespace
