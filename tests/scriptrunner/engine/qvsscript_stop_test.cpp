#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "program_fixture.h"

namespace qvs {
namespace {

// Runs stopped by SIGTERM. Each run gets a lock folder of its own: a run that crashes, or that a
// broken stop makes the test kill, must not leave the embedded engine's lock of other processes
// held.
class QvsscriptStop : public ProgramTest {
 protected:
  // Runs the program in the background, sends SIGTERM `delay` seconds after `marker` appears (a
  // second one `again` seconds later when that is not negative) and waits up to a minute for the
  // end before it kills the run. Returns the exit status; the output goes to `output_file`.
  // `limits` go to the shell before the program starts (ulimit ...).
  int Terminate(const std::string& arguments, const std::string& marker, double delay,
                const std::string& output_file, double again = -1, const std::string& limits = {}) const {
    const std::string lock = Path("lock_" + std::to_string(lock_serial_++));
    std::filesystem::create_directories(lock);
    ::chmod(lock.c_str(), 0700);
    std::string command = limits + "FIREBIRD_LOCK='" + lock + "' XDG_CONFIG_HOME='" + Path("config") + "' '" +
                          QVSSCRIPT_PROGRAM + "' " + arguments + " </dev/null >'" + output_file +
                          "' 2>&1 & pid=$!; for i in $(seq 600); do [ -e '" + marker +
                          "' ] && break; sleep 0.05; done; sleep " + std::to_string(delay) +
                          "; kill -TERM $pid";
    if (again >= 0) {
      command += "; sleep " + std::to_string(again) + "; kill -TERM $pid 2>/dev/null";
    }
    command +=
        "; for i in $(seq 600); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done; kill -KILL $pid "
        "2>/dev/null; wait $pid; echo $?";
    std::string status;
    Shell(command, status);
    return std::atoi(status.c_str());
  }

  std::string Marker(const std::string& name) const { return "SHELL touch '" + Path(name) + "';\n"; }

  mutable std::atomic<int> lock_serial_{0};
};

constexpr int kTerminated = 128 + SIGTERM;

// A statement that would run for hours: the signal cancels it through the client library.
constexpr const char* kEndlessSelect =
    "SELECT COUNT(*) FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C, RDB$FIELDS D;\n";

TEST_F(QvsscriptStop, SignalCancelsARunningStatement) {
  Run(Create("s.fdb") + "CREATE TABLE T (A INTEGER);\n");
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  Write("s.sql", Connect("s.fdb") + "INSERT INTO T VALUES (1);\n" + Marker("s.started") + kEndlessSelect +
                     "INSERT INTO T VALUES (2);\n");
  // The marker comes just before the statement; on a loaded machine the statement may not have
  // started when the signal comes, so a stop between statements is tried again, later.
  std::string output;
  for (const double delay : {1.5, 4.0, 10.0}) {
    Run(Connect("s.fdb") + "DELETE FROM T;\n");
    std::filesystem::remove(Path("s.started"));
    EXPECT_EQ(Terminate("'" + Path("s.sql") + "'", Path("s.started"), delay, Path("s.out")), kTerminated);
    output = ReadAll(Path("s.out"));
    if (output.find("operation was cancelled") != std::string::npos)
      break;
  }
  EXPECT_NE(output.find("operation was cancelled"), std::string::npos) << output;
  EXPECT_NE(output.find("Terminated by SIGTERM: the run stops here."), std::string::npos) << output;
  EXPECT_EQ(output.find("Script executed successfully"), std::string::npos) << output;
  EXPECT_EQ(Query("s.fdb", "SELECT COUNT(*) FROM T"), (Rows{"0"}));
}

// A signal while the last statement of a block waits, and the block is the script's last statement:
// the waits end, nothing after the signal is committed and the run does not pass for a success.
// What the block committed itself stays, and the stop says so.
TEST_F(QvsscriptStop, SignalInTheLastStatementOfABlockCommitsNothing) {
  Run(Create("b.fdb") + "CREATE TABLE T (A INTEGER);\n");
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  const struct {
    const char* wait;
    const char* before;
    Rows rows;
    const char* kept;
  } cases[] = {
      {"qvsc_Sleep(60000)", "", {"0"}, ""},
      {"qvsc_Pause(60000)", "", {"0"}, ""},
      {"qvsc_WaitForEvent(qvsc_GetDefaultConnection(), 'never_posted', 0)", "", {"0"}, ""},
      // The program waited for gets the signal too, and one that ignores it is ended all the same.
      {"qvsc_Exec('sleep 300', '', '')", "", {"0"}, ""},
      {"qvsc_Exec('sh -c \"trap '''' TERM; exec sleep 300\"', '', '')", "", {"0"}, ""},
      {"qvsc_Sleep(60000)",
       "INSERT INTO T VALUES (1); COMMIT;",
       {"1"},
       ", the commits of the EXECUTE QVSBLOCK itself included."},
  };
  int index = 0;
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.wait);
    Run(Connect("b.fdb") + "DELETE FROM T;\n");
    const std::string name = "b" + std::to_string(index++);
    // The block says when it has come to its wait.
    Write(name + ".sql", Connect("b.fdb") + "EXECUTE QVSBLOCK AS BEGIN " + test_case.before +
                             " INSERT INTO T VALUES (2); qvsc_SaveToFile('" + Path(name + ".waits") +
                             "', 'x', 0); " + test_case.wait + "; END;\n");
    EXPECT_EQ(Terminate("'" + Path(name + ".sql") + "'", Path(name + ".waits"), 0.2, Path(name + ".out")),
              kTerminated);
    const std::string output = ReadAll(Path(name + ".out"));
    EXPECT_EQ(output.find("Script executed successfully"), std::string::npos) << output;
    EXPECT_NE(output.find(std::string("what was committed before stays") + test_case.kept), std::string::npos)
        << output;
    EXPECT_EQ(Query("b.fdb", "SELECT COUNT(*) FROM T WHERE A = 1"), test_case.rows);
    EXPECT_EQ(Query("b.fdb", "SELECT COUNT(*) FROM T WHERE A = 2"), (Rows{"0"}));
  }
}

