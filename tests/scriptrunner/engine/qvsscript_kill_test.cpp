#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "server_program_fixture.h"

namespace qvs {
namespace {

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

using QvsscriptKill = ServerProgramTest;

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
