/*
 * Checks when a transaction starts and ends, and what other transactions see of its work
 * meanwhile. The tests run several transactions side by side on one attachment and use Count to
 * read table t through the eyes of a chosen one. A transaction object starts on its first
 * statement and can start again after it ended, so IsActive follows the server's state and not the
 * object's lifetime. Conflicts, parameter words and a closed attachment are covered as well.
 */
#include <gtest/gtest.h>

#include "fb/fb.h"
#include "fb_test.h"

namespace {

class TransactionTest : public testsupport::FbTest {
 protected:
  void SetUp() override {
    db_.Execute({"create table t (id integer primary key, v integer)", "insert into t values (1, 0)"});
  }

  // The result is what the given transaction can see, its own uncommitted rows included. COUNT(*)
  // without grouping yields exactly one row, so the result of Fetch is not tested.
  static std::int64_t Count(fb::Transaction& tx) {
    fb::Statement st(tx, "select count(*) from t");
    st.Execute();
    st.Fetch();
    return st.Get(0).AsInt64();
  }
};

TEST_F(TransactionTest, SeveralTransactionsOnOneAttachmentSeeWhatIsCommitted) {
  fb::Attachment& att = db_.attachment();
  fb::Transaction writer(att, fb::TransactionParams::WriteReadCommitted());
  fb::Transaction reader(att, fb::TransactionParams::ReadCommitted());
  // Constructing the object starts nothing on the server; the insert below does.
  EXPECT_FALSE(writer.IsActive());
  writer.ExecuteImmediate("insert into t values (2, 0)");
  EXPECT_TRUE(writer.IsActive());
  EXPECT_EQ(Count(reader), 1);

  writer.CommitRetaining();
  EXPECT_TRUE(writer.IsActive());
  EXPECT_EQ(Count(reader), 2);

  writer.ExecuteImmediate("insert into t values (3, 0)");
  // Undoes only the work since the last retaining commit: row 3 goes, rows 1 and 2 stay, and the
  // transaction remains open.
  writer.RollbackRetaining();
  EXPECT_TRUE(writer.IsActive());
  EXPECT_EQ(Count(writer), 2);

  writer.ExecuteImmediate("insert into t values (4, 0)");
  writer.Rollback();
  EXPECT_FALSE(writer.IsActive());
  // The rollback ended the transaction, so there is nothing to commit, and that is reported as an
  // error.
  EXPECT_THROW(writer.Commit(), fb::Error);
  EXPECT_EQ(Count(reader), 2);
  reader.Commit();
  EXPECT_FALSE(reader.IsActive());
}

TEST_F(TransactionTest, NowaitReportsAnUpdateConflictAtOnce) {
  fb::Attachment& att = db_.attachment();
  fb::Transaction first(att, fb::TransactionParams::WriteReadCommitted());
  first.ExecuteImmediate("update t set v = 1 where id = 1");
  // nowait is essential: first holds the row uncommitted on this same thread, so a waiting
  // transaction would block the test for good.
  fb::Transaction second(
      att, fb::TransactionParams::Parse("isc_tpb_write isc_tpb_read_committed rec_version nowait"));
  try {
    second.ExecuteImmediate("update t set v = 2 where id = 1");
    FAIL() << "no lock conflict";
  } catch (const fb::Error& e) {
    EXPECT_TRUE(e.HasGdsCode(335544336)) << e.what();  // deadlock: update conflict
  }
  // A read-only transaction refuses writes.
  fb::Transaction read_only(att, {"read", "concurrency"});
  EXPECT_THROW(read_only.ExecuteImmediate("insert into t values (9, 9)"), fb::Error);
}

// The server checks the encoded parameter block; every word must pass it.
TEST_F(TransactionTest, EveryWordIsAcceptedByTheServer) {
  for (const char* words :
       {"read read_committed rec_version nowait", "write read_committed no_rec_version wait",
        "write concurrency wait lock_timeout=3 ignore_limbo no_auto_undo", "write consistency nowait",
        "isc_tpb_write isc_tpb_concurrency lock_write=t protected", "read concurrency lock_read=T shared",
        "write consistency lock_write=\"T\" exclusive"}) {
    fb::Transaction tx(db_.attachment(), fb::TransactionParams::Parse(words));
    // Start sends the parameter block by itself, so a refused word shows up here and not in a
    // later statement.
    EXPECT_NO_THROW(tx.Start()) << words;
    EXPECT_EQ(Count(tx), 1) << words;
    // Some word sets reserve table t, so each transaction has to end before the next set asks for
    // it.
    tx.Commit();
  }
}

TEST_F(TransactionTest, UncommittedWorkIsRolledBackWhenTheTransactionGoes) {
  {
    // The inner scope ends tx without a commit, and its destructor must roll back before check
    // reads the table.
    fb::Transaction tx(db_.attachment());
    tx.ExecuteImmediate("insert into t values (5, 0)");
  }
  fb::Transaction check(db_.attachment());
  EXPECT_EQ(Count(check), 1);
}

// COMMIT and ROLLBACK sent as SQL end the transaction on the server; the object knows it and starts
// a new one for the next statement instead of using a freed handle.
TEST_F(TransactionTest, CommitAndRollbackStatementsEndTheTransaction) {
  fb::Transaction tx(db_.attachment(), fb::TransactionParams::WriteReadCommitted());
  tx.ExecuteImmediate("insert into t values (6, 0)");
  tx.ExecuteImmediate("commit");
  EXPECT_FALSE(tx.IsActive());
  tx.ExecuteImmediate("insert into t values (7, 0)");
  EXPECT_TRUE(tx.IsActive());
  fb::Statement rollback(tx, "rollback");
  rollback.Execute();
  EXPECT_FALSE(tx.IsActive());
  fb::Transaction check(db_.attachment());
  // Rows 1 and 6 remain: the SQL commit kept 6, and the SQL rollback discarded 7.
  EXPECT_EQ(Count(check), 2);
}

TEST_F(TransactionTest, ObjectsOutlivingTheirAttachmentReportItInsteadOfCrashing) {
  fb::Attachment att = db_.Attach();
  fb::Transaction tx(att);
  fb::Statement st(tx, "select id from t");
  st.Execute();
  // The cursor and the transaction are still open here. Both objects are also destroyed after this
  // close, so their destructors must cope with the missing attachment.
  att.Close();
  EXPECT_FALSE(att.IsConnected());
  EXPECT_FALSE(tx.IsActive());
  EXPECT_THROW(st.Fetch(), fb::Error);
  EXPECT_THROW(st.Execute(), fb::Error);
  EXPECT_THROW(tx.Start(), fb::Error);
}

}  // namespace
