#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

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

std::string Insert(int value) {
  return "INSERT INTO T VALUES (" + std::to_string(value) + ");\n";
}

// The script of every run: commits in the script and in two levels of INPUT scripts, an export in
// two committed parts, a block that commits and fails the first time it runs (it starts by taking
// back its own rows, so that it may run again from its start), and an INSERTEX that commits every
// 500 rows.
struct KillScripts {
  std::string main;
  std::string part;
  std::string deeper;
  std::string data;

  explicit KillScripts(const std::string& dump) {
    for (int i = 1; i <= 30; ++i) {
      main += Insert(i) + (i % 3 == 0 ? "COMMIT;\n" : "");
    }
    const std::string select = "SELECT A FROM T WHERE A <= 30 ORDER BY A;\nCOMMIT;\n";
    main += "OUTPUT '" + dump + "' AS INSERT INTO D;\n" + select + select + "OUTPUT;\n";
    main +=
        "INPUT part.sql;\n"
        "EXECUTE QVSBLOCK AS DECLARE VARIABLE I INTEGER = 100; BEGIN\n"
        "  DELETE FROM T WHERE A BETWEEN 100 AND 149;\n"
        "  WHILE (I < 125) DO BEGIN INSERT INTO T VALUES (:I); I = I + 1; END\n"
        "  COMMIT;\n"
        "  IF (NOT EXISTS (SELECT 1 FROM BLOCK_RAN)) THEN BEGIN\n"
        "    INSERT INTO BLOCK_RAN VALUES (1); COMMIT;\n"
        "    EXCEPTION FIRST_RUN 'the block fails the first time it runs';\n"
        "  END\n"
        "  WHILE (I < 150) DO BEGIN INSERT INTO T VALUES (:I); I = I + 1; END\nEND;\nCOMMIT;\n"
        "INSERTEX INTO T FROM CSV 'data.csv';\n" +
        Insert(9999);
    for (int i = 31; i <= 60; ++i) {
      part += Insert(i) + (i % 4 == 0 ? "COMMIT;\n" : "") + (i == 45 ? "INPUT 'sub/deeper.sql';\n" : "");
    }
    for (int i = 61; i <= 80; ++i) {
      deeper += Insert(i) + (i % 5 == 0 ? "COMMIT;\n" : "");
    }
    for (int i = 1000; i < 3200; ++i) {
      data += std::to_string(i) + "\n";
    }
  }
};

// Every row once: 1 to 80, 100 to 149, 1000 to 3199 and 9999.
const std::string kExpectedRows = "2331|2331|" + std::to_string(3240 + 6225 + 4618900 + 9999);
constexpr const char* kRowsQuery = "SELECT COUNT(*), COUNT(DISTINCT A), SUM(A) FROM T";

using QvsscriptKill = ServerProgramTest;

// A run killed at any point and resumed, as often as it takes, leaves every row once (none lost,
// none twice) and the same export as a whole run. The database has the version history table, so
// the resumed run settles an uncertain commit by itself; where a block committed part of its work
// the run asks, and is run again with -rbefore, as the block may run again from its start. The
// kills run in parallel, each on a folder and a database of its own.
TEST_F(QvsscriptKill, KilledRunsResumeToExactlyTheRowsOfOneRun) {
  Run(Create("template.fdb") + kHistoryTable +
      "CREATE TABLE T (A INTEGER);\nCREATE TABLE BLOCK_RAN (A INTEGER);\n");
  ASSERT_TRUE(errors_.empty()) << errors_.front();

  // Writes the scripts of a folder, with a fresh database the script connects to.
  const auto fresh = [this](const std::string& folder, const std::string& name) {
    const std::string path = CopyTemplate(name);
    const KillScripts scripts(Path(folder + "/dump.sql"));
    Write(folder + "/main.sql", ConnectTo(path) + scripts.main);
    Write(folder + "/part.sql", scripts.part);
    Write(folder + "/sub/deeper.sql", scripts.deeper);
    Write(folder + "/data.csv", scripts.data);
    std::filesystem::remove(Path(folder + "/k.ini"));
    std::filesystem::remove(Path(folder + "/dump.sql"));
    return path;
  };
  const auto command = [this](const std::string& folder) {
    return "XDG_CONFIG_HOME='" + Path("config") + "' '" + QVSSCRIPT_PROGRAM + "' '" +
           Path(folder + "/main.sql") + "' '-s" + Path(folder + "/k.ini") + "'";
  };
  // Runs to the end as a user would: again after a failure, with -rbefore when the run asks.
  const auto finish = [this, &command](const std::string& folder) {
    std::string option;
    std::string output;
    for (int attempt = 0; attempt < 6; ++attempt) {
      if (Shell(command(folder) + option, output) == 0) {
        return std::string();
      }
      option = output.find("-rbefore") != std::string::npos ? " -rbefore" : "";
    }
    return output;
  };

  const std::string whole_path = fresh("whole", "whole");
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(finish("whole"), "");
  const double whole_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  ASSERT_EQ(ServerQuery(whole_path, kRowsQuery), kExpectedRows);
  const std::string whole_dump = ReadAll(Path("whole/dump.sql"));
  ASSERT_EQ(Count(whole_dump, "INSERT INTO D"), 60u) << whole_dump;

  constexpr int kWorkers = 5;
  constexpr int kKillsEach = 20;
  std::vector<std::vector<std::string>> failures(kWorkers);
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      std::mt19937 seeded(76 + w);
      // Over the whole length of a run, as long as it takes on this machine now.
      std::uniform_real_distribution<double> delay_ms(0, whole_ms * 1.1);
      for (int kill = 0; kill < kKillsEach; ++kill) {
        const std::string folder = "w" + std::to_string(w) + "_" + std::to_string(kill);
        const std::string path = fresh(folder, folder);
        const double delay = delay_ms(seeded);
        std::string ignored;
        Shell(command(folder) + " >/dev/null 2>&1 & pid=$!; sleep " + std::to_string(delay / 1000.0) +
                  "; kill -KILL $pid; wait $pid",
              ignored);
        const std::string trace =
            folder + ", killed after " + std::to_string(static_cast<int>(delay)) + " ms: ";
        if (const std::string unfinished = finish(folder); !unfinished.empty()) {
          failures[w].push_back(trace + "does not finish:\n" + unfinished);
        } else if (const std::string rows = ServerQuery(path, kRowsQuery); rows != kExpectedRows) {
          failures[w].push_back(trace + "rows " + rows);
        } else if (ReadAll(Path(folder + "/dump.sql")) != whole_dump) {
          failures[w].push_back(trace + "export differs:\n" + ReadAll(Path(folder + "/dump.sql")));
        }
      }
    });
  }
  for (std::thread& worker : workers) {
    worker.join();
  }
  for (const auto& worker_failures : failures) {
    for (const std::string& failure : worker_failures) {
      ADD_FAILURE() << failure;
    }
  }
}

}  // namespace
}  // namespace qvs
