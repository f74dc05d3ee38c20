// Database services of blocks on the embedded engine: create and drop from a connection text,
// backup and restore of a local database, and waiting for an event.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "fb/fb.h"
#include "service_block.h"
#include "temp_database.h"

namespace qvs {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test gets a new temporary database and one block, and Run turns the outcome of that block
// into a text to compare. Events come from a second thread with an attachment of its own, so a
// test can sit in a blocking wait while they are posted. TearDown joins that thread before the
// members it uses are destroyed.
class LocalServices : public testing::Test {
 protected:
  void SetUp() override { transaction_ = std::make_unique<fb::Transaction>(db_.attachment()); }

  // Runs with DEFAULT bound to the test database.
  std::string Run(const std::string& declarations, const std::string& body) {
    block_.SetText("EXECUTE QVSBLOCK\nRETURNS (R VARCHAR(8000))\nAS\n" + declarations + "\nBEGIN\n" + body +
                   "\nEND");
    block_.Prepare();
    // EXPECT is used because ASSERT cannot return from a function with a result; after a syntax
    // error the block is still bound and executed.
    EXPECT_TRUE(block_.GetPrepared()) << block_.SyntaxErrorMessage();
    // Binding is repeated in every call, between Prepare and Execute, so a second Run with a new
    // text does not depend on the earlier binding.
    block_.GetDefaultConnection()->Bind(&db_.attachment(), transaction_.get());
    block_.Execute();
    if (block_.EndedWithError() && block_.LastError() != nullptr) {
      return "error: " + block_.LastError()->message;
    }
    const Variant& value = block_.GetOutputVars().front()->Value();
    return value.IsNull() ? "<null>" : value.ToString();
  }

  // Posts `event` again and again until StopPosting: a wait that registers late still gets it.
  void PostUntilStopped(const std::string& event) {
    // Set before the thread starts; otherwise its loop could read false and end without posting
    // anything.
    posting_ = true;
    // The name is captured by value because the thread outlives this call and the caller's
    // temporary string.
    poster_ = std::thread([this, event] {
      fb::Attachment second = db_.Attach();
      while (posting_) {
        fb::Transaction transaction(second);
        transaction.ExecuteImmediate("EXECUTE BLOCK AS BEGIN POST_EVENT '" + event + "'; END");
        // Firebird delivers a posted event only when its transaction commits, so each round needs
        // its own commit.
        transaction.Commit();
        std::this_thread::sleep_for(20ms);
      }
    });
  }

  void StopPosting() {
    // The flag must be cleared before the join, or the loop would never end. The joinable check
    // lets TearDown call this again after a test has already stopped the thread.
    posting_ = false;
    if (poster_.joinable()) {
      poster_.join();
    }
  }

  void TearDown() override { StopPosting(); }