// INSERTEX stops at the signal, keeps the rows it committed and nothing after them; resumed, it
// imports the rest once.
TEST_F(QvsscriptStop, SignalStopsAnImportAtItsCommits) {
  Run(Create("i.fdb") + "CREATE TABLE N (B INTEGER);\n");
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  constexpr int kLines = 200000;
  std::string data;
  for (int i = 1; i <= kLines; ++i) {
    data += std::to_string(i) + "\n";
  }
  Write("data.csv", data);
  Write("i.sql", Connect("i.fdb") + Marker("i.started") + "INSERTEX INTO N FROM CSV 'data.csv';\n");
  const std::string run = "'" + Path("i.sql") + "' '-s" + Path("i.ini") + "'";
  EXPECT_EQ(Terminate(run, Path("i.started"), 0.3, Path("i.out")), kTerminated);
  const std::string count = Query("i.fdb", "SELECT COUNT(*) FROM N").front();
  EXPECT_LT(std::stoi(count), kLines) << ReadAll(Path("i.out"));
  EXPECT_EQ(std::stoi(count) % 500, 0) << count;
  EXPECT_EQ(Program(run), 0) << output_;
  EXPECT_EQ(Query("i.fdb", "SELECT COUNT(*), COUNT(DISTINCT B), MIN(B), MAX(B) FROM N"),
            (Rows{std::to_string(kLines) + "|" + std::to_string(kLines) + "|1|" + std::to_string(kLines)}));
}

// SIGTERM at random moments of a block and of a statement, followed by a second one as an impatient
// user or a supervisor sends it: every run ends with 143, none crashes on the way out.
TEST_F(QvsscriptStop, SignalsAtRandomMomentsEndEveryRunWith143) {
  Run(Create("template.fdb") + "CREATE TABLE T (A INTEGER);\n");
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  constexpr int kWorkers = 4;
  constexpr int kRunsEach = 25;
  std::vector<std::vector<int>> statuses(kWorkers);
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    // A database of its own for each worker: its runs follow one another on it.
    const std::string db = "w" + std::to_string(w) + ".fdb";
    std::filesystem::copy_file(Path("template.fdb"), Path(db));
    const std::string started = Path("w" + std::to_string(w) + ".started");
    Write("w" + std::to_string(w) + "_block.sql",
          Connect(db) + Marker(started.substr(started.rfind('/') + 1)) +
              "EXECUTE QVSBLOCK AS DECLARE VARIABLE I INTEGER = 0; BEGIN\n"
              "  WHILE (1 = 1) DO BEGIN INSERT INTO T VALUES (:I); I = I + 1; END\nEND;\n");
    Write("w" + std::to_string(w) + "_statement.sql",
          Connect(db) + Marker(started.substr(started.rfind('/') + 1)) + kEndlessSelect);
    workers.emplace_back([this, w, started, &statuses] {
      std::mt19937 random(static_cast<unsigned>(1000 + w));
      std::uniform_real_distribution<double> moment(0.0, 1.0);
      std::uniform_real_distribution<double> again(0.0, 0.2);
      for (int run = 0; run < kRunsEach; ++run) {
        std::filesystem::remove(started);
        const std::string script =
            Path("w" + std::to_string(w) + (run % 2 ? "_statement.sql" : "_block.sql"));
        statuses[w].push_back(Terminate("'" + script + "'", started, moment(random),
                                        Path("w" + std::to_string(w) + ".out"), again(random)));
      }
    });
  }
  for (std::thread& worker : workers) {
    worker.join();
  }
  for (int w = 0; w < kWorkers; ++w) {
    EXPECT_EQ(statuses[w], std::vector<int>(kRunsEach, kTerminated)) << "worker " << w;
  }
}

// A copy of a file of many gigabytes stops at the signal as a wait does, and leaves no target, not
// even part of one. The source is sparse; the run may write at most 4 GiB, so that a copy that
// does not stop ends at that limit instead of filling the disk.
TEST_F(QvsscriptStop, SignalStopsAFileCopyAndLeavesNoTarget) {
  Run(Create("c.fdb"));
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  const std::string folder = Path("copy");
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/source.bin").put('x');
  std::filesystem::resize_file(folder + "/source.bin", std::uintmax_t{64} << 30);
  Write("c.sql", Connect("c.fdb") + "EXECUTE QVSBLOCK AS BEGIN qvsc_SaveToFile('" + Path("c.copies") +
                     "', 'x', 0); IF (qvsc_CopyFile('" + folder + "/source.bin', '" + folder +
                     "/target.bin', FALSE)) THEN qvsc_SaveToFile('" + Path("c.copied") +
                     "', 'x', 0); END;\n");
  EXPECT_EQ(
      Terminate("'" + Path("c.sql") + "'", Path("c.copies"), 0.2, Path("c.out"), -1, "ulimit -f 8388608; "),
      kTerminated);
  const std::string output = ReadAll(Path("c.out"));
  EXPECT_EQ(output.find("Script executed successfully"), std::string::npos) << output;
  EXPECT_FALSE(std::filesystem::exists(Path("c.copied")));
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    EXPECT_EQ(entry.path().filename(), "source.bin") << "left behind";
  }
}

}  // namespace
}  // namespace qvs
