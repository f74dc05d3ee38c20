// Times qvsscript against isql-fb as whole processes, in turn: their start (a script with nothing to
// do) and, when given, a script that creates its own database in the folder it runs in (Firebird's
// employee sample script, say). Prints the median wall and CPU time of each and the medians of the
// pairwise ratios; fails when either program fails, or when the two databases differ in their tables
// or rows. The folders are made under TMPDIR: a RAM disk there leaves the programs' own work.
//
//   startup_vs_isql [RUNS [SCRIPT.sql[.gz]]]   (21 runs by default; the script's runs are a third of them)

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fb/fb.h"
#include "temp_database.h"
#include "timed_run.h"

namespace {

namespace fs = std::filesystem;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Wall and CPU times of each pair; the medians of the ratios within pairs, so that a disturbance
// shared by a pair (the load, the disk's sync latency) falls out.
struct Pairs {
  std::vector<bench::RunTimes> qvs;
  std::vector<bench::RunTimes> isql;
  void Add(const bench::RunTimes& qvs_times, const bench::RunTimes& isql_times) {
    qvs.push_back(qvs_times);
    isql.push_back(isql_times);
  }
  static std::vector<double> Of(const std::vector<bench::RunTimes>& runs, double bench::RunTimes::*time) {
    std::vector<double> values;
    for (const bench::RunTimes& run : runs) {
      values.push_back(run.*time);
    }
    return values;
  }
  std::vector<double> Ratios(double bench::RunTimes::*time) const {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < qvs.size(); ++i) {
      ratios.push_back(isql[i].*time > 0 ? qvs[i].*time / (isql[i].*time) : 1);
    }
    return ratios;
  }
  void Print(const char* what) const {
    const std::vector<double> wall = Ratios(&bench::RunTimes::wall);
    std::printf(
        "%s: qvsscript %.4f s, isql-fb %.4f s wall (medians of %zu), ratio qvsscript/isql-fb %.2f (%.2f to "
        "%.2f); CPU %.4f s against %.4f s, ratio %.2f\n",
        what, Median(Of(qvs, &bench::RunTimes::wall)), Median(Of(isql, &bench::RunTimes::wall)), qvs.size(),
        Median(wall), *std::min_element(wall.begin(), wall.end()),
        *std::max_element(wall.begin(), wall.end()), Median(Of(qvs, &bench::RunTimes::cpu)),
        Median(Of(isql, &bench::RunTimes::cpu)), Median(Ratios(&bench::RunTimes::cpu)));
  }
};

// Runs both in turn, the first of each pair alternating; `prepare` runs before each run, untimed.
template <typename Prepare>
Pairs RunInTurn(long runs, const std::vector<std::string>& qvs, const std::vector<std::string>& isql,
                const fs::path& qvs_folder, const fs::path& isql_folder, Prepare prepare) {
  Pairs pairs;
  for (long run = 0; run < runs; ++run) {
    bench::RunTimes qvs_times;
    bench::RunTimes isql_times;
    const auto run_qvs = [&] {
      prepare(qvs_folder);
      qvs_times = bench::TimedRunTimes(qvs, true, qvs_folder);
    };
    const auto run_isql = [&] {
      prepare(isql_folder);
      isql_times = bench::TimedRunTimes(isql, true, isql_folder);
    };
    if (run % 2 == 0) {
      run_qvs();
      run_isql();
    } else {
      run_isql();
      run_qvs();
    }
    pairs.Add(qvs_times, isql_times);
  }
  return pairs;
}

// The user tables of the only database in `folder`, each with its number of rows.
std::vector<std::string> TablesAndRows(const fs::path& folder) {
  fs::path database;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".fdb") {
      database = entry.path();
    }
  }
  if (database.empty()) {
    throw std::runtime_error("the script created no database in " + folder.string());
  }
  fb::Attachment attachment =
      fb::Attachment::Attach(database.string(), testsupport::TempDatabase::Params("UTF8"));
  fb::Transaction transaction(attachment, fb::TransactionParams::ReadCommitted());
  fb::Statement tables(transaction,
                       "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND "
                       "RDB$VIEW_BLR IS NULL ORDER BY 1");
  tables.Execute();
  std::vector<std::string> names;
  while (tables.Fetch()) {
    names.push_back(tables.Get(0).AsString());
  }
  std::vector<std::string> result;
  for (const std::string& name : names) {
    fb::Statement count(transaction, "SELECT COUNT(*) FROM \"" + name + "\"");
    count.Execute();
    count.Fetch();
    result.push_back(name + " " + count.Get(0).AsString());
  }
  return result;
}

