/*
 * Looks workers up by login token against a demo database built anew for each test. Find reads in
 * a transaction of its own, and Execute commits before it returns, so a lookup made after an
 * Execute sees the changed row.
 */
#include <gtest/gtest.h>

#include "fb/error.h"
#include "fb/statement.h"
#include "shop_database.h"
#include "warehouse/shell/worker_login.h"

namespace warehouse {
namespace {

class WorkerTokenTest : public ::testing::Test {
 protected:
  void Execute(std::string_view sql) {
    fb::Transaction write(db_, fb::TransactionParams::WriteReadCommitted());
    write.ExecuteImmediate(sql);
    write.Commit();
  }
  std::optional<TTokenWorker> Find(const std::string& token) {
    fb::Transaction read(db_, fb::TransactionParams::ReadCommitted());
    return FindTokenWorker(read, token);
  }

  // Declared before db_, because members are initialised in this order and db_ attaches through
  // shop_.
  testsupport::ShopDatabase shop_;
  fb::Attachment db_ = shop_.Attach();
};

TEST_F(WorkerTokenTest, FindsCurrentWorkersByTheirTokenOnly) {
  const std::optional<TTokenWorker> petro = Find("sklad-token-demo");
  ASSERT_TRUE(petro);
  EXPECT_EQ(petro->id, 3);
  EXPECT_EQ(petro->rights, 2);
  EXPECT_EQ(petro->name, "Петро Коваль");

  // Near misses: nothing, other letter case, one character short, and an SQL wildcard that a LIKE
  // comparison would match.
  for (const char* other : {"", "SKLAD-TOKEN-DEMO", "sklad-token-dem", "%"}) {
    EXPECT_FALSE(Find(other)) << other;
  }
  // The stored value is the hash; giving the stored value as a token does not log in.
  fb::Transaction read(db_, fb::TransactionParams::ReadCommitted());
  fb::Statement stored(read, "SELECT TOKEN_HASH FROM R_WORKER_SECRETS WHERE WORKER_ID = 3");
  stored.Execute();
  ASSERT_TRUE(stored.Fetch());
  const std::string hash = stored.Get(0).AsString();
  EXPECT_EQ(hash.rfind("sha256$", 0), 0u);
  EXPECT_EQ(hash.find("sklad"), std::string::npos);
  EXPECT_FALSE(Find(hash));

  // A former worker's token logs nobody in.
  Execute("UPDATE R_WORKERS SET WORK_TO = DATEADD(-1 DAY TO CURRENT_DATE) WHERE ID = 3");
  // WORK_TO is now yesterday, so the job has ended on whatever day the test runs.
  EXPECT_FALSE(Find("sklad-token-demo"));
}

TEST_F(WorkerTokenTest, ReadOnlyParamsRefuseWrites) {
  fb::Transaction write(db_, ReadOnlyWriteParams());
  EXPECT_THROW(write.ExecuteImmediate("UPDATE R_STORAGES SET NAME = 'x' WHERE ID = 1"), fb::Error);
}

}  // namespace
}  // namespace warehouse
