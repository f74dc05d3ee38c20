#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "fb/attachment.h"
#include "fb/error.h"
#include "fb/statement.h"
#include "fb/transaction.h"
#include "program_fixture.h"

namespace qvs {
namespace {

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

constexpr const char* kHistoryTable =
    "CREATE TABLE QVS$VERSION_HISTORY (QVS$VH_ID BIGINT NOT NULL PRIMARY KEY, QVS$VH_OBJECT_TYPE SMALLINT,\n"
    "  QVS$VH_OBJECT_NAME VARCHAR(63), QVS$VH_BODY BLOB SUB_TYPE TEXT, QVS$VH_USER_NAME VARCHAR(63),\n"
    "  QVS$VH_MODIFY_DATE TIMESTAMP);\nCREATE SEQUENCE QVS$VERSION_HISTORY_ID_GEN;\n";

// The killed runs are clients of the loopback server: a process killed inside the embedded engine
// can leave the engine's shared lock held for every other process on the machine.
class QvsscriptKill : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    const auto info = testsupport::LoopbackServer();
    ASSERT_TRUE(info) << "the fbserver fixture is not running (TORNEL_FBSERVER_DIR)";
    server_ = *info;
  }
  void TearDown() override {
    for (const std::string& path : databases_) {
      try {
        Attach(path).Drop();
      } catch (const fb::Error&) {
        std::filesystem::remove(path);
      }
    }
  }

  // A fresh copy of the template in the server's folder, never opened before.
  std::string CopyTemplate(const std::string& name) {
    const std::string path = (std::filesystem::path(server_.database).parent_path() /
                              ("qvs_kill_" + std::to_string(::getpid()) + "_" + name + ".fdb"))
                                 .string();
    std::filesystem::copy_file(Path("template.fdb"), path, std::filesystem::copy_options::overwrite_existing);
    databases_.push_back(path);
    return path;
  }
  fb::Attachment Attach(const std::string& path) const {
    fb::ConnectionParams params;
    params.SetUserName("SYSDBA").SetPassword(server_.sysdba_password);
    return fb::Attachment::Attach(server_.Address(path), params);
  }
  std::string ServerQuery(const std::string& path, const std::string& sql) const {
    fb::Attachment att = Attach(path);
    fb::Transaction tx(att);
    fb::Statement st(tx, sql);
    st.Execute();
    std::string row;
    if (st.Fetch()) {
      for (std::size_t i = 0; i < st.ColumnCount(); ++i) {
        row += (i ? "|" : "") + st.Get(i).AsString();
      }
    }
    return row;
  }

  testsupport::ServerInfo server_;
  std::vector<std::string> databases_;
};

// A run killed at any point and resumed, as often as it takes, leaves every row once (none lost,
// none twice) and the same export as a whole run. The database has the version history table, so
// the resumed run settles an uncertain commit by itself.
TEST_F(QvsscriptKill, KilledRunsResumeToExactlyTheRowsOfOneRun) {
  Run(Create("template.fdb") + kHistoryTable + "CREATE TABLE T (A INTEGER);\n");
  ASSERT_TRUE(errors_.empty()) << errors_.front();

  // Each kill point runs on a copy of its own; the script's CONNECT names it.
  std::string main;
  for (int i = 1; i <= 30; ++i) {
    main += "INSERT INTO T VALUES (" + std::to_string(i) + ");\n" + (i % 3 == 0 ? "COMMIT;\n" : "");
  }
  // The export's rows are committed with the statements around them, in two parts.
  const std::string select = "SELECT A FROM T WHERE A <= 30 ORDER BY A;\nCOMMIT;\n";
  main += "OUTPUT '" + Path("dump.sql") + "' AS INSERT INTO D;\n" + select + select + "OUTPUT;\n";
  main +=
      "INPUT part.sql;\n"
      "EXECUTE QVSBLOCK AS DECLARE VARIABLE I INTEGER = 100; BEGIN\n"
      "  WHILE (I < 150) DO BEGIN INSERT INTO T VALUES (:I); I = I + 1; END\nEND;\nCOMMIT;\n"
      "INSERTEX INTO T FROM CSV 'data.csv';\nINSERT INTO T VALUES (9999);\n";
  std::string part;
  for (int i = 31; i <= 60; ++i) {
    part += "INSERT INTO T VALUES (" + std::to_string(i) + ");\n" + (i % 4 == 0 ? "COMMIT;\n" : "");
  }
  Write("part.sql", part);
  std::string data;
  for (int i = 1000; i < 3200; ++i) {
    data += std::to_string(i) + "\n";
  }
  Write("data.csv", data);
  // Every row once: 1 to 60, 100 to 149, 1000 to 3199 and 9999.
  const std::string expected = "2311|2311|" + std::to_string(1830 + 6225 + 4618900 + 9999);
  const std::string query = "SELECT COUNT(*), COUNT(DISTINCT A), SUM(A) FROM T";
  const std::string run = "'" + Path("main.sql") + "' '-s" + Path("k.ini") + "'";
  const std::string command =
      "XDG_CONFIG_HOME='" + Path("config") + "' '" + QVSSCRIPT_PROGRAM + "' " + run + " >/dev/null 2>&1";

  const auto fresh_run = [&](const std::string& name) {
    const std::string path = CopyTemplate(name);
    Write("main.sql", "CONNECT '" + server_.Address(path) + "' USER 'SYSDBA' PASSWORD '" +
                          server_.sysdba_password + "';\n" + main);
    std::filesystem::remove(Path("k.ini"));
    std::filesystem::remove(Path("dump.sql"));
    return path;
  };
  fresh_run("whole");
  ASSERT_EQ(Program(run), 0) << output_;
  const std::string whole_dump = ReadAll(Path("dump.sql"));
  ASSERT_EQ(Count(whole_dump, "INSERT INTO D"), 60u) << whole_dump;

  std::mt19937 seeded(76);
  std::uniform_int_distribution<int> delay_ms(0, 700);
  for (int point = 0; point < 20; ++point) {
    const std::string path = fresh_run(std::to_string(point));
    const int delay = delay_ms(seeded);
    SCOPED_TRACE("killed after " + std::to_string(delay) + " ms");
    std::string ignored;
    Shell(command + " & pid=$!; sleep " + std::to_string(delay / 1000.0) + "; kill -KILL $pid; wait $pid",
          ignored);
    int status = 1;
    for (int resume = 0; resume < 3 && status != 0; ++resume) {
      status = Program(run);
    }
    ASSERT_EQ(status, 0) << output_;
    ASSERT_EQ(ServerQuery(path, query), expected);
    ASSERT_EQ(ReadAll(Path("dump.sql")), whole_dump);
  }
}

}  // namespace
}  // namespace qvs