void Empty(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    fs::remove_all(entry.path());
  }
}

// The script's text; a .gz one (as Debian ships the sample) is unpacked.
std::string ScriptText(const fs::path& file) {
  if (file.extension() != ".gz") {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  const std::string command = "gzip -dc '" + file.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    throw std::runtime_error("cannot unpack " + file.string());
  }
  std::string text;
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    text.append(buffer, got);
  }
  if (pclose(pipe) != 0 || text.empty()) {
    throw std::runtime_error("cannot unpack " + file.string());
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 21;
  const fs::path script = argc > 2 ? fs::path(argv[2]) : fs::path();
  if (runs <= 0 || (!script.empty() && !fs::is_regular_file(script))) {
    std::fprintf(stderr, "usage: startup_vs_isql [RUNS [SCRIPT.sql[.gz]]]\n");
    return 2;
  }
  try {
    const testsupport::TempDir dir;
    // Lock and temporary folders of their own for both programs: the embedded engine shares its
    // lock folder with every process of the user, and their comings and goings would be timed too.
    for (const auto& [variable, folder] :
         {std::pair{"FIREBIRD_LOCK", "lock"}, std::pair{"FIREBIRD_TMP", "tmp"}}) {
      fs::create_directories(dir.path() / folder);
      setenv(variable, (dir.path() / folder).c_str(), 1);
    }
    fb::PrepareEmbeddedEngine();
    const fs::path qvs_folder = dir.path() / "qvsscript";
    const fs::path isql_folder = dir.path() / "isql";
    fs::create_directories(qvs_folder);
    fs::create_directories(isql_folder);
    // Without a terminal qvsscript would ask for the password the embedded engine does not need.
    const fs::path start = dir.path() / "start.sql";
    const fs::path empty = dir.path() / "empty.sql";
    std::ofstream(start, std::ios::binary) << "SET LOGINPROMPT OFF;\n";
    std::ofstream(empty, std::ios::binary) << "";
    RunInTurn(runs, {QVSSCRIPT_PROGRAM, start.string(), "-S"}, {"isql-fb", "-q", "-b", "-i", empty.string()},
              qvs_folder, isql_folder, [](const fs::path&) {})
        .Print("start");

    if (!script.empty()) {
      const std::string text = ScriptText(script);
      const fs::path qvs_script = dir.path() / "script_qvsscript.sql";
      const fs::path isql_script = dir.path() / "script_isql.sql";
      std::ofstream(qvs_script, std::ios::binary) << "SET LOGINPROMPT OFF;\n" << text;
      std::ofstream(isql_script, std::ios::binary) << text;
      const Pairs pairs =
          RunInTurn(std::max(1L, runs / 3), {QVSSCRIPT_PROGRAM, qvs_script.string(), "-S"},
                    {"isql-fb", "-q", "-b", "-i", isql_script.string()}, qvs_folder, isql_folder, Empty);
      const auto qvs_tables = TablesAndRows(qvs_folder);
      const auto isql_tables = TablesAndRows(isql_folder);
      if (qvs_tables != isql_tables || qvs_tables.empty()) {
        std::fprintf(stderr,
                     "startup_vs_isql: the databases differ: qvsscript %zu tables, isql-fb %zu tables\n",
                     qvs_tables.size(), isql_tables.size());
        return 1;
      }
      pairs.Print(script.filename().c_str());
      std::printf("both databases hold the same %zu tables and rows\n", qvs_tables.size());
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "startup_vs_isql: %s\n", failure.what());
    return 1;
  }
  return 0;
}
