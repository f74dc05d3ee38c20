// The online worker: its commits, the limit on waiting statements, statements the target refuses,
// and pairs kept out of it.
#include <gtest/gtest.h>

#include <algorithm>

#include "compare_fixture.h"

namespace qvs {
namespace {

using Rows = std::vector<std::string>;
using Action = TThreadedConnectionAction;

class OnlineSyncTest : public testing::CompareFixture {
 protected:
  // T starts empty on both sides, so what MasterRows adds to the master is missing in the target
  // and comes out as inserts.
  void SetUp() override { Both({"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(20))"}); }

  // One EXECUTE BLOCK loops on the server, with IDs running from 1 to count; a count of 0 inserts
  // nothing.
  void MasterRows(int count) {
    master_.Execute({"EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(count) +
                     ") DO BEGIN INSERT INTO T VALUES (:I, 'row ' || :I); I = I + 1; END END"});
  }
};

// With 4500 inserts and a commit after 2000, commits fall after statements 2000 and 4000, and a
// third takes the remaining 500 at the end.
TEST_F(OnlineSyncTest, CommitsEveryCommitAfterStatementsAndAtTheEnd) {
  MasterRows(4500);
  std::vector<Action> actions;
  const Result found = Compare({"T"}, [&](TxQVSDataComparer& c) {
    c.Options.SyncOnline = true;
    c.Options.CommitAfter = 2000;
    c.OnUpdateThreadCallback = [&](TxQVSDataComparer&, Action action) { actions.push_back(action); };
  });
  ASSERT_TRUE(found.sync_errors.empty()) << found.sync_errors.front();
  EXPECT_EQ(found.inserts, 4500);
  EXPECT_EQ(std::count(actions.begin(), actions.end(), Action::kCommitting), 3);
  EXPECT_EQ(std::count(actions.begin(), actions.end(), Action::kCommitted), 3);
  // front() and back() of an empty vector are undefined, so the test has to stop here if no action
  // was reported.
  ASSERT_FALSE(actions.empty());
  EXPECT_EQ(actions.front(), Action::kStarted);
  EXPECT_EQ(actions.back(), Action::kFinished);
  EXPECT_EQ(TargetRows("SELECT COUNT(*) FROM T"), Rows{"4500"});
}

TEST_F(OnlineSyncTest, TheComparisonWaitsWhileTheQueueIsFull) {
  MasterRows(3000);
  std::int64_t most_waiting = 0;
  const Result found = Compare({"T"}, [&](TxQVSDataComparer& c) {
    c.Options.SyncOnline = true;
    c.Options.QueueLimit = 100;
    // Progress events sample the queue while the comparison runs, and the highest count seen is
    // kept. 3000 rows are thirty times the limit.
    c.OnProgress = [&](TxQVSDataComparer& running, TxQVSDataComparerEventType) {
      most_waiting = std::max(most_waiting, running.GetQueueCount());
    };
  });
  EXPECT_EQ(found.inserts, 3000);
  // Without this lower bound, the limit below would also hold for a queue that was never seen in
  // use.
  EXPECT_GT(most_waiting, 0);
  EXPECT_LE(most_waiting, 100);
  EXPECT_EQ(TargetRows("SELECT COUNT(*) FROM T"), Rows{"3000"});
}

// The target refuses one row; the run reports it, and with IgnoreSyncErrors applies the rest.
TEST_F(OnlineSyncTest, RefusedStatementsAreReported) {
  MasterRows(10);
  // The trigger refuses ID 5 alone, so four rows come before the refusal and five after it.
  target_.Execute(
      {"CREATE EXCEPTION E_NO 'row refused'",
       "CREATE TRIGGER T_NO FOR T BEFORE INSERT AS BEGIN IF (NEW.ID = 5) THEN EXCEPTION E_NO; END"});
  // The stopping run has to come first: it leaves the target empty, so the second run finds all
  // ten rows again. The other way round, nine rows would already be there and the expected 0 could
  // not come out.
  for (const bool ignore : {false, true}) {
    const Result found = Compare({"T"}, [&](TxQVSDataComparer& c) {
      c.Options.SyncOnline = true;
      c.Options.IgnoreSyncErrors = ignore;
    });
    ASSERT_EQ(found.sync_errors.size(), 1u) << ignore;
    EXPECT_NE(found.sync_errors.front().find("row refused"), std::string::npos) << found.sync_errors.front();
    // Stopped at the refused row, what came before it was rolled back with it.
    EXPECT_EQ(TargetRows("SELECT COUNT(*) FROM T"), Rows{ignore ? "9" : "0"}) << ignore;
  }
}

TEST_F(OnlineSyncTest, APairKeptOutOfTheWorkerIsOnlyWritten) {
  Both({"CREATE TABLE U (ID INTEGER NOT NULL PRIMARY KEY)"});
  MasterRows(2);
  master_.Execute({"INSERT INTO U VALUES (1)"});
  TxQVSDataComparer comparer;
  comparer.SetMasterDatabase(&master_.attachment());
  comparer.SetTargetDatabase(&target_.attachment());
  comparer.Options.SyncOnline = true;
  comparer.SetFileName(ScriptPath());
  // The third argument keeps T out of the worker, while U, added without it, is applied.
  comparer.AddJob("T", "T", true);
  comparer.AddJob("U", "U");
  comparer.Execute();
  // Two rows of T and one of U: a pair that is not applied still counts its differences.
  EXPECT_EQ(comparer.DiffCount(), 3);
  EXPECT_EQ(TargetRows("SELECT COUNT(*) FROM T"), Rows{"0"});
  EXPECT_EQ(TargetRows("SELECT COUNT(*) FROM U"), Rows{"1"});
  EXPECT_NE(ReadScript().find("INSERT INTO T"), std::string::npos);
}

}  // namespace
}  // namespace qvs
