#include <gtest/gtest.h>

#include <string>

#include "fb/fb.h"
#include "fb/statement_cache.h"
#include "fb_test.h"

namespace {

class StatementCacheTest : public testsupport::FbTest {
 protected:
  void SetUp() override { db_.Execute({"create table t (id integer)", "insert into t values (1)"}); }

  static std::string RunFirst(fb::StatementCache& cache, fb::Transaction& tx, const std::string& sql,
                              std::int32_t param) {
    fb::Statement& statement = cache.Get(tx, sql);
    statement.SetParam(0, param);
    statement.Execute(tx);
    EXPECT_TRUE(statement.Fetch());
    std::string value = statement.Get(0).AsString();
    statement.Close();
    return value;
  }
};

TEST_F(StatementCacheTest, ATextIsPreparedOnceAndRunsAgainWithNewValues) {
  fb::StatementCache cache;
  fb::Transaction tx(db_.attachment());
  const std::string sql = "select cast(? as integer) + id from t";
  const fb::Statement* first = &cache.Get(tx, sql);
  EXPECT_EQ(RunFirst(cache, tx, sql, 10), "11");
  EXPECT_EQ(RunFirst(cache, tx, sql, 20), "21");
  EXPECT_EQ(&cache.Get(tx, sql), first);

  // Another transaction of the attachment runs the same statement.
  tx.Commit();
  fb::Transaction other(db_.attachment());
  EXPECT_EQ(RunFirst(cache, other, sql, 30), "31");

  // Another attachment gets statements of its own.
  fb::Attachment second = db_.Attach();
  fb::Transaction on_second(second);
  EXPECT_EQ(RunFirst(cache, on_second, sql, 40), "41");
  EXPECT_EQ(cache.Size(), 1u);

  // Past its capacity the cache starts afresh, and what it gives still runs.
  fb::StatementCache small(2);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(RunFirst(small, on_second, "select cast(? as integer) + " + std::to_string(i) + " from t", 1),
              std::to_string(1 + i));
  }
  EXPECT_LE(small.Size(), 2u);
}

// A kept statement holds its table in use: the DROP would fail at commit. Every form of commit
// frees the cache first, and what is prepared afterwards reads the table made again.
TEST_F(StatementCacheTest, ACommitFreesTheStatementsSoThatDdlOnWhatTheyReadCommits) {
  for (const bool retaining : {false, true}) {
    SCOPED_TRACE(retaining ? "commit retaining" : "commit");
    fb::StatementCache cache;
    fb::Transaction tx(db_.attachment());
    const std::string sql = "select cast(? as integer) + id from t";
    EXPECT_EQ(RunFirst(cache, tx, sql, 1), retaining ? "101" : "2");
    tx.ExecuteImmediate("drop table t");
    retaining ? tx.CommitRetaining() : tx.Commit();
    EXPECT_EQ(cache.Size(), 0u);
    tx.ExecuteImmediate("create table t (id bigint)");
    tx.Commit();
    tx.ExecuteImmediate("insert into t values (100)");
    EXPECT_EQ(RunFirst(cache, tx, sql, 1), "101");
    tx.Commit();
  }
}

}  // namespace
