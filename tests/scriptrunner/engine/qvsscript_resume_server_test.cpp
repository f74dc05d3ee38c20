#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "server_program_fixture.h"

namespace qvs {
namespace {

using QvsscriptResumeServer = ServerProgramTest;

// The broken run's commit may still be on its way through the server when the resumed run asks:
// the check row waits for the transaction that wrote it instead of reading it as missing.
TEST_F(QvsscriptResumeServer, CheckRowOfACommitStillUnderWayIsAwaited) {
  Run(Create("template.fdb") + kHistoryTable + "CREATE TABLE T (A INTEGER);\n");
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  const std::string path = CopyTemplate("await");
  Write("w.sql", ConnectTo(path) +
                     "INSERT INTO T VALUES (1);\nCOMMIT;\nINSERT INTO T VALUES (2);\nCOMMIT;\n"
                     "INSERT INTO T VALUES (3);\n");
  const std::string run = "'" + Path("w.sql") + "' '-s" + Path("w.ini") + "'";
  EXPECT_EQ(ProgramBrokenAfterCommit(2, run), 137) << output_;
  const std::string state = ReadAll(Path("w.ini"));
  const std::size_t at = state.find("PendingCheck=");
  ASSERT_NE(at, std::string::npos) << state;
  const std::string check = state.substr(at + 13, state.find('\r', at) - at - 13);

  // As if the commit had not reached the database yet: its check row is written again by a
  // transaction that commits only while the resumed run looks for it.
  fb::Attachment attachment = Attach(path);
  {
    fb::Transaction before(attachment);
    fb::Statement(before, "DELETE FROM QVS$VERSION_HISTORY WHERE QVS$VH_OBJECT_TYPE = 0").Execute();
    before.Commit();
  }
  fb::Transaction underway(attachment);
  fb::Statement insert(underway,
                       "INSERT INTO QVS$VERSION_HISTORY (QVS$VH_ID, QVS$VH_OBJECT_TYPE, QVS$VH_OBJECT_NAME) "
                       "VALUES (-1, 0, :N)");
  insert.SetParam("N", fb::Value(check));
  insert.Execute();
  int status = -1;
  std::thread resumed([&] { status = Program(run); });
  // The commit comes once the resumed run's query waits for the row (the minute only keeps a run
  // that never asks from hanging the test).
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < give_up) {
    fb::Transaction look(attachment, fb::TransactionParams::ReadCommitted());
    fb::Statement waiting(look,
                          "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND "
                          "MON$SQL_TEXT CONTAINING 'QVS$VH_OBJECT_TYPE = 0 AND QVS$VH_OBJECT_NAME' AND "
                          "MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    waiting.Execute();
    const bool found = waiting.Fetch() && waiting.Get(0).AsInt64() > 0;
    waiting.Close();
    look.Commit();
    if (found) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_LT(std::chrono::steady_clock::now(), give_up) << "the resumed run never waited for the row";
  underway.Commit();
  resumed.join();
  EXPECT_EQ(status, 0) << output_;
  EXPECT_EQ(ServerQuery(path, "SELECT LIST(A) FROM (SELECT A FROM T ORDER BY A)"), "1,2,3");
}

}  // namespace
}  // namespace qvs