  // Members are destroyed in reverse order, so the block and the transaction go before the
  // database they work on.
  testsupport::TempDatabase db_;
  std::unique_ptr<fb::Transaction> transaction_;
  TQVSBlock block_;
  std::thread poster_;
  std::atomic<bool> posting_ = false;
};

TEST_F(LocalServices, CreateDatabaseGivesAConnectionThatDropDatabaseRemoves) {
  testsupport::TempDir dir;
  const std::string path = (dir.path() / "made.fdb").string();
  const std::string text =
      "dbname=" + path + ";user=SYSDBA;PageSize=8192;DefaultCharset=WIN1251;sql_dialect=3";
  // Kind 2 passes a connection handle: C carries it from the create to the drop inside one block.
  EXPECT_EQ(Run("DECLARE VARIABLE C INTEGER;",
                "C = qvsc_CreateDatabase(2, " + Quoted(text) + ");\nR = qvsc_DropDatabase(2, C);"),
            "0");
  EXPECT_FALSE(fs::exists(path));

  // By properties, with the database created again first.
  EXPECT_EQ(Run("DECLARE VARIABLE C INTEGER;", "C = qvsc_CreateDatabase(1, " + Quoted(text) + ");"),
            "<null>");
  ASSERT_TRUE(fs::exists(path));
  // The first block is ended here, so the drop that follows has only the connection text to go by,
  // not a handle.
  block_.Unprepare();
  EXPECT_EQ(Run("", "R = qvsc_DropDatabase(0, " + Quoted("DBName=" + path + ";user=SYSDBA") + ");"), "0");
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(LocalServices, DropDatabaseRefusals) {
  EXPECT_EQ(Run("", "R = qvsc_DropDatabase(1, qvsc_GetDefaultConnection());"),
            "error: Cannot drop the default database!");
  EXPECT_EQ(Run("", "R = qvsc_DropDatabase(1, NULL);"), "error: Database properties are not specified");
  EXPECT_EQ(Run("", "R = qvsc_CreateDatabase(1, NULL);"), "error: Database properties are not specified");
  EXPECT_TRUE(fs::exists(db_.path()));
}

TEST_F(LocalServices, LocalDatabaseBacksUpAndRestoresThroughTheEmbeddedEngine) {
  db_.Execute({"CREATE TABLE T (ID INTEGER, NOTE BLOB SUB_TYPE TEXT)"});
  db_.Execute({"INSERT INTO T VALUES (1, 'перший')", "INSERT INTO T VALUES (2, NULL)"});
  testsupport::TempDir dir;
  const std::string backup = (dir.path() / "local.fbk").string();
  const std::string restored = (dir.path() / "restored.fdb").string();
  EXPECT_EQ(Run("", "R = qvsc_BackupDatabase(" + Quoted(db_.path()) + ", " + Quoted(backup) +
                        ", 'USER=SYSDBA', NULL);"),
            "<null>");
  EXPECT_EQ(Run("", "R = qvsc_RestoreDatabase(" + Quoted(backup) + ", " + Quoted(restored) +
                        ", 'USER=SYSDBA;C', NULL);"),
            "<null>");
  EXPECT_EQ(testsupport::QueryRows(restored, "SELECT ID, NOTE FROM T ORDER BY ID"),
            (std::vector<std::string>{"1|перший", "2|<null>"}));
  // A second restore onto the same file needs the replace word.
  EXPECT_NE(Run("", "R = qvsc_RestoreDatabase(" + Quoted(backup) + ", " + Quoted(restored) +
                        ", 'USER=SYSDBA;C', NULL);"),
            "<null>");
  EXPECT_EQ(Run("", "R = qvsc_RestoreDatabase(" + Quoted(backup) + ", " + Quoted(restored) +
                        ", 'USER=SYSDBA;REP', NULL);"),
            "<null>");
  // This database is not the fixture's own, so the test drops it itself while the directory still
  // exists.
  fb::Attachment::Attach(restored, testsupport::TempDatabase::Params("UTF8")).Drop();
}

TEST_F(LocalServices, WaitForEventReturnsThePostedNameOrNullAfterTheTimeout) {
  PostUntilStopped("stock_changed");
  // A post arrives about every 20 ms, so the 60000 ms limit is reached only if the wait misses
  // them all.
  EXPECT_EQ(Run("", "R = qvsc_WaitForEvent(qvsc_GetDefaultConnection(), 'stock_changed', 60000);"),
            "stock_changed");
  StopPosting();

  // Another event does not end the wait.
  PostUntilStopped("other_event");
  // Some dozens of posts of the other name fit into these 600 ms, so Null shows that names are
  // told apart.
  EXPECT_EQ(Run("", "R = qvsc_WaitForEvent(qvsc_GetDefaultConnection(), 'stock_changed', 600);"), "<null>");
  StopPosting();
}

TEST_F(LocalServices, WaitForEventOnAnUnknownHandleIsAnError) {
  EXPECT_EQ(Run("", "R = qvsc_WaitForEvent(12345, 'x', 100);"),
            "error: There is no connection with handle 12345");
}

}  // namespace
}  // namespace qvs
